/*
 * Adds sending and receiving of single datagrams to the socket table's descriptors, and turns a
 * start-up answer into an error-screen code. Both datagram calls look up the host socket, check
 * their arguments, then convert addresses between host and network order.
 */
#include "platform/so/SODatagram.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/so/SOInternal.h"

using so_internal::Fail;
using so_internal::FailFromErrno;
using so_internal::HostDescriptor;

int32_t SOSendTo(int32_t s, const void* data, int32_t size, const SOSockAddrIn* to)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    if (!to || to->family != SO_PF_INET || size < 0 || (size > 0 && !data))
        return Fail(SO_EINVAL);
    if (size > SO_MAX_DATAGRAM)
        return Fail(SO_EMSGSIZE);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(to->port);
    host.sin_addr.s_addr = htonl(to->addr);
    const ssize_t sent =
        sendto(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&host), sizeof host);
    // The errno table lists only EAGAIN, so EWOULDBLOCK is folded into it first.
    return sent < 0 ? FailFromErrno(errno == EWOULDBLOCK ? EAGAIN : errno) : static_cast<int32_t>(sent);
}

int32_t SORecvFrom(int32_t s, void* buffer, int32_t size, SOSockAddrIn* from)
{
    const int fd = HostDescriptor(s);
    if (fd < 0)
        return fd;
    if (size < 0 || (size > 0 && !buffer))
        return Fail(SO_EINVAL);
    sockaddr_in host{};
    socklen_t length = sizeof host;
    const ssize_t got =
        recvfrom(fd, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&host), &length);
    if (got < 0)
        return FailFromErrno(errno == EWOULDBLOCK ? EAGAIN : errno);
    // The sender is written only after a datagram arrived; on failure the caller's record is
    // untouched.
    if (from) {
        *from = SOSockAddrIn{sizeof(SOSockAddrIn), static_cast<uint8_t>(SO_PF_INET), ntohs(host.sin_port),
                             ntohl(host.sin_addr.s_addr)};
    }
    return static_cast<int32_t>(got);
}

int32_t NETGetStartupErrorCode(int32_t result)
{
    if (result >= 0)
        return 0;
    // Socket errors are small negative rows; anything else is a plain
    // network failure.
    const int32_t row = result >= -9999 ? -result : 9999;
    // An answer of -38 gives -50038, and -12000 gives -59999. Limiting the row before negating
    // also keeps the lowest int32_t from overflowing.
    return -(50000 + row);
}
