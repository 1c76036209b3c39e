#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/os/OSClock.h"

// Threads over host threads. Priority and stack size are recorded, not
// enforced: the host schedules. A thread is created suspended and starts on
// its first OSResumeThread. Every host thread, including the main thread and
// threads the console layer did not create, has an OSThread handle from
// OSGetCurrentThread that stays valid after the thread ends.

using OSThreadFunction = void* (*)(void* argument);

struct OSThread {
    enum class State : uint32_t { Free, Created, Running, Terminated };

    pthread_t handle;
    OSThreadFunction function;
    void* argument;
    void* result;
    uint32_t stackSize;
    int32_t priority; // 0 (runs first) to 31; the main thread is 16
    std::atomic<State> state;
    bool joined;
    // Suspension: a count above 0 parks the thread in OSSuspendThread.
    pthread_mutex_t suspendLock;
    pthread_cond_t resumed;
    int32_t suspendCount;
};

// Records a new suspended thread that will run `function(argument)`. The
// stack memory is not used (the host gives each thread its own); only its
// size is recorded. False for a priority outside 0..31.
bool OSCreateThread(OSThread* thread, OSThreadFunction function, void* argument, void* stackTop, uint32_t stackSize,
                    int32_t priority, uint16_t attributes);

// Lowers the suspend count; at 0 the thread runs (the first resume starts it).
// Returns the count before the call.
int32_t OSResumeThread(OSThread* thread);

// Suspends the calling thread (`thread` must be the caller) until resumed.
// Returns the count before the call.
int32_t OSSuspendThread(OSThread* thread);

// Waits for `thread` to end and stores its result in `*result` (when not
// null). False when it was never started or was joined before.
bool OSJoinThread(OSThread* thread, void** result);

bool OSIsThreadTerminated(OSThread* thread);

OSThread* OSGetCurrentThread();

// Gives way to another thread the layer started that is ready to run; with
// none, returns at once, as the console's yield does: on the host a yield
// would hand the processor to other programs instead.
void OSYieldThread();

namespace host_thread {

// Threads started by OSCreateThread that are running and not waiting in one
// of the layer's blocking calls.
int32_t ReadyThreads();

// Waits at most `milliseconds` of host time for `thread` to end, then joins
// it as OSJoinThread does. False when it has not ended by then (it stays
// joinable), was never started or was joined before.
bool JoinWithin(OSThread* thread, int32_t milliseconds, void** result);

// Marks the calling thread as waiting in a blocking call of the layer for
// the scope's lifetime.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    bool m_counted;
};

} // namespace host_thread

// Sleeps the host thread for that long on the host clock, in either clock
// mode; the virtual clock does not move (only retraces move it).
void OSSleepTicks(OSTime ticks);
