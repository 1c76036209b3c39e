#pragma once

#include <cstdint>

// The disc drive over a host directory (host_dvd::SetRoot), read-only.
//
// Paths name entries of the disc's file table, which DVDInit builds from the
// directory: names match without regard to ASCII case, '/' and '\' both
// separate, a leading separator starts at the disc root (as does a path
// without one: the current directory is always the root), "." stays and ".."
// goes up. Nothing outside the directory is on the disc: ".." above the root,
// links whose targets lie outside, and anything but plain files and
// directories are not found. The root's identity file "disc.id" is not on the
// disc either: it holds the game code and maker code as six letters or
// digits, optionally followed by a line end, e.g. "Q7KE52".
//
// Entry numbers count the table in pre-order, children in case-folded name
// order, so they are the same on every run over the same directory.
//
// Asynchronous commands (reads, seeks, disc checks) complete in the poll of
// the next retrace wait or drive-status call, in the order issued; their
// callbacks run there, on that thread. While the drive reports a problem
// (host_dvd::SetDriveStatus) they wait, and finish once it clears.

// Drive states (DVDGetDriveStatus).
enum : int32_t {
    kDVDStateFatal = -1,
    kDVDStateReady = 0,
    kDVDStateBusy = 1,
    kDVDStateNoDisc = 4,
    kDVDStateCoverOpen = 5,
    kDVDStateWrongDisc = 6,
    kDVDStateRetry = 11,
};

// Negative command results.
enum : int32_t {
    kDVDResultFatal = -1,
};

struct DVDDiskID {
    char gameName[4]; // game code, e.g. "Q7KE"
    char company[2];  // maker code
    uint8_t diskNumber;
    uint8_t gameVersion;
};

struct DVDCommandBlock;
struct DVDFileInfo;
using DVDCallback = void (*)(int32_t result, DVDFileInfo* fileInfo);
using DVDCBCallback = void (*)(int32_t result, DVDCommandBlock* block);

// One queued command; lives in the caller's storage until its callback ran.
struct DVDCommandBlock {
    DVDCommandBlock* next;
    int32_t command; // 0: none queued
    void* address;
    uint32_t length;
    uint32_t offset;
    DVDCBCallback blockCallback;
    void* userData;
    int32_t transferred; // the last finished command's result: bytes read, 0, or kDVDResultFatal
};

struct DVDFileInfo {
    DVDCommandBlock block; // first, so a block of a file command leads to its file
    uint32_t length;       // bytes in the file
    DVDCallback callback;
    int32_t entry;
    int fd; // host descriptor while open, -1 otherwise
};

struct DVDDir {
    int32_t entry;   // the directory
    int32_t next;    // the next entry to list
    int32_t end;     // one past the directory's last descendant
};

struct DVDDirEntry {
    int32_t entry;
    bool isDir;
    const char* name; // valid until the next DVDInit
};

// Builds the file table from the chosen directory (no disc without one),
// drops queued commands and clears an injected drive state.
void DVDInit();

// Errors are shown by the game's own screens; nothing to switch here.
void DVDSetAutoFatalMessaging(bool enable);

// The identity of the disc; all zero without one.
const DVDDiskID* DVDGetCurrentDiskID();
bool DVDIsDiskIdentified();

int32_t DVDConvertPathToEntrynum(const char* path);

// Opens a file entry; false for -1, a directory or a file the host cannot open.
bool DVDFastOpen(int32_t entry, DVDFileInfo* fileInfo);
bool DVDOpen(const char* path, DVDFileInfo* fileInfo);
bool DVDClose(DVDFileInfo* fileInfo);

// Reads `length` bytes at `offset` into `address`. The disc stores each file
// in whole 32-byte units, so a read may run into the last unit's tail, which
// reads as zeros; a read past that unit is cut short there. The result is the
// byte count transferred, or kDVDResultFatal when the host cannot read.
// Returns whether the command was queued.
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority);

// The same read, done at once on the calling thread (any thread); it waits
// while the drive reports a problem, unless the problem is fatal or the
// program is asked to stop. Returns the byte count or kDVDResultFatal.
int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset, int32_t priority);

// Seeks complete with result 0; the drive has no head to move here.
bool DVDSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t priority);
int32_t DVDSeekPrio(DVDFileInfo* fileInfo, int32_t offset, int32_t priority);

// Completes with 1 when the disc is present and identified, else 0.
bool DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback);

// Delivers finished commands first; then the drive state.
int32_t DVDGetDriveStatus();

// The state of one command block, for callers that poll instead of waiting
// for a callback: 0 finished (or never used), 1 queued, the drive state
// (kDVDStateNoDisc ...) while a drive problem holds it, kDVDStateFatal when
// it ended in a host read error. Delivers nothing itself.
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);

// Bytes moved by the file's last finished read (0 after a failed one).
int32_t DVDGetTransferredSize(const DVDFileInfo* fileInfo);

bool DVDOpenDir(const char* path, DVDDir* dir);
// The next entry of the directory; false after the last.
bool DVDReadDir(DVDDir* dir, DVDDirEntry* entry);
bool DVDCloseDir(DVDDir* dir);

namespace host_dvd {

enum class RootStatus { Ok, NotADirectory, NoIdentity, BadIdentity };

// Chooses `directory` as the disc, checking it and its identity file. On
// failure the previous choice stays. DVDInit reads the disc from it.
RootStatus SetRoot(const char* directory);
const char* DescribeRootStatus(RootStatus status);

// Tests: make the drive report `state` (kDVDStateReady clears it).
void SetDriveStatus(int32_t state);

} // namespace host_dvd
