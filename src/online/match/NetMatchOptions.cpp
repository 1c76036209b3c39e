/*
 * Gives a match's settings their defaults, carries them to and from packets, and turns them into
 * lobby texts. The writer and the reader must keep the same order and widths, since nothing in the
 * packet marks where a value begins. The mode and difficulty texts index fixed tables with packed
 * fields, so widening such a field means extending its table.
 */
#include "online/match/NetMatchOptions.h"

#include <cstring>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "online/NetStrings.h"
#include "online/match/NetNationality.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"

namespace {

// 8 users, 8 players, voice 4, 3 laps, items and catch-up on; the rest 0.
constexpr uint64_t kDefaultWord = uint64_t{0x68000200} << 32 | 0x19800000;

} // namespace

void NetMatchOptions::Reset()
{
    mPackedWord = kDefaultWord;
    mVexaMiles = 0;
    std::memset(mLobbyName, 0, sizeof(mLobbyName));
    mLobbyName[0] = '?';
    std::memset(mStageName, 0, sizeof(mStageName));
    mStageName[0] = '?';
}

void NetMatchOptions::write(NetOutPacket& packet) const
{
    packet.Write64(mPackedWord);
    packet.Write(mVexaMiles, 32);
    packet.Write(0, 32);
    packet.WriteBytes(reinterpret_cast<const uint8_t*>(mLobbyName), kWireNameBytes);
}

bool NetMatchOptions::read(NetInPacket& packet, bool allowContent)
{
    const uint64_t word = packet.Read64();
    const uint32_t miles = packet.Read(32);
    packet.Read(32);
    uint8_t name[kWireNameBytes];
    packet.ReadBytes(name, kWireNameBytes);
    // Everything above went into locals, so a short packet is caught here before a member changes;
    // any new value must be stored after this test.
    if (packet.GetBitsLeft() < 0)
        return false;
    mPackedWord = word;
    mVexaMiles = miles;
    if (allowContent) {
        std::memcpy(mLobbyName, name, kWireNameBytes);
        // The wire carries 21 bytes without a terminator, so index 21, the last of the 22, is
        // closed here.
        mLobbyName[kWireNameBytes] = 0;
    }
    return true;
}

void NetMatchOptions::SetLobbyName(const char16_t* name) { unicode2utf(name, mLobbyName, kNameChars); }

const char* NetMatchOptions::GetMatchTypeString() const { return IsRanked() ? "Ranked" : "Unranked"; }

const char* NetMatchOptions::GetMatchModeString() const
{
    static constexpr const char* kModes[MATCH_MODE_MAX] = {"Race", "Grand Prix", "Mission Challenge",
                                                           "Time Trial Challenge"};
    // The two-bit field gives 0 to 3 and the table has those four entries, so a mode read from a
    // packet cannot index past it.
    return kModes[GetMatchMode()];
}

const char* NetMatchOptions::GetMatchDifficultyString() const
{
    static constexpr const char* kDifficulties[] = {"Easy", "Medium", "Hard", nullptr};
    return kDifficulties[GetMatchDifficulty()];
}

const char* NetMatchOptions::GetNationalityString() const { return Net::GetNationalityName(GetNationality()); }

const char* NetMatchOptions::GetStageString()
{
    const TrackSetup* track = SetupManager::FindTrackSetupByUniqueId(GetStage());
    const char* name = track != nullptr ? track->m_sDisplayName : "*Unavailable*";
    const size_t length = strnlen(name, kNameChars - 1);
    std::memcpy(mStageName, name, length);
    mStageName[length] = 0;
    return mStageName;
}
