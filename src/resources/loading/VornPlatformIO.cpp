/*
 * Runs one asynchronous disc read at a time and turns loader file names into disc paths. ReadAsync
 * records the request and claims s_pCurrentAsyncIO, ReadCallback only stores the result, and
 * Update later passes it to the loader's callback. The claim is released by that delivery, by a
 * read that fails to start, or by Init; until then further reads are refused.
 */
#include "resources/loading/VornPlatformIO.h"

#include <cctype>

#include "platform/vi/VI.h"
#include "resources/WiiBackgroundRender.h"
#include "resources/loading/WiiDisc.h"

VornPlatformIO g_platformIO;
VornPlatformIO* VornPlatformIO::s_pCurrentAsyncIO = nullptr;

void VornPlatformIO::Init()
{
    // A read still in flight is dropped with the rest: its completion must
    // not reach this object, nor keep the next read from starting.
    if (s_pCurrentAsyncIO == this)
        s_pCurrentAsyncIO = nullptr;
    *this = VornPlatformIO();
}

bool VornPlatformIO::FileSize(const char* name, uint32_t* size)
{
    DVDFileInfo file;
    if (!DoDVDOpen(name, &file))
        return false;
    *size = file.length;
    DoDVDClose(&file);
    return true;
}

DVDFileInfo* VornPlatformIO::OpenAsync(const char* name)
{
    // The caller owns the returned object and gives it back through Close, which also deletes it.
    auto* file = new DVDFileInfo;
    if (DoDVDOpen(name, file))
        return file;
    delete file;
    return nullptr;
}

bool VornPlatformIO::ReadAsync(DVDFileInfo* handle, uint32_t start, uint32_t bytes, uint8_t* dest,
                               VornIOCallback callback, void* userData)
{
    uint32_t rounded = 0;
    // The disc call takes signed 32-bit values, so the rounded count is checked too: 0x7FFFFFF0
    // bytes would round up to 0x80000000.
    if (s_pCurrentAsyncIO != nullptr || !RoundUpToDiscUnit(bytes, &rounded) || rounded > 0x7FFFFFFFu ||
        start > 0x7FFFFFFFu)
        return false;
    m_hAsyncFile = handle;
    m_pCallback = callback;
    m_pUserData = userData;
    m_ReadStartPos = start;
    m_ReadNumBytes = bytes;
    m_pDestBuffer = dest;
    m_ReadError = 0;
    m_asyncBytesRead = -1;
    // Claimed before the read starts, because ReadCallback finds its object only through this
    // pointer and drops the result when it is null.
    s_pCurrentAsyncIO = this;
    if (DoDVDReadAsync(handle, dest, static_cast<int32_t>(rounded), static_cast<int32_t>(start), ReadCallback) == 0) {
        s_pCurrentAsyncIO = nullptr;
        return false;
    }
    return true;
}

void VornPlatformIO::ReadCallback(int32_t result, DVDFileInfo* /*fileInfo*/)
{
    VornPlatformIO* io = s_pCurrentAsyncIO;
    if (io == nullptr)
        return;
    if (result < 0)
        io->m_ReadError = result;
    else
        io->m_asyncBytesRead = result;
}

void VornPlatformIO::Update()
{
    int32_t delivered = m_asyncBytesRead;
    // With no result yet, or with an error while the drive still reports a problem, the request
    // stays pending and the disc check runs instead.
    if (delivered < 0 && (m_ReadError == 0 || !DiskValid())) {
        WiiDiskAndErrorCheck();
        return;
    }
    if (delivered < 0)
        delivered = m_ReadError;
    // The callback is copied and all pending state cleared before the call, so a callback that
    // starts a new read would not have it wiped afterwards.
    const VornIOCallback callback = m_pCallback;
    void* userData = m_pUserData;
    m_asyncBytesRead = -1;
    m_pCallback = nullptr;
    m_pUserData = nullptr;
    m_ReadError = 0;
    m_hAsyncFile = nullptr;
    s_pCurrentAsyncIO = nullptr;
    if (callback != nullptr)
        callback(delivered, userData);
}

void VornPlatformIO::Close(DVDFileInfo* handle)
{
    if (handle == nullptr)
        return;
    DoDVDClose(handle);
    delete handle;
}

bool VornPlatformIO::GetPlatformFileName(const char* name, char* out, uint32_t outSize)
{
    uint32_t length = 0;
    while (name[length] != '\0')
        ++length;
    // Room for "/", the whole name and the terminator, whether or not the
    // name's own leading separator is dropped.
    if (length > 0xFFFFFFF0u || outSize < length + 2)
        return false;
    // Just one leading separator is dropped, so "\data\a.bin" and "data/a.bin" both become
    // "/DATA/A.BIN".
    if (name[0] == '/' || name[0] == '\\') {
        ++name;
        --length;
    }
    out[0] = '/';
    for (uint32_t i = 0; i < length; ++i) {
        const char c = name[i] == '\\' ? '/' : name[i];
        // The cast to unsigned char matters because toupper is not defined for negative values
        // other than EOF.
        out[i + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    out[length + 1] = '\0';
    return true;
}

void VornPlatformIO::RetryPause()
{
    if (!BlockingEventHandler(true))
        VIWaitForRetrace();
}

bool VornPlatformIO::DiskValid(int32_t* status)
{
    const int32_t state = DoDVDGetDriveStatus();
    if (status != nullptr)
        *status = state;
    switch (state) {
    case kDVDStateFatal:
    case kDVDStateNoDisc:
    case kDVDStateWrongDisc:
    case kDVDStateRetry:
        return false;
    // Any state not listed counts as valid, and Update then delivers a stored read error instead
    // of holding it.
    default:
        return true;
    }
}
