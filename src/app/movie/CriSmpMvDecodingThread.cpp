#include "app/movie/CriSmpMvDecodingThread.h"

#include <new>

#include "platform/os/OSClock.h"

CriSmpMvDecodingThread* CriSmpMvDecodingThread::Create(CriHeap heap)
{
    void* memory = criHeap_AllocFix(heap, sizeof(CriSmpMvDecodingThread), "CriSmpMvDecodingThread", 8);
    return memory != nullptr ? new (memory) CriSmpMvDecodingThread(heap) : nullptr;
}

void CriSmpMvDecodingThread::Destroy()
{
    Join();
    CriHeap heap = m_heap;
    this->~CriSmpMvDecodingThread();
    criHeap_Free(heap, this);
}

void CriSmpMvDecodingThread::Join()
{
    if (!m_threadCreated)
        return;
    m_loop = false;
    OSJoinThread(&m_thread, nullptr);
    m_threadCreated = false;
}

void CriSmpMvDecodingThread::Start(Function function, CriMvEasyPlayer* player)
{
    Join();
    m_function = function;
    m_player = player;
    m_loop = true;
    m_threadCreated = OSCreateThread(&m_thread, Loop, this, nullptr, kStackSize, kPriority, 0);
    if (m_threadCreated)
        OSResumeThread(&m_thread);
}

bool CriSmpMvDecodingThread::GetStatus() { return m_threadCreated && !OSIsThreadTerminated(&m_thread); }

void* CriSmpMvDecodingThread::Loop(void* argument)
{
    auto* self = static_cast<CriSmpMvDecodingThread*>(argument);
    self->m_running = true;
    int32_t result = 0;
    do {
        ++self->m_count;
        if (self->m_function != nullptr)
            result = self->m_function(self->m_player);
        OSSleepTicks(OSMicrosecondsToTicks(500));
    } while (self->m_loop || result != 0);
    self->m_running = false;
    return nullptr;
}
