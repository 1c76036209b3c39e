/*
 * Runs heap and load commands one step per Update, in the order they were queued. Enqueue copies a
 * command in at the tail of a ring; Update takes the one at the head, finds its handler in a table
 * indexed by command code, and moves on once the handler counts it as finished. A load takes two
 * commands: the first starts it in the load manager, the second stays at the head and advances it
 * until it ends. SetAudioManager has to come before the first Update that finds a command.
 */
#include "audio/al2/XoAL2_AsyncManager.h"

#include <cstring>

#include "audio/al1/XoAL1_AudioManager.h"

namespace {

// A command's step: its result; `finished` false keeps it at the head.
using Handler = uint32_t (*)(XoAL1_AudioManager& manager, XoAL2_LoadManager& loads,
                             const XoAL2_AsyncManager_Command& command, bool& finished);

// A heap command: one call of the manager's, its result the command's.
#define XO_HEAP_HANDLER(call)                                                                                         \
    [](XoAL1_AudioManager& manager, XoAL2_LoadManager&, [[maybe_unused]] const XoAL2_AsyncManager_Command& c,        \
       bool&) -> uint32_t { return manager.call; }

// By command code; FlushCommands and MAX have none.
constexpr Handler kHandlers[XoAL2_AsyncManager_CC_FlushCommands] = {
    XO_HEAP_HANDLER(LockGlobalHeap()),
    XO_HEAP_HANDLER(LockGameHeap()),
    XO_HEAP_HANDLER(UnlockGameHeap()),
    XO_HEAP_HANDLER(LockCurrentHeap()),
    XO_HEAP_HANDLER(UnlockCurrentHeap()),
    XO_HEAP_HANDLER(ClearGameHeap()),
    XO_HEAP_HANDLER(RemoveHeapItems(c.parameters.heaps.data, c.parameters.heaps.sram)),
    XO_HEAP_HANDLER(SplitGameHeap(c.parameters.count)),
    // Sub heaps are carved by SplitGameHeap; one made alone asks nothing of
    // this manager.
    [](XoAL1_AudioManager&, XoAL2_LoadManager&, const XoAL2_AsyncManager_Command&, bool&) -> uint32_t { return 0; },
    XO_HEAP_HANDLER(ActivateSubHeap(c.parameters.subHeap.index)),
    XO_HEAP_HANDLER(ClearSubHeap(c.parameters.subHeap.index)),
    XO_HEAP_HANDLER(UnlockSubHeap(c.parameters.subHeap.index)),
    XO_HEAP_HANDLER(LockSubHeap(c.parameters.subHeap.index)),
    [](XoAL1_AudioManager&, XoAL2_LoadManager& loads, const XoAL2_AsyncManager_Command& c, bool&) -> uint32_t {
        // LoadAudioXML gives this command no callback, so an error here shows only in what Update
        // returns; the queued wait still runs next.
        return loads.Load(c.parameters.fileName, true);
    },
    [](XoAL1_AudioManager&, XoAL2_LoadManager& loads, const XoAL2_AsyncManager_Command&, bool& finished) -> uint32_t {
        // The load is advanced before it is asked whether it has finished, so the step that ends
        // it also frees the head. Until then the commands behind it wait.
        const uint32_t result = loads.Update();
        finished = loads.IsFinished();
        return result;
    },
};

#undef XO_HEAP_HANDLER

constexpr uint32_t Next(uint32_t index) { return (index + 1) % XoAL2_AsyncManager::kQueueEntries; }

} // namespace

void XoAL2_AsyncManager::SetAudioManager(XoAL1_AudioManager* manager)
{
    m_AudioManager = manager;
    m_LoadManager.SetAudioManager(manager);
}

uint32_t XoAL2_AsyncManager::Enqueue(const XoAL2_AsyncManager_Command& command)
{
    // Equal head and tail mean empty, so one slot stays unused: 63 commands fill the 64. Refusing
    // codes from FlushCommands up keeps Update's table index within its 15 handlers.
    if (command.command >= XoAL2_AsyncManager_CC_FlushCommands || GetQueuedCount() == kQueueEntries - 1)
        return 1;
    // The file name is copied with the command, but heaps and context are only pointers and must
    // stay valid until the command has run.
    m_CommandQueue[m_CommandQueueTail] = command;
    m_CommandQueueTail = Next(m_CommandQueueTail);
    return 0;
}

uint32_t XoAL2_AsyncManager::Queue(XoAL2_AsyncManager_CommandCode code, XoAL2_AsyncManager_Callback callback,
                                   void* context)
{
    XoAL2_AsyncManager_Command command{};
    command.command = code;
    command.callback = callback;
    command.context = context;
    return Enqueue(command);
}

uint32_t XoAL2_AsyncManager::LockGlobalHeap(XoAL2_AsyncManager_Callback callback, void* context)
{
    return Queue(XoAL2_AsyncManager_CC_LockGlobalHeap, callback, context);
}

uint32_t XoAL2_AsyncManager::LockCurrentHeap(XoAL2_AsyncManager_Callback callback, void* context)
{
    return Queue(XoAL2_AsyncManager_CC_LockCurrentHeap, callback, context);
}

uint32_t XoAL2_AsyncManager::UnlockCurrentHeap(XoAL2_AsyncManager_Callback callback, void* context)
{
    return Queue(XoAL2_AsyncManager_CC_UnlockCurrentHeap, callback, context);
}

uint32_t XoAL2_AsyncManager::ClearGameHeap(XoAL2_AsyncManager_Callback callback, void* context)
{
    return Queue(XoAL2_AsyncManager_CC_ClearGameHeap, callback, context);
}

// A 63-character name and its terminator just fill the 64-byte parameter. With 61 commands queued
// the pair still fits; with 62 it is refused.
uint32_t XoAL2_AsyncManager::LoadAudioXML(const char* fileName, XoAL2_AsyncManager_Callback callback, void* context)
{
    // A load without its wait would never be advanced, and every later load
    // would be refused while it sits there.
    if (fileName == nullptr || std::strlen(fileName) > kFileNameLength || GetQueuedCount() + 2 > kQueueEntries - 1)
        return 1;
    XoAL2_AsyncManager_Command load{};
    load.command = XoAL2_AsyncManager_CC_LoadAudio;
    std::memcpy(load.parameters.fileName, fileName, std::strlen(fileName) + 1);
    Enqueue(load);
    XoAL2_AsyncManager_Command wait{};
    wait.command = XoAL2_AsyncManager_CC_WaitLoadAudio;
    // The callback hangs on the wait, so it hears of the load's end and not of its start.
    wait.callback = callback;
    wait.context = context;
    return Enqueue(wait);
}

uint32_t XoAL2_AsyncManager::Update()
{
    if (IsEmpty())
        return 0;
    if (m_AudioManager == nullptr)
        return 1;
    const XoAL2_AsyncManager_Command& command = m_CommandQueue[m_CommandQueueHead];
    bool finished = true;
    const uint32_t result = kHandlers[command.command](*m_AudioManager, m_LoadManager, command, finished);
    if (finished) {
        // The command is still at the head during its callback. Commands queued from there line up
        // behind it, but calling Update from there would run the same command again.
        if (command.callback != nullptr)
            command.callback(static_cast<XoAL0_Error>(result), command.context);
        // Moving the head past the tail of an empty ring would make it count as 63 queued
        // commands.
        if (!IsEmpty())
            m_CommandQueueHead = Next(m_CommandQueueHead);
    }
    return result;
}
