/*
 * Turns the movie player's file requests into disc calls on a separate thread. Open, Read and
 * Close wait in LockForRequest for the single command slot, store their arguments and post; Loop
 * empties the slot and runs Execute with the mutex still held, and the outcome comes back through
 * the atomic statuses. Seek posts nothing: it moves the read position under the same lock. Destroy
 * posts a last command that ends the loop, then joins the thread before the file and the memory
 * go.
 */
#include "app/movie/CriSmpMvFileReaderWii.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/errors/WiiErrorScreen.h"
#include "platform/os/OSClock.h"
#include "resources/loading/VornLoader.h"

namespace {

// The disc reads as the loader does: at the background priority.
constexpr int32_t kReadPriority = 2;

} // namespace

CriSmpMvFileReaderWii::CriSmpMvFileReaderWii(CriHeap heap) : m_heap(heap)
{
    // A negative fd stands for no open file; the zero left by the member's initialiser would pass
    // the fd >= 0 tests.
    m_fileInfo.fd = -1;
    OSInitMutex(&m_ioMutex);
    OSInitCond(&m_ioCond);
}

CriSmpMvFileReaderWii* CriSmpMvFileReaderWii::Create(CriHeap heap)
{
    void* memory = criHeap_AllocFix(heap, sizeof(CriSmpMvFileReaderWii), "CriSmpMvFileReaderWii", 8);
    if (memory == nullptr)
        return nullptr;
    auto* reader = new (memory) CriSmpMvFileReaderWii(heap);
    reader->m_threadCreated = OSCreateThread(&reader->m_thread, Loop, reader, nullptr, kStackSize, kPriority, 0);
    if (!reader->m_threadCreated) {
        // Destroy posts and joins only when m_threadCreated is set, so it also serves here, where
        // no thread would answer.
        reader->Destroy();
        return nullptr;
    }
    OSResumeThread(&reader->m_thread);
    return reader;
}

void CriSmpMvFileReaderWii::Destroy()
{
    if (m_threadCreated) {
        LockForRequest();
        Post(SMPMV_IO_FINISH);
        OSUnlockMutex(&m_ioMutex);
        OSJoinThread(&m_thread, nullptr);
    }
    if (m_fileInfo.fd >= 0)
        DVDClose(&m_fileInfo);
    CriHeap heap = m_heap;
    this->~CriSmpMvFileReaderWii();
    criHeap_Free(heap, this);
}

// The last request must have been taken by the thread too: a new one
// posted before would replace it. (On the console the reader's thread, of a
// higher priority, took each request as soon as it was signalled.)
void CriSmpMvFileReaderWii::LockForRequest()
{
    for (;;) {
        if (OSTryLockMutex(&m_ioMutex)) {
            // Returns with the mutex held, and the caller must unlock it. Loop keeps the mutex
            // from clearing m_pending to the end of Execute, so a lock won with nothing pending
            // means the last command has also finished.
            if (!m_pending)
                return;
            OSUnlockMutex(&m_ioMutex);
        }
        WiiErrorScreen::CheckDiskAndError();
        OSSleepTicks(OSMicrosecondsToTicks(500));
    }
}

void CriSmpMvFileReaderWii::Post(IoCommand command)
{
    m_command = command;
    m_pending = true;
    OSSignalCond(&m_ioCond);
}

void CriSmpMvFileReaderWii::Open(const char* path)
{
    m_openStatus = ASYNC_STATUS_BUSY;
    // Resolved here, on the game's thread, where the loader's tables live.
    VornFileDesc request;
    // A name too long for m_openName counts as unknown, since a shortened one could not open the
    // right file.
    const bool known = path != nullptr && g_vornLoader.GetFileData(path, &request) &&
                       request.m_pOpenFilename != nullptr &&
                       std::strlen(request.m_pOpenFilename) < sizeof m_openName;
    LockForRequest();
    m_fileSize = -1;
    m_readPosition = 0;
    m_initialFileOffset = 0;
    m_closeStatus = ASYNC_STATUS_STOP;
    m_readStatus = ASYNC_STATUS_STOP;
    if (!known) {
        m_openStatus = ASYNC_STATUS_ERROR;
        OSUnlockMutex(&m_ioMutex);
        return;
    }
    std::snprintf(m_openName, sizeof m_openName, "%s", request.m_pOpenFilename);
    m_initialFileOffset = request.m_fileStart;
    // A pack entry is only a part of the file opened, so its own size has to bound the reads, not
    // the length the disc reports.
    m_packedSize = request.m_pPakItem != nullptr ? request.m_fileSize : -1;
    m_openStatus = ASYNC_STATUS_STOP;
    Post(SMPMV_IO_OPEN);
    OSUnlockMutex(&m_ioMutex);
}

void CriSmpMvFileReaderWii::Read(uint8_t* buffer, int64_t size)
{
    m_readStatus = ASYNC_STATUS_BUSY;
    LockForRequest();
    m_readBuffer = buffer;
    m_requestSize = size;
    Post(SMPMV_IO_READ);
    OSUnlockMutex(&m_ioMutex);
}

void CriSmpMvFileReaderWii::Close()
{
    m_closeStatus = ASYNC_STATUS_BUSY;
    LockForRequest();
    Post(SMPMV_IO_CLOSE);
    OSUnlockMutex(&m_ioMutex);
}

int64_t CriSmpMvFileReaderWii::Seek(int64_t offset, int32_t origin)
{
    LockForRequest();
    switch (origin) {
    case kSeekSet:
        m_readPosition = offset;
        break;
    case kSeekCurrent:
        m_readPosition += offset;
        break;
    case kSeekEnd:
        // With a size of 1000, an offset of -100 gives 900. A position past the end is kept as it
        // is; the next read then finds nothing left.
        m_readPosition = m_fileSize + offset;
        break;
    default:
        break;
    }
    const int64_t position = m_readPosition;
    OSUnlockMutex(&m_ioMutex);
    return position;
}

void* CriSmpMvFileReaderWii::Loop(void* argument)
{
    auto* self = static_cast<CriSmpMvFileReaderWii*>(argument);
    OSLockMutex(&self->m_ioMutex);
    for (bool running = true; running;) {
        // The flag is tested before waiting, so a command posted before the thread got here is
        // still taken.
        while (!self->m_pending)
            OSWaitCond(&self->m_ioCond, &self->m_ioMutex);
        self->m_pending = false;
        running = self->m_command != SMPMV_IO_FINISH;
        self->Execute(self->m_command);
    }
    OSUnlockMutex(&self->m_ioMutex);
    return nullptr;
}

// On the reader's thread, holding io_mutex.
void CriSmpMvFileReaderWii::Execute(IoCommand command)
{
    switch (command) {
    case SMPMV_IO_OPEN:
        // An open without a close before it gives up the previous file first.
        if (m_fileInfo.fd >= 0)
            DVDClose(&m_fileInfo);
        if (!DVDOpen(m_openName, &m_fileInfo)) {
            m_openStatus = ASYNC_STATUS_ERROR;
            break;
        }
        // A plain disc file is the movie; a pack entry gave its own size.
        m_fileSize = m_packedSize >= 0 ? m_packedSize : static_cast<int64_t>(m_fileInfo.length);
        m_openStatus = ASYNC_STATUS_COMPLETE;
        break;
    case SMPMV_IO_READ: {
        const int64_t size = m_fileSize;
        const int64_t left = m_readPosition < size ? size - m_readPosition : 0;
        // With a size of 1000 and a position of 900, a request for 256 bytes is cut to 100; at
        // 1000 or beyond, left is 0 and the disc is not touched.
        const int64_t n = m_requestSize < left ? m_requestSize : left;
        if (n <= 0 || m_readBuffer == nullptr || m_fileInfo.fd < 0) {
            m_lastReadSize = 0;
            m_readStatus = m_fileInfo.fd < 0 ? ASYNC_STATUS_ERROR : ASYNC_STATUS_COMPLETE;
            break;
        }
        // The read position counts from the movie's start, so the movie's place in the disc file
        // is added: one starting at 4096, read from 128, is read at 4224.
        const int32_t got = DVDReadPrio(&m_fileInfo, m_readBuffer, static_cast<int32_t>(n),
                                        static_cast<int32_t>(m_initialFileOffset + m_readPosition), kReadPriority);
        if (got < 0) {
            m_readStatus = ASYNC_STATUS_ERROR;
            break;
        }
        // Stored before the status, so that a caller who sees the read complete finds its byte
        // count in place.
        m_lastReadSize = got;
        m_readPosition += got;
        m_readStatus = ASYNC_STATUS_COMPLETE;
        break;
    }
    case SMPMV_IO_CLOSE:
        m_closeStatus = m_fileInfo.fd >= 0 && DVDClose(&m_fileInfo) ? ASYNC_STATUS_COMPLETE : ASYNC_STATUS_ERROR;
        break;
    case SMPMV_IO_FINISH:
        break;
    }
}
