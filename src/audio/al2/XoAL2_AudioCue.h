#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Item.h"

class XoAL0_Heap;
class XoAL2_Noise;

struct XoAL2_AudioCueEntry {
    XoAL2_Noise* m_Noise;
    // Milliseconds the entry may still wait; 2^31 and above never run out.
    uint32_t m_Relevance;
    uint8_t m_Priority; // shown only
    bool m_bAddPause;
    uint16_t m_GroupId;    // entries of one group start together; 0 none
    uint16_t m_SentenceId; // lines of one sentence keep the duck; 0 none
    bool m_bInhibitDuck;
    void* m_pContext; // for the start callback
};

enum XoAL2_AudioCue_Status : uint8_t {
    XoAL2_AudioCue_Status_Stopped = 0,
    XoAL2_AudioCue_Status_Playing = 1,
    XoAL2_AudioCue_Status_Paused = 2,
};

// A play queue: sounds play one after another (two entries of one group
// together); an entry that waits too long is dropped; chosen mix groups are
// ducked while a line plays; a pause may follow a line; each start is
// reported. The owner updates it once a frame.
//
// The entries are fixed records, one per slot; entry 0 is the one playing
// or about to. The cue owns one sounder per slot for lines queued by data
// hash.
class XoAL2_AudioCue : public XoAL1_Item {
public:
    using StartCallback = void (*)(void* context);

    XoAL2_AudioCue(const char* name, XoAL1_AudioManager* manager, uint16_t capacity);
    // Stops every queued sound; frees nothing.
    ~XoAL2_AudioCue() override;

    // New slots and sounders for `capacity` entries; what cannot be had is
    // left out (fewer slots or sounders), with a message.
    virtual void Reset(XoAL1_AudioManager* manager, uint16_t capacity);
    // 1 while playing with nothing queued, else 0.
    uint32_t Update(uint32_t elapsedMs) override;

    // False (with the warning) for a null noise or a full queue.
    bool AddEntry(XoAL2_Noise* noise, uint32_t relevance, uint8_t priority, bool addPause, bool inhibitDuck,
                  uint16_t groupId, uint16_t sentenceId, void* context);
    // Plays the channel data `dataHash` through a free sounder of the cue's
    // own; false when there is none, no such data, or no room.
    bool AddEntry(uint32_t dataHash, uint32_t relevance, uint8_t priority, bool addPause, bool inhibitDuck,
                  uint16_t groupId, uint16_t sentenceId, void* context);
    // The number of entries removed: the one at `index` and, with
    // followers, those after it of its group or sentence. A sound that
    // plays is stopped.
    uint16_t RemoveEntry(uint16_t index, bool withFollowers);

    void Start();
    // Keeps the entries; gives the ducked group back.
    void Stop(bool stopSounds);
    // Holds the queue; the sound that plays goes on.
    void Pause(bool unused);
    void UnPause();
    // Empties the queue; the duck stays.
    void ClearList(bool stopSounds);
    // Keeps only entry 0.
    void ClearPendingTriggers();
    // Drops the entries whose sound lives in `heap` (about to be cleared),
    // stopping the one that plays.
    void ForgetHeap(const XoAL0_Heap& heap);
    // Hash 0 switches ducking off.
    void SetDuckParameters(uint32_t groupHash, uint16_t level, uint8_t steps);

    void SetCallback(StartCallback callback) { m_pCallback = callback; }
    void SetGroupHash(uint32_t hash) { m_GroupHash = hash; }
    void SetPauseAmount(uint32_t ms) { m_tPauseAmount = ms; }
    void SetDebug(bool debug) { m_Debug = debug; }
    uint16_t GetNumItems() const { return m_NumItems; }
    uint16_t GetMaxItems() const { return m_MaxItems; }
    uint16_t GetNumNoises() const { return m_NumNoises; }
    XoAL2_AudioCue_Status GetStatus() const { return m_Status; }
    const XoAL2_AudioCueEntry* GetEntry(uint16_t index) const
    {
        return index < m_NumItems ? m_List[index] : nullptr;
    }
    XoAL2_Noise* GetCurrentNoise() const { return m_CurrentNoise; }
    uint32_t GetPause() const { return m_tPause; }

    // Group ids for lines that must start together; the caller counts them up.
    static uint16_t m_iGroupId;

private:
    void Duck(bool restore);
    void CountDownRelevance(uint32_t elapsedMs);
    void StartHead(bool paired);
    void DrawQueue() const;

    XoAL1_AudioManager* m_AM = nullptr;
    XoAL2_AudioCueEntry** m_List = nullptr;
    uint16_t m_MaxItems = 0;
    uint16_t m_NumItems = 0;
    XoAL2_Noise** m_NoiseStore = nullptr;
    uint16_t m_NumNoises = 0;
    uint32_t m_GroupHash = 0;
    XoAL2_AudioCue_Status m_Status = XoAL2_AudioCue_Status_Stopped;
    XoAL2_Noise* m_CurrentNoise = nullptr;
    XoAL1_GroupDuckInfo* m_pDuckInfo = nullptr;
    XoAL1_GroupDuckInfo m_DuckInfo{};
    uint16_t m_NumDuckGroups = 0;
    uint8_t m_DuckFrames = 0;
    bool m_Debug = false;
    StartCallback m_pCallback = nullptr;
    uint32_t m_tPauseAmount = 1000;
    uint32_t m_tPause = 0;
};
