#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_StaticList.h"
#include "audio/al1/XoAL1_Item.h"

class XoAL0_Heap;
class XoAL1_AudioManager;
class XoAL2_AudioCue;
class XoAL2_Comment;

enum XoAL2_CommentManager_Status : uint8_t {
    XoAL2_CommentManager_Status_Stopped = 0,
    XoAL2_CommentManager_Status_Started = 1,
    XoAL2_CommentManager_Status_Paused = 2,
};

// The comments of the game: a trigger by name becomes lines queued on an
// audio cue (its own, or one it is given); the comments' timers run while
// it is started.
class XoAL2_CommentManager : public XoAL1_Item {
public:
    XoAL2_CommentManager(const char* name, XoAL1_AudioManager* manager, uint16_t capacity, XoAL2_AudioCue* cue);
    // Stops the cue's sounds; deletes a cue of its own.
    ~XoAL2_CommentManager() override;

    // The comment list is made once; the cue is the one given (kept
    // external) or a new one of 8 entries.
    virtual void Reset(XoAL1_AudioManager* manager, uint16_t capacity, XoAL2_AudioCue* cue);
    uint32_t Update(uint32_t elapsedMs) override;

    // The comment answers to this manager whether or not a slot was free.
    void AddComment(XoAL2_Comment* comment);
    XoAL2_Comment* GetComment(uint32_t nameHash);
    // Says the comment named `nameHash`, or holds it until its minimum time
    // has passed if it is still relevant then; an unknown name does nothing.
    void TriggerComment(uint32_t nameHash, uint32_t relevanceMs);
    // One of this manager's comments was said and is now triggered: the
    // frame's walk reaches it.
    void NoteTriggered(const XoAL2_Comment* comment);

    void Start();
    void Pause(bool unused);
    void UnPause();
    void Stop(bool stopSounds);
    void Clear(bool stopSounds);
    void ClearPendingTriggers();
    // Forgets the comments living in `heap`, which is about to be cleared.
    void ForgetHeap(const XoAL0_Heap& heap);

    XoAL1_AudioManager* GetAudioManager() const { return m_AM; }
    XoAL2_AudioCue* GetAudioCue() const { return m_AudioCue; }
    XoAL2_CommentManager_Status GetStatus() const { return m_Status; }
    uint32_t GetTimeSinceLastComment() const { return m_TimeSinceLastComment; }
    void CommentChosen() { m_TimeSinceLastComment = 0; }

private:
    void ResetComments();
    // The run of triggered comments grows to hold the one at `index`, or
    // is found anew from the comments' flags.
    void TakeTriggered(int32_t index);
    void FindTriggered();

    uint16_t m_MaxNumCommentTypes = 0;
    XoAL1_AudioManager* m_AM = nullptr;
    XoAL0_StaticList<XoAL2_Comment> m_List;
    XoAL2_CommentManager_Status m_Status = XoAL2_CommentManager_Status_Stopped;
    uint32_t m_TimeSinceLastComment = 0xFFFFFFFFu; // none chosen yet
    XoAL2_AudioCue* m_AudioCue = nullptr;
    bool m_ExternalAudioCue = false;
    // Every triggered comment lies in this run of the list (none while
    // from > to), which a frame walks: a race's few lie close together
    // among hundreds. In the class's padding: its size stays.
    uint16_t m_TriggeredFrom = 1;
    uint16_t m_TriggeredTo = 0;
};
