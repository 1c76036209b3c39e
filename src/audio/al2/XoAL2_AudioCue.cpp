/*
 * Plays queued sounds one after another, with entry 0 as the line that plays or comes next. Once
 * started, the cue is driven by Update: it ages the waiting entries, sits out any pause, starts
 * the head with its stream held back, lets it go together with the duck, and removes it when it
 * has stopped playing. m_CurrentNoise ties these steps together: while it differs from the head's
 * noise, the head still has to be started. Entries bring their own noise or borrow one of the
 * cue's sounders, which is free again once no entry refers to it.
 */
#include "audio/al2/XoAL2_AudioCue.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al2/XoAL2_Sounder.h"

// Starts at 0, which stands for no group, so a caller has to count up before using it as an id.
uint16_t XoAL2_AudioCue::m_iGroupId = 0;

namespace {

// Every cue's sounders are numbered from one count: they are update items,
// registered by name, and two cues numbering from 0 would clash, leaving the
// second cue's sounders without the updates that give their channel back.
uint32_t s_nextNoiseNumber = 0;

// The sign bit decides, so a relevance passed as -1 becomes 4294967295 and waits for ever.
bool NeverRunsOut(uint32_t relevance) { return static_cast<int32_t>(relevance) < 0; }

} // namespace

XoAL2_AudioCue::XoAL2_AudioCue(const char* name, XoAL1_AudioManager* manager, uint16_t capacity) : XoAL1_Item(name)
{
    m_ItemTypeHash = Hash_XoAL2_AudioCue;
    // Reset is virtual, but during construction this class's version runs, even for a derived
    // object.
    Reset(manager, capacity);
}

XoAL2_AudioCue::~XoAL2_AudioCue()
{
    for (uint16_t i = 0; i < m_NumItems; ++i)
        if (m_List[i]->m_Noise != nullptr)
            m_List[i]->m_Noise->Stop();
    m_NumItems = 0;
}

void XoAL2_AudioCue::Reset(XoAL1_AudioManager* manager, uint16_t capacity)
{
    m_AM = manager;
    m_CurrentNoise = nullptr;
    m_Status = XoAL2_AudioCue_Status_Stopped;
    m_NumItems = 0;
    m_MaxItems = 0;
    m_NumNoises = 0;
    m_pCallback = nullptr;
    m_GroupHash = 0;
    m_Debug = false;
    m_tPauseAmount = 1000;
    m_tPause = 0;
    m_pDuckInfo = nullptr;
    m_DuckFrames = 0;
    m_NumDuckGroups = 0;

    // Only what could be had is counted, so nothing missing is ever touched.
    m_List = XoAL0_NewArray<XoAL2_AudioCueEntry*>(capacity, XoAllocationPool_A, 4);
    if (m_List == nullptr && capacity != 0) {
        XoOutput("XoA: *** Error - Out of data memory");
        return;
    }
    // The count rises only after a record exists: if the fourth allocation fails, the cue keeps
    // three slots. It then also returns without sounders, so entries can be added by noise but not
    // by data hash.
    for (uint16_t i = 0; i < capacity; ++i) {
        m_List[i] = XoAL0_NewArray<XoAL2_AudioCueEntry>(1, XoAllocationPool_A, 4);
        if (m_List[i] == nullptr) {
            XoOutput("XoA: *** Error - Out of data memory");
            return;
        }
        m_MaxItems = static_cast<uint16_t>(i + 1);
    }
    m_NoiseStore = XoAL0_NewArray<XoAL2_Noise*>(capacity, XoAllocationPool_A, 4);
    if (m_NoiseStore == nullptr && capacity != 0) {
        XoOutput("XoA: *** Error - Out of data memory ");
        return;
    }
    for (uint16_t i = 0; i < capacity; ++i) {
        char name[32];
        Xo_sprintf(name, "AudioCueNoise:%u", static_cast<unsigned>(s_nextNoiseNumber++));
        auto* sounder = new (1, XoAllocationPool_A, alignof(XoAL2_Sounder)) XoAL2_Sounder(name, manager);
        if (sounder == nullptr) {
            XoOutput("XoA: *** Error - Out of data memory");
            return;
        }
        sounder->SetType(XoAL1_ChannelType_2D);
        // The queue moves on when its head stops playing; a looping sound would hold it up for
        // good.
        sounder->SetLoop(false);
        sounder->SetBaseVolume(0);
        m_NoiseStore[i] = sounder;
        m_NumNoises = static_cast<uint16_t>(i + 1);
        manager->AddUpdateItem(sounder);
    }
}

// The cue keeps only the pointer and calls the noise later, so the noise has to outlive its entry
// or be dropped through ForgetHeap first.
bool XoAL2_AudioCue::AddEntry(XoAL2_Noise* noise, uint32_t relevance, uint8_t priority, bool addPause,
                              bool inhibitDuck, uint16_t groupId, uint16_t sentenceId, void* context)
{
    if (noise == nullptr || m_NumItems >= m_MaxItems) {
        XoOutput("XoA: ***Warning*** Can not add entry to audio cue - list is full\n");
        return false;
    }
    *m_List[m_NumItems++] = {noise, relevance, priority, addPause, groupId, sentenceId, inhibitDuck, context};
    return true;
}

bool XoAL2_AudioCue::AddEntry(uint32_t dataHash, uint32_t relevance, uint8_t priority, bool addPause,
                              bool inhibitDuck, uint16_t groupId, uint16_t sentenceId, void* context)
{
    if (dataHash == 0)
        return false;
    // Checked here as well as in the other AddEntry, so that no sounder is given new data for an
    // entry that cannot be queued.
    if (m_NumItems >= m_MaxItems) {
        XoOutput("XoA: ***Warning*** Can not add entry to audio cue - list is full\n");
        return false;
    }
    XoAL2_Noise* free = nullptr;
    // Takes the first sounder that no queued entry points to; a match in the inner loop clears the
    // candidate and the search goes on. Only the queue is asked, not whether the sounder still
    // plays.
    for (uint16_t s = 0; s < m_NumNoises && free == nullptr; ++s) {
        free = m_NoiseStore[s];
        for (uint16_t i = 0; i < m_NumItems; ++i)
            if (m_List[i]->m_Noise == free)
                free = nullptr;
    }
    if (free == nullptr)
        return false;
    XoAL1_ChannelData* data = m_AM->GetChannelDataItem(dataHash);
    if (data == nullptr)
        return false;
    if (data->GetItemTypeHash() != Hash_XoAL1_ChannelData) {
        XoOutput("XoA: Audio Cue *** AddEntry: hash is not channel data");
        return false;
    }
    free->SetDataPointer(data);
    // The group is looked up now, so a later SetGroupHash affects only lines added after it.
    free->SetGroup(m_AM->GetGroup(m_GroupHash));
    return AddEntry(free, relevance, priority, addPause, inhibitDuck, groupId, sentenceId, context);
}

uint16_t XoAL2_AudioCue::RemoveEntry(uint16_t index, bool withFollowers)
{
    if (index >= m_NumItems)
        return 0;
    if (m_NumItems == 1) {
        m_NumItems = 0;
        return 1;
    }
    // Both ids are read before the loop, because the shift below overwrites this record.
    const uint16_t group = withFollowers ? m_List[index]->m_GroupId : 0;
    const uint16_t sentence = withFollowers ? m_List[index]->m_SentenceId : 0;
    uint16_t removed = 0;
    // After each shift the next entry sits at the same index, so the index stays put. Removing
    // index 0 with followers from groups 5, 5, 7 takes two entries. The run ends at the first
    // entry that matches neither id, even if a match stands further back.
    do {
        if (XoAL2_Noise* noise = m_List[index]->m_Noise; noise != nullptr && noise->IsPlaying())
            noise->Stop();
        // Contents move between records while the pointers in m_List stay, so a reference to a
        // slot shows the following entry after a removal.
        for (uint16_t i = index; i + 1 < m_NumItems; ++i)
            *m_List[i] = *m_List[i + 1];
        --m_NumItems;
        ++removed;
    } while (index < m_NumItems && ((group != 0 && m_List[index]->m_GroupId == group) ||
                                    (sentence != 0 && m_List[index]->m_SentenceId == sentence)));
    return removed;
}

void XoAL2_AudioCue::Start()
{
    if (m_Status == XoAL2_AudioCue_Status_Stopped || m_Status == XoAL2_AudioCue_Status_Paused)
        m_Status = XoAL2_AudioCue_Status_Playing;
}

void XoAL2_AudioCue::Stop(bool stopSounds)
{
    if (stopSounds)
        for (uint16_t i = 0; i < m_NumItems; ++i)
            if (m_List[i]->m_Noise != nullptr)
                m_List[i]->m_Noise->Stop();
    // m_CurrentNoise is kept. After a later Start, a head that no longer plays is therefore taken
    // as finished, and the queue goes on to the next line.
    m_Status = XoAL2_AudioCue_Status_Stopped;
    Duck(true);
}

void XoAL2_AudioCue::Pause(bool /*unused*/)
{
    if (m_Status == XoAL2_AudioCue_Status_Playing)
        m_Status = XoAL2_AudioCue_Status_Paused;
}

void XoAL2_AudioCue::UnPause()
{
    if (m_Status == XoAL2_AudioCue_Status_Paused)
        m_Status = XoAL2_AudioCue_Status_Playing;
}

void XoAL2_AudioCue::ClearList(bool stopSounds)
{
    if (stopSounds)
        for (uint16_t i = 0; i < m_NumItems; ++i)
            if (m_List[i]->m_Noise != nullptr)
                m_List[i]->m_Noise->Stop();
    m_NumItems = 0;
    // Without this, the same noise queued again would pass for the line already started and would
    // be removed instead of played.
    m_CurrentNoise = nullptr;
}

void XoAL2_AudioCue::ClearPendingTriggers()
{
    // Going from the back, no removal shifts an entry that is still to be visited.
    for (uint16_t i = m_NumItems; i > 1; --i)
        RemoveEntry(static_cast<uint16_t>(i - 1), false);
}

void XoAL2_AudioCue::ForgetHeap(const XoAL0_Heap& heap)
{
    // Closes the gaps in place: with the second of three entries in the heap, the third moves to
    // slot 1 and two are kept. The write index never passes the read index, so no unread entry is
    // lost.
    uint16_t kept = 0;
    for (uint16_t i = 0; i < m_NumItems; ++i) {
        XoAL2_AudioCueEntry& entry = *m_List[i];
        if (!heap.Contains(entry.m_Noise)) {
            *m_List[kept++] = entry;
            continue;
        }
        // The noise is still called here, so this has to run before the heap's memory is cleared
        // or reused.
        if (entry.m_Noise->IsPlaying())
            entry.m_Noise->Stop();
    }
    m_NumItems = kept;
    // A pointer left behind could match a new noise at the same address, which would then never be
    // started.
    if (heap.Contains(m_CurrentNoise))
        m_CurrentNoise = nullptr;
}

void XoAL2_AudioCue::SetDuckParameters(uint32_t groupHash, uint16_t level, uint8_t steps)
{
    if (groupHash == 0) {
        m_pDuckInfo = nullptr;
        m_NumDuckGroups = 0;
        return;
    }
    m_DuckInfo = {groupHash, level};
    m_pDuckInfo = &m_DuckInfo;
    m_NumDuckGroups = 1;
    m_DuckFrames = steps;
}

void XoAL2_AudioCue::Duck(bool restore)
{
    // Restoring needs the duck info too, so a group that is still ducked has to be given back, for
    // example by Stop, before hash 0 is set.
    if (m_pDuckInfo != nullptr)
        m_AM->DuckGroups(m_pDuckInfo, m_NumDuckGroups, m_DuckFrames, restore);
}

// Entries that belong with entry 0 (its group, or its sentence) wait with
// it; every later entry counts down and goes when it runs out.
void XoAL2_AudioCue::CountDownRelevance(uint32_t elapsedMs)
{
    const uint16_t group = m_List[0]->m_GroupId;
    const uint16_t sentence = m_List[0]->m_SentenceId;
    uint16_t i = 1;
    while (i < m_NumItems && ((group != 0 && m_List[i]->m_GroupId == group) ||
                              (sentence != 0 && m_List[i]->m_SentenceId == sentence)))
        ++i;
    while (i < m_NumItems) {
        XoAL2_AudioCueEntry& entry = *m_List[i];
        if (NeverRunsOut(entry.m_Relevance)) {
            ++i;
        } else if (entry.m_Relevance <= elapsedMs) {
            // The next entry moves into slot i, so i does not advance. With 100 ms left and 33 ms
            // updates, an entry goes 67, 34, 1 and is dropped on the fourth update, together with
            // the followers of its group or sentence.
            RemoveEntry(i, true);
        } else {
            entry.m_Relevance -= elapsedMs;
            ++i;
        }
    }
}

uint32_t XoAL2_AudioCue::Update(uint32_t elapsedMs)
{
    // The pause runs down even while the queue is stopped or paused; the relevance of waiting
    // entries does not.
    m_tPause = m_tPause > elapsedMs ? m_tPause - elapsedMs : 0;
    if (m_Status != XoAL2_AudioCue_Status_Playing)
        return 0;
    if (m_Debug)
        DrawQueue();
    if (m_NumItems == 0)
        return 1;
    // Comes before the pause check, so waiting entries also age during the pause between two
    // lines.
    if (m_NumItems >= 2)
        CountDownRelevance(elapsedMs);
    if (m_tPause != 0)
        return 0;
    XoAL2_AudioCueEntry& head = *m_List[0];
    if (head.m_Noise == nullptr) {
        RemoveEntry(0, true);
        return 0;
    }
    // Only direct neighbours make a pair, so lines that must start together have to be queued one
    // right after the other.
    const bool paired = head.m_GroupId != 0 && m_NumItems >= 2 && m_List[1]->m_GroupId == head.m_GroupId;
    // StartHead may leave m_CurrentNoise unchanged when the sound does not yet report playing; the
    // next update then comes through here again.
    if (head.m_Noise != m_CurrentNoise) {
        StartHead(paired);
        return 0;
    }
    XoAL2_Noise* partner = paired ? m_List[1]->m_Noise : nullptr;
    // A stream waits, filled, for this moment: the duck comes with it.
    if (head.m_Noise->IsStreamPreBuffered() && (!paired || (partner != nullptr && partner->IsStreamPreBuffered()))) {
        if (!head.m_bInhibitDuck)
            Duck(false);
        head.m_Noise->Resume();
        return 0;
    }
    if (head.m_Noise->IsPlaying())
        return 0;
    // From here on the head has stopped playing. The first of a pair leaves duck and pause to the
    // second, which becomes the head, so a pause asked for on the first entry has no effect.
    if (!paired) {
        // The duck holds between the lines of one sentence.
        const XoAL2_AudioCueEntry* next = m_NumItems >= 2 ? m_List[1] : nullptr;
        // For lines with sentences 3, 3, 0 the duck holds after the first and is lifted after the
        // second.
        if (next == nullptr || head.m_SentenceId == 0 || next->m_SentenceId != head.m_SentenceId ||
            next->m_bInhibitDuck)
            Duck(true);
        // Counting starts with the next update: 1000 ms at 33 ms a step reaches 0 on the 31st, and
        // the following line is started in that same call.
        if (head.m_bAddPause)
            m_tPause = m_tPauseAmount;
    }
    // Has to follow the duck and pause decisions, because head refers to slot 0 and may show the
    // next entry afterwards. Followers stay, since their turn is still to come.
    RemoveEntry(0, false);
    // The second of a pair started with the first: it is waited for, not
    // started again.
    m_CurrentNoise = paired ? m_List[0]->m_Noise : nullptr;
    return 0;
}

void XoAL2_AudioCue::StartHead(bool paired)
{
    XoAL2_AudioCueEntry& head = *m_List[0];
    XoAL2_Noise* partner = paired ? m_List[1]->m_Noise : nullptr;
    uint32_t result = 1;
    if (!paired || !head.m_Noise->IsPlaying()) {
        // The stream fills and then waits, which lets Update release it at the same moment as the
        // duck.
        head.m_Noise->SetPreBufferStreamer(true);
        result = head.m_Noise->Start();
    }
    if (paired && result == 0 && partner != nullptr && !partner->IsPlaying()) {
        partner->SetPreBufferStreamer(true);
        result = partner->Start();
    }
    // A start that fails takes the rest of its group or sentence with it, so the queue cannot
    // stick on a line that will not play.
    if (result != 0) {
        RemoveEntry(0, true);
        return;
    }
    if (head.m_Noise->IsPlaying() && (!paired || (partner != nullptr && partner->IsPlaying()))) {
        m_CurrentNoise = head.m_Noise;
        // A pair is reported once, with the first entry's context: when the second becomes the
        // head it is already the current noise and does not come through here.
        if (m_pCallback != nullptr)
            m_pCallback(head.m_pContext);
    }
}

void XoAL2_AudioCue::DrawQueue() const
{
    XoOutputXY(5, 8, "Audio Cue Debug: Num Items: %2i Pause: %4i", m_NumItems, static_cast<int32_t>(m_tPause));
    for (uint16_t i = 0; i < m_NumItems; ++i) {
        const XoAL2_AudioCueEntry& entry = *m_List[i];
        // Shown as signed, so an entry that never runs out appears with a negative time.
        XoOutputXY(5, 9 + i, "%02i %06i %03i %d %s Gp:%i", i, static_cast<int32_t>(entry.m_Relevance), entry.m_Priority,
                   entry.m_bAddPause ? 1 : 0, entry.m_Noise != nullptr ? entry.m_Noise->GetName() : "",
                   entry.m_GroupId);
    }
}
