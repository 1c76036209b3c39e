/*
 * Implements the debugger's sockets over the SO library and turns that library's error codes into
 * text. A listening socket goes through Open, Bind and Listen; PollRead then tells when Accept can
 * move a new peer's descriptor into a second socket object, on which Recv and Send work. Library
 * errors in these calls are logged through Failed and returned as false, except that a full buffer
 * in Send counts as zero bytes sent. Objects come from the debugger heap, so Create and Delete
 * must be paired.
 */
#include "script/debug/VrnScriptVMDebugSocket.h"

#include <cstdio>
#include <new>

#include "foundation/DebugTTY.h"
#include "platform/so/SO.h"
#include "script/VrnScriptHeap.h"

namespace {

// The explanations some error names carry, shown after the name.
struct SOErrorExplanation {
    int32_t code;
    const char* text;
};

// A row's position is also the index of its finished text in s_explained, so both loops over this
// table must walk it in the same order.
constexpr SOErrorExplanation kSOErrorExplanations[] = {
    {SO_EADDRINUSE, "Address is already in use"},
    {SO_EAFNOSUPPORT, "Non-supported address family"},
    {SO_EAGAIN, "aka EWOULDBLOCK"},
    {SO_EALREADY, "Already in progress"},
    {SO_EBADF, "Bad socket descriptor"},
    {SO_EBUSY, "Busy"},
    {SO_ECONNABORTED, "Connection aborted"},
    {SO_ECONNREFUSED, "Connection refused"},
    {SO_ECONNRESET, "Connection reset"},
    {SO_EDESTADDRREQ, "Not bound to a local address"},
    {SO_EINPROGRESS, "Still in progress"},
    {SO_EINTR, "Canceled"},
    {SO_EINVAL, "Invalid operation"},
    {SO_EIO, "I/O error"},
    {SO_EISCONN, "Socket is already connected"},
    {SO_EMFILE, "No more socket descriptors"},
    {SO_EMSGSIZE, "Too large to be sent"},
    {SO_ENETUNREACH, "Unreachable"},
    {SO_ENOBUFS, "Insufficient resources"},
    {SO_ENOLINK, "Network interface is unavailable"},
    {SO_ENOMEM, "Insufficient memory"},
    {SO_ENOPROTOOPT, "Non-supported option"},
    {SO_ENOTCONN, "Not connected"},
    {SO_ENOTSOCK, "Not a socket"},
    {SO_ENXIO, "Network interface device doesn't exist"},
    {SO_EOPNOTSUPP, "Non-supported operation"},
    {SO_EPROTONOSUPPORT, "Non-supported protocol"},
    {SO_EPROTOTYPE, "Non-supported socket type"},
    {SO_ETIMEDOUT, "Timed out"},
    {SO_ERR_DHCP_TIMEOUT, "Could not find any DHCP server."},
    {SO_ERR_LCP, "LCP negotiation error"},
    {SO_ERR_AUTH, "Authentication error"},
    {SO_ERR_IPCP, "IPCP negotiation error"},
    {SO_ERR_ADDR_COLLISION, "Duplicate IP address"},
    {SO_ERR_LINK_DOWN, "Link down"},
    {SO_ERR_LINK_UP_TIMEOUT, "Link-up timeout"},
};

// Each row's full text, "NAME" or "NAME--\"explanation\"", made once.
struct SOErrorText {
    int32_t code;
    const char* name;
};

// Built from the library's own list of rows, so a code added there gets its name here; # turns the
// name as spelled in the row into text.
constexpr SOErrorText kSOErrorNames[] = {
#define SO_ERROR_NAME_ROW(name, row, hostErrno) {name, #name},
    SO_ERROR_ROWS(SO_ERROR_NAME_ROW)
#undef SO_ERROR_NAME_ROW
};

// The socket behind the library's descriptors.
class VrnScriptVMDebugSocketWii final : public VrnScriptVMDebugSocket {
public:
    // Reached through the virtual base destructor, so deleting a socket that is still open gives
    // its descriptor back.
    ~VrnScriptVMDebugSocketWii() override { Close(); }
    bool Open() override;
    void Close() override;
    bool IsValid() override { return m_socket >= 0; }
    bool PollRead(bool* readable) override;
    bool Accept(Address* peer, VrnScriptVMDebugSocket* into) override;
    bool Recv(void* buffer, int32_t size, int32_t* received) override;
    bool Send(const void* data, int32_t size, int32_t* sent) override;
    bool Bind(uint16_t port, uint32_t address) override;
    bool Listen() override;
    uint16_t LocalPort() override
    {
        SOSockAddrIn addr{};
        return SOGetSockName(m_socket, &addr) == 0 ? addr.port : 0;
    }

    // Owned by this object; -1 means closed, which is what IsValid and Close go by.
    int32_t m_socket = -1;
};

// A negative library result: three lines on the script channel, then false.
bool Failed(const char* operation, const char* call)
{
    // Only the last of the three pieces ends in a newline, so they join up as "ERR:  Bind: SOBind:
    // " and the description.
    DebugTTYPrint(tty::kScript, "ERR:  %s: ", operation);
    DebugTTYPrint(tty::kScript, "%s", call);
    DebugTTYPrint(tty::kScript, ": %s\n", VrnScriptVMDebugSocketGetSOErrorDescription(SOGetLastError()));
    return false;
}

bool VrnScriptVMDebugSocketWii::Open()
{
    // Opening again would otherwise lose the descriptor already held.
    Close();
    const int32_t s = SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0);
    if (s < 0)
        return Failed("Open", "SOSocket");
    m_socket = s;
    return true;
}

void VrnScriptVMDebugSocketWii::Close()
{
    if (m_socket >= 0)
        SOClose(m_socket);
    // Makes a second Close, such as the destructor's, do nothing.
    m_socket = -1;
}

bool VrnScriptVMDebugSocketWii::PollRead(bool* readable)
{
    // The zero timeout makes this a check, not a wait. Nothing to read is still a success, with
    // *readable false; only a failed poll leaves *readable untouched.
    SOPollFD fd{m_socket, SO_POLLRDNORM, 0};
    if (SOPoll(&fd, 1, 0) < 0)
        return Failed("PollRead", "SOPoll");
    *readable = (fd.revents & SO_POLLRDNORM) != 0;
    return true;
}

// `into` must be a socket made by Create, as the cast below is unchecked. This socket goes on
// listening, and neither `peer` nor `into` changes when the accept fails.
bool VrnScriptVMDebugSocketWii::Accept(Address* peer, VrnScriptVMDebugSocket* into)
{
    SOSockAddrIn addr{sizeof(SOSockAddrIn), SO_PF_INET, 0, 0};
    const int32_t s = SOAccept(m_socket, &addr);
    if (s < 0)
        return Failed("Accept", "SOAccept");
    // Takes the highest byte first: 0x01020304 gives 1, 2, 3, 4.
    for (int i = 0; i < 4; ++i)
        peer->ip[i] = static_cast<uint8_t>(addr.addr >> (24 - 8 * i));
    peer->port = addr.port;
    auto* target = static_cast<VrnScriptVMDebugSocketWii*>(into);
    // Releases what the target held before it takes ownership of the new descriptor.
    target->Close();
    target->m_socket = s;
    return true;
}

bool VrnScriptVMDebugSocketWii::Recv(void* buffer, int32_t size, int32_t* received)
{
    // May return fewer bytes than asked for. A result of 0 passes as success, and on a stream
    // socket it means the peer has closed, so callers must look at *received. Unlike in Send,
    // having no data yet counts as an error, hence PollRead first.
    const int32_t n = SORead(m_socket, buffer, size);
    if (n < 0)
        return Failed("Recv", "SORead");
    *received = n;
    return true;
}

bool VrnScriptVMDebugSocketWii::Send(const void* data, int32_t size, int32_t* sent)
{
    const int32_t n = SOWrite(m_socket, data, size);
    // Must come before the general error test, or a full buffer would be logged as a failed send.
    // A partial write is a success too: the caller goes on from data + *sent.
    if (n == SO_EAGAIN) {
        *sent = 0; // the socket's buffer is full: the caller waits for room
        return true;
    }
    if (n < 0)
        return Failed("Send", "SOWrite");
    *sent = n;
    return true;
}

bool VrnScriptVMDebugSocketWii::Bind(uint16_t port, uint32_t address)
{
    const SOSockAddrIn addr{sizeof(SOSockAddrIn), SO_PF_INET, port, address};
    if (SOBind(m_socket, &addr) < 0)
        return Failed("Bind", "SOBind");
    return true;
}

bool VrnScriptVMDebugSocketWii::Listen()
{
    if (SOListen(m_socket, 0) < 0)
        return Failed("Listen", "SOListen");
    return true;
}

} // namespace

VrnScriptVMDebugSocket* VrnScriptVMDebugSocket::Create()
{
    // The object is built in place in a debugger heap block, so a plain delete would return it to
    // the wrong heap.
    void* block = VrnScriptDebugAlloc(sizeof(VrnScriptVMDebugSocketWii), nullptr);
    return block != nullptr ? new (block) VrnScriptVMDebugSocketWii() : nullptr;
}

void VrnScriptVMDebugSocket::Delete(VrnScriptVMDebugSocket* socket)
{
    if (socket == nullptr)
        return;
    // The destructor closes the descriptor, so it has to run before the memory is given back.
    socket->~VrnScriptVMDebugSocket();
    VrnScriptDebugFree(socket);
}

bool VrnScriptVMDebugSocket::GetThisTargetName(char* buffer, int32_t size)
{
    const uint32_t id = SOGetHostID();
    if (id == 0 || size <= 0)
        return false;
    // The longest text is 15 characters, so 16 bytes hold any address; a smaller buffer gets a cut
    // but terminated text, and the result is still true.
    std::snprintf(buffer, static_cast<size_t>(size), "%u.%u.%u.%u", id >> 24, id >> 16 & 0xFF, id >> 8 & 0xFF,
                  id & 0xFF);
    return true;
}

const char* VrnScriptVMDebugSocketGetSOErrorDescription(int32_t code)
{
    // Texts with their explanation, made on first use: "NAME--\"text\"".
    static char s_explained[sizeof kSOErrorExplanations / sizeof kSOErrorExplanations[0]][96];
    static bool s_made = false;
    if (!s_made) {
        int i = 0;
        for (const SOErrorExplanation& e : kSOErrorExplanations) {
            for (const SOErrorText& t : kSOErrorNames) {
                // Joined by code, not by position, so the two tables may differ in order and
                // length.
                if (t.code == e.code)
                    std::snprintf(s_explained[i], sizeof s_explained[i], "%s--\"%s\"", t.name, e.text);
            }
            ++i;
        }
        s_made = true;
    }
    int i = 0;
    for (const SOErrorExplanation& e : kSOErrorExplanations) {
        // Explained codes come first, since the search below would find the same code with its
        // bare name.
        if (e.code == code)
            return s_explained[i];
        ++i;
    }
    for (const SOErrorText& t : kSOErrorNames) {
        if (t.code == code)
            return t.name;
    }
    static char s_unknown[128];
    // A code of -5 reads "socket error #-5 (#0xFFFFFFFB)".
    std::snprintf(s_unknown, sizeof s_unknown, "socket error #%d (#0x%X)", code, static_cast<unsigned>(code));
    return s_unknown;
}
