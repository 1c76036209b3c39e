#pragma once

#include <chrono>
#include <cstdint>

#include "script/debug/VrnScriptVMDebugTransport.h"

class VrnScriptVMDebugSocket;

// The debugger transport over TCP: listens on one port, takes one debugger
// at a time, and frames packets with the 24-byte header. All socket work is
// polled from Update. The port listens for the whole run: a debugger that
// connects while another is linked waits for it to go, and one that
// reconnects at once after a dropped link is taken as soon as the transport
// has let the last one go. A dropped link closes only its own socket; after
// an error of the listening socket everything is closed and the transport
// listens again on the same port. Every link it drops says why on standard
// error.
class VrnScriptVMDebugTransportSockets final : public VrnScriptVMDebugTransport {
public:
    enum State { S_IDLE = 0, S_START = 1, S_STOP = 2, S_RESTART = 3, S_LISTEN = 4, S_CONNECTED = 5 };

    // One header and the largest body.
    static constexpr int32_t kRecvBufSize = 24 + 65536;
    using Clock = std::chrono::steady_clock;
    // How long the sends between two Updates (one game frame) may wait, in
    // all, for a debugger that does not read before the link is dropped.
    static constexpr std::chrono::milliseconds kSendStallBudget{100};

    // `bindAddress` in host order: loopback unless the user chose otherwise.
    explicit VrnScriptVMDebugTransportSockets(uint16_t port, uint32_t bindAddress);
    // Over sockets the caller owns (a test double, say).
    VrnScriptVMDebugTransportSockets(uint16_t port, uint32_t bindAddress, VrnScriptVMDebugSocket* listenSocket,
                                     VrnScriptVMDebugSocket* connectedSocket);
    ~VrnScriptVMDebugTransportSockets() override { Stop(); }

    bool Start() override;
    void Stop() override;
    bool GetThisTargetName(char* buffer, int32_t size) override;
    bool BeginSendPacket(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId, int32_t size) override;
    bool SendPacketData(const uint8_t* data, int32_t size) override;
    void EndSendPacket() override;
    bool BeginGetReceivedPacket(VrnScriptVMDebugProtocolPacketIdent* ident, uint64_t* requestId,
                                const uint8_t** data, int32_t* size) override;
    void EndGetReceivedPacket() override;
    void Update() override;
    bool IsConnected() override { return m_state == S_CONNECTED; }

    State GetState() const { return m_state; }
    // The port bound, once listening (the one asked, or the host's choice
    // for port 0, which the transport keeps: it listens there again after
    // a dropped link).
    uint16_t GetListeningPort() const { return m_boundPort; }
    // How long the sends have waited for room, in all.
    Clock::duration GetSendStalled() const { return m_sendStalled; }

private:
    bool SendAll(const uint8_t* data, int32_t size);
    void UpdateStart();
    void UpdateListen();
    void UpdateConnected();

    State m_state = S_IDLE;
    State m_initialState = S_START;
    uint8_t* m_recvBuf = nullptr;
    int32_t m_recvBufTotalSize = 0;
    int32_t m_recvBufDataSize = 0;
    VrnScriptVMDebugSocket* m_pListenSocket = nullptr;
    VrnScriptVMDebugSocket* m_pConnectedSocket = nullptr;
    bool m_gettingPacket = false;
    bool m_sendingPacket = false;
    int32_t m_sendPacketDataSize = 0;
    int32_t m_sendPacketSentSize = 0;
    bool m_sendPacketFailed = false;
    const char* m_sendFailure = ""; // why the send failed, for the line that drops the link
    uint16_t m_portNum;
    uint32_t m_bindAddress;
    uint16_t m_boundPort = 0;
    int32_t m_gotPacketSize = 0;
    bool m_socketsLent = false;
    Clock::duration m_sendStallLeft = kSendStallBudget;
    Clock::duration m_sendStalled{};
};
