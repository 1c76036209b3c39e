#pragma once

#include <pthread.h>

#include <cstdint>

// Recursive mutexes and condition variables. A mutex needs no memory beyond
// its own storage, so one can sit in a statically placed heap and be set up
// before any heap exists.

struct OSMutex {
    pthread_mutex_t handle;
    int32_t count; // times the owner holds it; touched only by the owner
};

struct OSCond {
    pthread_cond_t handle;
};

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
