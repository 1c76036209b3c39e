#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/dwc/KartdMessages.h"

// The header every peer datagram carries between the consoles of a match,
// sent straight to the peer's address. The game's datagram follows it
// untouched. Big-endian:
//
//   0  u32     match id (the service's)
//   4  u8      sender's node id
//   5  u8[3]   zero
//   8  u32     sender's counter, from 1, one up per datagram
//  12  u8[12]  tag: HMAC-SHA-256 of bytes 0-11 and the game's datagram,
//              keyed by the key of the pair of sender and receiver that
//              the service gave those two members only; the first 12 bytes
//
// A datagram is let through only from a known peer's address, with a right
// tag and a counter not seen before (a window of 64 behind the highest
// allows reordering); every refusal is counted by its reason. A member
// holds no key of a pair it is not in, so it can tag no datagram as
// another member's.
class PeerTransport {
public:
    static constexpr size_t kHeaderBytes = 24;
    static constexpr size_t kMaxPayload = 1462; // one ring packet
    static constexpr size_t kMaxDatagram = kHeaderBytes + kMaxPayload;
    static constexpr int kMaxNodes = 32;

    enum Reject { kShort, kLong, kWrongMatch, kUnknownSender, kWrongAddress, kBadTag, kReplayed, kRejectKinds };

    // Starts a match: forgets every peer.
    void Reset(uint32_t matchId, uint8_t ownNode);
    // A member: where its datagrams come from and the key of this pair.
    void SetPeer(uint8_t node, uint32_t address, uint16_t port, const kartd::Digest& pairKey);
    // The member left: what it still sends from its address is let go
    // quietly.
    void RemovePeer(uint8_t node);
    bool HasPeer(uint8_t node) const { return node < kMaxNodes && m_peers[node].known; }
    // The peer's address; false for an unknown node.
    bool PeerAddress(uint8_t node, uint32_t& address, uint16_t& port) const;

    // Writes header and payload for peer `node` into `out`; the datagram's
    // size, 0 for an unknown node, a payload too long or `out` too small.
    size_t Seal(uint8_t node, const uint8_t* payload, size_t size, uint8_t* out, size_t capacity);
    // Checks a received datagram; on success the sender's node and the
    // game's datagram inside it.
    bool Open(const uint8_t* datagram, size_t size, uint32_t fromAddress, uint16_t fromPort, uint8_t& node,
              const uint8_t*& payload, size_t& payloadSize);

    uint32_t Rejected(Reject reason) const { return m_rejected[reason]; }
    // Refusals over every transport of the program, kept past a shutdown so
    // that they can be reported at exit.
    static uint32_t RejectedInRun(Reject reason) { return s_rejectedInRun[reason].load(std::memory_order_relaxed); }

private:
    struct Peer {
        bool known = false;
        // Left the match: its datagrams still on their way are dropped
        // quietly, not counted as refused, until the node is taken again.
        bool departed = false;
        uint32_t address = 0;
        uint16_t port = 0;
        kartd::Digest key{};
        uint32_t highest = 0; // highest counter accepted
        uint64_t window = 0;  // bit n: highest - n was accepted
    };

    static kartd::Digest Tag(const kartd::Digest& key, const uint8_t* header, const uint8_t* payload, size_t size);
    bool Fail(Reject reason);

    uint32_t m_matchId = 0;
    uint8_t m_ownNode = 0;
    uint32_t m_counter = 0;
    Peer m_peers[kMaxNodes];
    uint32_t m_rejected[kRejectKinds] = {};
    static inline std::atomic<uint32_t> s_rejectedInRun[kRejectKinds] = {};
};
