#pragma once

#include <atomic>
#include <cstdint>

#include "platform/dvd/DVD.h"
#include "platform/movie/CriMovie.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSThread.h"

// The movie player's file reader: opens, reads and closes a movie on its own
// thread (priority 10), so that the disc's waits never hold the game. The
// requests are asynchronous: the caller polls their status. Only this
// reader's thread touches the disc file; the requests hand over under
// io_mutex.
class CriSmpMvFileReaderWii final : public CriMvFileReaderInterface {
public:
    enum SeekOrigin : int32_t { kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    // Made on the kit's heap with its thread running; null when either fails.
    static CriSmpMvFileReaderWii* Create(CriHeap heap);
    // Ends the thread, then frees the object.
    void Destroy();

    // Where the game's loader finds the movie (a pack or the disc); a name it
    // does not know fails the open at once, without touching the disc.
    void Open(const char* path) override;
    void Close() override;
    // Reads up to `size` bytes at the read position; a read at or past the
    // end of the movie reads nothing.
    void Read(uint8_t* buffer, int64_t size) override;
    AsyncStatus GetOpenStatus() const override { return m_openStatus; }
    AsyncStatus GetCloseStatus() const override { return m_closeStatus; }
    AsyncStatus GetReadStatus() const override { return m_readStatus; }
    int64_t GetReadSize() const override { return m_lastReadSize; }
    // -1 until an open completes.
    int64_t GetFileSize() const override { return m_fileSize; }
    // The new read position; an unknown origin changes nothing.
    int64_t Seek(int64_t offset, int32_t origin) override;

private:
    enum IoCommand : int32_t { SMPMV_IO_OPEN = 0, SMPMV_IO_READ = 1, SMPMV_IO_CLOSE = 2, SMPMV_IO_FINISH = 3 };
    static constexpr int32_t kPriority = 10;
    static constexpr uint32_t kStackSize = 4096;
    static constexpr uint32_t kPathRoom = 256;

    explicit CriSmpMvFileReaderWii(CriHeap heap);
    static void* Loop(void* self);
    // Takes io_mutex, once the thread has taken the last request, without
    // blocking the game: a disc error met by the reader's thread is shown
    // and serviced between the attempts.
    void LockForRequest();
    // Hands `command` to the thread; the caller holds io_mutex.
    void Post(IoCommand command);
    void Execute(IoCommand command);

    CriHeap m_heap;
    DVDFileInfo m_fileInfo{};
    int64_t m_initialFileOffset = 0;
    std::atomic<int64_t> m_fileSize = -1;
    int64_t m_readPosition = 0;
    std::atomic<int64_t> m_lastReadSize = 0;
    std::atomic<AsyncStatus> m_openStatus = ASYNC_STATUS_STOP;
    std::atomic<AsyncStatus> m_closeStatus = ASYNC_STATUS_STOP;
    std::atomic<AsyncStatus> m_readStatus = ASYNC_STATUS_STOP;
    OSThread m_thread{};
    bool m_threadCreated = false;
    IoCommand m_command = SMPMV_IO_OPEN;
    bool m_pending = false; // a command waits for the thread (under io_mutex)
    char m_openName[kPathRoom] = {};
    uint8_t* m_readBuffer = nullptr;
    int64_t m_requestSize = 0;
    int64_t m_packedSize = -1; // a pack entry's size; -1 for a plain disc file
    OSMutex m_ioMutex{};
    OSCond m_ioCond{};
};
