#include "platform/os/OSMutex.h"

#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

void OSInitMutex(OSMutex* mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->handle, &attr);
    pthread_mutexattr_destroy(&attr);
    mutex->count = 0;
}

void OSLockMutex(OSMutex* mutex)
{
    pthread_mutex_lock(&mutex->handle);
    ++mutex->count;
}

void OSUnlockMutex(OSMutex* mutex)
{
    // A recursive mutex refuses an unlock from a thread that does not hold it.
    OS_ASSERT(mutex->count > 0);
    --mutex->count;
    const int result = pthread_mutex_unlock(&mutex->handle);
    OS_ASSERT(result == 0);
}

bool OSTryLockMutex(OSMutex* mutex)
{
    if (pthread_mutex_trylock(&mutex->handle) != 0)
        return false;
    ++mutex->count;
    return true;
}

void OSInitCond(OSCond* cond) { pthread_cond_init(&cond->handle, nullptr); }

void OSWaitCond(OSCond* cond, OSMutex* mutex)
{
    const int32_t holds = mutex->count;
    OS_ASSERT(holds > 0);
    // pthread_cond_wait drops only one level of a recursive mutex.
    for (int32_t i = 1; i < holds; ++i)
        pthread_mutex_unlock(&mutex->handle);
    mutex->count = 0;
    {
        const host_thread::WaitScope waiting;
        pthread_cond_wait(&cond->handle, &mutex->handle);
    }
    for (int32_t i = 1; i < holds; ++i)
        pthread_mutex_lock(&mutex->handle);
    mutex->count = holds;
}

void OSSignalCond(OSCond* cond) { pthread_cond_broadcast(&cond->handle); }
