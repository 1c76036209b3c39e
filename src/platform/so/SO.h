#pragma once

#include <cstdint>

// The console's socket library over the host's sockets. Descriptors are small
// numbers of the library's own table (not host descriptors), so a game never
// touches a host handle and SOCleanup can close what the game left open.
// Every host socket is non-blocking: a call that would wait answers SO_EAGAIN
// instead, and SOPoll is the only call that may wait (bounded by its time-out).
// Failures answer a negative SO_E* code, which SOGetLastError repeats on the
// calling thread. Address records hold the port and address in host order.
// The online service adds its datagram calls in files of its own beside this
// one, through SOInternal.h.

// Error codes, name and the host errno that maps onto it (0: none does).
// Values are the negated row numbers, so a row's place never changes a value
// the game stored.
#define SO_ERROR_ROWS(X) \
    X(SO_E2BIG, 1, E2BIG) X(SO_EACCES, 2, EACCES) X(SO_EADDRINUSE, 3, EADDRINUSE) \
    X(SO_EADDRNOTAVAIL, 4, EADDRNOTAVAIL) X(SO_EAFNOSUPPORT, 5, EAFNOSUPPORT) \
    X(SO_EAGAIN, 6, EAGAIN) X(SO_EALREADY, 7, EALREADY) X(SO_EBADF, 8, EBADF) \
    X(SO_EBADMSG, 9, EBADMSG) X(SO_EBUSY, 10, EBUSY) X(SO_ECANCELED, 11, ECANCELED) \
    X(SO_ECHILD, 12, ECHILD) X(SO_ECONNABORTED, 13, ECONNABORTED) \
    X(SO_ECONNREFUSED, 14, ECONNREFUSED) X(SO_ECONNRESET, 15, ECONNRESET) \
    X(SO_EDEADLK, 16, EDEADLK) X(SO_EDESTADDRREQ, 17, EDESTADDRREQ) X(SO_EDOM, 18, EDOM) \
    X(SO_EDQUOT, 19, EDQUOT) X(SO_EEXIST, 20, EEXIST) X(SO_EFAULT, 21, EFAULT) \
    X(SO_EFBIG, 22, EFBIG) X(SO_EHOSTUNREACH, 23, EHOSTUNREACH) X(SO_EIDRM, 24, EIDRM) \
    X(SO_EILSEQ, 25, EILSEQ) X(SO_EINPROGRESS, 26, EINPROGRESS) X(SO_EINTR, 27, EINTR) \
    X(SO_EINVAL, 28, EINVAL) X(SO_EIO, 29, EIO) X(SO_EISCONN, 30, EISCONN) \
    X(SO_EISDIR, 31, EISDIR) X(SO_ELOOP, 32, ELOOP) X(SO_EMFILE, 33, EMFILE) \
    X(SO_EMLINK, 34, EMLINK) X(SO_EMSGSIZE, 35, EMSGSIZE) X(SO_EMULTIHOP, 36, EMULTIHOP) \
    X(SO_ENAMETOOLONG, 37, ENAMETOOLONG) X(SO_ENETDOWN, 38, ENETDOWN) \
    X(SO_ENETRESET, 39, ENETRESET) X(SO_ENETUNREACH, 40, ENETUNREACH) \
    X(SO_ENFILE, 41, ENFILE) X(SO_ENOBUFS, 42, ENOBUFS) X(SO_ENODATA, 43, ENODATA) \
    X(SO_ENODEV, 44, ENODEV) X(SO_ENOENT, 45, ENOENT) X(SO_ENOEXEC, 46, ENOEXEC) \
    X(SO_ENOLCK, 47, ENOLCK) X(SO_ENOLINK, 48, ENOLINK) X(SO_ENOMEM, 49, ENOMEM) \
    X(SO_ENOMSG, 50, ENOMSG) X(SO_ENOPROTOOPT, 51, ENOPROTOOPT) X(SO_ENOSPC, 52, ENOSPC) \
    X(SO_ENOSR, 53, ENOSR) X(SO_ENOSTR, 54, ENOSTR) X(SO_ENOSYS, 55, ENOSYS) \
    X(SO_ENOTCONN, 56, ENOTCONN) X(SO_ENOTDIR, 57, ENOTDIR) X(SO_ENOTEMPTY, 58, ENOTEMPTY) \
    X(SO_ENOTSOCK, 59, ENOTSOCK) X(SO_ENOTSUP, 60, 0) X(SO_ENOTTY, 61, ENOTTY) \
    X(SO_ENXIO, 62, ENXIO) X(SO_EOPNOTSUPP, 63, EOPNOTSUPP) X(SO_EOVERFLOW, 64, EOVERFLOW) \
    X(SO_EPERM, 65, EPERM) X(SO_EPIPE, 66, EPIPE) X(SO_EPROTO, 67, EPROTO) \
    X(SO_EPROTONOSUPPORT, 68, EPROTONOSUPPORT) X(SO_EPROTOTYPE, 69, EPROTOTYPE) \
    X(SO_ERANGE, 70, ERANGE) X(SO_EROFS, 71, EROFS) X(SO_ESPIPE, 72, ESPIPE) \
    X(SO_ESRCH, 73, ESRCH) X(SO_ESTALE, 74, ESTALE) X(SO_ETIME, 75, ETIME) \
    X(SO_ETIMEDOUT, 76, ETIMEDOUT) X(SO_ETXTBSY, 77, ETXTBSY) X(SO_EXDEV, 78, EXDEV) \
    X(SO_ERR_DHCP_TIMEOUT, 79, 0) X(SO_ERR_DHCP_EXPIRED, 80, 0) X(SO_ERR_DHCP_NAK, 81, 0) \
    X(SO_ERR_LCP, 82, 0) X(SO_ERR_AUTH, 83, 0) X(SO_ERR_IPCP, 84, 0) \
    X(SO_ERR_ADDR_COLLISION, 85, 0) X(SO_ERR_LINK_DOWN, 86, 0) \
    X(SO_ERR_LINK_UP_TIMEOUT, 87, 0) X(SO_ERR_NETRM_NOTAVAIL, 88, 0) \
    X(SO_EAI_AGAIN, 89, 0) X(SO_EAI_BADFLAGS, 90, 0) X(SO_EAI_FAIL, 91, 0) \
    X(SO_EAI_FAMILY, 92, 0) X(SO_EAI_MEMORY, 93, 0) X(SO_EAI_NONAME, 94, 0) \
    X(SO_EAI_SERVICE, 95, 0) X(SO_EAI_SOCKTYPE, 96, 0) X(SO_EAI_SYSTEM, 97, 0) \
    X(SO_EAI_OVERFLOW, 98, 0)

#define SO_DECLARE_ERROR(name, row, hostErrno) inline constexpr int32_t name = -(row);
SO_ERROR_ROWS(SO_DECLARE_ERROR)
#undef SO_DECLARE_ERROR

inline constexpr int32_t SO_PF_INET = 2;
inline constexpr int32_t SO_SOCK_STREAM = 1;
inline constexpr int32_t SO_SOCK_DGRAM = 2;

inline constexpr uint32_t SO_INADDR_ANY = 0;
inline constexpr uint32_t SO_INADDR_LOOPBACK = 0x7F000001; // 127.0.0.1

// SOPoll event bits.
inline constexpr int16_t SO_POLLRDNORM = 0x0001; // data (or a connection) to read
inline constexpr int16_t SO_POLLWRNORM = 0x0008; // room to write
inline constexpr int16_t SO_POLLERR = 0x0020;
inline constexpr int16_t SO_POLLHUP = 0x0040;
inline constexpr int16_t SO_POLLNVAL = 0x0080; // not an open descriptor

// The library's own allocations go through these hooks (name is a tag the
// hook may ignore). Both are required.
struct SOLibraryConfig {
    void* (*alloc)(uint32_t name, int32_t size);
    void (*free)(uint32_t name, void* block, int32_t size);
};

// An internet address record: len is sizeof(SOSockAddrIn) (8), family
// SO_PF_INET; port and addr in host order.
struct SOSockAddrIn {
    uint8_t len;
    uint8_t family;
    uint16_t port;
    uint32_t addr;
};
static_assert(sizeof(SOSockAddrIn) == 8);

struct SOPollFD {
    int32_t fd;
    int16_t events;
    int16_t revents;
};

// Number of descriptors open at once.
inline constexpr int32_t SO_MAX_SOCKETS = 64;

// Takes the hooks and allocates the descriptor table: 0, SO_EALREADY when the
// library is already initialised, SO_EINVAL without both hooks, SO_ENOMEM when
// the hook has nothing.
int32_t SOInit(const SOLibraryConfig* config);
// Brings the network up (the host's is always up): 0, or SO_ENETDOWN before SOInit.
int32_t SOStartup();
// Closes every descriptor still open and takes the network down.
int32_t SOCleanup();
// Frees the table through the hooks; SOInit may be called again after it.
int32_t SOFinish();

// All below need SOStartup: SO_ENETDOWN otherwise.
int32_t SOSocket(int32_t family, int32_t type, int32_t protocol);
int32_t SOBind(int32_t s, const SOSockAddrIn* addr);
int32_t SOListen(int32_t s, int32_t backlog);
// A waiting connection's new descriptor, with the peer's address when `addr`
// is not null; SO_EAGAIN when none waits.
int32_t SOAccept(int32_t s, SOSockAddrIn* addr);
// Fills each revents; answers the number of records with any. Waits at most
// `timeoutMs` milliseconds (0: not at all; negative is taken as 0 so that no
// call can hang the game).
int32_t SOPoll(SOPollFD* fds, uint32_t count, int64_t timeoutMs);
// Bytes read (0: the peer closed), or SO_EAGAIN when nothing has arrived.
int32_t SORead(int32_t s, void* buffer, int32_t size);
// Bytes written, possibly fewer than asked, or SO_EAGAIN when none fit now.
int32_t SOWrite(int32_t s, const void* data, int32_t size);
int32_t SOClose(int32_t s);
// The address a socket is bound to (the port the host chose for port 0).
int32_t SOGetSockName(int32_t s, SOSockAddrIn* addr);
// The last failure on this thread (0 before any).
int32_t SOGetLastError();
// The host's IPv4 address in host order (its first non-loopback interface,
// else loopback), 0 before SOStartup.
uint32_t SOGetHostID();
