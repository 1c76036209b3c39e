/*
 * Drains the match socket and routes what arrives. read_input ties each datagram to a listed peer
 * by address, and split_input_packet walks the packets coalesced in it, passing them to the
 * sender's reliable or state managers, to game logic, to the play object or to the connect
 * handlers. Connect packets then split by role: the host hears joiners and listed clients, a
 * client hears its host alone. A false result from a connect handler abandons the datagram and,
 * for a listed sender, leads to a kick.
 */
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetGameLogic.h"
#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/play/NetPlay.h"

namespace {

constexpr uint32_t kInputPingBits = 8;
// Three bits carry reasons 0 to 7, more than the table below has rows, so the range is checked
// before indexing.
constexpr uint32_t kInputKickReasonBits = 3;
constexpr uint32_t kInputIdBits = 16;

struct KickReasonRow {
    NetMatch::ErrorType error;
    const char* line; // null: the error stays
};

// What a client makes of each KICK_YOU reason.
constexpr KickReasonRow kKickReasons[] = {
    {NetMatch::ERROR_UNSPECIFIED, nullptr},
    {NetMatch::ERROR_FULL, "net: ERROR_FULL\n"},
    {NetMatch::ERROR_DIFFERENT_FRAME_RATE, "net: ERROR_DIFFERENT_FRAME_RATE\n"},
    {NetMatch::ERROR_CHARACTER_SET_MISMATCH, "net: KICK_YOU_CHARACTER_SET_MISMATCH\n"},
    {NetMatch::ERROR_STARTED, "net: KICK_YOU_STARTED\n"},
    {NetMatch::ERROR_HOST_KICK, "net: KICK_YOU_HOST_KICK\n"},
};

} // namespace

NetMatchPeer* NetMatch::FindPeerByAddr(const NetAddr& addr) const
{
    for (uint32_t i = 0; i < m_uNumPeers; ++i)
        if (m_pPeers[i]->GetAddr() == addr)
            return m_pPeers[i];
    return nullptr;
}

void NetMatch::read_input()
{
    m_Socket.Init(0, &m_Presence.GetAddrNegotiator());
    uint8_t buffer[NetCoalescePacket::kDatagramBytes];
    uint32_t length = 0;
    NetAddr from;
    // m_pMyPeer is tested before each datagram, so the loop stops if handling the previous one
    // cleared it; split_input_packet repeats the test between packets.
    while (m_pMyPeer != nullptr && m_Socket.Recv(buffer, sizeof buffer, &length, &from) && from.IsSet()) {
        if (NetDebugDrop::ShouldDropReceivedDatagram())
            continue;
        NetMatchPeer* sender = FindPeerByAddr(from);
        // A datagram from this console's own address counts as coming from nobody, so it cannot
        // act as a peer's.
        if (sender == m_pMyPeer)
            sender = nullptr;
        // A datagram from a listed peer resets its idle time even when its packets are then
        // refused.
        if (sender != nullptr)
            sender->ClearIdleTime();
        NetInCoalescePacket datagram(buffer, length);
        // A refused datagram gets a reaction only when its sender is listed. The host kicks that
        // sender with reason 0, while a client asks its host to kick it.
        if (split_input_packet(datagram, from, sender) || sender == nullptr)
            continue;
        if (m_bHost) {
            net_printf("net: NetMatch::ReadPacket() .. Error!\n");
            sender->KickYou(0);
        } else if (m_pHostPeer != nullptr) {
            m_pHostPeer->KickMe();
        }
    }
}

bool NetMatch::split_input_packet(NetInCoalescePacket& datagram, const NetAddr& from, NetMatchPeer* sender)
{
    using NetPacket::Receiver;
    uint8_t type = 0;
    NetInPacket payload;
    while (m_pMyPeer != nullptr && datagram.RemovePacket(type, payload)) {
        // While this console's own status is PEER_UNKNOWN, only the host's join data and a kick
        // are accepted. Other packets imply that the sender takes it for joined, so it asks the
        // host for a kick and flushes that at once, then goes on with the next packet.
        if (m_pMyPeer->GetStatus() == PEER_UNKNOWN && type != NetPacket::JOIN_HOST_DATA &&
            type != NetPacket::KICK_YOU) {
            net_printf("NetMatch warning: received a packet as if we are already joined, telling the host to kick "
                       "me\n");
            if (m_pHostPeer != nullptr) {
                m_pHostPeer->send_packet(NetPacket::KICK_ME, NetSizedOutPacket<1>());
                m_pHostPeer->flush_packet();
            }
            continue;
        }
        const Receiver receiver = NetPacket::ReceiverOf(type);
        if (receiver == Receiver::Connect) {
            // A refused connect packet takes the rest of its datagram with it; the packets before
            // it have already been handled.
            if (!connect_packet(type, payload, from, sender)) {
                datagram.Discard();
                return false;
            }
            continue;
        }
        if (NetPacket::NeedsKnownSender(type) && sender == nullptr) {
            // Two clients introduced by the host one after the other, or a
            // peer just removed: its datagrams outrun or outlive its listing.
            ++g_NetRejectCounters.unlisted;
            continue;
        }
        switch (receiver) {
        case Receiver::ReliableData:
            sender->GetReliableInManager().ReadPacket(type, payload);
            break;
        case Receiver::ReliableHeader:
            sender->GetReliableInManager().ReadHeaderPacket(payload);
            break;
        case Receiver::ReliableAcks:
            sender->GetReliableOutManager().ReadAcksPacket(payload);
            break;
        case Receiver::Quit:
            sender->SetQuitting();
            break;
        case Receiver::Ping:
            // The size is checked before reading, so a short ping is counted and gets no answer.
            // The pong returns the same 8 bits, which the pinger passes to CalculateLatency.
            if (payload.GetBitSize() >= kInputPingBits) {
                NetSizedOutPacket<1> pong;
                pong.Write(payload.Read(kInputPingBits), kInputPingBits);
                sender->send_packet(NetPacket::PONG, pong);
            } else {
                ++g_NetRejectCounters.truncated;
            }
            break;
        case Receiver::Pong:
            if (payload.GetBitSize() >= kInputPingBits)
                sender->CalculateLatency(static_cast<uint8_t>(payload.Read(kInputPingBits)));
            else
                ++g_NetRejectCounters.truncated;
            break;
        case Receiver::StateData:
            sender->GetStateInManager().ReadPacket(type, payload);
            break;
        case Receiver::StateRequest:
        case Receiver::StateAcks:
            sender->GetStateOutManager().ReadPacket(type, payload);
            break;
        case Receiver::Migration:
            ClientReadyToMigrate(sender);
            break;
        case Receiver::GameLogic:
            ReceiveGameLogic(type, payload, sender);
            break;
        case Receiver::PlayUpdate:
            if (m_pPlay != nullptr)
                m_pPlay->RecvPacket(payload, sender);
            break;
        default:
            // KEEP_ALIVE's arrival was enough.
            break;
        }
    }
    return true;
}

void NetMatch::ReceiveGameLogic(uint8_t type, NetInPacket& payload, NetMatchPeer* sender)
{
    switch (type) {
    case NetPacket::GAME_LOGIC_SEQUENCE:
    case NetPacket::RACE_STATE_SEQUENCE:
        g_NetGameLogic.UpdatePacketsInSequence(type, payload, sender);
        break;
    case NetPacket::GAME_LOGIC_REPLY:
        g_NetGameLogic.UpdatePacketsIn(&payload, sender);
        break;
    case NetPacket::LOBBY_RACE_TIME_REQUEST:
        g_NetGameLogic.SendLobbyRaceTime(sender);
        break;
    case NetPacket::LOBBY_RACE_TIME:
        g_NetGameLogic.ReceieveLobbyRaceTime(&payload);
        break;
    default:
        break;
    }
}

bool NetMatch::connect_packet(uint8_t type, NetInPacket& payload, const NetAddr& from, NetMatchPeer* sender)
{
    if (m_bHost)
        return sender != nullptr ? host_got_packet(type, payload, *sender) : host_got_connect(type, payload, from);
    // On a client only the host may send connect packets. One from elsewhere is counted and
    // skipped, and the true result lets the rest of the datagram be read without a kick.
    if (sender == nullptr || sender != m_pHostPeer) {
        ++g_NetRejectCounters.unknownSender;
        return true;
    }
    return client_got_packet(type, payload);
}

bool NetMatch::host_got_packet(uint8_t type, NetInPacket& payload, NetMatchPeer& sender)
{
    if (sender.IsDying())
        return false;
    switch (type) {
    case NetPacket::JOIN_REQUEST:
        net_printf("net: got join request\n");
        read_join_request(payload, sender);
        return true;
    case NetPacket::JOIN_CLIENT_DATA:
        host_got_client_data(payload, sender);
        return true;
    case NetPacket::PEER_REQUEST:
        // Reads as many whole 16-bit ids as fit: 40 bits give two ids, and the last 8 bits are
        // ignored.
        while (payload.GetBitsLeft() >= static_cast<int32_t>(kInputIdBits)) {
            NetId id;
            id.Read(payload);
            sender.PushPeerNeeded(id);
        }
        return true;
    case NetPacket::KICK_ME:
        net_printf("net: got KICK_ME from %d-%s\n", static_cast<int>(sender.GetId().GetPeerData()),
                   sender.GetPlayer(0).GetName());
        sender.SetStatus(PEER_DYING);
        return true;
    default:
        net_printf("net: weird, host got unexpected message type %d\n", static_cast<int>(type));
        return false;
    }
}

bool NetMatch::client_got_packet(uint8_t type, NetInPacket& payload)
{
    // connect_packet calls this only for packets from m_pHostPeer, and split_input_packet goes on
    // only while m_pMyPeer is set, so neither pointer is null here.
    if (m_pMyPeer->IsDying() || m_pHostPeer->IsDying())
        return false;
    switch (type) {
    case NetPacket::JOIN_HOST_DATA:
        client_got_host_data(payload);
        return true;
    case NetPacket::NEW_PEER:
        client_got_new_peer(payload);
        return true;
    case NetPacket::KICK_YOU:
        ReceiveKickYou(payload);
        return true;
    default:
        net_printf("net: weird, client got unexpected message type %d\n", static_cast<int>(type));
        return false;
    }
}

void NetMatch::ReceiveKickYou(NetInPacket& payload)
{
    // The reason indexes kKickReasons: 1, sent when no slot is free, sets ERROR_FULL, while 0 has
    // a null line and leaves m_eError alone. A complete packet marks the host peer dying whatever
    // its reason.
    const uint32_t reason = payload.Read(kInputKickReasonBits);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    // Reasons 6 and 7 have no meaning of their own: the error stays.
    if (reason < sizeof kKickReasons / sizeof *kKickReasons && kKickReasons[reason].line != nullptr) {
        net_printf("%s", kKickReasons[reason].line);
        m_eError = kKickReasons[reason].error;
    }
    net_printf("net: host kicked me out of the session! (%d)\n", static_cast<int>(reason));
    m_bKickedOut = true;
    m_pHostPeer->SetStatus(PEER_DYING);
}
