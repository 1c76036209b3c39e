#pragma once

#include <atomic>
#include <cstdint>

#include "platform/movie/CriMovie.h"
#include "platform/os/OSThread.h"

// The movie player's decoding thread (priority 24): calls its work function
// every 500 us, and goes on after Stop until the work function reports that
// the player has ended.
class CriSmpMvDecodingThread {
public:
    // 1 to go on decoding, 0 once the player has ended.
    using Function = int32_t (*)(CriMvEasyPlayer* player);

    // Made on the kit's heap; null when it has no room.
    static CriSmpMvDecodingThread* Create(CriHeap heap);
    // Joins the thread, then frees the object.
    void Destroy();

    // Joins a previous thread, then runs `function(player)` on a new one.
    void Start(Function function, CriMvEasyPlayer* player);
    void Stop() { m_loop = false; }
    // A thread exists and has not ended.
    bool GetStatus();

private:
    static constexpr int32_t kPriority = 24;
    static constexpr uint32_t kStackSize = 10240;

    explicit CriSmpMvDecodingThread(CriHeap heap) : m_heap(heap) {}
    static void* Loop(void* self);
    void Join();

    CriHeap m_heap;
    Function m_function = nullptr;
    CriMvEasyPlayer* m_player = nullptr;
    OSThread m_thread{};
    bool m_threadCreated = false;
    std::atomic<uint32_t> m_count = 0;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_loop = false;
};
