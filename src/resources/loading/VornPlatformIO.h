#pragma once

#include <cstdint>

#include "platform/dvd/DVD.h"

// Completion of a loader read: the bytes read (negative on a failed read)
// and the caller's user data.
using VornIOCallback = void (*)(int32_t bytesRead, void* userData);

// The disc layer under the queued loader: one asynchronous read at a time,
// whose completion is handed to the loader's callback on the main thread by
// Update. The disc wrappers use its retry pause and drive-state check.
class VornPlatformIO {
public:
    // No read pending, no callback, no file, no error.
    void Init();

    // The length of the file `name`; false when it cannot be opened.
    bool FileSize(const char* name, uint32_t* size);

    // A newly allocated, opened file; null when it cannot be opened.
    DVDFileInfo* OpenAsync(const char* name);
    static bool IsHandleValid(const DVDFileInfo* handle) { return handle != nullptr; }

    // Starts reading `bytes` rounded up to 32 at `start` into `dest`, which
    // must hold the rounded count. False when no read could be started (one
    // is already in flight, or the disc refused the command).
    bool ReadAsync(DVDFileInfo* handle, uint32_t start, uint32_t bytes, uint8_t* dest, VornIOCallback callback,
                   void* userData);

    // Delivers a finished read to its callback; otherwise checks the disc. A
    // read that failed is delivered (with its negative result) once the drive
    // reports no problem, rather than left waiting for ever.
    void Update();

    void Close(DVDFileInfo* handle);

    // "/" + `name` without one leading separator, '\' turned to '/', upper
    // case. False when `outSize` cannot hold it and its terminator.
    static bool GetPlatformFileName(const char* name, char* out, uint32_t outSize);

    // Between retries: a background frame when one is due, else one retrace.
    static void RetryPause();

    // Reads the drive state (stored in `status` when given); false for the
    // states that stop the disc: fatal, no disc, wrong disc, retry.
    static bool DiskValid(int32_t* status = nullptr);

private:
    static void ReadCallback(int32_t result, DVDFileInfo* fileInfo);

    DVDFileInfo* m_hAsyncFile = nullptr;
    VornIOCallback m_pCallback = nullptr;
    void* m_pUserData = nullptr;
    uint32_t m_ReadStartPos = 0;
    uint32_t m_ReadNumBytes = 0;
    uint8_t* m_pDestBuffer = nullptr;
    int32_t m_ReadError = 0;
    int32_t m_asyncBytesRead = -1; // -1 while no result waits

    static VornPlatformIO* s_pCurrentAsyncIO;
};

extern VornPlatformIO g_platformIO;

// Rounds a disc transfer up to the drive's 32-byte unit; false when the
// rounded count would not fit in 32 bits.
inline bool RoundUpToDiscUnit(uint32_t bytes, uint32_t* rounded)
{
    if (bytes > 0xFFFFFFE0u)
        return false;
    *rounded = (bytes + 31u) & ~31u;
    return true;
}
