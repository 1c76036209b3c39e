#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_Object.h"
#include "audio/al2/XoAL2_LoadManager.h"

class XoAL0_Heap;
class XoAL1_AudioManager;

enum XoAL2_AsyncManager_CommandCode : uint32_t {
    XoAL2_AsyncManager_CC_LockGlobalHeap = 0,
    XoAL2_AsyncManager_CC_LockGameHeap = 1,
    XoAL2_AsyncManager_CC_UnlockGameHeap = 2,
    XoAL2_AsyncManager_CC_LockCurrentHeap = 3,
    XoAL2_AsyncManager_CC_UnlockCurrentHeap = 4,
    XoAL2_AsyncManager_CC_ClearGameHeap = 5,
    XoAL2_AsyncManager_CC_RemoveHeapItems = 6,
    XoAL2_AsyncManager_CC_SplitGameHeap = 7,
    XoAL2_AsyncManager_CC_CreateSubHeap = 8,
    XoAL2_AsyncManager_CC_ActivateSubHeap = 9,
    XoAL2_AsyncManager_CC_ClearSubHeap = 10,
    XoAL2_AsyncManager_CC_UnlockSubHeap = 11,
    XoAL2_AsyncManager_CC_LockSubHeap = 12,
    XoAL2_AsyncManager_CC_LoadAudio = 13,
    XoAL2_AsyncManager_CC_WaitLoadAudio = 14,
    XoAL2_AsyncManager_CC_FlushCommands = 15, // never queued
    XoAL2_AsyncManager_CC_MAX = 16,
};

// What a command carries, by its code.
union XoAL2_AsyncManager_Parameters {
    struct {
        XoAL0_Heap* data;
        XoAL0_Heap* sram;
    } heaps;            // RemoveHeapItems
    uint8_t count;      // SplitGameHeap
    struct {
        uint8_t index;
        uint32_t dataSize;
        uint32_t sramSize;
    } subHeap;          // CreateSubHeap; the other sub-heap commands use the index only
    char fileName[64];  // LoadAudio, terminated
};

using XoAL2_AsyncManager_Callback = void (*)(XoAL0_Error result, void* context);

struct XoAL2_AsyncManager_Command {
    XoAL2_AsyncManager_CommandCode command;
    XoAL2_AsyncManager_Parameters parameters;
    XoAL2_AsyncManager_Callback callback; // may be null
    void* context;
};

// The ring of heap and load commands the facade queues and its frame update
// works off one at a time, so heap changes and loads never land in the
// middle of other audio work. Only the wait for a load stays at the head
// for more than one step. Holds 63 commands.
class XoAL2_AsyncManager : public XoAL0_Object {
public:
    static constexpr uint32_t kQueueEntries = 64;
    static constexpr uint32_t kFileNameLength = 63;

    void SetAudioManager(XoAL1_AudioManager* manager);

    // 0 when queued, 1 when the ring is full or the code is not a command.
    uint32_t Enqueue(const XoAL2_AsyncManager_Command& command);
    uint32_t LockGlobalHeap(XoAL2_AsyncManager_Callback callback, void* context);
    uint32_t LockCurrentHeap(XoAL2_AsyncManager_Callback callback, void* context);
    uint32_t UnlockCurrentHeap(XoAL2_AsyncManager_Callback callback, void* context);
    uint32_t ClearGameHeap(XoAL2_AsyncManager_Callback callback, void* context);
    // Queues the load and the wait for it, both or neither: 1 when the ring
    // has no room for two or the name is longer than 63 characters.
    uint32_t LoadAudioXML(const char* fileName, XoAL2_AsyncManager_Callback callback, void* context);

    // One step of the head command: 0 when the ring is empty, the step
    // succeeded or a load is still running; else the command's error. A
    // finished command is reported to its callback and leaves the ring.
    uint32_t Update();

    bool IsEmpty() const { return m_CommandQueueHead == m_CommandQueueTail; }
    uint32_t GetQueuedCount() const { return (m_CommandQueueTail - m_CommandQueueHead) % kQueueEntries; }
    XoAL2_LoadManager& GetLoadManager() { return m_LoadManager; }

private:
    uint32_t Queue(XoAL2_AsyncManager_CommandCode code, XoAL2_AsyncManager_Callback callback, void* context);

    XoAL1_AudioManager* m_AudioManager = nullptr;
    XoAL2_LoadManager m_LoadManager;
    XoAL2_AsyncManager_Command m_CommandQueue[kQueueEntries] = {};
    uint32_t m_CommandQueueHead = 0;
    uint32_t m_CommandQueueTail = 0;
};
