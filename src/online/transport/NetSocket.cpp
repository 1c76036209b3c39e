/*
 * Passes single datagrams to wfcSend and from wfcRecv, converting lengths to their signed type and
 * adding each datagram with its headers to the upstream or downstream usage count.
 */
#include "online/transport/NetSocket.h"

#include <algorithm>
#include <climits>

#include "online/transport/NetAddr.h"
#include "online/transport/NetUsageTracker.h"
#include "online/wfc/Wfc.h"

namespace {

// The transport's headers around each datagram, counted as traffic.
constexpr int kHeaderBytes = 38;

int32_t ClampLength(uint32_t length) { return static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)); }

} // namespace

void NetSocket::Init(uint16_t, NetAddrNegotiator* negotiator)
{
    m_IsInit = true;
    m_pAddrNegotiator = negotiator;
}

bool NetSocket::Send(const uint8_t* data, uint32_t length, const NetAddr& to)
{
    // Counted before the outcome of the send is known. The limit leaves room for the headers, so
    // the sum cannot overflow an int.
    gNetUsageUpstream.add_packet(static_cast<int>(std::min<uint32_t>(length, INT32_MAX - kHeaderBytes)) +
                                 kHeaderBytes);
    // The second test makes a length above INT32_MAX fail even if the clamped part was accepted.
    return wfcSend(data, ClampLength(length), to.GetAid()) == ClampLength(length) &&
           static_cast<uint32_t>(ClampLength(length)) == length;
}

bool NetSocket::Recv(uint8_t* buffer, uint32_t bufferLength, uint32_t* length, NetAddr* from)
{
    if (!m_IsInit)
        return false;
    uint8_t aid = 0;
    const int32_t read = wfcRecv(buffer, ClampLength(bufferLength), &aid);
    // Nothing is counted here, and `length` and `from` keep their old values.
    if (read <= 0)
        return false;
    gNetUsageDownstream.add_packet(read + kHeaderBytes);
    from->SetAid(aid);
    *length = static_cast<uint32_t>(read);
    return true;
}
