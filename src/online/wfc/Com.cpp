/*
 * Holds the connection state in one pool block that the worker and the main thread share. The
 * getters and setters go through Locked, which runs a small function under lock 0. comInit must
 * run before any of them, and none may run after comExit. A cancel carries a record number, so
 * finishing an earlier record does not clear it.
 */
#include "online/wfc/Com.h"

#include <cstring>
#include <new>

#include "online/NetLog.h"
#include "online/wfc/Mem.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

struct comCtx {
    bool IsOnline;
    bool IsCancel;
    uint32_t CancelThrough;
    int32_t SystemState;
    uint8_t LocalGameStat;
    uint32_t LocalGameDataLen;
    uint8_t LocalGameData[COM_MAX_GAME_DAT_LEN];
    OSMutex Mutex[kComMutexes];
};

comCtx* comContext = nullptr;

// Lock 0 around one access of the shared fields.
template <typename F>
auto Locked(F&& access)
{
    OS_ASSERT(comContext != nullptr);
    OSLockMutex(&comContext->Mutex[COM_MUTEX_STATE]);
    // Unlocks on leaving the scope, after the result has been copied out, so callers get a value
    // read under the lock.
    struct Unlock {
        ~Unlock() { OSUnlockMutex(&comContext->Mutex[COM_MUTEX_STATE]); }
    } unlock;
    return access(*comContext);
}

} // namespace

void comInit()
{
    comContext = new (memAlloc2(sizeof(comCtx))) comCtx{};
    for (OSMutex& mutex : comContext->Mutex)
        OSInitMutex(&mutex);
}

void comExit()
{
    memFree2(comContext);
    comContext = nullptr;
}

bool comIsOnline()
{
    return Locked([](comCtx& c) { return c.IsOnline; });
}

void comSetOnline(bool online)
{
    net_printf("*** set online %u\n", online ? 1u : 0u);
    Locked([online](comCtx& c) { c.IsOnline = online; });
}

bool comIsCancel()
{
    return Locked([](comCtx& c) { return c.IsCancel; });
}

void comSetCancel(bool cancel)
{
    Locked([cancel](comCtx& c) { c.IsCancel = cancel; });
}

void comCancelThrough(uint32_t posted)
{
    Locked([posted](comCtx& c) {
        c.IsCancel = true;
        // The signed difference keeps the order right when the counter wraps: 3 is later than
        // 0xFFFFFFFE, as the difference is 5. An older number does not move the limit back.
        if (static_cast<int32_t>(posted - c.CancelThrough) > 0)
            c.CancelThrough = posted;
    });
}

void comEndRecord(uint32_t answered)
{
    Locked([answered](comCtx& c) {
        // After comCancelThrough(7), records 5 and 6 leave the cancel standing and record 7 ends
        // it.
        if (static_cast<int32_t>(answered - c.CancelThrough) >= 0)
            c.IsCancel = false;
    });
}

int32_t comGetSystemState()
{
    return Locked([](comCtx& c) { return c.SystemState; });
}

void comSetSystemState(int32_t state)
{
    Locked([state](comCtx& c) { c.SystemState = state; });
}

void comSetLocalGameStatus(uint8_t status, const void* data, uint32_t length)
{
    if (length > COM_MAX_GAME_DAT_LEN) {
        net_printf("*** Error: Game status>COM_MAX_GAME_DAT_LEN!!! (%d)\n", static_cast<int>(length));
        return;
    }
    Locked([&](comCtx& c) {
        c.LocalGameStat = status;
        // The getter copies the whole buffer, so the tail of an earlier, longer status must not
        // remain.
        std::memset(c.LocalGameData, 0, sizeof c.LocalGameData);
        c.LocalGameDataLen = data ? length : 0;
        if (data && length > 0)
            std::memcpy(c.LocalGameData, data, length);
    });
}

void comGetLocalGameStatus(uint8_t* status, void* data, uint32_t* length)
{
    // One lock spans all three copies, so status, data and length come from the same update.
    Locked([&](comCtx& c) {
        *status = c.LocalGameStat;
        std::memcpy(data, c.LocalGameData, sizeof c.LocalGameData);
        *length = c.LocalGameDataLen;
    });
}

void comMutexLock(int32_t index)
{
    OS_ASSERT(index >= 0 && index < kComMutexes);
    OSLockMutex(&comContext->Mutex[index]);
}

void comMutexUnlock(int32_t index)
{
    OS_ASSERT(index >= 0 && index < kComMutexes);
    OSUnlockMutex(&comContext->Mutex[index]);
}

void comDelay(int32_t milliseconds) { OSSleepTicks(OSMillisecondsToTicks(milliseconds)); }
