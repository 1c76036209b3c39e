#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_StaticList.h"
#include "audio/al1/XoAL1_Item.h"

class XoAL2_CommentManager;

// One line of a comment: a sound info, sound info group or channel data by
// name hash, and the selector a sound info group chooses by.
struct XoAL2_Comment_Entry {
    uint32_t m_nHash;
    float m_fValue;
};

// One kind of remark the commentary can make: lines spoken in a row, with a
// priority, a chance of being said at all, a minimum time between sayings
// and a pause after. Known by the name hash of its trigger.
class XoAL2_Comment : public XoAL1_Item {
public:
    static constexpr uint32_t kMaxTimeSinceTrigger = 604800000; // seven days, ms

    XoAL2_Comment(uint32_t nameHash, int32_t numEntries);
    ~XoAL2_Comment() override;

    // While the last saying stands: its age, and a trigger that came too
    // early is said once the minimum time has passed. 0.
    uint32_t Update(uint32_t elapsedMs) override;

    // Into the first empty slot; 1 (with the list's message) when full.
    uint32_t AddEntry(XoAL2_Comment_Entry* entry) { return m_Entries.add_bottom(entry); }
    // Queues every line on the manager's cue, or none (a failed draw of
    // the probability, no cue, no room for all the lines and one more).
    void Say();
    // Forgets the last saying and a waiting trigger.
    void ResetTriggers();
    // 1, 2, ... 65535, 1, ...: the next sentence id to hand a comment.
    static uint16_t GetNewSentenceId();

    void SetPriority(uint8_t priority) { m_Priority = priority; }
    void SetProbability(uint8_t probability) { m_Probability = probability; }
    void SetMinTimeBetweenTriggers(uint32_t ms) { m_MinTimeBetweenTriggers = ms; }
    void SetRelevanceTime(uint32_t ms) { m_RelevanceTime = ms; }
    void SetSentenceId(uint16_t id) { m_iSentenceId = id; }
    void SetAddPause(bool pause) { m_bAddPause = pause; }
    void SetContext(void* context) { m_pContext = context; }
    void SetWaiting(bool waiting) { m_WaitingForTimeTrigger = waiting; }
    void SetCommentManager(XoAL2_CommentManager* manager) { m_CommentManager = manager; }

    int32_t GetNumEntries() const { return m_Entries.GetNumItems(); }
    uint16_t GetSentenceId() const { return m_iSentenceId; }
    uint32_t GetMinTimeBetweenTriggers() const { return m_MinTimeBetweenTriggers; }
    uint32_t GetTimeSinceLastTrigger() const { return m_TimeSinceLastTrigger; }
    bool IsWaiting() const { return m_WaitingForTimeTrigger; }
    bool IsTriggered() const { return m_Triggered; }
    XoAL2_CommentManager* GetCommentManager() const { return m_CommentManager; }

private:
    // A line's hash followed through sound infos to the data it names; 0
    // when the chain does not end within a few steps.
    uint32_t Resolve(const XoAL2_Comment_Entry& entry) const;

    XoAL0_StaticList<XoAL2_Comment_Entry> m_Entries;
    uint8_t m_Priority = 128;
    uint8_t m_Probability = 255;
    uint32_t m_MinTimeBetweenTriggers = 0;
    uint32_t m_RelevanceTime = 0;
    uint16_t m_iSentenceId = 0;
    bool m_bAddPause = false;
    void* m_pContext = nullptr;
    uint32_t m_TimeSinceLastTrigger = 0;
    bool m_WaitingForTimeTrigger = false;
    bool m_Triggered = false;
    XoAL2_CommentManager* m_CommentManager = nullptr;

    static uint16_t m_iSentenceIdCount;
};
