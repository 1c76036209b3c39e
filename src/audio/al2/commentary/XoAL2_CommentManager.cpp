/*
 * Finds comments by name hash, has them queue their lines on an audio cue, and runs their timers
 * while started. A trigger goes through TriggerComment to the comment's Say, which calls back into
 * CommentChosen and NoteTriggered. The indices m_TriggeredFrom to m_TriggeredTo enclose every
 * triggered comment of the list, so whatever changes the list or sets a flag must keep them right.
 * The cue is either the manager's own, updated and deleted here, or a given one, which is neither.
 */
#include "audio/al2/commentary/XoAL2_CommentManager.h"

#include <algorithm>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_Comment.h"

XoAL2_CommentManager::XoAL2_CommentManager(const char* name, XoAL1_AudioManager* manager, uint16_t capacity,
                                           XoAL2_AudioCue* cue)
    : XoAL1_Item(name)
{
    m_ItemTypeHash = Hash_XoAL2_CommentManager;
    // A virtual call from a constructor runs this class's own Reset, not an override.
    Reset(manager, capacity, cue);
}

XoAL2_CommentManager::~XoAL2_CommentManager()
{
    if (m_AudioCue != nullptr)
        m_AudioCue->Stop(true);
    if (!m_ExternalAudioCue)
        delete m_AudioCue;
}

void XoAL2_CommentManager::Reset(XoAL1_AudioManager* manager, uint16_t capacity, XoAL2_AudioCue* cue)
{
    m_AM = manager;
    m_MaxNumCommentTypes = capacity;
    // Made once, so a later Reset with another capacity does not resize the list.
    if (!m_List.IsCreated())
        m_List.Create(capacity);
    m_Status = XoAL2_CommentManager_Status_Stopped;
    m_TimeSinceLastComment = 0xFFFFFFFFu;
    // The flag still describes the old cue here; if it were set before the delete, a caller's cue
    // could be freed or an own one leaked.
    if (!m_ExternalAudioCue)
        delete m_AudioCue;
    m_ExternalAudioCue = cue != nullptr;
    m_AudioCue = cue != nullptr ? cue
                                : new (1, XoAllocationPool_A, alignof(XoAL2_AudioCue))
                                      XoAL2_AudioCue("CommentManagerAudioCue", manager, 8);
    FindTriggered(); // the list outlives a reset
}

void XoAL2_CommentManager::ForgetHeap(const XoAL0_Heap& heap)
{
    // The empty callback drops the comments without destroying them; indices may shift, so the run
    // is found anew.
    m_List.remove_if([&heap](const XoAL2_Comment* comment) { return heap.Contains(comment); },
                     [](XoAL2_Comment*) {});
    FindTriggered();
}

void XoAL2_CommentManager::AddComment(XoAL2_Comment* comment)
{
    if (comment == nullptr)
        return;
    m_List.add_bottom(comment);
    comment->SetCommentManager(this);
    if (comment->IsTriggered())
        NoteTriggered(comment);
}

void XoAL2_CommentManager::NoteTriggered(const XoAL2_Comment* comment)
{
    for (int32_t i = 0; i < m_List.GetNumItems(); ++i) {
        if (m_List.get(i) == comment) {
            TakeTriggered(i);
            return;
        }
    }
}

// An empty run starts over at the index, otherwise it only widens: 40, then 12, then 25 gives
// 40..40, 12..40 and 12..40. Untriggered comments may lie inside it.
void XoAL2_CommentManager::TakeTriggered(int32_t index)
{
    const auto at = static_cast<uint16_t>(index);
    if (m_TriggeredFrom > m_TriggeredTo) {
        m_TriggeredFrom = m_TriggeredTo = at;
    } else {
        m_TriggeredFrom = std::min(m_TriggeredFrom, at);
        m_TriggeredTo = std::max(m_TriggeredTo, at);
    }
}

void XoAL2_CommentManager::FindTriggered()
{
    // 1 and 0 mean empty; 0 and 0 would be a run holding the first comment.
    m_TriggeredFrom = 1;
    m_TriggeredTo = 0;
    for (int32_t i = 0; i < m_List.GetNumItems(); ++i)
        if (m_List.get(i)->IsTriggered())
            TakeTriggered(i);
}

XoAL2_Comment* XoAL2_CommentManager::GetComment(uint32_t nameHash)
{
    for (int32_t i = 0; i < m_List.GetNumItems(); ++i)
        if (m_List.get(i)->GetHash() == nameHash)
            return m_List.get(i);
    return nullptr;
}

void XoAL2_CommentManager::TriggerComment(uint32_t nameHash, uint32_t relevanceMs)
{
    XoAL2_Comment* comment = GetComment(nameHash);
    if (comment == nullptr)
        return;
    comment->SetRelevanceTime(relevanceMs);
    const uint32_t minimum = comment->GetMinTimeBetweenTriggers();
    // With a minimum of 10000 and an age of 7000, a relevance of 3000 waits and one of 2000 is
    // dropped. If the last saying was not queued in full, the flag is down and no minimum applies.
    if (comment->IsTriggered() && comment->GetTimeSinceLastTrigger() < minimum) {
        // Too early: it waits when it will still be relevant at the minimum time.
        if (uint64_t{comment->GetTimeSinceLastTrigger()} + relevanceMs >= minimum)
            comment->SetWaiting(true);
        return;
    }
    comment->Say();
}

void XoAL2_CommentManager::Start()
{
    if (m_Status == XoAL2_CommentManager_Status_Started)
        return;
    if (m_AudioCue != nullptr)
        m_AudioCue->Start();
    m_Status = XoAL2_CommentManager_Status_Started;
}

void XoAL2_CommentManager::Pause(bool unused)
{
    if (m_Status != XoAL2_CommentManager_Status_Started)
        return;
    if (m_AudioCue != nullptr)
        m_AudioCue->Pause(unused);
    m_Status = XoAL2_CommentManager_Status_Paused;
}

void XoAL2_CommentManager::UnPause()
{
    if (m_Status != XoAL2_CommentManager_Status_Paused)
        return;
    if (m_AudioCue != nullptr)
        m_AudioCue->UnPause();
    m_Status = XoAL2_CommentManager_Status_Started;
}

void XoAL2_CommentManager::Stop(bool stopSounds)
{
    if (m_Status != XoAL2_CommentManager_Status_Stopped) {
        if (m_AudioCue != nullptr)
            m_AudioCue->Stop(stopSounds);
        m_Status = XoAL2_CommentManager_Status_Stopped;
    }
    // Runs even when already stopped, since TriggerComment queues and marks comments whatever the
    // status.
    ResetComments();
}

void XoAL2_CommentManager::Clear(bool stopSounds)
{
    ResetComments();
    if (m_AudioCue != nullptr)
        m_AudioCue->ClearList(stopSounds);
}

void XoAL2_CommentManager::ClearPendingTriggers()
{
    // Only the cue is asked; a comment waiting for its minimum time keeps waiting.
    if (m_AudioCue != nullptr)
        m_AudioCue->ClearPendingTriggers();
}

void XoAL2_CommentManager::ResetComments()
{
    for (int32_t i = 0; i < m_List.GetNumItems(); ++i)
        m_List.get(i)->ResetTriggers();
    m_TriggeredFrom = 1;
    m_TriggeredTo = 0;
}

uint32_t XoAL2_CommentManager::Update(uint32_t elapsedMs)
{
    if (m_Status != XoAL2_CommentManager_Status_Started)
        return 0;
    if (m_TimeSinceLastComment != 0xFFFFFFFFu) {
        const uint64_t since = uint64_t{m_TimeSinceLastComment} + elapsedMs;
        // Stops one short of 0xFFFFFFFF, which means that no comment was chosen yet.
        m_TimeSinceLastComment = static_cast<uint32_t>(since < 0xFFFFFFFEu ? since : 0xFFFFFFFEu);
    }
    if (!m_ExternalAudioCue && m_AudioCue != nullptr)
        m_AudioCue->Update(elapsedMs);
    // Hundreds of comments, nearly all untriggered: the walk covers the run
    // that holds the triggered ones and finds it anew on its way (a comment
    // said meanwhile adds itself). An update only queues a comment's lines
    // on the cue and never adds or removes comments, so the run is read
    // once and each flag before the call.
    const int32_t from = m_TriggeredFrom;
    // An empty list gives -1 here, and the walk does nothing.
    const int32_t to = std::min<int32_t>(m_TriggeredTo, m_List.GetNumItems() - 1);
    m_TriggeredFrom = 1;
    m_TriggeredTo = 0;
    for (int32_t i = from; i <= to; ++i) {
        XoAL2_Comment* comment = m_List.get(i);
        if (!comment->IsTriggered())
            continue;
        comment->Update(elapsedMs);
        // Asked again because Update may have called Say, which clears the flag when the lines do
        // not all fit.
        if (comment->IsTriggered())
            TakeTriggered(i);
    }
    return 0;
}
