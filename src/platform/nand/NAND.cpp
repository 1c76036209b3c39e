#include "platform/nand/NAND.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dvd/DVD.h"
#include "platform/host/HostPoll.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"

namespace {

enum Command : int32_t { kNone = 0, kOpen, kRead, kWrite, kClose, kCreate, kDelete };

constexpr int kMaxNameLength = 12;
constexpr int kMaxComponents = kNANDMaxPath / 2;
constexpr char kTempSuffix[] = "#new";
constexpr char kTitleFolder[] = "title"; // the storage's own tree; the home directory is inside

constexpr uint32_t kPiece = kNANDBlockSize;

int s_rootFd = -1;
host_nand::Quota s_quota = host_nand::kNoQuota;
uint32_t s_changes = 0;                 // changes made to the host directory
uint32_t s_powerCutAt = UINT32_MAX;     // tests: changes allowed before the power fails
host_nand::PieceObserver s_pieceObserver = nullptr;
host_nand::WriteFault s_writeFault = nullptr;
// The console has gone down: no more work until the next NANDInit.
bool s_downed = false;

bool PowerCut() { return s_changes >= s_powerCutAt; }

// Every change to the host directory asks first: after a power cut
// nothing more reaches it.
bool MayChange()
{
    if (PowerCut())
        return false;
    ++s_changes;
    return true;
}

// A list of commands, linked through their blocks.
struct CommandList {
    NANDCommandBlock* head = nullptr;
    NANDCommandBlock* tail = nullptr;

    void Append(NANDCommandBlock* block)
    {
        block->next = nullptr;
        if (tail != nullptr)
            tail->next = block;
        else
            head = block;
        tail = block;
    }
    void TakeAll(CommandList& other)
    {
        if (other.head == nullptr)
            return;
        if (tail != nullptr)
            tail->next = other.head;
        else
            head = other.head;
        tail = other.tail;
        other = CommandList{};
    }
    NANDCommandBlock* PopFront()
    {
        NANDCommandBlock* block = head;
        head = block->next;
        if (head == nullptr)
            tail = nullptr;
        return block;
    }
};

CommandList s_queued;  // queued since the last poll
CommandList s_running; // begun by a poll, in the order issued

struct Components {
    char names[kMaxComponents][kMaxNameLength + 1];
    int count;
};

bool ValidName(const char* name, size_t length)
{
    if (length == 0 || length > kMaxNameLength || (length == 1 && name[0] == '.') ||
        (length == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c <= ' ' || c > '~' || c == '\\' || c == '#')
            return false;
    }
    return true;
}

// Appends the names of `path` (separated by '/') to `out`.
bool Split(const char* path, Components* out)
{
    const char* p = path;
    while (*p != '\0') {
        if (*p == '/' && p == path) {
            ++p;
            continue;
        }
        const char* end = std::strchr(p, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (!ValidName(p, length) || out->count == kMaxComponents)
            return false;
        std::memcpy(out->names[out->count], p, length);
        out->names[out->count][length] = '\0';
        ++out->count;
        p += length;
        if (*p == '/') {
            ++p;
            if (*p == '\0')
                return false; // a trailing separator names nothing
        }
    }
    return true;
}

void HomeDir(char* out)
{
    const DVDDiskID* id = DVDGetCurrentDiskID();
    const uint32_t code = (uint32_t{static_cast<uint8_t>(id->gameName[0])} << 24) |
                          (uint32_t{static_cast<uint8_t>(id->gameName[1])} << 16) |
                          (uint32_t{static_cast<uint8_t>(id->gameName[2])} << 8) | static_cast<uint8_t>(id->gameName[3]);
    std::snprintf(out, kNANDMaxPath, "/title/00010000/%08x/data", code);
}

// The absolute names of `path`: relative paths start at the home directory.
int32_t Parse(const char* path, Components* out)
{
    out->count = 0;
    if (path == nullptr || path[0] == '\0' || std::strlen(path) >= kNANDMaxPath)
        return kNANDResultInvalid;
    if (path[0] != '/') {
        char home[kNANDMaxPath];
        HomeDir(home);
        Split(home, out);
    }
    return Split(path, out) ? kNANDResultOk : kNANDResultInvalid;
}

int32_t FromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kNANDResultNoExists;
    case ELOOP:
    case EACCES:
    case EPERM:
        return kNANDResultAccess; // links inside the storage are refused
    case EEXIST:
        return kNANDResultExists;
    case ENOTEMPTY:
        return kNANDResultNotEmpty;
    // No room, on the device or in the user's quota: the storage is full,
    // which a person can mend, not failed.
    case ENOSPC:
    case EDQUOT:
        return kNANDResultMaxBlocks;
    default:
        return kNANDResultFatal;
    }
}

// A fresh descriptor of the storage root; a dup would share the directory
// read position with every other user.
int OpenRoot() { return s_rootFd < 0 ? -1 : openat(s_rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

bool IsLink(int dirFd, const char* name)
{
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the folder that holds the last name of `path`; `*name` gets that name.
int32_t OpenParent(const char* path, int* dirFd, char* name)
{
    if (s_rootFd < 0)
        return kNANDResultFatal;
    Components c;
    const int32_t parsed = Parse(path, &c);
    if (parsed != kNANDResultOk)
        return parsed;
    if (c.count == 0)
        return kNANDResultInvalid;
    int fd = OpenRoot();
    for (int i = 0; i + 1 < c.count && fd >= 0; ++i) {
        const int next = openat(fd, c.names[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        if (next < 0 && IsLink(fd, c.names[i]))
            error = ELOOP; // a link, refused rather than followed
        close(fd);
        if (next < 0)
            return FromErrno(error);
        fd = next;
    }
    if (fd < 0)
        return kNANDResultFatal;
    *dirFd = fd;
    std::strcpy(name, c.names[c.count - 1]);
    return kNANDResultOk;
}

void TempName(const char* name, char* out) { std::snprintf(out, kMaxNameLength + sizeof(kTempSuffix), "%s%s", name, kTempSuffix); }

bool IsTempName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t suffix = sizeof(kTempSuffix) - 1;
    return length > suffix && std::strcmp(name + length - suffix, kTempSuffix) == 0;
}

// A temporary copy without its file beside it: a created file.
bool IsCreatedCopy(int dirFd, const char* temp)
{
    char name[NAME_MAX + 1];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strlen(temp) - (sizeof(kTempSuffix) - 1)), temp);
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0;
}

uint32_t Blocks(uint64_t bytes) { return static_cast<uint32_t>((bytes + kNANDBlockSize - 1) / kNANDBlockSize); }

struct Usage {
    uint64_t blocks;
    uint64_t files;
};

// Adds up the files under `dirFd` (which it closes). A writer's copy of a
// file is not counted beside the file; a created file's copy is the file.
void Walk(int dirFd, Usage* usage)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int child = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                Walk(child, usage);
        } else if (S_ISREG(st.st_mode) && (!IsTempName(e->d_name) || IsCreatedCopy(dirfd(dir), e->d_name))) {
            usage->blocks += Blocks(static_cast<uint64_t>(st.st_size));
            usage->files += 1;
        }
    }
    closedir(dir);
}

// Removes the copies that writers cut off by a crash left behind: only the
// storage's own, a valid name and the suffix in a folder the storage could
// have made (valid names all the way down from "title"). Anything else in
// the host directory belongs to someone else and stays.
void RemoveLeftoverCopies(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return;
    }
    const size_t suffix = sizeof(kTempSuffix) - 1;
    while (dirent* e = readdir(dir)) {
        const size_t length = std::strlen(e->d_name);
        struct stat st;
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) && ValidName(e->d_name, length)) {
            const int child = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                RemoveLeftoverCopies(child);
        } else if (S_ISREG(st.st_mode) && IsTempName(e->d_name) && ValidName(e->d_name, length - suffix) &&
                   MayChange()) {
            unlinkat(dirfd(dir), e->d_name, 0);
        }
    }
    closedir(dir);
}

Usage CurrentUsage()
{
    Usage usage{0, 0};
    const int root = OpenRoot();
    if (root >= 0)
        Walk(root, &usage);
    return usage;
}

bool QuotaSet() { return s_quota.blocks != UINT32_MAX || s_quota.files != UINT32_MAX; }

// The folder `name` in `dirFd`, made when it is not there yet.
int32_t MakeFolder(int dirFd, const char* name)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return kNANDResultOk;
    if (!MayChange())
        return kNANDResultFatal;
    return mkdirat(dirFd, name, 0700) == 0 || errno == EEXIST ? kNANDResultOk : FromErrno(errno);
}

int32_t MakeHome()
{
    char home[kNANDMaxPath];
    HomeDir(home);
    Components c{};
    Split(home, &c);
    int fd = OpenRoot();
    for (int i = 0; i < c.count && fd >= 0; ++i) {
        // Owner-only, like every file in it: the save holds the console's
        // online private key.
        if (const int32_t made = MakeFolder(fd, c.names[i]); made != kNANDResultOk) {
            close(fd);
            return made;
        }
        const int next = openat(fd, c.names[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(fd);
        if (next < 0)
            return FromErrno(error);
        fd = next;
    }
    if (fd < 0)
        return kNANDResultFatal;
    close(fd);
    return kNANDResultOk;
}

// The host's write, unless a test fails it as the host would.
ssize_t HostWrite(int fd, const void* buffer, size_t length)
{
    if (s_writeFault != nullptr) {
        if (const int error = s_writeFault(); error != 0) {
            errno = error;
            return -1;
        }
    }
    return write(fd, buffer, length);
}

// What a host write that put nothing (`put` -1 with errno, or 0) means.
int32_t FromFailedWrite(ssize_t put) { return put < 0 ? FromErrno(errno) : kNANDResultFatal; }

// Copies the next piece of `from` into `to`: 1 while more is left, 0 once
// the copy is whole (and `to` rewound to its start), or the failure's
// result (below 0).
int CopyPiece(int from, int to)
{
    char chunk[kPiece];
    const ssize_t got = read(from, chunk, sizeof(chunk));
    if (got == 0)
        return lseek(to, 0, SEEK_SET) == 0 ? 0 : kNANDResultFatal;
    if (got < 0)
        return kNANDResultFatal;
    for (ssize_t done = 0; done < got;) {
        if (!MayChange())
            return kNANDResultFatal;
        const ssize_t put = HostWrite(to, chunk + done, static_cast<size_t>(got - done));
        if (put <= 0)
            return FromFailedWrite(put);
        done += put;
    }
    return 1;
}

// One piece of a read of `length` bytes into `buffer`, `*done` of them read
// so far: true once the read has ended, with its result.
bool ReadPiece(NANDFileInfo* info, uint8_t* buffer, uint32_t length, uint32_t* done, int32_t* result)
{
    if (info->fd < 0 || (info->access & kNANDAccessRead) == 0) {
        *result = kNANDResultAccess;
        return true;
    }
    if (*done < length) {
        const ssize_t got = read(info->fd, buffer + *done, std::min(kPiece, length - *done));
        if (got < 0) {
            *result = kNANDResultFatal;
            return true;
        }
        *done += static_cast<uint32_t>(got);
        if (got != 0 && *done < length)
            return false;
    }
    *result = static_cast<int32_t>(*done);
    return true;
}

int32_t DoRead(NANDFileInfo* info, void* buffer, uint32_t length)
{
    uint32_t done = 0;
    int32_t result = kNANDResultFatal;
    while (!ReadPiece(info, static_cast<uint8_t*>(buffer), length, &done, &result)) {
    }
    return result;
}

int32_t CheckQuotaForWrite(NANDFileInfo* info, uint32_t length)
{
    if (QuotaSet()) {
        // The file will replace its old self: count its new size instead of the old.
        const off_t position = lseek(info->fd, 0, SEEK_CUR);
        struct stat temp;
        struct stat old;
        if (position < 0 || fstat(info->fd, &temp) != 0)
            return kNANDResultFatal;
        if (fstatat(info->dirFd, info->name, &old, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return kNANDResultFatal;
            old.st_size = temp.st_size; // a created file: the copy is what counts now
        }
        const uint64_t newSize = static_cast<uint64_t>(temp.st_size) > uint64_t(position) + length
                                     ? static_cast<uint64_t>(temp.st_size)
                                     : uint64_t(position) + length;
        const Usage usage = CurrentUsage();
        if (usage.blocks - Blocks(static_cast<uint64_t>(old.st_size)) + Blocks(newSize) > s_quota.blocks)
            return kNANDResultMaxBlocks;
    }
    return kNANDResultOk;
}

// A write's stages: checked, then comparing what the copy holds, or writing.
enum WriteStage : uint8_t { kWriteBegin, kWriteCompare, kWritePut };

// One piece of a write of `length` bytes from `buffer` into the writer's
// copy at its position, `*done` of them done in `*stage`: true once the
// write has ended, with its result.
bool WritePiece(NANDFileInfo* info, const uint8_t* buffer, uint32_t length, uint8_t* stage, uint32_t* done,
                int32_t* result)
{
    auto end = [&](int32_t outcome) {
        if (outcome < 0 && info->writeError == 0)
            info->writeError = outcome;
        *result = outcome;
        return true;
    };
    if (*stage == kWriteBegin) {
        if (info->fd < 0 || (info->access & kNANDAccessWrite) == 0) {
            *result = kNANDResultAccess;
            return true;
        }
        if (const int32_t quota = CheckQuotaForWrite(info, length); quota != kNANDResultOk)
            return end(quota);
        // Saving what the file already holds leaves it as it is: nothing to
        // write, and nothing to wait for the disk for when the writer closes.
        *stage = info->changed ? kWritePut : kWriteCompare;
        *done = 0;
    }
    if (*stage == kWriteCompare) {
        uint8_t chunk[kPiece];
        const uint32_t want = std::min(kPiece, length - *done);
        const ssize_t got = want > 0 ? read(info->fd, chunk, want) : 0;
        if (got == static_cast<ssize_t>(want) && std::memcmp(chunk, buffer + *done, want) == 0) {
            *done += want;
            return *done == length ? end(static_cast<int32_t>(length)) : false;
        }
        // It differs: the write starts where the comparison did.
        const off_t back = -static_cast<off_t>(*done) - (got > 0 ? got : 0);
        if (lseek(info->fd, back, SEEK_CUR) < 0)
            return end(kNANDResultFatal);
        *stage = kWritePut;
        *done = 0;
    }
    if (*done == 0)
        info->changed = true;
    if (length == 0)
        return end(0);
    // A write is one change to the host directory, however many pieces.
    const bool powered = *done == 0 ? MayChange() : !PowerCut();
    if (!powered)
        return end(kNANDResultFatal);
    const ssize_t put = HostWrite(info->fd, buffer + *done, std::min(kPiece, length - *done));
    if (put <= 0)
        return end(FromFailedWrite(put));
    *done += static_cast<uint32_t>(put);
    return *done == length ? end(static_cast<int32_t>(length)) : false;
}

int32_t DoWrite(NANDFileInfo* info, const void* buffer, uint32_t length)
{
    uint8_t stage = kWriteBegin;
    uint32_t done = 0;
    int32_t result = kNANDResultFatal;
    while (!WritePiece(info, static_cast<const uint8_t*>(buffer), length, &stage, &done, &result)) {
    }
    return result;
}

int32_t DoCreate(const char* path)
{
    int dirFd = -1;
    char name[kMaxNameLength + 1];
    const int32_t result = OpenParent(path, &dirFd, name);
    if (result != kNANDResultOk)
        return result;
    // A new file starts as its temporary copy: its name appears only when a
    // writer closes it whole, so a crash before then leaves no empty file.
    char temp[kMaxNameLength + sizeof(kTempSuffix)];
    TempName(name, temp);
    struct stat st;
    int32_t created = kNANDResultOk;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || fstatat(dirFd, temp, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        created = kNANDResultExists;
    } else if (QuotaSet() && CurrentUsage().files + 1 > s_quota.files) {
        created = kNANDResultMaxFiles;
    } else if (!MayChange()) {
        created = kNANDResultFatal;
    } else {
        const int fd = openat(dirFd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        created = fd >= 0 ? kNANDResultOk : FromErrno(errno);
        if (fd >= 0)
            close(fd);
    }
    close(dirFd);
    return created;
}

// A file made by NANDCreate and not yet closed by a writer is its copy
// alone. Opens that copy for a writer, locked so that no second writer
// shares it; -1 with `*result` set when there is none or it is taken.
int OpenCreatedCopy(int dirFd, const char* temp, int32_t* result)
{
    const int copy = openat(dirFd, temp, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (copy < 0) {
        *result = errno == ENOENT ? kNANDResultNoExists : FromErrno(errno);
        return -1;
    }
    if (fstat(copy, &st) != 0 || !S_ISREG(st.st_mode) || flock(copy, LOCK_EX | LOCK_NB) != 0) {
        close(copy);
        *result = kNANDResultBusy;
        return -1;
    }
    *result = kNANDResultOk;
    return copy;
}

int32_t DoDelete(const char* path)
{
    int dirFd = -1;
    char name[kMaxNameLength + 1];
    const int32_t result = OpenParent(path, &dirFd, name);
    if (result != kNANDResultOk)
        return result;
    struct stat st;
    int32_t deleted = kNANDResultOk;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        deleted = FromErrno(errno);
        // A created file that no writer has closed yet is only its copy.
        char temp[kMaxNameLength + sizeof(kTempSuffix)];
        TempName(name, temp);
        if (deleted == kNANDResultNoExists) {
            const int copy = OpenCreatedCopy(dirFd, temp, &deleted);
            if (copy >= 0) {
                if (!MayChange())
                    deleted = kNANDResultFatal;
                else
                    unlinkat(dirFd, temp, 0);
                close(copy);
            }
        }
    } else if (!MayChange())
        deleted = kNANDResultFatal;
    else if (unlinkat(dirFd, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        deleted = FromErrno(errno);
    else
        fsync(dirFd);
    close(dirFd);
    return deleted;
}

// An open up to the copy a writer works on: for a writer of an existing
// file, `*copyFrom` gets that file, whose bytes the copy must still take
// (CopyPiece, then EndCopy); -1 otherwise.
int32_t OpenBegin(const char* path, NANDFileInfo* info, uint8_t access, int* copyFrom)
{
    *copyFrom = -1;
    info->fd = -1;
    info->dirFd = -1;
    info->access = access;
    info->name[0] = '\0';
    info->writeError = 0;
    info->changed = false;
    if ((access & kNANDAccessReadWrite) == 0 || (access & ~kNANDAccessReadWrite) != 0)
        return kNANDResultInvalid;
    int dirFd = -1;
    char name[kMaxNameLength + 1];
    const int32_t result = OpenParent(path, &dirFd, name);
    if (result != kNANDResultOk)
        return result;

    // Non-blocking, so nothing but a plain file (a pipe, say) can hang the open.
    const int file = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    int32_t opened = file < 0 ? FromErrno(errno) : kNANDResultOk;
    char temp[kMaxNameLength + sizeof(kTempSuffix)];
    TempName(name, temp);
    if (opened == kNANDResultNoExists && (access & kNANDAccessWrite) == 0) {
        // A created file reads as it stands, empty until written.
        const int copy = openat(dirFd, temp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (copy >= 0 && fstat(copy, &st) == 0 && S_ISREG(st.st_mode)) {
            info->fd = copy;
            opened = kNANDResultOk;
        } else if (copy >= 0) {
            close(copy);
        }
        close(dirFd);
        return opened;
    }
    if (opened == kNANDResultNoExists) {
        // The first writer of a created file writes its copy in place.
        const int copy = OpenCreatedCopy(dirFd, temp, &opened);
        if (copy < 0) {
            close(dirFd);
            return opened;
        }
        info->fd = copy;
        info->dirFd = dirFd;
        info->changed = true; // its name appears at the close, written or not
        std::strcpy(info->name, name);
        return kNANDResultOk;
    }
    if (opened == kNANDResultOk && (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)))
        opened = kNANDResultAccess;
    if (opened != kNANDResultOk || (access & kNANDAccessWrite) == 0) {
        if (opened == kNANDResultOk)
            info->fd = file;
        else if (file >= 0)
            close(file);
        close(dirFd);
        return opened;
    }

    // A writer works on a copy, locked as its own; an existing copy belongs
    // to another writer (leftovers of a crash go at NANDInit).
    int copy = -1;
    if (!MayChange()) {
        opened = kNANDResultFatal;
    } else if (copy = openat(dirFd, temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); copy < 0) {
        opened = errno == EEXIST ? kNANDResultBusy : FromErrno(errno);
    } else if (flock(copy, LOCK_EX | LOCK_NB) != 0) {
        close(copy);
        if (MayChange())
            unlinkat(dirFd, temp, 0);
        opened = kNANDResultFatal;
    } else {
        info->fd = copy;
        info->dirFd = dirFd;
        std::strcpy(info->name, name);
        *copyFrom = file;
        return kNANDResultOk;
    }
    close(file);
    close(dirFd);
    return opened;
}

// The end of a writer's open once its copy has taken the file's bytes
// (`copied` 0) or failed with that result: a failed copy goes.
int32_t EndCopy(NANDFileInfo* info, int copyFrom, int copied)
{
    close(copyFrom);
    if (copied == 0)
        return kNANDResultOk;
    char temp[kMaxNameLength + sizeof(kTempSuffix)];
    TempName(info->name, temp);
    close(info->fd);
    if (MayChange())
        unlinkat(info->dirFd, temp, 0);
    close(info->dirFd);
    info->fd = -1;
    info->dirFd = -1;
    return copied;
}



int32_t Queue(NANDCommandBlock* block, int32_t command, NANDFileInfo* info, void* buffer, uint32_t length,
              const char* path, uint8_t access, NANDCallback callback)
{
    if (block == nullptr)
        return kNANDResultInvalid;
    if (path != nullptr && std::strlen(path) >= kNANDMaxPath)
        return kNANDResultInvalid;
    if (s_rootFd < 0)
        return kNANDResultFatal;
    block->command = command;
    block->info = info;
    block->buffer = buffer;
    block->length = length;
    block->access = access;
    block->path[0] = '\0';
    if (path != nullptr)
        std::strcpy(block->path, path);
    block->callback = callback;
    block->stage = 0;
    block->done = 0;
    block->copyFrom = -1;
    s_queued.Append(block);
    return kNANDResultOk;
}

// One piece of a command's work: true once it has ended, with its result.
bool Step(NANDCommandBlock* block, int32_t* result)
{
    if (s_pieceObserver != nullptr)
        s_pieceObserver(block->command == kWrite || (block->command == kOpen && block->stage == 1));
    switch (block->command) {
    case kOpen: {
        if (block->stage == 0) {
            *result = OpenBegin(block->path, block->info, block->access, &block->copyFrom);
            block->stage = 1;
            return block->copyFrom < 0;
        }
        const int more = CopyPiece(block->copyFrom, block->info->fd);
        if (more > 0)
            return false;
        *result = EndCopy(block->info, block->copyFrom, more);
        block->copyFrom = -1;
        return true;
    }
    case kRead:
        return ReadPiece(block->info, static_cast<uint8_t*>(block->buffer), block->length, &block->done, result);
    case kWrite:
        return WritePiece(block->info, static_cast<const uint8_t*>(block->buffer), block->length, &block->stage,
                          &block->done, result);
    case kClose:
        *result = NANDClose(block->info);
        return true;
    case kCreate:
        *result = DoCreate(block->path);
        return true;
    case kDelete:
        *result = DoDelete(block->path);
        return true;
    default:
        *result = kNANDResultFatal;
        return true;
    }
}

// How long a poll may work: a run on the virtual clock must repeat exactly,
// so it does all its storage's work at once, until POWER asks the game to
// go on framing while the save holds the power off. Asked again after each
// piece: POWER may be pressed (from a signal, or by a piece's observer) in
// the middle of a poll.
int64_t PollBudgetNs()
{
    return host_clock::GetMode() == host_clock::Mode::RealTime || host_os::PowerPressed() ? host_nand::kPollBudgetNs
                                                                                          : INT64_MAX;
}

// Works on the commands queued before this poll, a piece at a time, in the
// order issued, and calls each one's callback as it ends; what the callbacks
// queue waits for the next poll. A poll stops once the piece in flight has
// ended past its budget.
void Poll()
{
    s_running.TakeAll(s_queued);
    const int64_t start = host_clock::MonotonicNs();
    while (s_running.head != nullptr && !s_downed) {
        NANDCommandBlock* block = s_running.head;
        int32_t result = kNANDResultFatal;
        if (Step(block, &result)) {
            s_running.PopFront();
            block->command = kNone;
            if (block->callback != nullptr)
                block->callback(result, block);
        }
        if (host_clock::MonotonicNs() - start >= PollBudgetNs())
            break;
    }
}

// Closes the file a dropped command was to work on as it stands: a writer's
// copy never replaces its file (NANDInit removes the copy).
void CloseAsDropped(NANDFileInfo* info)
{
    if (info->fd >= 0)
        close(info->fd);
    if (info->dirFd >= 0)
        close(info->dirFd);
    info->fd = -1;
    info->dirFd = -1;
}

// Forgets every command not yet ended, as a console that starts again does.
void DropCommands()
{
    s_running.TakeAll(s_queued);
    while (s_running.head != nullptr) {
        NANDCommandBlock* block = s_running.PopFront();
        if (block->copyFrom >= 0)
            close(block->copyFrom);
        if (block->info != nullptr && (block->command == kRead || block->command == kWrite ||
                                       block->command == kClose || block->copyFrom >= 0))
            CloseAsDropped(block->info);
        block->copyFrom = -1;
        block->command = kNone;
    }
}

} // namespace

int32_t NANDInit()
{
    DropCommands();
    s_downed = false;
    if (s_rootFd < 0)
        return kNANDResultFatal;
    host_poll::Register(Poll);
    if (const int root = OpenRoot(); root >= 0) {
        const int titles = openat(root, kTitleFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(root);
        if (titles >= 0)
            RemoveLeftoverCopies(titles);
    }
    return MakeHome();
}

int32_t NANDGetHomeDir(char* path)
{
    HomeDir(path);
    return kNANDResultOk;
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access)
{
    int copyFrom = -1;
    const int32_t opened = OpenBegin(path, info, access, &copyFrom);
    if (copyFrom < 0)
        return opened;
    int more = 1;
    while ((more = CopyPiece(copyFrom, info->fd)) > 0) {
    }
    return EndCopy(info, copyFrom, more);
}

int32_t NANDClose(NANDFileInfo* info)
{
    if (info->fd < 0)
        return kNANDResultInvalid;
    int32_t result = kNANDResultOk;
    if (info->dirFd >= 0) {
        // The copy replaces the file only when it differs from it, every
        // write went in whole and it is safely on disk.
        char temp[kMaxNameLength + sizeof(kTempSuffix)];
        TempName(info->name, temp);
        if (info->writeError != 0 || !info->changed) {
            if (MayChange())
                unlinkat(info->dirFd, temp, 0);
            result = info->writeError;
        } else if (fsync(info->fd) != 0 || !MayChange() ||
                   renameat(info->dirFd, temp, info->dirFd, info->name) != 0) {
            // The host may find out only now that the data has no room.
            result = PowerCut() ? kNANDResultFatal : FromErrno(errno);
            if (MayChange())
                unlinkat(info->dirFd, temp, 0);
        } else {
            fsync(info->dirFd);
        }
        close(info->dirFd);
        info->dirFd = -1;
    }
    close(info->fd);
    info->fd = -1;
    return result;
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length)
{
    struct stat st;
    if (info->fd < 0 || fstat(info->fd, &st) != 0)
        return kNANDResultInvalid;
    *length = static_cast<uint32_t>(st.st_size);
    return kNANDResultOk;
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length) { return DoRead(info, buffer, length); }

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length) { return DoWrite(info, buffer, length); }

int32_t NANDCreate(const char* path, uint8_t /*permissions*/, uint8_t /*attributes*/) { return DoCreate(path); }

int32_t NANDDelete(const char* path) { return DoDelete(path); }

int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer)
{
    if (s_rootFd < 0)
        return kNANDResultFatal;
    *answer = 0;
    if (!QuotaSet())
        return kNANDResultOk;
    const Usage usage = CurrentUsage();
    if (usage.blocks + blocks > s_quota.blocks)
        *answer |= kNANDCheckUserBlocks;
    if (usage.files + files > s_quota.files)
        *answer |= kNANDCheckUserFiles;
    return kNANDResultOk;
}

int32_t NANDOpenAsync(const char* path, NANDFileInfo* info, uint8_t access, NANDCallback callback,
                      NANDCommandBlock* block)
{
    return Queue(block, kOpen, info, nullptr, 0, path, access, callback);
}

int32_t NANDReadAsync(NANDFileInfo* info, void* buffer, uint32_t length, NANDCallback callback, NANDCommandBlock* block)
{
    return Queue(block, kRead, info, buffer, length, nullptr, 0, callback);
}

int32_t NANDWriteAsync(NANDFileInfo* info, const void* buffer, uint32_t length, NANDCallback callback,
                       NANDCommandBlock* block)
{
    return Queue(block, kWrite, info, const_cast<void*>(buffer), length, nullptr, 0, callback);
}

int32_t NANDCloseAsync(NANDFileInfo* info, NANDCallback callback, NANDCommandBlock* block)
{
    return Queue(block, kClose, info, nullptr, 0, nullptr, 0, callback);
}

int32_t NANDCreateAsync(const char* path, uint8_t /*permissions*/, uint8_t /*attributes*/, NANDCallback callback,
                        NANDCommandBlock* block)
{
    return Queue(block, kCreate, nullptr, nullptr, 0, path, 0, callback);
}

int32_t NANDDeleteAsync(const char* path, NANDCallback callback, NANDCommandBlock* block)
{
    return Queue(block, kDelete, nullptr, nullptr, 0, path, 0, callback);
}

namespace host_nand {

bool SetRoot(const char* directory)
{
    char real[PATH_MAX];
    if (directory == nullptr || realpath(directory, real) == nullptr || access(real, W_OK | X_OK) != 0)
        return false;
    const int fd = open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (s_rootFd >= 0)
        close(s_rootFd);
    s_rootFd = fd;
    return true;
}

void SetQuota(Quota quota) { s_quota = quota; }

void SetPieceObserver(PieceObserver observer) { s_pieceObserver = observer; }

void SetWriteFault(WriteFault fault) { s_writeFault = fault; }

void GoDown()
{
    DropCommands();
    s_downed = true;
}

void CutPowerAfter(uint32_t changes)
{
    s_changes = 0;
    s_powerCutAt = changes;
}

uint32_t ChangesMade() { return s_changes; }

} // namespace host_nand
