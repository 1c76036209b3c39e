/*
 * Carries out disc commands on host files. Asynchronous commands are linked into a first-in,
 * first-out list through blocks the caller owns, and Poll runs them, either from the registered
 * host poll or from DVDGetDriveStatus. Queued and direct reads both end in Transfer, which applies
 * the disc's unit rounding. s_problem gates everything: while it is not ready, queued commands are
 * held and direct reads wait or fail. SetRoot only records a choice; DVDInit turns it into the
 * current disc and file table, so it has to run before files are opened.
 */
#include "platform/dvd/DVD.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dvd/DVDFileTable.h"
#include "platform/host/HostPoll.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSThread.h"

namespace {

// The value also marks whether a block is in use: anything but kNone means the command is still
// waiting to run.
enum Command : int32_t { kNone = 0, kRead, kSeek, kCheckDisk };

constexpr uint32_t kDiscUnit = 32; // bytes; files occupy whole units

// What SetRoot last accepted. A new choice leaves the current disc untouched until DVDInit copies
// it over.
char s_chosenRoot[PATH_MAX] = "";
DVDDiskID s_chosenId{};

DVDDiskID s_diskId{};
bool s_hasDisc = false;

// An injected drive problem, or kDVDStateFatal after a host read error. Atomic
// because DVDReadPrio may run on another thread.
std::atomic<int32_t> s_problem{kDVDStateReady};

// Both ends are null when nothing is queued. DVDReadPrio, which may run on another thread, does
// not touch this list.
DVDCommandBlock* s_head = nullptr;
DVDCommandBlock* s_tail = nullptr;

void Enqueue(DVDCommandBlock* block)
{
    block->next = nullptr;
    if (s_tail != nullptr)
        s_tail->next = block;
    else
        s_head = block;
    s_tail = block;
}

// Removes the block by a search from the head, remembering the predecessor. If the block was last,
// the tail moves back to that predecessor, which is null when the list becomes empty. A block that
// is not in the list changes nothing.
void Unqueue(const DVDCommandBlock* block)
{
    DVDCommandBlock* previous = nullptr;
    for (DVDCommandBlock* b = s_head; b != nullptr; previous = b, b = b->next) {
        if (b != block)
            continue;
        (previous != nullptr ? previous->next : s_head) = b->next;
        if (s_tail == b)
            s_tail = previous;
        return;
    }
}

// Valid only for read and seek blocks, which are embedded in a DVDFileInfo; a disc check's block
// stands alone.
DVDFileInfo* FileOf(DVDCommandBlock* block) { return reinterpret_cast<DVDFileInfo*>(block); }

// Reads [offset, offset + length) of the file, cut at the end of its last
// 32-byte unit; the part of that unit past the file's end reads as zeros.
int32_t Transfer(const DVDFileInfo* info, void* address, uint32_t length, uint32_t offset)
{
    // Rounded up in 64 bits, since a length near UINT32_MAX would wrap in 32. For a 33-byte file
    // the unit end is 64; a read of 100 bytes at offset 30 gives a count of 34, of which 3 come
    // from the file and 31 are zeros.
    const uint64_t unitEnd = (uint64_t{info->length} + kDiscUnit - 1) / kDiscUnit * kDiscUnit;
    if (offset >= unitEnd)
        return 0;
    const uint32_t count = static_cast<uint32_t>(length < unitEnd - offset ? length : unitEnd - offset);
    auto* out = static_cast<uint8_t*>(address);
    uint32_t done = 0;
    while (done < count && offset + done < info->length) {
        // pread leaves the descriptor's file position alone, so a direct read on another thread
        // and a queued read can share one open file. It may return less than asked, hence the
        // loop.
        const ssize_t got = pread(info->fd, out + done, count - done, static_cast<off_t>(offset) + done);
        if (got < 0) {
            // The fatal state outlives this read: it holds the queued commands until
            // SetDriveStatus or DVDInit clears it.
            s_problem = kDVDStateFatal;
            return kDVDResultFatal;
        }
        if (got == 0)
            break; // the host file shrank; the rest reads as zeros
        done += static_cast<uint32_t>(got);
    }
    std::memset(out + done, 0, count - done);
    return static_cast<int32_t>(count);
}

void Complete(DVDCommandBlock* block)
{
    const int32_t command = block->command;
    // Cleared before the callback runs, so the callback can issue its next command on the same
    // file. The block is not touched after the callback, as its owner may have reused it by then.
    block->command = kNone;
    block->transferred = 0;
    switch (command) {
    case kRead: {
        DVDFileInfo* info = FileOf(block);
        const int32_t result = Transfer(info, block->address, block->length, block->offset);
        block->transferred = result;
        if (info->callback != nullptr)
            info->callback(result, info);
        break;
    }
    case kSeek: {
        DVDFileInfo* info = FileOf(block);
        if (info->callback != nullptr)
            info->callback(0, info);
        break;
    }
    case kCheckDisk:
        if (block->blockCallback != nullptr)
            block->blockCallback(DVDIsDiskIdentified() ? 1 : 0, block);
        break;
    default:
        break;
    }
}

// Delivers the commands queued before this poll, while the drive is readable.
void Poll()
{
    // The whole list is detached first, so commands that callbacks queue wait for the next poll.
    // Otherwise a callback that reissues its own read would keep this loop running.
    DVDCommandBlock* pending = s_head;
    s_head = s_tail = nullptr;
    while (pending != nullptr) {
        // Tested again before each command, because a failed read or a callback can change the
        // state partway through.
        if (s_problem != kDVDStateReady) {
            // Held: put the rest back ahead of anything the callbacks queued.
            DVDCommandBlock* last = pending;
            while (last->next != nullptr)
                last = last->next;
            last->next = s_head;
            // With A, B and C pending, if A fails and its callback queues D, the list becomes B,
            // C, D. The tail is already D then, and needs setting only when nothing new was
            // queued.
            if (s_head == nullptr)
                s_tail = last;
            s_head = pending;
            return;
        }
        DVDCommandBlock* block = pending;
        // Taken before Complete, because a callback that queues the block again overwrites its
        // next pointer.
        pending = block->next;
        Complete(block);
    }
}

bool IsOpen(const DVDFileInfo* info) { return info != nullptr && info->fd >= 0; }

bool IsGameCodeChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Reads the identity file of `root`: six code characters and an optional line end.
host_dvd::RootStatus ReadIdentity(const char* root, DVDDiskID* id)
{
    DIR* dir = opendir(root);
    if (dir == nullptr)
        return host_dvd::RootStatus::NotADirectory;
    // Host names may be case-sensitive, so the directory is scanned for any spelling and the one
    // found is used in the path. If several spellings exist, the first that readdir returns is
    // taken.
    char name[NAME_MAX + 1] = "";
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, dvd_table::kIdentityFile) == 0) {
            std::snprintf(name, sizeof(name), "%s", e->d_name);
            break;
        }
    }
    closedir(dir);
    if (name[0] == '\0')
        return host_dvd::RootStatus::NoIdentity;

    char path[PATH_MAX];
    if (std::snprintf(path, sizeof(path), "%s/%s", root, name) >= static_cast<int>(sizeof(path)))
        return host_dvd::RootStatus::NoIdentity;
    // A symbolic link fails to open here and counts as a bad identity. Non-blocking keeps a pipe
    // of that name from hanging the open; the regular-file test below then refuses it.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return host_dvd::RootStatus::BadIdentity;
    struct stat st;
    // One byte more than the longest accepted content (six characters, CR and LF), so a longer
    // file reads as 9 and is refused.
    char text[9];
    ssize_t size = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        size = read(fd, text, sizeof(text));
    close(fd);

    const bool lineEnd = size == 6 || (size == 7 && text[6] == '\n') ||
                         (size == 8 && text[6] == '\r' && text[7] == '\n');
    if (!lineEnd)
        return host_dvd::RootStatus::BadIdentity;
    for (int i = 0; i < 6; ++i) {
        if (!IsGameCodeChar(text[i]))
            return host_dvd::RootStatus::BadIdentity;
    }
    *id = DVDDiskID{};
    // "Q7KE52" becomes "Q7KE" and "52". Neither field has room for a terminator, so they must not
    // be used as C strings.
    std::memcpy(id->gameName, text, 4);
    std::memcpy(id->company, text + 4, 2);
    return host_dvd::RootStatus::Ok;
}

} // namespace

void DVDInit()
{
    // Dropped commands are marked as not queued, so their owners can issue new ones; their
    // callbacks do not run.
    for (DVDCommandBlock* b = s_head; b != nullptr; b = b->next)
        b->command = kNone;
    s_head = s_tail = nullptr;
    s_problem = kDVDStateReady;
    // When the table cannot be built there is no disc, and the identity stays zero even though a
    // root was chosen.
    s_hasDisc = s_chosenRoot[0] != '\0' && dvd_table::Build(s_chosenRoot);
    s_diskId = s_hasDisc ? s_chosenId : DVDDiskID{};
    host_poll::Register(Poll);
}

void DVDSetAutoFatalMessaging(bool /*enable*/) {}

const DVDDiskID* DVDGetCurrentDiskID() { return &s_diskId; }

bool DVDIsDiskIdentified() { return s_hasDisc && s_problem == kDVDStateReady; }

int32_t DVDConvertPathToEntrynum(const char* path) { return dvd_table::Lookup(path); }

bool DVDFastOpen(int32_t entry, DVDFileInfo* fileInfo)
{
    // Set before any check, so each failure leaves a file that reads as closed. A file that is
    // still open must be closed first, since its descriptor and block are overwritten here.
    fileInfo->fd = -1;
    fileInfo->block = DVDCommandBlock{};
    if (entry < 0 || entry >= dvd_table::Count() || dvd_table::Get(entry).isDir)
        return false;
    char path[PATH_MAX];
    if (!dvd_table::HostPath(entry, path, sizeof(path)))
        return false;
    // Non-blocking, so a file replaced by a pipe since the table was built cannot hang the open.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Check what was opened, not what the path said when the table was built:
    // the kernel names the open file by its resolved path, in one call.
    char opened[PATH_MAX];
    char self[64];
    std::snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    struct stat st;
    // readlink writes no terminator, so one byte is kept for it. A result that fills the remaining
    // space may have been cut and is refused below.
    const ssize_t length = readlink(self, opened, sizeof(opened) - 1);
    if (length >= 0)
        opened[length] = '\0';
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > UINT32_MAX ||
        length <= 0 || static_cast<size_t>(length) >= sizeof(opened) - 1 || !dvd_table::InsideRoot(opened)) {
        close(fd);
        return false;
    }
    fileInfo->fd = fd;
    fileInfo->entry = entry;
    // Taken from the open file, as the size stored in the table may be out of date.
    fileInfo->length = static_cast<uint32_t>(st.st_size);
    fileInfo->callback = nullptr;
    return true;
}

bool DVDOpen(const char* path, DVDFileInfo* fileInfo) { return DVDFastOpen(DVDConvertPathToEntrynum(path), fileInfo); }

bool DVDClose(DVDFileInfo* fileInfo)
{
    if (!IsOpen(fileInfo))
        return false;
    // A command still queued for the file is dropped: its buffer may go with the file.
    if (fileInfo->block.command != kNone) {
        // The dropped command's callback does not run.
        Unqueue(&fileInfo->block);
        fileInfo->block.command = kNone;
    }
    close(fileInfo->fd);
    fileInfo->fd = -1;
    return true;
}

// A file holds one command at a time: a second is refused until the first has completed. An offset
// past the last unit is still accepted and completes with 0 bytes. The buffer must stay valid
// until then.
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t /*priority*/)
{
    if (!IsOpen(fileInfo) || fileInfo->block.command != kNone || address == nullptr || length < 0 || offset < 0)
        return false;
    fileInfo->callback = callback;
    fileInfo->block.command = kRead;
    fileInfo->block.address = address;
    fileInfo->block.length = static_cast<uint32_t>(length);
    fileInfo->block.offset = static_cast<uint32_t>(offset);
    Enqueue(&fileInfo->block);
    return true;
}

// Bypasses the queue and the file's block, so it works while a queued command is waiting, and
// DVDGetTransferredSize does not reflect it.
int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset, int32_t /*priority*/)
{
    if (!IsOpen(fileInfo) || address == nullptr || length < 0 || offset < 0)
        return kDVDResultFatal;
    // Other problems may be cleared by another thread, so the state is looked at again every
    // millisecond.
    while (s_problem != kDVDStateReady) {
        if (s_problem == kDVDStateFatal || host_stop::Requested())
            return kDVDResultFatal;
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    return Transfer(fileInfo, address, static_cast<uint32_t>(length), static_cast<uint32_t>(offset));
}

bool DVDSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t /*priority*/)
{
    if (!IsOpen(fileInfo) || fileInfo->block.command != kNone || offset < 0)
        return false;
    fileInfo->callback = callback;
    fileInfo->block.command = kSeek;
    fileInfo->block.offset = static_cast<uint32_t>(offset);
    Enqueue(&fileInfo->block);
    return true;
}

int32_t DVDSeekPrio(DVDFileInfo* fileInfo, int32_t offset, int32_t /*priority*/)
{
    return IsOpen(fileInfo) && offset >= 0 ? 0 : kDVDResultFatal;
}

// The block must not be queued already: it is overwritten whole, and losing its next pointer would
// cut off the commands behind it.
bool DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback)
{
    if (block == nullptr)
        return false;
    *block = DVDCommandBlock{};
    block->command = kCheckDisk;
    block->blockCallback = callback;
    Enqueue(block);
    return true;
}

// Callbacks can run inside this call. A drive problem outranks a missing disc, which outranks
// busy. Poll has emptied the old list by the time busy is tested, so busy means that callbacks
// queued more.
int32_t DVDGetDriveStatus()
{
    Poll();
    const int32_t problem = s_problem;
    if (problem != kDVDStateReady)
        return problem;
    if (!s_hasDisc)
        return kDVDStateNoDisc;
    return s_head != nullptr ? kDVDStateBusy : kDVDStateReady;
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block)
{
    if (block->command != kNone) {
        // Copied once, so the value tested and the value returned agree even if another thread
        // changes the state.
        const int32_t problem = s_problem;
        return problem != kDVDStateReady ? problem : kDVDStateBusy;
    }
    return block->transferred < 0 ? kDVDStateFatal : kDVDStateReady;
}

int32_t DVDGetTransferredSize(const DVDFileInfo* fileInfo)
{
    return fileInfo->block.transferred > 0 ? fileInfo->block.transferred : 0;
}

bool DVDOpenDir(const char* path, DVDDir* dir)
{
    const int32_t entry = dvd_table::Lookup(path);
    if (entry < 0 || !dvd_table::Get(entry).isDir)
        return false;
    dir->entry = entry;
    // Children follow their directory directly in the table. An empty directory has an end of
    // entry + 1, so the first DVDReadDir returns false.
    dir->next = entry + 1;
    dir->end = dvd_table::Get(entry).end;
    return true;
}

bool DVDReadDir(DVDDir* dir, DVDDirEntry* entry)
{
    // The second test covers a table rebuilt smaller since the directory was opened; Get asserts
    // on an index out of range.
    if (dir->next >= dir->end || dir->next >= dvd_table::Count())
        return false;
    const dvd_table::Entry& e = dvd_table::Get(dir->next);
    entry->entry = dir->next;
    entry->isDir = e.isDir;
    entry->name = dvd_table::Name(dir->next);
    // Jumps over the entry's whole subtree: after a subdirectory at 2 whose end is 5, the next
    // sibling is 5. A file's end is simply its own index + 1.
    dir->next = e.end;
    return true;
}

bool DVDCloseDir(DVDDir* /*dir*/) { return true; }

namespace host_dvd {

RootStatus SetRoot(const char* directory)
{
    char real[PATH_MAX];
    struct stat st;
    // realpath yields an absolute path without links. InsideRoot needs that form, since it
    // compares the root as a text prefix with other resolved paths.
    if (directory == nullptr || realpath(directory, real) == nullptr || stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
        return RootStatus::NotADirectory;
    DVDDiskID id;
    const RootStatus status = ReadIdentity(real, &id);
    if (status != RootStatus::Ok)
        return status;
    // Stored only after both checks have passed, which keeps the previous choice on failure.
    std::memcpy(s_chosenRoot, real, sizeof(real));
    s_chosenId = id;
    return RootStatus::Ok;
}

const char* DescribeRootStatus(RootStatus status)
{
    switch (status) {
    case RootStatus::Ok:
        return "ok";
    case RootStatus::NotADirectory:
        return "not a readable directory";
    case RootStatus::NoIdentity:
        return "no identity file \"disc.id\" at its root";
    case RootStatus::BadIdentity:
        return "the identity file \"disc.id\" must hold six letters (A-Z) or digits, e.g. Q7KE52";
    }
    return "unknown";
}

// Setting the ready state also clears a fatal host read error, and held commands go out at the
// next poll.
void SetDriveStatus(int32_t state) { s_problem = state; }

} // namespace host_dvd
