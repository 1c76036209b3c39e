/*
 * Runs the console's thread calls on pthreads. A created thread is at first only a filled record
 * with a suspend count of 1; the resume that brings it to 0 starts a host thread in Run, which
 * stores the result and marks the record Terminated. Other threads get a record from a fixed table
 * at their first OSGetCurrentThread. s_ready counts the started threads; WaitScope takes the
 * caller out of it during a wait, and OSYieldThread reads it to tell whether another thread could
 * use the processor.
 */
#include "platform/os/OSThread.h"

#include <sched.h>
#include <time.h>

#include "platform/os/OSReport.h"

namespace {

constexpr int32_t kLowestPriority = 31;
constexpr int32_t kMainPriority = 16;

// Handles for host threads the console layer did not create (the main thread,
// a test's threads). Slots of ended threads are reused, as the console reuses
// a thread record once its thread has ended. Static storage: the first call
// can come from the first allocation, before any heap exists.
constexpr int kAdoptedSlots = 64;
constinit OSThread s_adopted[kAdoptedSlots]{};

constinit thread_local OSThread* t_current = nullptr;

// Threads started by OSCreateThread, running and not waiting in the layer.
constinit std::atomic<int32_t> s_ready{0};

// Whether the calling thread is one the layer started (and so counted).
bool Started() { return t_current != nullptr && t_current->function != nullptr; }

pthread_once_t s_keyOnce = PTHREAD_ONCE_INIT;
// Holds each adopted thread's slot. MarkEnded runs as the key's destructor when the thread exits,
// which is what frees the slot for another thread.
pthread_key_t s_exitKey;

void MarkEnded(void* slot) { static_cast<OSThread*>(slot)->state.store(OSThread::State::Terminated); }

void MakeExitKey() { pthread_key_create(&s_exitKey, MarkEnded); }

// The compare-exchange claims a slot, so two threads arriving together cannot get the same one.
// Never-used slots go first and those of ended threads second, so old handles keep their contents
// as long as possible: the 65th adoption is the first that can overwrite one.
OSThread* Adopt()
{
    pthread_once(&s_keyOnce, MakeExitKey);
    for (OSThread::State from : {OSThread::State::Free, OSThread::State::Terminated}) {
        for (OSThread& slot : s_adopted) {
            OSThread::State expected = from;
            if (!slot.state.compare_exchange_strong(expected, OSThread::State::Running))
                continue;
            slot.handle = pthread_self();
            // Started tests for this null, which keeps adopted threads out of s_ready.
            slot.function = nullptr;
            slot.argument = nullptr;
            slot.result = nullptr;
            slot.stackSize = 0;
            slot.priority = kMainPriority;
            slot.joined = true; // nothing may join a thread the layer did not start
            slot.suspendCount = 0;
            pthread_mutex_init(&slot.suspendLock, nullptr);
            pthread_cond_init(&slot.resumed, nullptr);
            pthread_setspecific(s_exitKey, &slot);
            return &slot;
        }
    }
    OSPanic("OSThread", __LINE__, "more than %d host threads alive at once", kAdoptedSlots);
}

void* Run(void* argument)
{
    auto* thread = static_cast<OSThread*>(argument);
    t_current = thread;
    s_ready.fetch_add(1);
    thread->result = thread->function(thread->argument);
    s_ready.fetch_sub(1);
    // Stored after the result, so a thread that sees Terminated can read the result.
    thread->state.store(OSThread::State::Terminated);
    return nullptr;
}

// Started by the layer and not joined yet.
bool Joinable(const OSThread& thread)
{
    const OSThread::State state = thread.state.load();
    // Created is left out because there is no host thread to join before the first resume.
    return !thread.joined && (state == OSThread::State::Running || state == OSThread::State::Terminated);
}

void MarkJoined(OSThread& thread, void** result)
{
    thread.joined = true;
    if (result != nullptr)
        *result = thread.result;
}

} // namespace

bool OSCreateThread(OSThread* thread, OSThreadFunction function, void* argument, void* /*stackTop*/,
                    uint32_t stackSize, int32_t priority, uint16_t /*attributes*/)
{
    if (priority < 0 || priority > kLowestPriority || function == nullptr)
        return false;
    thread->function = function;
    thread->argument = argument;
    thread->result = nullptr;
    thread->stackSize = stackSize;
    thread->priority = priority;
    thread->joined = false;
    thread->suspendCount = 1;
    pthread_mutex_init(&thread->suspendLock, nullptr);
    pthread_cond_init(&thread->resumed, nullptr);
    thread->state.store(OSThread::State::Created);
    return true;
}

int32_t OSResumeThread(OSThread* thread)
{
    pthread_mutex_lock(&thread->suspendLock);
    const int32_t before = thread->suspendCount;
    // A resume at 0 changes nothing and returns 0. From a count of 2, the first resume returns 2
    // and the second returns 1 and starts or wakes the thread.
    if (before > 0 && --thread->suspendCount == 0) {
        if (thread->state.load() == OSThread::State::Created) {
            // Set before the host thread exists: a short thread may store Terminated at once, and
            // storing Running after that would hide its end.
            thread->state.store(OSThread::State::Running);
            if (pthread_create(&thread->handle, nullptr, Run, thread) != 0)
                OSPanic("OSThread", __LINE__, "cannot start a host thread");
        } else {
            pthread_cond_broadcast(&thread->resumed);
        }
    }
    pthread_mutex_unlock(&thread->suspendLock);
    return before;
}

int32_t OSSuspendThread(OSThread* thread)
{
    // Parking another thread at an arbitrary point is not possible on the host.
    OS_ASSERT(thread == OSGetCurrentThread());
    pthread_mutex_lock(&thread->suspendLock);
    const int32_t before = thread->suspendCount++;
    const host_thread::WaitScope waiting;
    // The lock is held from the increment until the wait releases it, so a resume cannot fall in
    // between and have its broadcast missed. The loop also absorbs spurious wake-ups.
    while (thread->suspendCount > 0)
        pthread_cond_wait(&thread->resumed, &thread->suspendLock);
    pthread_mutex_unlock(&thread->suspendLock);
    return before;
}

bool OSJoinThread(OSThread* thread, void** result)
{
    if (!Joinable(*thread))
        return false;
    pthread_join(thread->handle, nullptr);
    MarkJoined(*thread, result);
    return true;
}

bool OSIsThreadTerminated(OSThread* thread)
{
    // A zeroed record is Free: it has no thread, so it counts as ended.
    const OSThread::State state = thread->state.load();
    return state == OSThread::State::Terminated || state == OSThread::State::Free;
}

OSThread* OSGetCurrentThread()
{
    if (t_current == nullptr)
        t_current = Adopt();
    return t_current;
}

void OSYieldThread()
{
    // A started caller is itself in s_ready and needs a count of 2 to yield; an adopted caller is
    // not, so 1 is enough.
    if (s_ready.load() > (Started() ? 1 : 0))
        sched_yield();
}

namespace host_thread {

int32_t ReadyThreads() { return s_ready.load(); }

bool JoinWithin(OSThread* thread, int32_t milliseconds, void** result)
{
    if (!Joinable(*thread))
        return false;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // The sum is carried into seconds because tv_nsec must stay below 1000000000. At 900000000 ns,
    // a wait of 1500 ms gives 2400000000: 2 seconds are added and 400000000 ns remain.
    const int64_t ns = deadline.tv_nsec + int64_t{milliseconds} * 1000000;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    const WaitScope waiting;
    if (pthread_clockjoin_np(thread->handle, nullptr, CLOCK_MONOTONIC, &deadline) != 0)
        return false;
    MarkJoined(*thread, result);
    return true;
}

// The choice is kept in m_counted so the destructor gives back exactly what was taken. Nested
// scopes on one thread would each lower the count.
WaitScope::WaitScope()
    : m_counted(Started())
{
    if (m_counted)
        s_ready.fetch_sub(1);
}

WaitScope::~WaitScope()
{
    if (m_counted)
        s_ready.fetch_add(1);
}

} // namespace host_thread

void OSSleepTicks(OSTime ticks)
{
    if (ticks <= 0)
        return;
    // Whole seconds and the remaining ticks are scaled separately, as multiplying all the ticks by
    // 1000000000 would overflow for long sleeps. Two and a half seconds of ticks give 2000000000 +
    // 500000000 ns; at a rate of 2 the host sleeps 1250000000.
    const int64_t ns = (ticks / OS_TIMER_CLOCK * 1000000000 + ticks % OS_TIMER_CLOCK * 1000000000 / OS_TIMER_CLOCK) /
                       host_clock::GetRealTimeRate();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const host_thread::WaitScope waiting;
    // When a signal interrupts the sleep, nanosleep writes the time left into ts, so the loop
    // sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
