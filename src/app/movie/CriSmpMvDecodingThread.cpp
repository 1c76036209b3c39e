/*
 * Runs the work function given to Start on a thread of its own, one call per turn. Stop and Wake
 * change the flags under the mutex and signal; Loop clears the wake flag, calls the function with
 * the mutex released, then ends or sleeps. Ending takes both a Stop and a 0 from the function, so
 * the player must have ended or been stopped before a join can return.
 */
#include "app/movie/CriSmpMvDecodingThread.h"

#include <new>

CriSmpMvDecodingThread::CriSmpMvDecodingThread(CriHeap heap) : m_heap(heap)
{
    OSInitMutex(&m_mutex);
    OSInitCond(&m_wake);
}

CriSmpMvDecodingThread* CriSmpMvDecodingThread::Create(CriHeap heap)
{
    void* memory = criHeap_AllocFix(heap, sizeof(CriSmpMvDecodingThread), "CriSmpMvDecodingThread", 8);
    return memory != nullptr ? new (memory) CriSmpMvDecodingThread(heap) : nullptr;
}

void CriSmpMvDecodingThread::Destroy()
{
    Join();
    // Copied out first: the member is gone once the destructor has run.
    CriHeap heap = m_heap;
    this->~CriSmpMvDecodingThread();
    criHeap_Free(heap, this);
}

void CriSmpMvDecodingThread::Join()
{
    if (!m_threadCreated)
        return;
    Stop();
    OSJoinThread(&m_thread, nullptr);
    m_threadCreated = false;
}

void CriSmpMvDecodingThread::Start(Function function, CriMvEasyPlayer* player)
{
    // The old thread must have ended before its function, flags and stack are used again.
    Join();
    m_function = function;
    m_player = player;
    m_loop = true;
    m_woken = false;
    m_threadCreated = OSCreateThread(&m_thread, Loop, this, nullptr, kStackSize, kPriority, 0);
    if (m_threadCreated)
        OSResumeThread(&m_thread);
}

void CriSmpMvDecodingThread::Stop()
{
    OSLockMutex(&m_mutex);
    m_loop = false;
    m_woken = true;
    OSSignalCond(&m_wake);
    OSUnlockMutex(&m_mutex);
}

void CriSmpMvDecodingThread::Wake()
{
    OSLockMutex(&m_mutex);
    m_woken = true;
    OSSignalCond(&m_wake);
    OSUnlockMutex(&m_mutex);
}

bool CriSmpMvDecodingThread::GetStatus() { return m_threadCreated && !OSIsThreadTerminated(&m_thread); }

void* CriSmpMvDecodingThread::Loop(void* argument)
{
    auto* self = static_cast<CriSmpMvDecodingThread*>(argument);
    OSLockMutex(&self->m_mutex);
    for (;;) {
        self->m_woken = false;
        OSUnlockMutex(&self->m_mutex);
        const int32_t result = self->m_function != nullptr ? self->m_function(self->m_player) : 0;
        OSLockMutex(&self->m_mutex);
        if (!self->m_loop && result == 0)
            break;
        // The wake-up is a flag, not a count: several during one call give a single further turn,
        // and one that came before the wait is not lost.
        while (!self->m_woken)
            OSWaitCond(&self->m_wake, &self->m_mutex);
    }
    OSUnlockMutex(&self->m_mutex);
    return nullptr;
}
