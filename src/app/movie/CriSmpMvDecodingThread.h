#pragma once

#include <cstdint>

#include "platform/movie/CriMovie.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSThread.h"

// The movie player's decoding thread (priority 24): calls its work function
// once when it starts and again each time it is woken, and sleeps between
// turns; after Stop it goes on until the work function reports that the
// player has ended.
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
    void Stop();
    // Another turn of the work function: the player has something new to
    // decode or to report.
    void Wake();
    // A thread exists and has not ended.
    bool GetStatus();

private:
    static constexpr int32_t kPriority = 24;
    static constexpr uint32_t kStackSize = 10240;

    explicit CriSmpMvDecodingThread(CriHeap heap);
    static void* Loop(void* self);
    void Join();

    CriHeap m_heap;
    Function m_function = nullptr;
    CriMvEasyPlayer* m_player = nullptr;
    OSThread m_thread{};
    bool m_threadCreated = false;
    // The thread's wake-up: m_loop and m_woken change under m_mutex and are
    // signalled on m_wake.
    OSMutex m_mutex{};
    OSCond m_wake{};
    bool m_loop = false;
    bool m_woken = false;
};
