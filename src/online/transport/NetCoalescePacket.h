#pragma once

#include <cstdint>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

namespace NetPacket {

// The 6-bit types of the sub-packets of a datagram; 42-63 are never sent.
enum Type : uint8_t {
    RELIABLE_DATA_0 = 0,
    RELIABLE_DATA_10 = 10,
    RELIABLE_HEADER = 11,
    RELIABLE_ACKS = 12,
    JOIN_REQUEST = 14,
    JOIN_HOST_DATA,
    JOIN_CLIENT_DATA,
    PEER_REQUEST,
    NEW_PEER,
    KEEP_ALIVE,
    KICK_ME,
    KICK_YOU,
    QUIT,
    PING,
    PONG,
    GAME_LOGIC_SEQUENCE,
    GAME_LOGIC_REPLY,
    PLAY_UPDATE,
    RACE_STATE_SEQUENCE,
    LOBBY_RACE_TIME_REQUEST,
    LOBBY_RACE_TIME,
    CLIENT_READY_TO_MIGRATE,
    STATE_DATA_0 = 32,
    STATE_DATA_7 = 39,
    STATE_REQUEST = 40,
    STATE_ACKS = 41,
    MAX = 42,
};

inline constexpr uint32_t kTypeBits = 6;

// Who takes a sub-packet of each type out of a datagram.
enum class Receiver : uint8_t {
    None,          // ignored: 13, KEEP_ALIVE (its arrival is enough), 42-63
    ReliableData,  // the peer's reliable input, channel = type
    ReliableHeader,
    ReliableAcks,  // the peer's reliable output
    Connect,       // the join protocol
    Quit,
    Ping,
    Pong,
    GameLogic,     // the race's game logic, while a round runs
    PlayUpdate,    // turn-based play, while a round runs
    Migration,     // the host, while migrating
    StateData,     // the peer's state input, stream = type - 32
    StateRequest,  // the peer's state output
    StateAcks,
};

Receiver ReceiverOf(uint32_t type);
// Whether the receiver needs the sender to be a peer of the match.
bool NeedsKnownSender(uint32_t type);

} // namespace NetPacket

// Appends a sub-packet of `type` to the owning peer's datagram; the
// reliable and state managers of a peer all send through one of these.
using NetSendCallback = void (*)(uint8_t type, const NetOutPacket& packet, void* peer);

namespace NetCoalescePacket {

// A sub-packet's length field for each size class, and the payload bits
// the class starts at.
inline constexpr uint32_t SIZE_BITS[4] = {5, 6, 8, 12};
inline constexpr uint32_t kClassBase[4] = {0, 32, 96, 352};
inline constexpr uint32_t kMaxPayloadBits = 4447;
inline constexpr uint32_t kDatagramBytes = 1264;

} // namespace NetCoalescePacket

// Everything one console has for one peer in a frame, as typed sub-packets
// back to back in one datagram.
class NetOutCoalescePacket {
public:
    NetOutCoalescePacket() : m_CoalescedPacket(m_uData, NetCoalescePacket::kDatagramBytes) {}
    NetOutCoalescePacket(const NetOutCoalescePacket&) = delete;
    NetOutCoalescePacket& operator=(const NetOutCoalescePacket&) = delete;

    void Reset() { m_CoalescedPacket.Reset(); }
    bool IsPacket() const { return m_CoalescedPacket.GetBitSize() != 0; }
    const uint8_t* GetData() const { return m_uData; }
    uint32_t GetByteSize() const { return m_CoalescedPacket.GetByteSize(); }

    // False, writing nothing, when the payload is past the largest class or
    // the sub-packet does not fit what is left of the datagram.
    bool AddPacket(uint8_t type, const NetOutPacket& packet);

private:
    uint8_t m_uData[NetCoalescePacket::kDatagramBytes] = {};
    NetOutPacket m_CoalescedPacket;
};

// A received datagram, taken apart one sub-packet at a time.
class NetInCoalescePacket {
public:
    NetInCoalescePacket(const uint8_t* data, uint32_t bytes) : m_CoalescedPacket(data, bytes, true) {}

    // The next sub-packet's type and a window onto its payload; false at
    // the end, and for a sub-packet that claims more than is left (the
    // rest of such a datagram is not read).
    bool RemovePacket(uint8_t& type, NetInPacket& packet);
    void Discard();

private:
    NetInPacket m_CoalescedPacket;
};

// The debug menu's simulated loss of received datagrams. It draws from a
// generator of its own, and only while the rate is above 0, so that it
// never moves the gameplay generator that lock-stepped consoles share.
namespace NetDebugDrop {

extern float g_fSimulateDropPacketRate;
bool ShouldDropReceivedDatagram();

} // namespace NetDebugDrop
