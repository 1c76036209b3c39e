// The audio manager's debug text: the registry table and the on-screen
// displays of channels, streamers and mix-group levels.
#include <cstring>
#include <initializer_list>

#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_Streamer.h"

namespace {

// Turns the manager's live lists into text, either printed as a table or placed on the screen by
// character column and row. The drawing methods hold a Section for a list while they walk it, and
// end it before they take the next one. Position comes from a running slot number: division picks
// the column, the remainder picks the row. Values are read through getters, so drawing leaves
// channels, streamers and groups as they were.
constexpr int32_t kColumnWidth = 40;
constexpr int32_t kChannelRows = 57;
constexpr int32_t kStreamerRows = 48;
constexpr int32_t kGroupRows = 60;
constexpr int32_t kGroupFirstRow = 6;
constexpr int32_t kBarColumn = 29;
constexpr int32_t kBarLength = 49; // positions 0 .. 48, one per decibel
constexpr int32_t kStatsColumn = 14;

// One letter per status; a space where a status has none.
constexpr char kStreamerLetters[] = "-aOsSRopPrd ";
constexpr char kChannelLetters[] = "-aO SoP";
// Letters are indexed by status value, so each table's length, less its terminating zero, must
// reach the last status. If Releasing or Paused takes another value, the build stops until the
// letters are brought into step.
static_assert(sizeof(kStreamerLetters) - 1 == XoAL1_StreamerStatus_Releasing + 1);
static_assert(sizeof(kChannelLetters) - 1 == XoAL1_ChannelStatus_Paused + 1);

// N counts the terminating zero, so N - 1 is the number of usable letters. For the channel table N
// is 8: statuses 0 to 6 give a letter, while -1 or 7 gives a space.
template <size_t N>
char Letter(const char (&letters)[N], int32_t status)
{
    return status >= 0 && static_cast<size_t>(status) < N - 1 ? letters[status] : ' ';
}

} // namespace

void XoAL1_AudioManager::DumpLists()
{
    XoOutput("XoA: Name              Max    Current\nXoA:\n");
    // All the counts are gathered into the table before the first row is printed. Each format
    // takes exactly two int32_t values, the maximum and then the count.
    const struct {
        const char* format;
        int32_t max;
        int32_t count;
    } rows[] = {
        {"XoA: UpdateItems       %4d    %d\n", m_UpdateItems.GetMaxItems(), m_UpdateItems.GetNumItems()},
        {"XoA: AudioBanks        %4d    %d\n", m_AudioBanks.GetMaxItems(), m_AudioBanks.GetNumItems()},
        {"XoA: ChannelDataItems  %4d    %d\n", m_ChannelDataItems.GetMaxItems(), m_ChannelDataItems.GetNumItems()},
        {"XoA: Channels          %4d    %d\n", m_Channels.GetMaxItems(), m_Channels.GetNumItems()},
        {"XoA: Streamers         %4d    %d\n", m_Streamers.GetMaxItems(), m_Streamers.GetNumItems()},
        {"XoA: SubGroups         %4d    %d\n", m_SubGroups.GetMaxItems(), m_SubGroups.GetNumItems()},
        {"XoA: MasterGroups      %4d    %d\n", m_MasterGroups.GetMaxItems(), m_MasterGroups.GetNumItems()},
        {"XoA: Instances         %4d    %d\n", m_InstanceList.GetMaxItems(), m_InstanceList.GetNumItems()},
        {"XoA: ChannelGroups     %4d    %d\n", m_ChannelGroups.GetMaxItems(), m_ChannelGroups.GetNumItems()},
        {"XoA: SoundInfos        %4d    %d\n", m_SoundInfos.GetMaxItems(), m_SoundInfos.GetNumItems()},
        {"XoA: MixPresets        %4d    %d\n", m_MixPresets.GetMaxItems(), m_MixPresets.GetNumItems()},
    };
    for (const auto& row : rows)
        XoOutput(row.format, row.max, row.count);
}

void XoAL1_AudioManager::DrawFullScreenDebug()
{
    int32_t slot = 0;
    {
        // The braces end this Section before the streamer list's is taken, so the two are not held
        // together. Slot outlives the block because the streamers' first column depends on it.
        Section section(*this, CS_ChannelList);
        for (int32_t i = 0; i < m_Channels.GetNumItems(); ++i, ++slot) {
            const XoAL1_Channel* channel = m_Channels.get(i);
            const XoAL1_ChannelData* data = channel->GetDataPointer();
            // Slots fill a column downwards before moving right: slot 60 lands at column 40, row
            // 3. Names are cut at 16 characters to stay within the column, and a channel without
            // data prints an empty name.
            XoOutputXY(slot / kChannelRows * kColumnWidth, slot % kChannelRows, "%02d:%.16s Pn:%0.2f V:%i", i,
                       data != nullptr ? data->GetName() : "", static_cast<double>(channel->GetPan()),
                       channel->GetCumulativeVolume());
        }
    }
    // Streamers start in the column after the channels.
    const int32_t firstColumn = (slot + kChannelRows - 1) / kChannelRows;
    Section section(*this, CS_StreamerList);
    for (int32_t i = 0; i < m_Streamers.GetNumItems(); ++i) {
        const XoAL1_Streamer* streamer = m_Streamers.get(i);
        // The first column is rounded up: 57 channels give 1, 58 give 2, none gives 0. With 58
        // channels, streamer 50 is drawn at column (2 + 1) * 40 = 120, row 2.
        XoOutputXY((firstColumn + i / kStreamerRows) * kColumnWidth, i % kStreamerRows, "S%d:%.16s St:%d V:%i", i,
                   streamer->GetName(), streamer->GetStatus(), streamer->GetCumulativeVolume());
    }
}

void XoAL1_AudioManager::DrawGroupDebug()
{
    XoOutputXY(kBarColumn, kGroupFirstRow - 1, "0     6     12    18    24    30    36    42    48");
    int32_t slot = 0;
    // Master groups come first and sub groups follow directly below, since slot runs on across
    // both lists. The printed number i starts again at 0 for the second list.
    for (XoAL0_StaticList<XoAL1_Group>* list : {&m_MasterGroups, &m_SubGroups}) {
        Section section(*this, list == &m_MasterGroups ? CS_MasterGroupList : CS_SubGroupList);
        for (int32_t i = 0; i < list->GetNumItems(); ++i, ++slot) {
            const XoAL1_Group* group = list->get(i);
            const uint16_t volume = group->GetVolume();
            char bar[kBarLength + 1];
            for (int32_t b = 0; b < kBarLength; ++b)
                bar[b] = b % 6 == 0 ? '|' : ' ';
            // A hundred volume units make one position, and the mark is held at the last one: 1250
            // gives 12, while 4800 and above give 48. Without the limit a large volume would write
            // past the bar.
            const int32_t mark = volume / 100 < kBarLength - 1 ? volume / 100 : kBarLength - 1;
            bar[mark] = 'O';
            bar[kBarLength] = '\0';
            XoOutputXY(slot / kGroupRows * kColumnWidth, kGroupFirstRow + slot % kGroupRows, "%02d:%.16s V:%i%s", i,
                       group->GetName(), volume, bar);
        }
    }
}

void XoAL1_AudioManager::OutputChannelStreamerStats()
{
    // Five characters of label leave room for 258 letters: the loops stop once length reaches 263,
    // the last index, which is kept for the terminating zero.
    char line[8 + 256];
    {
        Section section(*this, CS_StreamerList);
        std::strcpy(line, "STRM:");
        size_t length = 5;
        for (int32_t i = 0; i < m_Streamers.GetNumItems() && length + 1 < sizeof(line); ++i)
            line[length++] = Letter(kStreamerLetters, m_Streamers.get(i)->GetStatus());
        line[length] = '\0';
        XoOutputXY(kStatsColumn, 0, "%s", line);
    }
    Section section(*this, CS_ChannelList);
    std::strcpy(line, "CHAN:");
    size_t length = 5;
    // This walks the full capacity, not just the items in use, so a null entry shows as 'N' and a
    // letter's place in the line is the channel's index.
    for (int32_t i = 0; i < m_Channels.GetMaxItems() && length + 1 < sizeof(line); ++i) {
        const XoAL1_Channel* channel = m_Channels.get(i);
        line[length++] = channel == nullptr ? 'N' : Letter(kChannelLetters, channel->GetStatus());
    }
    line[length] = '\0';
    XoOutputXY(kStatsColumn, 1, "%s", line);
}
