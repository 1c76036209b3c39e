#include "platform/os/OSMutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

// A mark unique to the calling thread while it lives: the address of its own
// copy of a thread-local byte.
const void* Self()
{
    static thread_local const char mark = 0;
    return &mark;
}

uint32_t* Word(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps while `word` holds `expected`; it may return early, and callers
// look again.
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected)
{
    syscall(SYS_futex, Word(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int threads)
{
    syscall(SYS_futex, Word(word), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
}

// Takes the word marked as waited for, sleeping while another thread holds it.
void AcquireContended(std::atomic<uint32_t>& state)
{
    while (state.exchange(2, std::memory_order_acquire) != 0)
        FutexWait(state, 2);
}

// A free word is taken with one exchange; only a held one costs a call to
// the kernel, and its release then wakes one sleeper.
void Acquire(std::atomic<uint32_t>& state)
{
    uint32_t seen = 0;
    if (!state.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed))
        AcquireContended(state);
}

void Release(std::atomic<uint32_t>& state)
{
    if (state.exchange(0, std::memory_order_release) == 2)
        FutexWake(state, 1);
}

} // namespace

void OSInitMutex(OSMutex* mutex)
{
    mutex->state.store(0, std::memory_order_relaxed);
    mutex->owner.store(nullptr, std::memory_order_relaxed);
    mutex->count = 0;
}

void OSLockMutex(OSMutex* mutex)
{
    const void* self = Self();
    if (mutex->owner.load(std::memory_order_relaxed) != self) {
        Acquire(mutex->state);
        mutex->owner.store(self, std::memory_order_relaxed);
    }
    ++mutex->count;
}

void OSUnlockMutex(OSMutex* mutex)
{
    // An unlock from a thread that does not hold the mutex is refused and
    // changes nothing.
    const bool owned = mutex->owner.load(std::memory_order_relaxed) == Self();
    OS_ASSERT(owned && mutex->count > 0);
    if (!owned || mutex->count <= 0)
        return;
    if (--mutex->count == 0) {
        mutex->owner.store(nullptr, std::memory_order_relaxed);
        Release(mutex->state);
    }
}

bool OSTryLockMutex(OSMutex* mutex)
{
    const void* self = Self();
    if (mutex->owner.load(std::memory_order_relaxed) != self) {
        uint32_t seen = 0;
        if (!mutex->state.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        mutex->owner.store(self, std::memory_order_relaxed);
    }
    ++mutex->count;
    return true;
}

void OSInitCond(OSCond* cond) { cond->sequence.store(0, std::memory_order_relaxed); }

// The signals' count is taken while the mutex is still held: a signal
// given after it is let go moves the count, and the sleep returns at once.
void OSWaitCond(OSCond* cond, OSMutex* mutex)
{
    const void* self = Self();
    const int32_t holds = mutex->count;
    OS_ASSERT(holds > 0 && mutex->owner.load(std::memory_order_relaxed) == self);
    const uint32_t seen = cond->sequence.load(std::memory_order_relaxed);
    mutex->owner.store(nullptr, std::memory_order_relaxed);
    mutex->count = 0;
    Release(mutex->state);
    {
        const host_thread::WaitScope waiting;
        FutexWait(cond->sequence, seen);
    }
    // Other threads woken with it may be asleep on the mutex: it is taken as
    // waited for, so that its release wakes them.
    AcquireContended(mutex->state);
    mutex->owner.store(self, std::memory_order_relaxed);
    mutex->count = holds;
}

void OSSignalCond(OSCond* cond)
{
    cond->sequence.fetch_add(1, std::memory_order_release);
    FutexWake(cond->sequence, INT_MAX);
}
