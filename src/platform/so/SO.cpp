/*
 * Carries the game's socket calls over to host sockets through a table whose slot numbers are the
 * descriptors the game sees. SOInit allocates the table, SOStartup opens it for use, SOCleanup
 * empties it, and SOFinish also frees it. SOSocket and SOAccept put new host sockets in through
 * AddDescriptor, while the calls on an open socket look theirs up with HostDescriptor and then run
 * without the lock, so a waiting SOPoll does not hold up other threads. Failures pass through
 * Fail, which keeps the code per thread.
 */
#include "platform/so/SO.h"

#include "platform/so/SOInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The table's slots hold host descriptors, -1 when free; it is allocated
// through the game's hooks as the console library allocated its state.
constexpr uint32_t kSOTableAllocName = 0x534F5442; // "SOTB"
// Both hooks get this same size: 64 slots of 4-byte ints make 256 bytes.
constexpr int32_t kSOTableBytes = SO_MAX_SOCKETS * int32_t(sizeof(int));

// The lock guards the other fields. A non-null table marks the library as initialised, and started
// is true only while the table exists, so code that has checked started may index the table.
struct SOLibraryState {
    std::mutex lock;
    SOLibraryConfig config{};
    int* table = nullptr;
    bool started = false;
};

SOLibraryState& TheSOLibrary()
{
    static SOLibraryState library;
    return library;
}

// A later success does not clear this; it holds the last recorded failure until the next one.
thread_local int32_t t_lastError = 0;

struct SOErrnoRow {
    int hostErrno;
    int32_t code;
};

// Built from the same row list as the SO_E* constants, so a code and its host errno are edited in
// one place.
constexpr SOErrnoRow kSOErrnoRows[] = {
#define SO_ERRNO_ROW(name, row, hostErrno) {hostErrno, name},
    SO_ERROR_ROWS(SO_ERRNO_ROW)
#undef SO_ERRNO_ROW
};

int32_t SOErrorFromErrno(int hostErrno)
{
    for (const SOErrnoRow& row : kSOErrnoRows) {
        // Rows with 0 have no host counterpart and must not match an errno of 0. SO_ENOTSUP is
        // such a row, so a host EOPNOTSUPP answers -63, not -60.
        if (row.hostErrno != 0 && row.hostErrno == hostErrno)
            return row.code;
    }
    return SO_EIO;
}

// Swaps port and address to network order: 0x7F000001 is stored as the bytes 7F 00 00 01. The
// record's len and family are not looked at here, so callers check them first.
sockaddr_in ToHostAddress(const SOSockAddrIn& addr)
{
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(addr.port);
    host.sin_addr.s_addr = htonl(addr.addr);
    return host;
}

// Closes every open slot; the caller holds the lock.
void CloseAllSockets(SOLibraryState& library)
{
    for (int32_t i = 0; i < SO_MAX_SOCKETS; ++i) {
        if (library.table[i] >= 0) {
            close(library.table[i]);
            // Marking the slot free keeps a later pass from closing a host number that may by then
            // belong to something else.
            library.table[i] = -1;
        }
    }
}

} // namespace

namespace so_internal {

int32_t Fail(int32_t code)
{
    t_lastError = code;
    return code;
}

int32_t FailFromErrno(int hostErrno)
{
    return Fail(SOErrorFromErrno(hostErrno));
}

// Host descriptors are never negative and every SO_E* code is, so one int carries both and callers
// test for below zero.
int HostDescriptor(int32_t s)
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    if (!library.started)
        return Fail(SO_ENETDOWN);
    if (s < 0 || s >= SO_MAX_SOCKETS || library.table[s] < 0)
        return Fail(SO_EBADF);
    return library.table[s];
}

// Takes ownership of hostFd whether it succeeds or not, so callers must not close it after a
// failure. The lowest free slot wins: with 0, 1 and 3 open, the next descriptor is 2.
int32_t AddDescriptor(int hostFd)
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    if (library.started) {
        for (int32_t i = 0; i < SO_MAX_SOCKETS; ++i) {
            if (library.table[i] < 0) {
                library.table[i] = hostFd;
                return i;
            }
        }
    }
    close(hostFd);
    return Fail(library.started ? SO_EMFILE : SO_ENETDOWN);
}

} // namespace so_internal

using so_internal::Fail;
using so_internal::FailFromErrno;
using so_internal::HostDescriptor;

int32_t SOInit(const SOLibraryConfig* config)
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    // Tests the table rather than started, so a second SOInit is refused even before SOStartup or
    // after SOCleanup.
    if (library.table)
        return Fail(SO_EALREADY);
    if (!config || !config->alloc || !config->free)
        return Fail(SO_EINVAL);
    auto* table = static_cast<int*>(config->alloc(kSOTableAllocName, kSOTableBytes));
    if (!table)
        return Fail(SO_ENOMEM);
    // 0 is a valid host descriptor, so free slots need -1 whatever the hook's block contained.
    for (int32_t i = 0; i < SO_MAX_SOCKETS; ++i)
        table[i] = -1;
    library.config = *config;
    library.table = table;
    return 0;
}

int32_t SOStartup()
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    if (!library.table)
        return Fail(SO_ENETDOWN);
    library.started = true;
    return 0;
}

// Keeps the table, with its slots all free again, so SOStartup may follow without another SOInit.
int32_t SOCleanup()
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    if (!library.started)
        return Fail(SO_ENETDOWN);
    CloseAllSockets(library);
    library.started = false;
    return 0;
}

// Works with or without a SOCleanup before it, since closing an already empty table does nothing.
int32_t SOFinish()
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    if (!library.table)
        return Fail(SO_ENETDOWN);
    CloseAllSockets(library);
    library.started = false;
    // The free hook must run before the config holding it is cleared.
    library.config.free(kSOTableAllocName, library.table, kSOTableBytes);
    library.table = nullptr;
    library.config = {};
    return 0;
}

int32_t SOSocket(int32_t family, int32_t type, int32_t protocol)
{
    // Slot -1 never exists, so this lookup fails either way and its code tells only whether the
    // library is started.
    if (HostDescriptor(-1) == SO_ENETDOWN)
        return SO_ENETDOWN;
    if (family != SO_PF_INET)
        return Fail(SO_EAFNOSUPPORT);
    if (type != SO_SOCK_STREAM && type != SO_SOCK_DGRAM)
        return Fail(SO_EPROTOTYPE);
    if (protocol != 0)
        return Fail(SO_EPROTONOSUPPORT);
    // Non-blocking from birth, which lets a call that would wait answer SO_EAGAIN; close-on-exec
    // keeps the socket out of programs the process starts.
    const int hostType = (type == SO_SOCK_STREAM ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    const int fd = socket(AF_INET, hostType, 0);
    if (fd < 0)
        return FailFromErrno(errno);
    if (type == SO_SOCK_STREAM) {
        // A listener restarted after an error must get its port back at once.
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    return so_internal::AddDescriptor(fd);
}

int32_t SOBind(int32_t s, const SOSockAddrIn* addr)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    // The record must state its own size, 8, as well as the internet family; otherwise nothing
    // reaches the host.
    if (!addr || addr->len != sizeof(SOSockAddrIn) || addr->family != SO_PF_INET)
        return Fail(SO_EINVAL);
    const sockaddr_in host = ToHostAddress(*addr);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&host), sizeof host) < 0)
        return FailFromErrno(errno);
    return 0;
}

int32_t SOListen(int32_t s, int32_t backlog)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    if (listen(fd, backlog < 0 ? 0 : backlog) < 0)
        return FailFromErrno(errno);
    return 0;
}

int32_t SOAccept(int32_t s, SOSockAddrIn* addr)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is asked
    // for again here.
    const int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0)
        return FailFromErrno(errno);
    if (addr) {
        addr->len = sizeof(SOSockAddrIn);
        addr->family = SO_PF_INET;
        addr->port = ntohs(peer.sin_port);
        addr->addr = ntohl(peer.sin_addr.s_addr);
    }
    // With a full table the new connection is closed and SO_EMFILE answered, though addr has
    // already been filled.
    return so_internal::AddDescriptor(accepted);
}

int32_t SOPoll(SOPollFD* fds, uint32_t count, int64_t timeoutMs)
{
    constexpr uint32_t kMaxPoll = SO_MAX_SOCKETS;
    // Bounds count by the fixed host array below; a null fds is accepted only with a count of 0.
    if (count > kMaxPoll || (count > 0 && !fds))
        return Fail(SO_EINVAL);
    pollfd host[kMaxPoll];
    for (uint32_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        const int fd = HostDescriptor(fds[i].fd);
        // Only a library that is down ends the whole call. A bad descriptor stays in the list and
        // is reported in its own record.
        if (fd == SO_ENETDOWN)
            return SO_ENETDOWN;
        host[i].fd = fd < 0 ? -1 : fd; // poll skips negative descriptors
        host[i].events = short(((fds[i].events & SO_POLLRDNORM) ? POLLIN : 0) |
                               ((fds[i].events & SO_POLLWRNORM) ? POLLOUT : 0));
        host[i].revents = 0;
    }
    // Clamps before narrowing to int: -5 becomes 0, 250 stays, and 90000 becomes 60000, so one
    // call waits a minute at most.
    const int waitMs = timeoutMs <= 0 ? 0 : timeoutMs > 60000 ? 60000 : int(timeoutMs);
    const int ready = poll(host, count, waitMs);
    if (ready < 0)
        return FailFromErrno(errno);
    int32_t answered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int16_t events = 0;
        // These records were hidden from the host's poll, so their answer is made here, and they
        // count towards the result.
        if (host[i].fd < 0)
            events = SO_POLLNVAL;
        else {
            if (host[i].revents & POLLIN)
                events |= SO_POLLRDNORM;
            if (host[i].revents & POLLOUT)
                events |= SO_POLLWRNORM;
            if (host[i].revents & POLLERR)
                events |= SO_POLLERR;
            if (host[i].revents & POLLHUP)
                events |= SO_POLLHUP;
        }
        fds[i].revents = events;
        answered += events != 0;
    }
    return answered;
}

int32_t SORead(int32_t s, void* buffer, int32_t size)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    if (size < 0 || (size > 0 && !buffer))
        return Fail(SO_EINVAL);
    const ssize_t got = recv(fd, buffer, size_t(size), 0);
    if (got < 0)
        return FailFromErrno(errno);
    return int32_t(got);
}

int32_t SOWrite(int32_t s, const void* data, int32_t size)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    if (size < 0 || (size > 0 && !data))
        return Fail(SO_EINVAL);
    // A peer that went away answers SO_EPIPE rather than stopping the program.
    const ssize_t put = send(fd, data, size_t(size), MSG_NOSIGNAL);
    if (put < 0)
        return FailFromErrno(errno);
    return int32_t(put);
}

// Looks the slot up itself instead of calling HostDescriptor: the check, the close and the
// clearing must share one hold of the lock, and the mutex cannot be locked twice by one thread.
int32_t SOClose(int32_t s)
{
    SOLibraryState& library = TheSOLibrary();
    std::lock_guard guard(library.lock);
    if (!library.started)
        return Fail(SO_ENETDOWN);
    if (s < 0 || s >= SO_MAX_SOCKETS || library.table[s] < 0)
        return Fail(SO_EBADF);
    close(library.table[s]);
    library.table[s] = -1;
    return 0;
}

int32_t SOGetSockName(int32_t s, SOSockAddrIn* addr)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    if (!addr)
        return Fail(SO_EINVAL);
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) < 0)
        return FailFromErrno(errno);
    *addr = {sizeof(SOSockAddrIn), SO_PF_INET, ntohs(bound.sin_port), ntohl(bound.sin_addr.s_addr)};
    return 0;
}

int32_t SOGetLastError()
{
    return t_lastError;
}

uint32_t SOGetHostID()
{
    {
        SOLibraryState& library = TheSOLibrary();
        std::lock_guard guard(library.lock);
        if (!library.started)
            return 0;
    }
    // Stays the answer when the interface list cannot be read or holds no match.
    uint32_t id = SO_INADDR_LOOPBACK;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return id;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK) ||
            !(entry->ifa_flags & IFF_UP))
            continue;
        id = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        break;
    }
    freeifaddrs(list);
    return id;
}
