#pragma once

#include <cstdint>

// Internal storage over a host directory (host_nand::SetRoot).
//
// Paths are at most 63 characters; a leading '/' starts at the storage root,
// anything else at the game's home directory "/title/00010000/<game code in
// hex>/data" (made by NANDInit). Names are 1 to 12 printable characters
// without '/', '\' or '#'; "." and ".." are not names, so no path leaves the
// storage root, and links inside the storage are refused.
//
// A file opened for writing is written to a temporary copy ("<name>#new")
// that replaces the file by a rename when it is closed: a crash before then
// leaves the old file whole, and NANDInit removes the leftover copy (only
// copies of valid names under the storage's "title" tree). After a write
// that failed (perhaps part-way), the close discards the copy and returns
// that write's result, so the old file stays as it was. A created file is
// such a copy until its first writer closes it whole: a crash before then
// leaves no file at all, never an empty one.
//
// Calls ending in Async queue a command and return kNANDResultOk, or an error
// at once when the command cannot start; the command runs in the polls of
// the retrace waits that follow, in the order issued, and its callback is
// called in the poll that finishes it. The storage's work is done a piece
// (a storage block) at a time: on the real-time clock a poll stops after
// the piece that ends kPollBudgetNs of work, so that a slow storage never
// holds a frame of the game for longer; on the virtual clock a poll does
// all of it, as a run must repeat exactly, until POWER is pressed (then the
// game goes on framing while the save holds the power off: see
// host_os::PowerPressed).

enum : int32_t {
    kNANDResultOk = 0,
    kNANDResultAccess = -1,
    kNANDResultAllocFailed = -2,
    kNANDResultBusy = -3,
    kNANDResultCorrupt = -4,
    kNANDResultEcc = -5,
    kNANDResultExists = -6,
    kNANDResultInvalid = -8,
    kNANDResultMaxBlocks = -9,
    kNANDResultMaxFiles = -11,
    kNANDResultNoExists = -12,
    kNANDResultNotEmpty = -13,
    kNANDResultAuthentication = -15,
    kNANDResultFatal = -64,
};

enum : uint8_t {
    kNANDAccessRead = 1,
    kNANDAccessWrite = 2,
    kNANDAccessReadWrite = 3,
};

// NANDCheck answer bits: which limit the request would pass.
enum : uint32_t {
    kNANDCheckSystemBlocks = 1,
    kNANDCheckSystemFiles = 2,
    kNANDCheckUserBlocks = 4,
    kNANDCheckUserFiles = 8,
};

inline constexpr uint32_t kNANDBlockSize = 16384; // bytes per storage block, and per piece of work
inline constexpr int kNANDMaxPath = 64;           // including the terminator

struct NANDFileInfo {
    int fd;      // host descriptor (the temporary copy when writing), -1 when closed
    int dirFd;   // writers: the file's folder, for the rename
    uint8_t access;
    char name[13];      // writers: the file's name in that folder
    int32_t writeError; // writers: the first failed write's result, 0 while none failed
    bool changed;       // writers: the copy differs from the file it will replace
};

struct NANDCommandBlock;
using NANDCallback = void (*)(int32_t result, NANDCommandBlock* block);

// One queued command; lives in the caller's storage until its callback ran.
struct NANDCommandBlock {
    NANDCommandBlock* next;
    int32_t command; // 0: none queued
    NANDFileInfo* info;
    void* buffer;
    uint32_t length;
    uint8_t access;
    char path[kNANDMaxPath];
    NANDCallback callback;
    void* userData;
    // The host's progress through a command done a piece at a time: its
    // stage, the bytes done, and for an open for writing the file it copies.
    uint8_t stage;
    uint32_t done;
    int copyFrom;
};

// Makes the home directory, removes the storage's leftover temporary
// copies, drops queued commands. kNANDResultFatal without a storage directory.
int32_t NANDInit();

// Writes the home directory's path (kNANDMaxPath bytes at most) to `path`.
int32_t NANDGetHomeDir(char* path);

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access);
int32_t NANDClose(NANDFileInfo* info);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
// The synchronous forms of the commands below: the byte count or a result.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
int32_t NANDCreate(const char* path, uint8_t permissions, uint8_t attributes);
int32_t NANDDelete(const char* path);

// Would `blocks` more storage blocks and `files` more files fit? `*answer`
// gets the kNANDCheck bits of the limits they would pass (0: they fit).
int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer);

int32_t NANDOpenAsync(const char* path, NANDFileInfo* info, uint8_t access, NANDCallback callback,
                      NANDCommandBlock* block);
// Read and write complete with the byte count, from and at the file position.
int32_t NANDReadAsync(NANDFileInfo* info, void* buffer, uint32_t length, NANDCallback callback, NANDCommandBlock* block);
int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDCallback callback,
                       NANDCommandBlock* block);
int32_t NANDCloseAsync(NANDFileInfo* info, NANDCallback callback, NANDCommandBlock* block);
// Creates an empty file (on the host, its copy until a writer closes it:
// see above); the permission and attribute bits are not kept.
int32_t NANDCreateAsync(const char* path, uint8_t permissions, uint8_t attributes, NANDCallback callback,
                        NANDCommandBlock* block);
int32_t NANDDeleteAsync(const char* path, NANDCallback callback, NANDCommandBlock* block);

namespace host_nand {

// Chooses `directory` (which must exist and be writable) as the storage.
bool SetRoot(const char* directory);

// The work of the asynchronous commands a poll does on the real-time clock
// (at least one piece): a quarter of a frame.
inline constexpr int64_t kPollBudgetNs = 4000000;

// The console goes down (its shutdown before a hand-over to the system):
// the commands not yet ended are dropped, as a console that starts again
// drops them, and no more work is done until the next NANDInit. A write left
// unfinished leaves the old file whole.
void GoDown();

// Tests: called before each piece of the asynchronous commands' work (a
// slow storage is played by waiting in it), `writing` for the pieces of a
// write and of a writer's copy; null: none.
using PieceObserver = void (*)(bool writing);
void SetPieceObserver(PieceObserver observer);

// Tests: asked before each of the host writes that the storage's writes
// and a writer's copy are made of: 0 lets it go on, an error number fails
// it as the host's write fails with that number (ENOSPC or EDQUOT: no room,
// which the storage answers as full, kNANDResultMaxBlocks); null: none.
using WriteFault = int (*)();
void SetWriteFault(WriteFault fault);

// Tests: limit the storage to `blocks` blocks and `files` files in all.
struct Quota {
    uint32_t blocks;
    uint32_t files;
};
inline constexpr Quota kNoQuota{UINT32_MAX, UINT32_MAX};
void SetQuota(Quota quota);

// Tests: the console's power fails after `changes` more changes to the host
// directory (each creation, write call, rename or removal is one; the
// count starts again here). From then on nothing more reaches it: every
// change fails, as the storage stands when the power went.
// kPowerStaysOn lets every change through (the default).
inline constexpr uint32_t kPowerStaysOn = UINT32_MAX;
void CutPowerAfter(uint32_t changes);
// The changes made since the last CutPowerAfter.
uint32_t ChangesMade();

} // namespace host_nand
