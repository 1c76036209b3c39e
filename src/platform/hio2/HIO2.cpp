/*
 * Carries 32-bit mailbox words and window writes between the game and one host program over a TCP
 * connection. A connection moves through the sockets of s_link: HIO2Init opens the listener,
 * HIO2EnumDevices accepts a host as waiting, and HIO2Open makes it the device that reads and
 * writes use. Poll gathers incoming bytes into a mail, announces it through the receive callback
 * and reads no further until HIO2ReadMailbox has taken it.
 */
#include "platform/hio2/HIO2.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/BigEndianBytes.h"
#include "platform/host/CannotListen.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostPoll.h"
#include "platform/os/OSReport.h"

namespace {

// How long a write waits for a host that does not read.
constexpr int kWriteWaitMilliseconds = 2000;
// A host silent this long gives the link up to another that asks for it: one
// left connected and idle must not lock every other host out.
constexpr std::chrono::milliseconds kIdleBeforeYielding{1000};
using Clock = std::chrono::steady_clock;

struct Link {
    int listener = -1;
    int waiting = -1; // accepted, not yet opened
    int device = -1;  // the open device
    HIO2ReceiveCallback receive = nullptr;
    HIO2DisconnectCallback disconnect = nullptr;
    uint8_t mailBytes[4] = {};
    uint32_t mailFill = 0;
    bool mailUnread = false;
    uint32_t mail = 0;
    uint32_t enumerations = 0;
    bool listenFailed = false; // reported once
    Clock::time_point lastHeard; // the open device's last byte, or its opening
};

Link s_link;

void CloseSocket(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool IsDevice(HIO2Handle handle) { return handle == 0 && s_link.device >= 0; }

// The socket is closed and the mail state cleared before the callback runs, so the callback
// already finds handle 0 closed. HIO2Close does not come through here and so runs no callback.
void Disconnected()
{
    CloseSocket(s_link.device);
    s_link.mailFill = 0;
    s_link.mailUnread = false;
    if (s_link.disconnect != nullptr)
        s_link.disconnect(0);
}

// All of `bytes`, waiting for room while the host reads.
bool SendAll(const uint8_t* bytes, size_t size)
{
    // The two seconds count from each stall, not from the start: a write that moves some bytes and
    // stalls again waits anew.
    while (size > 0) {
        const ssize_t sent = send(s_link.device, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{s_link.device, POLLOUT, 0};
            if (poll(&room, 1, kWriteWaitMilliseconds) > 0 && (room.revents & POLLOUT) != 0)
                continue;
        }
        return false;
    }
    return true;
}

// Another host is waiting to connect.
bool AnotherHostWaits()
{
    pollfd waiting{s_link.listener, POLLIN, 0};
    return s_link.listener >= 0 && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

} // namespace

namespace host_hio2 {

uint16_t Listen(uint16_t port, uint32_t address)
{
    Reset();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(address);
    socklen_t length = sizeof where;
    // getsockname replaces the port asked for with the real one, so a call with port 0 returns the
    // port the system picked.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
        const int error = errno; // for the caller's line
        close(fd);
        errno = error;
        return 0;
    }
    s_link.listener = fd;
    host_poll::Register(Poll);
    return ntohs(where.sin_port);
}

void Poll()
{
    // An unread mail keeps the link, because Poll reads nothing then and lastHeard would age
    // through no silence of the host; so does a mail that has arrived in part.
    if (s_link.device >= 0 && !s_link.mailUnread && s_link.mailFill == 0 &&
        Clock::now() - s_link.lastHeard >= kIdleBeforeYielding && AnotherHostWaits()) {
        OSReport("host link: a host silent for a second gives the link up to another\n");
        Disconnected();
        return;
    }
    // Takes one mail at a time: if the receive callback reads it, the loop goes on to the next,
    // else further bytes stay in the socket. The callback may also close the device, which ends
    // the loop.
    while (s_link.device >= 0 && !s_link.mailUnread) {
        // Asks only for what the mail still lacks: after 3 bytes, 1 more, so two mails never mix.
        const ssize_t got =
            recv(s_link.device, s_link.mailBytes + s_link.mailFill, 4 - s_link.mailFill, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            Disconnected();
            return;
        }
        s_link.mailFill += static_cast<uint32_t>(got);
        s_link.lastHeard = Clock::now();
        if (s_link.mailFill == 4) {
            s_link.mail = host_bytes::Load32(s_link.mailBytes);
            s_link.mailFill = 0;
            s_link.mailUnread = true;
            if (s_link.receive != nullptr)
                s_link.receive(0);
        }
    }
}

bool Wait(uint32_t milliseconds)
{
    Poll();
    // Waits once at most, so half a mail arriving ends the wait and the answer is false.
    if (s_link.device >= 0 && !s_link.mailUnread) {
        pollfd ready{s_link.device, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(milliseconds)) > 0)
            Poll();
    }
    return s_link.mailUnread;
}

uint32_t Enumerations() { return s_link.enumerations; }

void Reset()
{
    // The descriptors are closed first, as assigning a fresh Link would only forget them.
    CloseSocket(s_link.device);
    CloseSocket(s_link.waiting);
    CloseSocket(s_link.listener);
    s_link = Link{};
}

} // namespace host_hio2

bool HIO2Init()
{
    if (s_link.listener >= 0)
        return true;
    const host_options::Options& options = host_options::Get();
    if (options.hostLinkPort == 0 || s_link.listenFailed)
        return false;
    if (host_hio2::Listen(options.hostLinkPort, options.toolBindAddress) != 0)
        return true;
    // Set after Listen, whose Reset would wipe it; later calls then neither try again nor repeat
    // the line.
    s_link.listenFailed = true;
    host_listen::SayCannotListen(options.hostLinkPort, host_listen::Reason(errno));
    return false;
}

bool HIO2EnumDevices(HIO2EnumCallback callback)
{
    ++s_link.enumerations;
    if (s_link.listener < 0)
        return false;
    // While a host is waiting or open, others stay in the listener's queue, where AnotherHostWaits
    // sees them.
    if (s_link.waiting < 0 && s_link.device < 0)
        s_link.waiting = accept4(s_link.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s_link.waiting >= 0 && callback != nullptr)
        callback(HIO2_DEVICE_EXI2USB_0);
    return true;
}

HIO2Handle HIO2Open(HIO2DeviceType type, HIO2ReceiveCallback receive, HIO2DisconnectCallback disconnect)
{
    if (type != HIO2_DEVICE_EXI2USB_0 || s_link.waiting < 0)
        return -1;
    CloseSocket(s_link.device);
    s_link.device = s_link.waiting;
    s_link.waiting = -1;
    const int on = 1;
    // Sends small mails at once instead of holding them back to be joined with later ones.
    setsockopt(s_link.device, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    s_link.receive = receive;
    s_link.disconnect = disconnect;
    s_link.mailFill = 0;
    s_link.mailUnread = false;
    s_link.lastHeard = Clock::now();
    return 0;
}

bool HIO2Close(HIO2Handle handle)
{
    if (!IsDevice(handle))
        return false;
    CloseSocket(s_link.device);
    return true;
}

bool HIO2ReadMailbox(HIO2Handle handle, uint32_t* mail)
{
    if (!IsDevice(handle))
        return false;
    if (!s_link.mailUnread)
        return false;
    // Clearing the flag is what lets Poll read the next mail.
    s_link.mailUnread = false;
    *mail = s_link.mail;
    return true;
}

bool HIO2WriteMailbox(HIO2Handle handle, uint32_t mail)
{
    if (!IsDevice(handle))
        return false;
    uint8_t word[4];
    host_bytes::Store32(word, mail);
    return SendAll(word, sizeof word);
}

bool HIO2Write(HIO2Handle handle, uint32_t windowOffset, const void* buffer, int32_t size)
{
    // Subtracting keeps the sum from overflowing: at offset 8000 a size of 192 passes and 193 does
    // not. The offset is only checked and does not go to the host.
    if (!IsDevice(handle) || size < 0 || windowOffset > host_hio2::kWindowSize ||
        static_cast<uint32_t>(size) > host_hio2::kWindowSize - windowOffset)
        return false;
    uint8_t length[4];
    host_bytes::Store32(length, static_cast<uint32_t>(size));
    return SendAll(length, sizeof length) && SendAll(static_cast<const uint8_t*>(buffer), static_cast<size_t>(size));
}
