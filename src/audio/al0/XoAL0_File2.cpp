/*
 * Opens audio files that may lie inside a larger disc file and reads them either at once or in the
 * background. Open turns a name into a disc file, an offset and a length, and Open_Platform then
 * opens that disc file for this object alone. Seek and Read_Data either finish on the spot or set
 * m_AsyncBusy and leave the command with the drive. From then on the state moves only when someone
 * polls: IsAsyncBusy asks the drive and, once it is done, CompleteAsync turns the drive status
 * into the stored result type and value. WaitForCompletion is the same polling in a loop.
 */
#include "audio/al0/XoAL0_File2.h"

#include <cstdio>
#include <cstring>

#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Output.h"
#include "platform/host/HostStop.h"
#include "resources/loading/WiiDisc.h"

// Shared by all instances, with room for 63 characters and the terminator. Open reads it on each
// call, so a new root affects later opens only.
char XoAL0_File2::XoAL0_FileRoot[kRootLength] = "";

namespace {

// The drive's priority for audio commands.
constexpr int32_t kAudioPriority = 2;
constexpr uint32_t kDiscUnit = 32;

// Audio reads are polled through their command block. Passing a callback of
// their own keeps them apart from the wrappers' single read, so a stream
// read is never refused because the game's loader has one in flight.
void NoteCompletion(int32_t /*result*/, DVDFileInfo* /*fileInfo*/) {}

// Command-block states that still end well: queued, busy, and the drive
// problems the game's disc-error service waits out.
bool StillBusy(int32_t status)
{
    // The listed states keep the caller polling. Anything else, the zero of a finished command as
    // well as an error code, counts as ended and goes to CompleteAsync.
    switch (status) {
    case kDVDStateBusy:
    case kDVDStateNoDisc:
    case kDVDStateCoverOpen:
    case kDVDStateWrongDisc:
    case kDVDStateRetry:
        return true;
    default:
        return false;
    }
}

} // namespace

// Close copes with a file that was never opened: it then only resets fields.
XoAL0_File2::~XoAL0_File2() { Close(); }

bool XoAL0_File2::SetFileRoot(const char* root)
{
    // The length test must come before the strcpy below, which has no bound of its own.
    if (root == nullptr || std::strlen(root) >= kRootLength) {
        XoOutput("XoA: File root \"%s\" is too long\n", root != nullptr ? root : "");
        return false;
    }
    std::strcpy(XoAL0_FileRoot, root);
    return true;
}

uint32_t XoAL0_File2::Open(const char* name, uint32_t /*unused1*/, uint32_t /*unused2*/, bool async)
{
    if (name == nullptr)
        return 1;
    // The open file has to go first, because the steps below overwrite the handle and file info
    // that closing it needs.
    if (IsOpen())
        Close();
    char path[kNameLength];
    const int length = std::snprintf(path, sizeof(path), "%s%s", XoAL0_FileRoot, name);
    // snprintf returns the length it wanted to write, so a result of 128 or more means the path
    // was cut. A 63-character root with a 64-character name gives 127 and just fits.
    if (length < 0 || static_cast<uint32_t>(length) >= sizeof(path)) {
        XoOutput("XoA: File name \"%s%s\" is too long\n", XoAL0_FileRoot, name);
        return 1;
    }
    m_FileOffset = 0;
    // A length of -1 means unknown. If the translation leaves it so, Open_Platform takes the
    // length of the whole disc file instead.
    m_FileLength = -1;
    m_FileHandle = kClosed;
    uint32_t handle = kClosed;
    bool alreadyOpen = false;
    if (XoTranslateFileExternal(path, &m_FileLength, &m_FileOffset, m_FileNameTranslated, kNameLength, &handle,
                                &alreadyOpen) == 1) {
        m_FileLength = -1;
        m_FileOffset = 0;
        m_FileNameTranslated[0] = '\0';
        return 1;
    }
    // Guarantees a terminator, whatever the game's hook wrote into the buffer.
    m_FileNameTranslated[kNameLength - 1] = '\0';
    m_FileReadPosition = 0;
    // A container the game keeps open is opened again here: a disc file takes
    // one command at a time, so sharing the game's would make its reads and
    // ours refuse each other.
    return Open_Platform(m_FileNameTranslated, async);
}

uint32_t XoAL0_File2::Open_Platform(const char* translatedName, bool async)
{
    const int32_t entry = DoDVDConvertPathToEntrynum(translatedName);
    if (entry < 0 || !DoDVDFastOpen(entry, &m_PlatformData.m_FileInfo))
        return 1;
    m_OpenedAsync = async;
    m_AsyncBusy = false;
    m_LastAsyncType = XoAL0_File2_AsyncResultType_None;
    if (m_FileLength == -1)
        m_FileLength = static_cast<int32_t>(m_PlatformData.m_FileInfo.length);
    m_FileReadPosition = 0;
    // Set last, so IsOpen turns true only after the disc file has really opened. The entry is not
    // negative here and so can't equal kClosed.
    m_FileHandle = static_cast<uint32_t>(entry);
    return 0;
}

uint32_t XoAL0_File2::Close()
{
    if (IsOpen()) {
        // A running command still uses the file info inside this object, so it is waited for
        // before the close, short of a stop request.
        if (m_OpenedAsync && m_AsyncBusy) {
            uint32_t ignored = 0;
            WaitForCompletion(ignored);
        }
        DoDVDClose(&m_PlatformData.m_FileInfo);
        m_FileHandle = kClosed;
    }
    m_OpenedAsync = m_AsyncBusy = false;
    m_LastAsyncType = XoAL0_File2_AsyncResultType_None;
    m_LastAsyncResult = m_PendingAsyncResult = 0;
    m_FileReadPosition = 0;
    m_FileLength = -1;
    m_FileOffset = 0;
    return 0;
}

uint32_t XoAL0_File2::Seek(int32_t offset, int32_t origin)
{
    if (!IsOpen() || m_AsyncBusy)
        return 1;
    // Worked out in 64 bits so that no offset can wrap round into the valid range. For a length of
    // 1000, kSeekEnd with offset 100 gives 900, and with -100 gives 1100, which is refused.
    int64_t position = 0;
    switch (origin) {
    case kSeekCurrent:
        position = int64_t{m_FileReadPosition} + offset;
        break;
    case kSeekEnd:
        position = int64_t{m_FileLength} - offset;
        break;
    case kSeekStart:
        position = offset;
        break;
    default:
        return 1;
    }
    // A position equal to the length is allowed: it is the end of the file, with nothing left to
    // read.
    if (position < 0 || position > m_FileLength)
        return 1;
    const auto newPosition = static_cast<uint32_t>(position);
    const auto discPosition = static_cast<int32_t>(m_FileOffset + newPosition);
    // How the file was opened decides alone here, whereas Read_Data also looks at its own async
    // argument.
    if (m_OpenedAsync) {
        if (!DoDVDSeekAsyncPrio(&m_PlatformData.m_FileInfo, discPosition, nullptr, kAudioPriority))
            return 1;
        m_AsyncBusy = true;
        m_LastAsyncType = XoAL0_File2_AsyncResultType_Seek;
        // The read position stays put until CompleteAsync sees the seek succeed, so a failed seek
        // leaves it unchanged.
        m_PendingAsyncResult = newPosition;
        return 0;
    }
    // Zero is success here, the reverse of the asynchronous call above, where zero is a refusal.
    if (DoDVDSeekPrio(&m_PlatformData.m_FileInfo, discPosition, kAudioPriority) != 0)
        return 1;
    m_FileReadPosition = newPosition;
    return 0;
}

uint32_t XoAL0_File2::Pos(int32_t& position) const
{
    position = IsOpen() ? static_cast<int32_t>(m_FileReadPosition) : -1;
    return 1;
}

uint32_t XoAL0_File2::Read_Data(void* buffer, uint32_t size, uint32_t& bytesRead, bool async)
{
    m_LastAsyncResult = 0;
    if (buffer == nullptr || !IsOpen() || m_AsyncBusy)
        return 1;
    // Three sizes are kept apart: what the caller may get (cut), that amount in whole units
    // (rounded) and what the drive is asked for (transfer). With 100 bytes left and a size of 256
    // they are 100, 128 and 128. With a size of 50 they are 50, 64 and 50, since the buffer limits
    // the transfer.
    const uint32_t length = m_FileLength > 0 ? static_cast<uint32_t>(m_FileLength) : 0;
    const uint32_t remaining = length > m_FileReadPosition ? length - m_FileReadPosition : 0;
    const uint32_t cut = size < remaining ? size : remaining;
    // The disc moves whole units, but never more than the buffer was asked to hold.
    const uint32_t rounded = (cut + kDiscUnit - 1) / kDiscUnit * kDiscUnit;
    const auto transfer = static_cast<int32_t>(rounded < size ? rounded : size);
    const auto discPosition = static_cast<int32_t>(DiscPosition());
    DVDFileInfo* info = &m_PlatformData.m_FileInfo;

    if (m_OpenedAsync && async) {
        if (DoDVDReadAsync(info, buffer, transfer, discPosition, NoteCompletion) == 0) {
            m_LastAsyncType = XoAL0_File2_AsyncResultType_Error;
            XoOutput("Failed to read %d bytes from file ID:%i\n", static_cast<int32_t>(cut),
                     static_cast<int32_t>(m_FileHandle));
            return 1;
        }
        m_PendingAsyncResult = cut;
        // A read moves the position on as soon as it is queued, unlike a seek, and by the real
        // data rather than the rounded transfer.
        m_FileReadPosition += cut;
        m_LastAsyncType = XoAL0_File2_AsyncResultType_ReadLength;
        m_AsyncBusy = true;
        return 0;
    }

    WiiDiskAndErrorCheck();
    const int32_t read = DoDVDRead(info, buffer, transfer, discPosition);
    // A transfer of zero bytes counts as a failure too.
    if (read <= 0) {
        XoOutput("Failed to read %d bytes from file ID:%i\n", static_cast<int32_t>(cut),
                 static_cast<int32_t>(m_FileHandle));
        return 1;
    }
    // The transfer's last unit may run past the file's end; that is not data.
    bytesRead = static_cast<uint32_t>(read) < cut ? static_cast<uint32_t>(read) : cut;
    m_FileReadPosition += bytesRead;
    return 0;
}

void XoAL0_File2::CompleteAsync(int32_t status)
{
    m_AsyncBusy = false;
    if (status != 0) {
        m_LastAsyncType = XoAL0_File2_AsyncResultType_Error;
        m_LastAsyncResult = static_cast<uint32_t>(status);
        return;
    }
    switch (m_LastAsyncType) {
    case XoAL0_File2_AsyncResultType_Seek:
        m_FileReadPosition = m_PendingAsyncResult;
        m_LastAsyncResult = m_PendingAsyncResult;
        break;
    case XoAL0_File2_AsyncResultType_ReadLength: {
        // The drive counts whole units, so its figure is capped at the real data: 128 transferred
        // for 100 pending reports 100.
        const auto transferred = static_cast<uint32_t>(DVDGetTransferredSize(&m_PlatformData.m_FileInfo));
        m_LastAsyncResult = transferred < m_PendingAsyncResult ? transferred : m_PendingAsyncResult;
        break;
    }
    default:
        m_LastAsyncResult = 0;
        m_LastAsyncType = XoAL0_File2_AsyncResultType_None;
        break;
    }
}

bool XoAL0_File2::IsAsyncBusy()
{
    if (!m_AsyncBusy || !IsOpen())
        return m_AsyncBusy;
    WiiDiskAndErrorCheck();
    // Polling is what finishes an operation: until this runs, m_AsyncBusy stays set even if the
    // drive is done.
    const int32_t status = DVDGetCommandBlockStatus(&m_PlatformData.m_FileInfo.block);
    if (!StillBusy(status))
        CompleteAsync(status);
    return m_AsyncBusy;
}

uint32_t XoAL0_File2::GetLastAsyncResult(XoAL0_File2_AsyncResultType& type, uint32_t& result) const
{
    type = m_LastAsyncType;
    result = m_LastAsyncResult;
    return 0;
}

uint32_t XoAL0_File2::WaitForCompletion(uint32_t& result)
{
    result = 0;
    if (!IsOpen())
        return 1;
    while (IsAsyncBusy()) {
        // A drive problem can last for ever; a stop request ends the wait.
        if (host_stop::Requested())
            return 1;
    }
    // With nothing pending the loop ends at once, and the last stored outcome is reported again.
    if (m_LastAsyncType == XoAL0_File2_AsyncResultType_Error)
        return 1;
    result = m_LastAsyncResult;
    return 0;
}

uint32_t XoAL0_File2::GetLength(int32_t& length) const
{
    length = m_FileLength;
    return m_FileLength == -1 ? 1 : 0;
}
