#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Object.h"
#include "platform/dvd/DVD.h"

enum XoAL0_File2_AsyncResultType : uint32_t {
    XoAL0_File2_AsyncResultType_None = 0,
    XoAL0_File2_AsyncResultType_Error = 1,
    XoAL0_File2_AsyncResultType_ReadLength = 2,
    XoAL0_File2_AsyncResultType_Seek = 3,
    XoAL0_File2_AsyncResultType_Open = 4,
    XoAL0_File2_AsyncResultType_MAX = 5,
};

// The console's part of a file: the disc file it reads.
struct XoAL0_File_Wii_Data {
    DVDFileInfo m_FileInfo;
};

// An audio file on the disc, read synchronously or asynchronously. The game
// says where a name really lies (XoTranslateFileExternal): a disc file and
// the file's offset and length inside it, so a file packed into a container
// reads like one on its own. Positions are within the file; reads never run
// past its end.
//
// Asynchronous use: open asynchronously, issue one Seek or Read_Data, poll
// IsAsyncBusy on later frames until it is false, then GetLastAsyncResult
// (ReadLength with the bytes read, Seek with the new position, or Error with
// the drive status). A second operation is refused while one is busy.
class XoAL0_File2 : public XoAL0_Object {
public:
    static constexpr uint32_t kNameLength = 128; // with the terminator
    static constexpr uint32_t kRootLength = 64;  // with the terminator
    static constexpr uint32_t kClosed = 0xFFFFFFFFu;

    enum SeekOrigin : int32_t { kSeekCurrent = 1, kSeekEnd = 2, kSeekStart = 4 };

    XoAL0_File2() = default;
    virtual ~XoAL0_File2();

    // The folder prefixed to every name; a root that does not fit is
    // refused (false) and the old one kept.
    static bool SetFileRoot(const char* root);
    static const char* GetFileRoot() { return XoAL0_FileRoot; }

    // Opens root + name. 1 for a null name, a root and name of 128
    // characters or more (refused, not cut), a name the game does not know,
    // or a disc file that does not open. An open file is closed first.
    // `unused1` and `unused2` are not used on this platform.
    uint32_t Open(const char* name, uint32_t unused1, uint32_t unused2, bool async);
    // Waits for a busy operation, then closes. 0.
    uint32_t Close();
    bool IsOpen() const { return m_FileHandle != kClosed; }

    // To `offset` from the read position, the end (length - offset) or the
    // start. 1 when closed, for another origin, a position outside the file,
    // a busy file, or a seek the drive refuses.
    uint32_t Seek(int32_t offset, int32_t origin);
    // The read position, -1 when closed; returns 1 either way.
    uint32_t Pos(int32_t& position) const;

    // Reads up to `size` bytes at the read position, cut at the end of the
    // file. The disc transfers whole 32-byte units, but never more than
    // `size` bytes are written into `buffer`. A synchronous read returns the
    // bytes through `bytesRead`; an asynchronous one (file and call both
    // asynchronous) only starts. 1 for a null buffer, a closed or busy file,
    // or a failed read (with "Failed to read ..." ).
    uint32_t Read_Data(void* buffer, uint32_t size, uint32_t& bytesRead, bool async);

    // Services disc errors and asks the drive how the operation does. True
    // while it is still running.
    bool IsAsyncBusy();
    uint32_t GetLastAsyncResult(XoAL0_File2_AsyncResultType& type, uint32_t& result) const;
    // Polls until the operation ends: 0 with its result (bytes or position),
    // 1 when closed, when it failed, or when the program is asked to stop.
    uint32_t WaitForCompletion(uint32_t& result);

    uint32_t GetLength(int32_t& length) const; // 1 while unknown
    static uint32_t GetReadLengthByteAlignment(bool disc) { return disc ? 2048 : 32; }
    static uint32_t GetReadBufferByteAlignment(bool /*disc*/) { return 32; }

    const char* GetTranslatedName() const { return m_FileNameTranslated; }

private:
    uint32_t Open_Platform(const char* translatedName, bool async);
    uint32_t DiscPosition() const { return m_FileOffset + m_FileReadPosition; }
    void CompleteAsync(int32_t status);

    static char XoAL0_FileRoot[kRootLength];

    uint32_t m_FileHandle = kClosed; // the disc entry number
    bool m_OpenedAsync = false;
    bool m_AsyncBusy = false;
    XoAL0_File2_AsyncResultType m_LastAsyncType = XoAL0_File2_AsyncResultType_None;
    uint32_t m_LastAsyncResult = 0;
    uint32_t m_PendingAsyncResult = 0;
    XoAL0_File_Wii_Data m_PlatformData{};
    uint32_t m_FileReadPosition = 0;
    int32_t m_FileLength = -1;
    uint32_t m_FileOffset = 0; // of the file in the disc file that holds it
    char m_FileNameTranslated[kNameLength] = {};
};
