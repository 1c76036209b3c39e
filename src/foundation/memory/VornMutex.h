#pragma once

#include "platform/os/OSMutex.h"

// The heaps' lock: a recursive console mutex, so that a heap operation may
// call another operation of the same heap while it holds the lock. Needs no
// memory of its own and is ready as soon as it is built.
class VornMutex {
public:
    VornMutex() { OSInitMutex(&mData); }
    VornMutex(const VornMutex&) = delete;
    VornMutex& operator=(const VornMutex&) = delete;

    void Lock() { OSLockMutex(&mData); }
    void Unlock() { OSUnlockMutex(&mData); }

private:
    OSMutex mData;
};

// Holds a lock for a scope.
template <typename Lock>
class ScopedLock {
public:
    explicit ScopedLock(Lock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~ScopedLock() { m_lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lock& m_lock;
};
