/*
 * Says a comment by resolving each of its lines to the data it names and queueing them on the cue
 * of its manager. Say sets the triggered flag once the lines are in and reports to the manager,
 * whose frame walk then calls Update to age the saying and release a trigger that came too early.
 * A manager must be set first, since the cue and the sound infos are both reached through it.
 */
#include "audio/al2/commentary/XoAL2_Comment.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_SoundInfo.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// Sound infos may name sound infos; a chain this long is taken for a loop.
constexpr int kMaxResolveSteps = 8;
// Each line after the first may wait this much longer, behind the ones before.
constexpr uint32_t kRelevancePerLine = 30000;

} // namespace

uint16_t XoAL2_Comment::m_iSentenceIdCount = 0;

XoAL2_Comment::XoAL2_Comment(uint32_t nameHash, int32_t numEntries) : XoAL1_Item(nameHash)
{
    m_ItemTypeHash = Hash_XoAL2_Comment;
    m_Entries.Create(numEntries);
}

XoAL2_Comment::~XoAL2_Comment() { m_Entries.clear(); }

uint16_t XoAL2_Comment::GetNewSentenceId()
{
    // The count wraps from 65535 to 0, and 0 is skipped because Say passes it for lines without a
    // sentence id.
    if (++m_iSentenceIdCount == 0)
        m_iSentenceIdCount = 1;
    return m_iSentenceIdCount;
}

void XoAL2_Comment::ResetTriggers()
{
    m_iSentenceId = 0;
    m_TimeSinceLastTrigger = 0;
    m_Triggered = false;
    m_WaitingForTimeTrigger = false;
}

uint32_t XoAL2_Comment::Resolve(const XoAL2_Comment_Entry& entry) const
{
    XoAL1_AudioManager* manager = m_CommentManager->GetAudioManager();
    uint32_t hash = entry.m_nHash;
    if (manager == nullptr)
        return hash;
    for (int step = 0; hash != 0; ++step) {
        XoAL2_SoundInfo* info = XoAL2_SoundInfo::FromItem(manager->GetSoundInfo(hash));
        if (info == nullptr)
            return hash;
        // Steps 0 to 7 follow up to eight infos; a ninth in the chain gives 0 instead of looping
        // on.
        if (step == kMaxResolveSteps)
            return 0;
        const bool group = info->GetItemTypeHash() == Hash_XoAL2_SoundInfoGroup;
        hash = info->GetDataHash(group ? FloatToS32(entry.m_fValue) : 0);
    }
    return 0;
}

void XoAL2_Comment::Say()
{
    // The draw runs from 0 to 255, so a probability of 255 passes every draw and 0 still passes a
    // draw of 0. A failed draw leaves the last saying and its age as they were.
    if (static_cast<uint32_t>(Xo_rand() & 0xFF) > m_Probability)
        return;
    XoAL2_AudioCue* cue = m_CommentManager != nullptr ? m_CommentManager->GetAudioCue() : nullptr;
    if (m_CommentManager != nullptr)
        m_CommentManager->CommentChosen();
    bool complete = false;
    const auto lines = static_cast<uint32_t>(m_Entries.GetNumItems());
    // One slot more than the lines must be free.
    if (cue == nullptr || lines == 0 || lines >= uint32_t{cue->GetMaxItems()} - cue->GetNumItems()) {
        if (cue != nullptr)
            XoOutput("XoA: *** Error *** Audio Cue is full\r\n");
    } else {
        const uint16_t group = lines == 1 ? 0 : ++XoAL2_AudioCue::m_iGroupId;
        const uint16_t before = cue->GetNumItems();
        // Summed in 64 bits so that a long time cannot wrap to a short one: 5000 gives 5000, 35000
        // and 65000 for three lines.
        uint64_t relevance = m_RelevanceTime;
        for (uint32_t i = 0; i < lines; ++i, relevance += kRelevancePerLine) {
            const XoAL2_Comment_Entry* entry = m_Entries.get(static_cast<int32_t>(i));
            if (entry == nullptr)
                continue;
            // Held at the top: it never runs out there.
            const auto held = static_cast<uint32_t>(relevance < 0xFFFFFFFFu ? relevance : 0xFFFFFFFFu);
            cue->AddEntry(Resolve(*entry), held, m_Priority, m_bAddPause, false, group, m_iSentenceId, m_pContext);
            // Only the first queued line carries the sentence id.
            m_iSentenceId = 0;
        }
        complete = cue->GetNumItems() == before + lines;
    }
    m_Triggered = complete;
    m_TimeSinceLastTrigger = 0;
    if (complete && m_CommentManager != nullptr)
        m_CommentManager->NoteTriggered(this);
}

uint32_t XoAL2_Comment::Update(uint32_t elapsedMs)
{
    if (!m_Triggered)
        return 0;
    const uint64_t since = uint64_t{m_TimeSinceLastTrigger} + elapsedMs;
    m_TimeSinceLastTrigger = static_cast<uint32_t>(since < kMaxTimeSinceTrigger ? since : kMaxTimeSinceTrigger);
    if (m_WaitingForTimeTrigger && m_TimeSinceLastTrigger >= m_MinTimeBetweenTriggers) {
        Say();
        // Cleared whatever Say did, so a waiting trigger that fails its draw is dropped, not
        // retried.
        m_WaitingForTimeTrigger = false;
    }
    return 0;
}
