#pragma once

#include <cstdint>

class NetAddr;
class NetAddrNegotiator;

// The match's datagram socket: datagrams go to the worker's send ring and
// come from its receive ring, one per call. Each is counted with the bytes
// of its transport headers in the bandwidth trackers.
class NetSocket {
public:
    // The port is the online service's; only the negotiator is kept.
    void Init(uint16_t port, NetAddrNegotiator* negotiator);
    void Reset() {}
    // True when all `length` bytes were queued for `to`.
    bool Send(const uint8_t* data, uint32_t length, const NetAddr& to);
    // One waiting datagram; false when none waits or before Init.
    bool Recv(uint8_t* buffer, uint32_t bufferLength, uint32_t* length, NetAddr* from);
    bool IsInit() const { return m_IsInit; }
    NetAddrNegotiator* GetAddrNegotiator() const { return m_pAddrNegotiator; }

private:
    bool m_IsInit = false;
    NetAddrNegotiator* m_pAddrNegotiator = nullptr;
};
