/*
 * Finds where a named file lives, in a pack or on the disc by itself, and loads whole files
 * through a small request queue. LoadFileNow takes a free slot from m_fileDescPool, has FindFile
 * fill it in, queues it and calls ExecVornLoads until the request ends in FILE_READY or
 * FILE_ERROR. ExecVornLoads starts the read through g_platformIO, whose Update later hands the
 * result to FileIOCallback, and that sets the final state. The pool holds the requests themselves;
 * m_pFileQueue only points at them, in the order they are to start.
 */
#include "resources/loading/VornLoader.h"

#include <utility>

#include "foundation/DebugTTY.h"
#include "platform/host/HostStop.h"
#include "resources/loading/VornPlatformIO.h"
#include "resources/loading/WiiDisc.h"

VornLoader g_vornLoader;

void VornLoader::Init()
{
    m_queueLength = 0;
    for (int32_t i = 0; i < kSlots; ++i) {
        m_fileDescPool[i].m_fileID = 0;
        m_pFileQueue[i] = nullptr;
    }
    m_nextFileID = 1;
    m_packFileManager = VornPackFileManager();
    g_platformIO.Init();
}

bool VornLoader::GetFileData(const char* name, VornFileDesc* request) { return FindFile(name, request, false); }

bool VornLoader::FindFile(const char* name, VornFileDesc* request, bool keepOpen)
{
    if (!VornPlatformIO::GetPlatformFileName(name, request->m_pFilename, sizeof(request->m_pFilename)))
        return false;
    // Hit or miss, this call sets m_pOpenFilename. On a miss it points into the request's own
    // m_pFilename, so a copied request would still refer to the original's buffer.
    if (m_packFileManager.GetFileData(request))
        return true;
    request->m_pPakItem = nullptr;
    request->m_fileStart = 0;
    request->m_fileHandle = nullptr;
    uint32_t size = 0;
    if (keepOpen) {
        request->m_fileHandle = g_platformIO.OpenAsync(request->m_pOpenFilename);
        request->m_bFileOpened = true;
        if (request->m_fileHandle != nullptr)
            size = request->m_fileHandle->length;
    }
    // Sizes above 0x7FFFFFFF are refused because m_fileSize is signed and -1 marks a missing file.
    // Without keepOpen the handle is still null here, which Close ignores.
    if (keepOpen ? request->m_fileHandle == nullptr || size > 0x7FFFFFFFu
                 : !g_platformIO.FileSize(request->m_pOpenFilename, &size) || size > 0x7FFFFFFFu) {
        g_platformIO.Close(std::exchange(request->m_fileHandle, nullptr));
        request->m_fileSize = -1;
        return false;
    }
    request->m_fileSize = static_cast<int32_t>(size);
    return true;
}

int32_t VornLoader::GetFileSize(const char* name)
{
    VornFileDesc request;
    return GetFileData(name, &request) ? request.m_fileSize : -1;
}

bool VornLoader::LoadFileNow(const char* name, uint8_t* buffer, uint32_t capacity)
{
    VornFileDesc* request = nullptr;
    for (VornFileDesc& slot : m_fileDescPool) {
        if (slot.m_fileID == 0) {
            request = &slot;
            break;
        }
    }
    if (request == nullptr || m_queueLength >= kSlots) {
        DebugTTYPrint(tty::kSystem, "VornLoader: no free request for %s\n", name);
        return false;
    }
    *request = VornFileDesc();
    uint32_t rounded = 0;
    if (!FindFile(name, request, true))
        return false;
    // The disc layer reads whole 32-byte units, so a 100-byte file needs a 128-byte buffer and a
    // capacity of 127 is refused.
    const bool fits = request->m_fileSize >= 0 && RoundUpToDiscUnit(static_cast<uint32_t>(request->m_fileSize), &rounded) &&
                      rounded <= capacity;
    if (!fits || request->m_fileSize == 0) {
        // A pack entry borrows the pack's handle, so only a handle opened for this request is
        // closed.
        if (request->m_pPakItem == nullptr)
            g_platformIO.Close(std::exchange(request->m_fileHandle, nullptr));
        if (rounded > capacity)
            DebugTTYPrint(tty::kSystem, "VornLoader: %s needs %u bytes, the buffer holds %u\n", name, rounded, capacity);
        return fits;
    }

    request->m_fileReadSize = request->m_fileSize;
    request->m_filePos = request->m_fileStart;
    request->m_state = FILE_WAITING;
    request->m_pBuffer = buffer;
    // A nonzero id claims the slot. Until here it still counted as free, so the returns above have
    // no slot to give back.
    request->m_fileID = m_nextFileID++;
    if (m_nextFileID <= 0)
        m_nextFileID = 1;
    m_pFileQueue[m_queueLength++] = request;

    while (request->m_state != FILE_READY && request->m_state != FILE_ERROR) {
        // A drive problem can last for ever; on a stop request the read is
        // given up: closing the file drops it, so it never lands in `buffer`.
        if (host_stop::Requested()) {
            // Init runs before Close so that s_pCurrentAsyncIO is already null: a completion
            // arriving during the close is ignored by ReadCallback and cannot reach this request.
            g_platformIO.Init();
            if (request->m_pPakItem == nullptr)
                g_platformIO.Close(request->m_fileHandle);
            request->m_fileHandle = nullptr;
            request->m_state = FILE_ERROR;
            break;
        }
        DoHomeAndResetChecks(true);
        DrawHomeScreen();
        ExecVornLoads();
    }
    const bool ready = request->m_state == FILE_READY;
    RemoveFromQueue(request);
    request->m_fileID = 0;
    return ready;
}

void VornLoader::RemoveFromQueue(VornFileDesc* request)
{
    for (int32_t i = 0; i < m_queueLength; ++i) {
        if (m_pFileQueue[i] != request)
            continue;
        // Later entries move down one place and keep their order, which decides what starts next:
        // removing A from A, B, C leaves B, C and a null, with length 2.
        for (int32_t j = i + 1; j < m_queueLength; ++j)
            m_pFileQueue[j - 1] = m_pFileQueue[j];
        m_pFileQueue[--m_queueLength] = nullptr;
        return;
    }
}

void VornLoader::ExecVornLoads()
{
    // Finished reads are delivered first, so a request that completes here lets its successor
    // start in the same call.
    g_platformIO.Update();
    // Starting from FILE_READY lets the first entry begin, as it has no predecessor.
    FState previous = FILE_READY;
    for (int32_t i = 0; i < m_queueLength; ++i) {
        VornFileDesc* request = m_pFileQueue[i];
        // A request starts only after every request before it has finished.
        if (request->m_state == FILE_WAITING && (previous == FILE_READY || previous == FILE_ERROR)) {
            if (request->m_pPakItem == nullptr && !request->m_bFileOpened) {
                request->m_fileHandle = g_platformIO.OpenAsync(request->m_pOpenFilename);
                request->m_bFileOpened = true;
            }
            if (!VornPlatformIO::IsHandleValid(request->m_fileHandle)) {
                request->m_state = FILE_ERROR;
                return;
            }
            // A request without a buffer keeps its place and holds back those behind it.
            if (request->m_pBuffer == nullptr)
                return;
            request->m_state = FILE_READING;
            const auto size = static_cast<uint32_t>(request->m_fileReadSize);
            if (!g_platformIO.ReadAsync(request->m_fileHandle, request->m_filePos, size, request->m_pBuffer,
                                        FileIOCallback, request)) {
                // A read that could not start takes the normal completion path: -1 gives
                // FILE_ERROR, and a handle that is not a pack's is closed.
                FileIOCallback(-1, request);
                return;
            }
            request->m_filePos += size;
            return;
        }
        previous = request->m_state;
    }
}

void VornLoader::FileIOCallback(int32_t bytesRead, void* userData)
{
    auto* request = static_cast<VornFileDesc*>(userData);
    uint32_t expected = 0;
    // ReadAsync asks for the rounded count, so success is measured against that: a 100-byte
    // request must report 128 bytes, and a shorter result is an error.
    RoundUpToDiscUnit(static_cast<uint32_t>(request->m_fileReadSize), &expected);
    request->m_state =
        bytesRead >= 0 && static_cast<uint32_t>(bytesRead) == expected ? FILE_READY : FILE_ERROR;
    // A pack's file stays open for its other entries.
    if (request->m_pPakItem == nullptr) {
        g_platformIO.Close(request->m_fileHandle);
        request->m_fileHandle = nullptr;
    }
}
