#pragma once

#include <atomic>
#include <cstdint>

// Recursive mutexes and condition variables over the kernel's futex calls:
// a mutex is a word to sleep and wake on, with its holds counted beside it.
// A recursive library mutex costs several times as much to take and
// release, and the heaps and the mixer take theirs hundreds of thousands of
// times a race. A mutex needs no memory beyond its own storage, so one can
// sit in a statically placed heap and be set up before any heap exists.
//
// Both keep 48 bytes, the size of the host library's own: the objects
// holding them, whose arena addresses the logs show, are laid out as with
// those.
struct OSMutex {
    // 0 free, 1 held, 2 held with threads (perhaps) asleep waiting for it.
    std::atomic<uint32_t> state;
    int32_t count; // times the owner holds it; touched only by the owner
    // The owning thread's mark (see OSMutex.cpp), null while free. Only the
    // owner writes it, so a thread that reads its own mark holds the mutex.
    std::atomic<const void*> owner;
    uint8_t unused[32];
};
static_assert(sizeof(OSMutex) == 48);

struct alignas(8) OSCond {
    // Counts the signals: a waiter sleeps while the count stays as it was
    // when it let the mutex go.
    std::atomic<uint32_t> sequence;
    uint8_t unused[44];
};
static_assert(sizeof(OSCond) == 48);

void OSInitMutex(OSMutex* mutex);

// Takes the mutex, waiting while another thread holds it; the owner may take it again.
void OSLockMutex(OSMutex* mutex);

// Releases one hold; the calling thread must hold the mutex.
void OSUnlockMutex(OSMutex* mutex);

// Takes the mutex when that needs no wait (always for its owner); false otherwise.
bool OSTryLockMutex(OSMutex* mutex);

void OSInitCond(OSCond* cond);

// Releases every hold the caller has on `mutex`, waits for a signal, and takes
// the mutex back as many times. Wake-ups may be spurious: callers re-check.
void OSWaitCond(OSCond* cond, OSMutex* mutex);

// Wakes every thread waiting on `cond`.
void OSSignalCond(OSCond* cond);
