/*
 * Packs typed sub-packets into one datagram, takes them apart again and says which receiver each
 * type goes to. A sub-packet is a 6-bit type, a 2-bit size class, a length whose width depends on
 * the class, then the payload. AddPacket and RemovePacket must agree on that layout bit for bit,
 * as nothing else marks where one sub-packet ends. Routing is a table built at compile time from
 * RouteOf, and a simulated loss of received datagrams stands apart from both.
 */
#include "online/transport/NetCoalescePacket.h"

#include "foundation/random/MTRandom.h"
#include "online/transport/NetRejectCounters.h"

namespace {

using NetPacket::Receiver;

constexpr uint32_t kClassBits = 2;

// The smallest size class that holds `bits` payload bits, or 4 for none.
uint32_t SizeClass(uint32_t bits)
{
    // The classes end at 31, 95, 351 and 4447 bits, each starting one past the last. A payload of
    // 100 bits gets class 2 and the length 100 - 96 = 4, written in 8 bits.
    for (uint32_t c = 0; c < 4; ++c)
        if (bits <= NetCoalescePacket::kClassBase[c] + (1u << NetCoalescePacket::SIZE_BITS[c]) - 1)
            return c;
    return 4;
}

struct Route {
    Receiver receiver;
    bool knownSender;
};

constexpr Route RouteOf(uint32_t type)
{
    using namespace NetPacket;
    if (type <= RELIABLE_DATA_10)
        return {Receiver::ReliableData, true};
    if (type >= STATE_DATA_0 && type <= STATE_DATA_7)
        return {Receiver::StateData, true};
    switch (type) {
    case RELIABLE_HEADER:
        return {Receiver::ReliableHeader, true};
    case RELIABLE_ACKS:
        return {Receiver::ReliableAcks, true};
    case JOIN_REQUEST:
    case JOIN_HOST_DATA:
    case JOIN_CLIENT_DATA:
    case PEER_REQUEST:
    case NEW_PEER:
    case KICK_ME:
    case KICK_YOU:
        return {Receiver::Connect, false};
    case QUIT:
        return {Receiver::Quit, true};
    case PING:
        return {Receiver::Ping, true};
    case PONG:
        return {Receiver::Pong, true};
    case GAME_LOGIC_SEQUENCE:
    case GAME_LOGIC_REPLY:
    case RACE_STATE_SEQUENCE:
    case LOBBY_RACE_TIME_REQUEST:
    case LOBBY_RACE_TIME:
        return {Receiver::GameLogic, true};
    case PLAY_UPDATE:
        return {Receiver::PlayUpdate, true};
    case CLIENT_READY_TO_MIGRATE:
        return {Receiver::Migration, true};
    case STATE_REQUEST:
        return {Receiver::StateRequest, true};
    case STATE_ACKS:
        return {Receiver::StateAcks, true};
    default:
        return {Receiver::None, false};
    }
}

// Indexed by the 6-bit type.
constexpr auto kRoutes = [] {
    // One entry for each value six bits can hold, so a type read off the wire can index it,
    // including types without a receiver.
    struct Table {
        Route routes[1u << NetPacket::kTypeBits];
    } table{};
    for (uint32_t type = 0; type < (1u << NetPacket::kTypeBits); ++type)
        table.routes[type] = RouteOf(type);
    return table;
}();

KoRand s_dropRandom;

} // namespace

NetPacket::Receiver NetPacket::ReceiverOf(uint32_t type)
{
    return type < (1u << kTypeBits) ? kRoutes.routes[type].receiver : Receiver::None;
}

bool NetPacket::NeedsKnownSender(uint32_t type)
{
    // Also false for a type without a receiver, so false alone does not mean that the sub-packet
    // belongs to the join protocol.
    return type < (1u << kTypeBits) && kRoutes.routes[type].knownSender;
}

bool NetOutCoalescePacket::AddPacket(uint8_t type, const NetOutPacket& packet)
{
    const uint32_t bits = packet.GetBitSize();
    const uint32_t c = SizeClass(bits);
    if (c == 4 || type >= (1u << NetPacket::kTypeBits))
        return false;
    // The whole size is checked before the first write, so a refusal leaves no partial header
    // behind. The 100-bit payload above needs 6 + 2 + 8 + 100 = 116 bits.
    if (m_CoalescedPacket.GetBitSpace() < NetPacket::kTypeBits + kClassBits + NetCoalescePacket::SIZE_BITS[c] + bits)
        return false;
    m_CoalescedPacket.NetOutPacket::Write(type, NetPacket::kTypeBits);
    m_CoalescedPacket.NetOutPacket::Write(c, kClassBits);
    m_CoalescedPacket.NetOutPacket::Write(bits - NetCoalescePacket::kClassBase[c], NetCoalescePacket::SIZE_BITS[c]);
    m_CoalescedPacket.Write(packet);
    return true;
}

bool NetInCoalescePacket::RemovePacket(uint8_t& type, NetInPacket& packet)
{
    // Fewer than 8 bits cannot hold a type and class. This is also how the unused bits of the
    // datagram's last byte, 7 at most, are taken as the end.
    if (m_CoalescedPacket.GetBitsLeft() < static_cast<int32_t>(NetPacket::kTypeBits + kClassBits))
        return false;
    type = static_cast<uint8_t>(m_CoalescedPacket.Read(NetPacket::kTypeBits));
    const uint32_t c = m_CoalescedPacket.Read(kClassBits);
    const uint32_t bits =
        m_CoalescedPacket.Read(NetCoalescePacket::SIZE_BITS[c]) + NetCoalescePacket::kClassBase[c];
    // Without a believable length the start of the next sub-packet is unknown, so the rest is
    // dropped and the next call returns false. `type` has already been overwritten by then.
    if (m_CoalescedPacket.GetBitsLeft() < static_cast<int32_t>(bits)) {
        ++g_NetRejectCounters.truncated;
        Discard();
        return false;
    }
    // The window is taken at the payload's start, so the cursor may move only afterwards. It moves
    // by the full length, however much of the payload the receiver reads.
    packet.Init(m_CoalescedPacket, bits);
    m_CoalescedPacket.DiscardBits(bits);
    return true;
}

void NetInCoalescePacket::Discard()
{
    const int32_t left = m_CoalescedPacket.GetBitsLeft();
    // The count is signed; a negative one cast to unsigned would become a huge skip.
    if (left > 0)
        m_CoalescedPacket.DiscardBits(static_cast<uint32_t>(left));
}

float NetDebugDrop::g_fSimulateDropPacketRate = 0.0f;

bool NetDebugDrop::ShouldDropReceivedDatagram()
{
    if (g_fSimulateDropPacketRate <= 0.0f)
        return false;
    // In [0, 1): a rate of 1 drops every datagram.
    return static_cast<double>(s_dropRandom.Next()) / 4294967296.0 < g_fSimulateDropPacketRate;
}
