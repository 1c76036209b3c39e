/*
 * Carries debugger packets over one non-blocking TCP link, with a small state machine that Update
 * moves on. Start only gets the sockets and the receive buffer; later Updates bind the port,
 * accept a debugger and add arriving bytes to the buffer, from which BeginGetReceivedPacket cuts
 * whole packets. Sending bypasses Update and writes to the socket at once, waiting briefly when it
 * is full. Errors on either path only set the state to S_RESTART, so IsConnected turns false
 * immediately while the socket itself is closed by the next Update.
 */
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/host/CannotListen.h"
#include "platform/host/HostStop.h"
#include "platform/so/SO.h"
#include "script/VrnScriptHeap.h"
#include "script/debug/VrnScriptVMDebugSocket.h"

namespace {

// The format attribute has the compiler check the arguments against the format string at each
// call.
void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Info(const char* format, ...)
{
    // The tag is fixed because the callers all run inside Update.
    std::printf("INFO: %s: ", "Update");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushed so that the line shows at once even when standard output is a pipe or a file.
    std::fflush(stdout);
}

// Why the link to the debugger is dropped: one line on standard error.
void Dropped(const char* where, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The format must not end in a newline, since the closing words are added to the same line: "the
// link failed" from "Update" prints as "WARN: Update: the link failed, dropping the link."
void Dropped(const char* where, const char* format, ...)
{
    std::fprintf(stderr, "WARN: %s: ", where);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, ", dropping the link.\n");
}

// Reads the last error recorded, so it belongs directly after the call that failed, before another
// socket call can replace it.
const char* LastSocketError() { return VrnScriptVMDebugSocketGetSOErrorDescription(SOGetLastError()); }

} // namespace

// Touches no socket: the state stays S_IDLE, in which Update does nothing, until Start succeeds.
VrnScriptVMDebugTransportSockets::VrnScriptVMDebugTransportSockets(uint16_t port, uint32_t bindAddress)
    : m_portNum(port), m_bindAddress(bindAddress)
{
}

// Start creates a socket only where the pointer is null, so the lent ones are used as they are.
// The lent flag makes Stop close them without deleting them.
VrnScriptVMDebugTransportSockets::VrnScriptVMDebugTransportSockets(uint16_t port, uint32_t bindAddress,
                                                                   VrnScriptVMDebugSocket* listenSocket,
                                                                   VrnScriptVMDebugSocket* connectedSocket)
    : m_pListenSocket(listenSocket), m_pConnectedSocket(connectedSocket), m_portNum(port), m_bindAddress(bindAddress),
      m_socketsLent(true)
{
}

// Gets only what is missing, so it can run again after Stop or after a failed attempt. The state
// is set last: a failure on the way leaves it unchanged, and whatever was already obtained is kept
// for the next Start or released by Stop.
bool VrnScriptVMDebugTransportSockets::Start()
{
    if (m_pListenSocket == nullptr)
        m_pListenSocket = VrnScriptVMDebugSocket::Create();
    if (m_pListenSocket == nullptr) {
        std::fprintf(stderr, "WARN: %s: ", "CreateSocket");
        std::fprintf(stderr, "VrnScriptDebugAlloc: failed to allocate %s socket.\n", "listen");
        return false;
    }
    if (m_pConnectedSocket == nullptr)
        m_pConnectedSocket = VrnScriptVMDebugSocket::Create();
    if (m_pConnectedSocket == nullptr) {
        std::fprintf(stderr, "WARN: %s: ", "CreateSocket");
        std::fprintf(stderr, "VrnScriptDebugAlloc: failed to allocate %s socket.\n", "connected");
        return false;
    }
    if (m_recvBuf == nullptr)
        m_recvBuf = static_cast<uint8_t*>(VrnScriptDebugAlloc(kRecvBufSize, nullptr));
    if (m_recvBuf == nullptr) {
        std::fprintf(stderr, "WARN: %s: ", "Start");
        std::fprintf(stderr, "VrnScriptDebugAlloc: failed to allocate recv buffer of %d bytes.\n", kRecvBufSize);
        return false;
    }
    m_recvBufTotalSize = kRecvBufSize;
    m_recvBufDataSize = 0;
    // No port is open yet; the next Update sees S_START and does the binding.
    m_state = m_initialState;
    return true;
}

// Also run by the destructor, so it may come a second time after an explicit call.
void VrnScriptVMDebugTransportSockets::Stop()
{
    if (m_recvBuf != nullptr)
        VrnScriptDebugFree(m_recvBuf);
    m_recvBuf = nullptr;
    m_recvBufTotalSize = 0;
    m_recvBufDataSize = 0;
    // Lent sockets belong to the caller: they are closed, but the pointers stay so that a later
    // Start can use them again.
    if (m_socketsLent) {
        if (m_pConnectedSocket != nullptr)
            m_pConnectedSocket->Close();
        if (m_pListenSocket != nullptr)
            m_pListenSocket->Close();
        return;
    }
    VrnScriptVMDebugSocket::Delete(m_pConnectedSocket);
    VrnScriptVMDebugSocket::Delete(m_pListenSocket);
    m_pConnectedSocket = nullptr;
    m_pListenSocket = nullptr;
}

bool VrnScriptVMDebugTransportSockets::GetThisTargetName(char* buffer, int32_t size)
{
    return VrnScriptVMDebugSocket::GetThisTargetName(buffer, size);
}

// Sends everything or fails, looping because one Send may take only part of the data. On failure
// some bytes may already be out, so the packet cannot simply be sent again; m_sendFailure then
// holds the reason for EndSendPacket to print. That pointer is borrowed, so its text must last
// until then.
bool VrnScriptVMDebugTransportSockets::SendAll(const uint8_t* data, int32_t size)
{
    while (size > 0) {
        int32_t sent = 0;
        if (!m_pConnectedSocket->Send(data, size, &sent)) {
            m_sendFailure = LastSocketError();
            return false;
        }
        if (sent == 0) {
            // The debugger is not reading: wait for room out of what is left
            // of this frame's stall budget, then give the link up.
            if (m_sendStallLeft <= Clock::duration::zero() || host_stop::Requested()) {
                m_sendFailure = "the debugger stopped reading";
                return false;
            }
            // The budget is charged with the time really slept, which can exceed the 1 ms asked
            // for. If one packet waits 60 ms, the later sends before the next Update share the
            // remaining 40 ms.
            const Clock::time_point before = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Clock::duration waited = Clock::now() - before;
            m_sendStallLeft -= waited;
            m_sendStalled += waited;
            continue;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

// When there is no link this returns false before anything is marked as begun, and an
// EndSendPacket after it changes nothing. Once past that check, EndSendPacket must follow even if
// the header fails.
bool VrnScriptVMDebugTransportSockets::BeginSendPacket(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId,
                                                       int32_t size)
{
    if (!IsConnected())
        return false;
    m_sendingPacket = true;
    m_sendPacketFailed = false;
    // Layout: mark in bytes 0-3, body length in 4-7, ident in 8-15, request id in 16-23. A 5-byte
    // body is announced as 00 00 00 05 and makes 29 bytes on the wire.
    uint8_t header[kDebugPacketHeaderSize];
    std::memcpy(header, kDebugPacketMark, 4);
    VrnScriptVMDebugMakeNetworkByteOrder32(header + 4, static_cast<uint32_t>(size));
    std::memcpy(header + 8, ident.chars, 8);
    VrnScriptVMDebugMakeNetworkByteOrder64(header + 16, requestId);
    // A header cut short leaves the stream out of step: EndSendPacket, which
    // the writer calls for every packet it began, then drops the link.
    if (!SendAll(header, sizeof header)) {
        m_sendPacketFailed = true;
        return false;
    }
    m_sendPacketDataSize = size;
    m_sendPacketSentSize = 0;
    return true;
}

bool VrnScriptVMDebugTransportSockets::SendPacketData(const uint8_t* data, int32_t size)
{
    // After one failed write the rest of the packet is skipped, so no further bytes follow a gap
    // and no more of the stall budget is spent on it.
    if (m_sendPacketFailed)
        return false;
    if (!SendAll(data, size)) {
        m_sendPacketFailed = true;
        return false;
    }
    m_sendPacketSentSize += size;
    return true;
}

// Acts on a failure noted earlier in the packet; until this call the state is still S_CONNECTED.
// Clearing the flag keeps one packet's failure from being charged to the next.
void VrnScriptVMDebugTransportSockets::EndSendPacket()
{
    if (m_sendPacketFailed) {
        std::fprintf(stderr, "WARN: %s: ", "EndSendPacket");
        std::fprintf(stderr, "packet send failed (%s), restarting.\n", m_sendFailure);
        m_state = S_RESTART;
    }
    m_sendPacketFailed = false;
    m_sendingPacket = false;
}

// Looks only at bytes Update has already buffered and never reads the socket. False means either
// that the packet is not complete, with the state unchanged, or that the stream is broken, with
// the state at S_RESTART. The packet stays at the front of the buffer until EndGetReceivedPacket,
// so a second call before that returns the same one.
bool VrnScriptVMDebugTransportSockets::BeginGetReceivedPacket(VrnScriptVMDebugProtocolPacketIdent* ident,
                                                              uint64_t* requestId, const uint8_t** data,
                                                              int32_t* size)
{
    if (m_state != S_CONNECTED || m_recvBufDataSize < kDebugPacketHeaderSize)
        return false;
    if (std::memcmp(m_recvBuf, kDebugPacketMark, 4) != 0) {
        Dropped("BeginGetReceivedPacket", "the debugger's stream is out of step (a packet starts %02x %02x %02x %02x, "
                "not \"bin.\")", m_recvBuf[0], m_recvBuf[1], m_recvBuf[2], m_recvBuf[3]);
        m_state = S_RESTART;
        return false;
    }
    uint32_t bodySize = 0;
    VrnScriptVMDebugMakeHostByteOrder32(&bodySize, m_recvBuf + 4);
    // A length the buffer can never hold would wait for ever: the stream is
    // broken, so start afresh.
    if (static_cast<int32_t>(bodySize) < 0 || bodySize > static_cast<uint32_t>(kDebugPacketMaxBody)) {
        std::fprintf(stderr, "WARN: %s: ", "BeginGetReceivedPacket");
        std::fprintf(stderr, "packet body of %d bytes refused, restarting.\n", static_cast<int32_t>(bodySize));
        m_state = S_RESTART;
        return false;
    }
    // The body is still arriving: a 10-byte body needs 34 bytes in all, so with 30 buffered this
    // returns false and a later call tries again.
    if (m_recvBufDataSize - kDebugPacketHeaderSize < static_cast<int32_t>(bodySize))
        return false;
    std::memcpy(ident->chars, m_recvBuf + 8, 8);
    VrnScriptVMDebugMakeHostByteOrder64(requestId, m_recvBuf + 16);
    *data = m_recvBuf + kDebugPacketHeaderSize;
    *size = static_cast<int32_t>(bodySize);
    // Remembered for EndGetReceivedPacket, which removes header and body together.
    m_gotPacketSize = kDebugPacketHeaderSize + static_cast<int32_t>(bodySize);
    m_gettingPacket = true;
    return true;
}

// Overwrites the body that BeginGetReceivedPacket handed out, so the caller must be done with that
// pointer.
void VrnScriptVMDebugTransportSockets::EndGetReceivedPacket()
{
    if (!m_gettingPacket)
        return;
    // A restart in between emptied the buffer: nothing is left to remove.
    const int32_t consumed = m_gotPacketSize <= m_recvBufDataSize ? m_gotPacketSize : m_recvBufDataSize;
    // Bytes of the next packet move to the front, where its header is expected: with 50 buffered
    // and a 34-byte packet taken, 16 move down. The ranges can overlap, hence memmove.
    std::memmove(m_recvBuf, m_recvBuf + consumed, static_cast<size_t>(m_recvBufDataSize - consumed));
    m_recvBufDataSize -= consumed;
    m_gettingPacket = false;
}

// Stops at the first step that fails. Failure leads to S_STOP and from there to S_IDLE, so the
// port is not tried again until Start is called.
void VrnScriptVMDebugTransportSockets::UpdateStart()
{
    Info("S_START: initialising on port %u...\n", static_cast<unsigned>(m_portNum));
    const char* failure = nullptr;
    if (!m_pListenSocket->Open())
        failure = "Open";
    else if (!m_pListenSocket->Bind(m_portNum, m_bindAddress))
        failure = "Bind";
    else if (!m_pListenSocket->Listen())
        failure = "Listen";
    if (failure != nullptr) {
        std::printf("    %s failed. Stopping.\n", failure);
        std::fflush(stdout);
        // The person who asked for the port is told, whatever channels are on.
        const int32_t error = SOGetLastError();
        host_listen::SayCannotListen(m_portNum, error == SO_EADDRINUSE ? host_listen::kPortTaken
                                                : error == SO_EACCES   ? host_listen::kNotAllowed
                                                                       : host_listen::kRefused);
        m_state = S_STOP;
        return;
    }
    // With port 0 the host chooses; if it picks 50123, any later S_START binds 50123 again.
    m_boundPort = m_portNum != 0 ? m_portNum : m_pListenSocket->LocalPort();
    // The port the host picked is the one printed: a debugger that comes
    // back after a dropped link finds the game there again.
    m_portNum = m_boundPort;
    std::printf("    Success. Listening on port %u.\n", static_cast<unsigned>(m_boundPort));
    std::fflush(stdout);
    m_state = S_LISTEN;
}

// Takes at most one debugger per call. When nobody waits or Accept fails, the state stays S_LISTEN
// and the next Update looks again.
void VrnScriptVMDebugTransportSockets::UpdateListen()
{
    bool waiting = false;
    if (!m_pListenSocket->PollRead(&waiting)) {
        std::fprintf(stderr, "WARN: %s: the listening socket failed (%s), listening again.\n", "Update",
                     LastSocketError());
        // Opened afresh: its own failure is not a dropped link's.
        m_pListenSocket->Close();
        m_state = S_RESTART;
        return;
    }
    if (!waiting)
        return;
    VrnScriptVMDebugSocket::Address peer;
    if (!m_pListenSocket->Accept(&peer, m_pConnectedSocket))
        return;
    // The port goes on listening: the next debugger waits in its queue until
    // this one is gone, rather than being refused.
    Info("S_LISTEN: hello to %d.%d.%d.%d:%d.\n", peer.ip[0], peer.ip[1], peer.ip[2], peer.ip[3], peer.port);
    // Half a packet left from the last link would put the new stream out of step. Clearing the
    // flag turns a late EndGetReceivedPacket into a no-op, so it cannot remove bytes of the new
    // link.
    m_recvBufDataSize = 0;
    m_gettingPacket = false;
    m_sendingPacket = false;
    m_state = S_CONNECTED;
}

// Makes at most one Recv per Update, which may bring part of a packet or several at once.
void VrnScriptVMDebugTransportSockets::UpdateConnected()
{
    bool waiting = false;
    if (!m_pConnectedSocket->PollRead(&waiting)) {
        Dropped("Update", "the link to the debugger failed (%s)", LastSocketError());
        m_state = S_RESTART;
        return;
    }
    // A full buffer is left for the reader to empty. Asking Recv for zero bytes could return 0,
    // which would be taken for a closed connection below.
    if (!waiting || m_recvBufDataSize >= m_recvBufTotalSize)
        return;
    int32_t received = 0;
    if (!m_pConnectedSocket->Recv(m_recvBuf + m_recvBufDataSize, m_recvBufTotalSize - m_recvBufDataSize, &received)) {
        Dropped("Update", "the link to the debugger failed (%s)", LastSocketError());
        m_state = S_RESTART;
        return;
    }
    // The poll reported something to read, so zero bytes means that the debugger closed its end.
    if (received == 0) {
        Info("S_CONNECTED: connection closed cleanly.\n");
        m_state = S_RESTART;
        return;
    }
    m_recvBufDataSize += received;
}

// Must run regularly, once a frame: it alone opens the port, reads the link and closes dropped
// ones. A call handles the state it finds, so a link that fails here is closed by the next call.
void VrnScriptVMDebugTransportSockets::Update()
{
    // Refilled here, which makes the budget a limit for each frame rather than for each packet.
    m_sendStallLeft = kSendStallBudget;
    switch (m_state) {
    case S_IDLE: break;
    case S_START: UpdateStart(); break;
    case S_LISTEN: UpdateListen(); break;
    case S_CONNECTED: UpdateConnected(); break;
    case S_RESTART:
        // A dropped link: the port still listens, and a debugger already
        // waiting there is taken at once.
        if (m_pConnectedSocket != nullptr)
            m_pConnectedSocket->Close();
        if (m_pListenSocket != nullptr && m_pListenSocket->IsValid()) {
            m_state = S_LISTEN;
            UpdateListen();
            break;
        }
        // Without a valid listening socket there is nothing to accept on, so the next Update goes
        // through S_START and opens the port again.
        m_state = m_initialState;
        break;
    case S_STOP:
        if (m_pConnectedSocket != nullptr)
            m_pConnectedSocket->Close();
        if (m_pListenSocket != nullptr)
            m_pListenSocket->Close();
        m_state = S_IDLE;
        break;
    }
}
