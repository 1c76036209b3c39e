#include "resources/loading/WiiDisc.h"

#include "foundation/DebugTTY.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"
#include "resources/loading/VornPlatformIO.h"
#include "resources/WiiBackgroundRender.h"

namespace {

constexpr int32_t kReadPriority = 2;

DiscWrapperHooks s_discHooks = {};

// The wrappers' one read result: only one wrapper read may be in flight.
int32_t s_ReadResult = 0;
bool s_bReadDone = false;
bool s_bReadOutstanding = false;
const DVDFileInfo* s_pReadFile = nullptr;

void __DVDCallback(int32_t result, DVDFileInfo* /*fileInfo*/)
{
    s_ReadResult = result;
    s_bReadDone = true;
    s_bReadOutstanding = false;
    s_pReadFile = nullptr;
}

void RaiseDiscError(int32_t driveStatus)
{
    if (s_discHooks.raiseDiscError != nullptr)
        s_discHooks.raiseDiscError(driveStatus);
}

// The error screen's blocking loop holds the game until the problem clears;
// without that loop, one frame per check.
void EnterBlockingLoop()
{
    if (s_discHooks.blockingLoopEntry != nullptr)
        s_discHooks.blockingLoopEntry();
    else
        VornPlatformIO::RetryPause();
}

// A drive problem met by a retried operation. The background frame comes
// first and time passes in it (the error screen may even have come and gone
// inside it), so the drive is asked again: only a problem that is still
// there is raised, or a disc put back would bring the error screen back.
void RetryDiscError()
{
    BlockingEventHandler(true);
    if (int32_t status = kDVDStateReady; !VornPlatformIO::DiskValid(&status))
        RaiseDiscError(status);
    EnterBlockingLoop();
}

enum class Outcome { Succeeded, Pending, Failed };

// The retry procedure shared by the wrappers.
class CDiskValidLoop {
public:
    virtual ~CDiskValidLoop() = default;

    // True when the operation succeeded; false when it failed while the drive
    // was readable, or when the program was asked to stop during a drive problem.
    bool Run()
    {
        Reset();
        for (;;) {
            const Outcome outcome = Action();
            if (outcome == Outcome::Succeeded)
                return true;
            m_bFirstCheck = false;
            if (VornPlatformIO::DiskValid()) {
                if (outcome == Outcome::Failed)
                    return false;
                VornPlatformIO::RetryPause();
                continue;
            }
            // A drive problem may last for ever (a fatal error does): it must
            // not keep the program from stopping.
            if (host_stop::Requested())
                return false;
            RetryDiscError();
            Reset();
        }
    }

protected:
    virtual Outcome Action() = 0;
    virtual void Reset() {}

    bool m_bFirstCheck = true;
};

class CDiskValidLoop_Open final : public CDiskValidLoop {
public:
    CDiskValidLoop_Open(int32_t entry, DVDFileInfo* fileInfo) : m_nEntryNum(entry), m_pFileInfo(fileInfo) {}

private:
    Outcome Action() override { return DVDFastOpen(m_nEntryNum, m_pFileInfo) ? Outcome::Succeeded : Outcome::Failed; }

    int32_t m_nEntryNum;
    DVDFileInfo* m_pFileInfo;
};

class CDiskValidLoop_Read final : public CDiskValidLoop {
public:
    CDiskValidLoop_Read(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset)
        : m_pAddr(address), m_nLength(length), m_nOffset(offset), m_pFileInfo(fileInfo)
    {
    }

private:
    // The read is issued once; the drive resumes it by itself after a problem.
    Outcome Action() override
    {
        if (!m_bIssued) {
            m_bIssued = true;
            s_bReadOutstanding = true;
            s_pReadFile = m_pFileInfo;
            if (!DVDReadAsyncPrio(m_pFileInfo, m_pAddr, m_nLength, m_nOffset, __DVDCallback, kReadPriority)) {
                s_bReadOutstanding = false;
                s_pReadFile = nullptr;
                s_ReadResult = kDVDResultFatal;
                s_bReadDone = true;
            }
        }
        if (!s_bReadDone)
            return Outcome::Pending;
        return s_ReadResult > 0 ? Outcome::Succeeded : Outcome::Failed;
    }

    void Reset() override
    {
        if (m_bFirstCheck) {
            s_ReadResult = 0;
            s_bReadDone = false;
        }
    }

    void* m_pAddr;
    int32_t m_nLength;
    int32_t m_nOffset;
    DVDFileInfo* m_pFileInfo;
    bool m_bIssued = false;
};

class CDiskValidLoop_Close final : public CDiskValidLoop {
public:
    explicit CDiskValidLoop_Close(DVDFileInfo* fileInfo) : m_pFileInfo(fileInfo) {}

private:
    Outcome Action() override { return DVDClose(m_pFileInfo) ? Outcome::Succeeded : Outcome::Failed; }

    DVDFileInfo* m_pFileInfo;
};

class CDiskValidLoop_SeekAsyncPrio final : public CDiskValidLoop {
public:
    CDiskValidLoop_SeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t priority)
        : m_nOffset(offset), m_nPrio(priority), m_pCallback(callback), m_pFileInfo(fileInfo)
    {
    }

private:
    Outcome Action() override
    {
        return DVDSeekAsyncPrio(m_pFileInfo, m_nOffset, m_pCallback, m_nPrio) ? Outcome::Succeeded : Outcome::Failed;
    }

    int32_t m_nOffset;
    int32_t m_nPrio;
    DVDCallback m_pCallback;
    DVDFileInfo* m_pFileInfo;
};

bool RefuseSecondRead()
{
    if (!s_bReadOutstanding)
        return false;
    DebugTTYPrint(tty::kSystem, "DoDVDRead: a disc read is already outstanding; the second one is refused\n");
    return true;
}

} // namespace

void SetDiscWrapperHooks(const DiscWrapperHooks& hooks) { s_discHooks = hooks; }

bool DoDVDOpen(const char* path, DVDFileInfo* fileInfo)
{
    return DoDVDFastOpen(DVDConvertPathToEntrynum(path), fileInfo);
}

bool DoDVDFastOpen(int32_t entry, DVDFileInfo* fileInfo)
{
    if (entry < 0)
        return false;
    CDiskValidLoop_Open loop(entry, fileInfo);
    return loop.Run();
}

int32_t DoDVDRead(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset)
{
    if (RefuseSecondRead())
        return kDVDResultFatal;
    CDiskValidLoop_Read loop(fileInfo, address, length, offset);
    if (!loop.Run() && !s_bReadDone)
        return kDVDResultFatal; // given up on a stop request
    return s_ReadResult;
}

bool DoDVDClose(DVDFileInfo* fileInfo)
{
    // Closing drops a read still queued for the file; its completion never comes.
    if (s_bReadOutstanding && s_pReadFile == fileInfo) {
        s_bReadOutstanding = false;
        s_pReadFile = nullptr;
    }
    CDiskValidLoop_Close loop(fileInfo);
    return loop.Run();
}

bool DoDVDSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t priority)
{
    CDiskValidLoop_SeekAsyncPrio loop(fileInfo, offset, callback, priority);
    return loop.Run();
}

int32_t DoDVDReadAsync(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset, DVDCallback callback)
{
    if (callback == nullptr) {
        if (RefuseSecondRead())
            return 0;
        s_bReadDone = false;
        s_ReadResult = 0;
        if (!DVDReadAsyncPrio(fileInfo, address, length, offset, __DVDCallback, kReadPriority))
            return 0;
        s_bReadOutstanding = true;
        s_pReadFile = fileInfo;
        return 1;
    }
    return DVDReadAsyncPrio(fileInfo, address, length, offset, callback, kReadPriority) ? 1 : 0;
}

int32_t DoDVDSeekPrio(DVDFileInfo* fileInfo, int32_t offset, int32_t priority)
{
    return DVDSeekPrio(fileInfo, offset, priority);
}

int32_t DoDVDConvertPathToEntrynum(const char* path) { return DVDConvertPathToEntrynum(path); }

int32_t DoDVDGetDriveStatus() { return DVDGetDriveStatus(); }

bool DoDVDReadOutstanding() { return s_bReadOutstanding; }

void WiiDiskAndErrorCheck()
{
    int32_t status = kDVDStateReady;
    if (VornPlatformIO::DiskValid(&status))
        return;
    RaiseDiscError(status);
    EnterBlockingLoop();
}

void DrawHomeScreen()
{
    if (s_discHooks.drawHomeScreen != nullptr)
        s_discHooks.drawHomeScreen();
}

bool DoHomeAndResetChecks(bool fAllowBackgroundRender)
{
    if (s_discHooks.checkResets != nullptr)
        s_discHooks.checkResets();
    if (!fAllowBackgroundRender || !BlockingEventHandler(true))
        VIWaitForRetrace();
    if (s_discHooks.service != nullptr)
        s_discHooks.service();
    return false;
}
