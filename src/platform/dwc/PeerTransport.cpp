/*
 * Wraps a game datagram in a tagged header for one peer, and checks and unwraps those that arrive.
 * Seal and Open both work from the peer table that SetPeer and RemovePeer fill, so Reset comes
 * first, then the peers. Open tests the cheap things before the HMAC and touches the replay window
 * last.
 */
#include "platform/dwc/PeerTransport.h"

#include <cstring>

#include "platform/BigEndianBytes.h"
#include "platform/dwc/KartdCrypto.h"

namespace {

constexpr size_t kTagAt = 12;
constexpr size_t kTagBytes = 12;

} // namespace

// The refusal counts are kept; only the match, the counter and the peers start afresh.
void PeerTransport::Reset(uint32_t matchId, uint8_t ownNode)
{
    m_matchId = matchId;
    m_ownNode = ownNode;
    m_counter = 0;
    for (Peer& peer : m_peers)
        peer = Peer{};
}

// Setting a node again replaces its whole record, which clears the departed mark and empties the
// replay window.
void PeerTransport::SetPeer(uint8_t node, uint32_t address, uint16_t port, const kartd::Digest& pairKey)
{
    if (node < kMaxNodes && node != m_ownNode)
        m_peers[node] = Peer{true, false, address, port, pairKey, 0, 0};
}

void PeerTransport::RemovePeer(uint8_t node)
{
    if (node >= kMaxNodes || !m_peers[node].known)
        return;
    // Copied first, because the next line wipes the record, key included; only the address
    // survives, for Open to recognise late datagrams.
    const Peer gone = m_peers[node];
    m_peers[node] = Peer{};
    m_peers[node].departed = true;
    m_peers[node].address = gone.address;
    m_peers[node].port = gone.port;
}

bool PeerTransport::PeerAddress(uint8_t node, uint32_t& address, uint16_t& port) const
{
    if (!HasPeer(node))
        return false;
    address = m_peers[node].address;
    port = m_peers[node].port;
    return true;
}

kartd::Digest PeerTransport::Tag(const kartd::Digest& key, const uint8_t* header, const uint8_t* payload, size_t size)
{
    // Both callers bound size by kMaxPayload before this copy.
    uint8_t tagged[kTagAt + kMaxPayload];
    std::memcpy(tagged, header, kTagAt);
    if (size)
        std::memcpy(tagged + kTagAt, payload, size);
    return kartd::HmacSha256(key.data(), key.size(), tagged, kTagAt + size);
}

size_t PeerTransport::Seal(uint8_t node, const uint8_t* payload, size_t size, uint8_t* out, size_t capacity)
{
    if (!HasPeer(node) || size > kMaxPayload || capacity < kHeaderBytes + size || (size != 0 && !payload))
        return 0;
    std::memset(out, 0, kHeaderBytes);
    host_bytes::Store32(out, m_matchId);
    out[4] = m_ownNode;
    // One counter serves all peers, so a single receiver may see gaps in it.
    host_bytes::Store32(out + 8, ++m_counter);
    if (size)
        std::memmove(out + kHeaderBytes, payload, size);
    const kartd::Digest tag = Tag(m_peers[node].key, out, out + kHeaderBytes, size);
    std::memcpy(out + kTagAt, tag.data(), kTagBytes);
    return kHeaderBytes + size;
}

bool PeerTransport::Fail(Reject reason)
{
    ++m_rejected[reason];
    s_rejectedInRun[reason].fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool PeerTransport::Open(const uint8_t* datagram, size_t size, uint32_t fromAddress, uint16_t fromPort,
                         uint8_t& node, const uint8_t*& payload, size_t& payloadSize)
{
    if (size < kHeaderBytes)
        return Fail(kShort);
    if (size > kMaxDatagram)
        return Fail(kLong);
    if (host_bytes::Load32(datagram) != m_matchId)
        return Fail(kWrongMatch);
    const uint8_t sender = datagram[4];
    // Must precede the test of known, which is false for a departed node and would count the
    // refusal.
    if (sender < kMaxNodes && m_peers[sender].departed && m_peers[sender].address == fromAddress &&
        m_peers[sender].port == fromPort)
        return false;
    if (sender >= kMaxNodes || !m_peers[sender].known)
        return Fail(kUnknownSender);
    Peer& peer = m_peers[sender];
    if (peer.address != fromAddress || peer.port != fromPort)
        return Fail(kWrongAddress);
    const kartd::Digest tag = Tag(peer.key, datagram, datagram + kHeaderBytes, size - kHeaderBytes);
    if (!kartd::BytesEqual(tag.data(), datagram + kTagAt, kTagBytes))
        return Fail(kBadTag);
    // Only now, with the tag right, may the counter move the window.
    const uint32_t counter = host_bytes::Load32(datagram + 8);
    // Seal starts at 1. With highest still 0, a zero would otherwise pass as new.
    if (counter == 0)
        return Fail(kReplayed);
    // From highest 10, counter 13 shifts the window by 3: bit 0 now stands for 13 and bit 3 for
    // 10. A shift of 64 or more is undefined in C++, hence the explicit zero.
    if (counter > peer.highest) {
        const uint32_t shift = counter - peer.highest;
        peer.window = shift >= 64 ? 0 : peer.window << shift;
        peer.window |= 1;
        peer.highest = counter;
    } else {
        // With highest 13, counter 11 is bit 2: accepted once, then refused.
        const uint32_t behind = peer.highest - counter;
        if (behind >= 64 || (peer.window >> behind & 1))
            return Fail(kReplayed);
        peer.window |= uint64_t{1} << behind;
    }
    node = sender;
    // Points into the caller's datagram, so it lasts only as long as that buffer.
    payload = datagram + kHeaderBytes;
    payloadSize = size - kHeaderBytes;
    return true;
}
