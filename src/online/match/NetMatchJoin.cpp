// The join protocol: how the host admits a console and introduces it to the
// others, and how a client learns the match's peers and checks that it
// reaches each of them directly.
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetLocals.h"
#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/match/NetTeam.h"

namespace {

constexpr uint32_t kJoinIdBits = 16;
constexpr uint32_t kJoinRoundBits = 8;
constexpr uint32_t kJoinPlayerCountBits = 8;

// A peer's id names a console: user number 0 and not "none".
bool JoinIsPeerId(NetId id) { return id.IsInitialised() && id == id.GetPeerId(); }

NetId JoinReadId(NetInPacket& payload)
{
    NetId id;
    id.Read(payload);
    return id;
}

} // namespace

void NetMatch::ResetJoin()
{
    m_uNumUnknownPeers = 0;
    m_uUnknownPeerRequest = 255;
    m_uNumCheckPeers = 0;
    // With this cleared, the next peer list from the host counts as the first and fills
    // m_CheckPeers afresh.
    m_bCheckListBuilt = false;
}

bool NetMatch::host_got_connect(uint8_t type, NetInPacket& payload, const NetAddr& from)
{
    // An unlisted address can only ask to join; another connect packet is refused together with
    // the rest of its datagram.
    if (type != NetPacket::JOIN_REQUEST)
        return false;
    net_printf("net: got connection request\n");
    NetMatchPeer* peer = AddPeer();
    if (peer == nullptr)
        return false;
    // The address must be set before the request is read, since the ban check there looks it up.
    peer->SetAddr(from);
    read_join_request(payload, *peer);
    // Admission gives the peer an id, and BinarySearchPeer needs the table in id order.
    SortPeerList();
    return true;
}

void NetMatch::read_join_request(NetInPacket& payload, NetMatchPeer& peer)
{
    // An admitted peer keeps the flags it joined with: a repeated request
    // changes nothing, whatever it says.
    if (peer.GetId().IsInitialised()) {
        if (peer.GetStatus() != PEER_UNKNOWN)
            net_printf("NetMatch: Warning, received join request on a joined peer.\n");
        return;
    }
    if (!peer.ReadJoinFlags(payload)) {
        peer.KickYou(0);
        return;
    }
    if (IsBannedPeer(peer.GetAddr())) {
        net_printf("net: a banned player is trying to join, this cannot be tolerated!\n");
        peer.KickYou(0);
        return;
    }
    if (IsMigrating()) {
        net_printf("net: a player is trying to join during a migration!\n");
        peer.KickYou(0);
        return;
    }
    // A team's slots are checked when its leader joins. The leader must find 2 free, for itself
    // and its partner, so a member whose leader is still here needs 0 and passes even with nothing
    // free, because 0 < 0 is false.
    uint32_t needed = peer.GetNumPlayers();
    if (peer.GetTeamStatus() == NetMatchPeer::TEAM_LEADER) {
        needed = 2;
    } else if (peer.GetTeamStatus() == NetMatchPeer::TEAM_MEMBER) {
        if (GetPlayer(peer.GetTeamPartnerOnlineId()) == nullptr) {
            net_printf("NetMatch: a team member is trying to join after the leader has left\n");
            peer.KickYou(0);
            return;
        }
        needed = 0;
    }
    const uint32_t users = GetUserNum(&peer);
    const uint32_t publicUsers = GetPublicUserSlots(&peer);
    const uint32_t publicPlayers = GetPublicPlayerSlots(&peer);
    net_printf("Join game, type %d, %d,%d,%d,%d\n", static_cast<int>(peer.GetJoinType()), static_cast<int>(publicUsers),
               static_cast<int>(publicPlayers), static_cast<int>(m_Options.GetTotalUsers()), static_cast<int>(users));
    uint32_t free = 0;
    switch (peer.GetJoinType()) {
    case NetMatchPeer::JOIN_PUBLIC_USER:
        free = publicUsers;
        break;
    case NetMatchPeer::JOIN_PUBLIC_USER_PLAYER:
        free = publicPlayers;
        break;
    case NetMatchPeer::JOIN_PRIVATE:
        // A private join may use the whole capacity, not just the public part. The comparison
        // keeps the unsigned subtraction from wrapping: 12 slots and 13 users give 0, not a huge
        // number.
        free = m_Options.GetTotalUsers() > users ? m_Options.GetTotalUsers() - users : 0;
        break;
    case NetMatchPeer::JOIN_SPECTATOR:
        free = GetSpectatorSlots(&peer);
        break;
    }
    if (free < needed) {
        net_printf("net: no free slots to join session\n");
        // Reason 1 reaches the client as ERROR_FULL; the other refusals here send 0, which leaves
        // its error as it was.
        peer.KickYou(1);
        return;
    }
    // Draws ids until one is not in the table. The status stays PEER_UNKNOWN until
    // host_got_client_data has read the players, so in between an admitted peer is told apart by
    // its id, not its status.
    NetId id;
    do
        id = NetId::GetPeerNetId();
    while (BinarySearchPeer(id) != nullptr);
    peer.SetId(id);
    net_printf("net: client joined the session\n");
}

void NetMatch::host_got_client_data(NetInPacket& payload, NetMatchPeer& sender)
{
    net_printf("net: got join data from %d\n", static_cast<int>(static_cast<uint16_t>(sender.GetId())));
    if (IsMigrating()) {
        net_printf("net: a player is joiing during a migration!\n");
        if (sender.GetStatus() != PEER_UNKNOWN)
            sender.KickYou(0);
        return;
    }
    // Only an admitted peer still in PEER_UNKNOWN may deliver its players here, so a repeated
    // packet does nothing.
    if (sender.GetStatus() != PEER_UNKNOWN || !sender.GetId().IsInitialised())
        return;
    sender.ReadPlayers(payload);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        return; // asked again at its next service
    }
    sender.SetStatus(PEER_JOINING);
    sender.SetupVoice();
    // Introductions go both ways: when C joins A and B, C is queued to hear of both, and A and B
    // to hear of C. The host is left out, since its join data already describes it.
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& other = *m_pPeers[i];
        if (&other == &sender || &other == m_pMyPeer || other.GetStatus() == PEER_UNKNOWN || other.IsDying())
            continue;
        sender.PushPeerNeeded(other.GetId());
        other.PushPeerNeeded(sender.GetId());
    }
    SetupStateInOutManagers(sender);
}

void NetMatch::client_got_host_data(NetInPacket& payload)
{
    if (m_pMyPeer->GetStatus() != PEER_UNKNOWN)
        return;
    const NetId myId = JoinReadId(payload);
    const uint8_t round = static_cast<uint8_t>(payload.Read(kJoinRoundBits));
    const NetId hostId = JoinReadId(payload);
    // Reading past the end shows up as a negative bit count, so one test after several reads
    // covers them all. The two ids must also differ, or the table would hold two peers under one
    // id.
    if (payload.GetBitsLeft() < 0 || !JoinIsPeerId(myId) || !JoinIsPeerId(hostId) || myId == hostId) {
        ++g_NetRejectCounters.forged;
        return;
    }
    NetMatchPeer& host = *m_pHostPeer;
    if (!host.ReadJoinFlags(payload))
        return;
    host.ReadPlayers(payload);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    // The packet has been read in full by now, so this console takes its id and round only from
    // complete data. The failure returns above leave the status PEER_UNKNOWN, so a later copy is
    // still accepted.
    m_pMyPeer->init_my_data();
    m_pMyPeer->SetId(myId);
    m_pMyPeer->SetStatus(PEER_JOINING);
    net_printf("NetMatch: received join host data, my ID is %d\n", static_cast<int>(static_cast<uint16_t>(myId)));
    m_uRoundId = round;
    m_uLastRoundId = round;
    host.SetId(hostId);
    host.SetStatus(PEER_LOBBY);
    // Both ids have just changed, so the table must be sorted again before a search by id.
    SortPeerList();
    host.SetupVoice();
    SetupStateInOutManagers(host);
}

void NetMatch::client_got_new_peer(NetInPacket& payload)
{
    const NetId id = JoinReadId(payload);
    NetAddr addr;
    addr.Read(payload);
    if (payload.GetBitsLeft() < 0 || !JoinIsPeerId(id)) {
        ++g_NetRejectCounters.forged;
        return;
    }
    if (BinarySearchPeer(id) != nullptr)
        return;
    // Two peers at one address could not be told apart on arrival.
    if (FindPeerByAddr(addr) != nullptr) {
        ++g_NetRejectCounters.forged;
        return;
    }
    // The peer is added before its flags and players are read into it, so each failure below must
    // remove it again.
    NetMatchPeer* peer = AddPeer();
    if (peer == nullptr)
        return;
    if (!peer->ReadJoinFlags(payload)) {
        RemovePeer(peer);
        return;
    }
    peer->ReadPlayers(payload);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        RemovePeer(peer);
        return;
    }
    net_printf("NetMatch: adding new peer %d\n", static_cast<int>(static_cast<uint16_t>(id)));
    // The last entry fills the gap, so order is not kept: removing 50 from 50, 40, 30 leaves 30,
    // 40.
    for (uint32_t i = 0; i < m_uNumUnknownPeers; ++i) {
        if (m_UnknownPeers[i] != id)
            continue;
        m_UnknownPeers[i] = m_UnknownPeers[--m_uNumUnknownPeers];
        break;
    }
    peer->SetId(id);
    peer->SetAddr(addr);
    peer->SetStatus(PEER_JOINING);
    SortPeerList();
    SetupStateInOutManagers(*peer);
    peer->SetupVoice();
}

void NetMatch::write_peers_list_packet(NetOutPacket& packet) const
{
    // No count is written: the reader divides the length by 16 bits. The ids go out in table
    // order, largest first, which ClientReadStatePeersList insists on.
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        const NetMatchPeer& peer = *m_pPeers[i];
        if (peer.GetStatus() != PEER_UNKNOWN && !peer.IsDying())
            peer.GetId().Write(packet);
    }
}

void NetMatch::write_state_match_packet(NetOutPacket& packet) const
{
    // ClientReadStateMatch reads these four in the same order, so both must change together.
    packet.Write(m_uRoundId, kJoinRoundBits);
    packet.Write(m_uLastRoundId, kJoinRoundBits);
    m_Options.write(packet);
    m_Setup.write(packet);
}

void NetMatch::fill_host_Sequence_packets()
{
    m_HostStatePeersListPacket.Start();
    write_peers_list_packet(m_HostStatePeersListPacket);
    m_HostStatePeersListPacket.End();
    m_HostStateMatchPacket.Start();
    write_state_match_packet(m_HostStateMatchPacket);
    m_HostStateMatchPacket.End();
}

void NetMatch::ClientReadStatePeersList(NetInPacket& payload, NetMatchPeer& hostPeer)
{
    // The count comes from the length: 48 bits hold 3 ids. It is checked before the ids are read,
    // because the array below has room for kMaxPeers.
    const uint32_t count = static_cast<uint32_t>(payload.GetBitsLeft()) / kJoinIdBits;
    if (count > kMaxPeers) {
        ++g_NetRejectCounters.overCount;
        return;
    }
    NetId listed[kMaxPeers];
    for (uint32_t i = 0; i < count; ++i) {
        listed[i] = JoinReadId(payload);
        // The host lists its table in order, largest id first, once each.
        if (!JoinIsPeerId(listed[i]) || (i > 0 && static_cast<uint16_t>(listed[i]) >= static_cast<uint16_t>(listed[i - 1]))) {
            ++g_NetRejectCounters.forged;
            return;
        }
    }
    if (m_pMyPeer->GetStatus() == PEER_JOINING)
        m_pMyPeer->SetStatus(PEER_TO_PEER_TESTS);
    // The unknown list is rebuilt from each accepted peer list, while the check list is filled by
    // the first one alone.
    m_uNumUnknownPeers = 0;
    const bool first = !m_bCheckListBuilt;
    m_bCheckListBuilt = true;
    const NetId myId = m_pMyPeer->GetId();
    uint32_t checkRead = 0;
    uint32_t checkKept = 0;
    uint32_t table = 0;
    NetMatchPeer* gone[kMaxPeers];
    uint32_t numGone = 0;
    // Peers the host no longer lists go; this console and its host stay
    // whatever the list says.
    const auto drop = [&](NetMatchPeer* peer) {
        if (peer != m_pMyPeer && peer != &hostPeer)
            gone[numGone++] = peer;
    };
    // Walks the list, the table and the check list together in one pass, which works because they
    // run from the largest id down. With 50, 40, 30 in the table and 50, 30, 20 listed, 40 is
    // dropped and 20 becomes unknown.
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = listed[i];
        if (first) {
            if (listed[i] != myId)
                m_CheckPeers[m_uNumCheckPeers++] = listed[i];
        } else {
            // Later lists only shrink the check list, so consoles that join afterwards are not
            // added to this one's tests. Kept ids move to the front; checkKept never passes
            // checkRead, so no unread entry is overwritten.
            while (checkRead < m_uNumCheckPeers && static_cast<uint16_t>(m_CheckPeers[checkRead]) > id)
                ++checkRead;
            if (checkRead < m_uNumCheckPeers && m_CheckPeers[checkRead] == listed[i])
                m_CheckPeers[checkKept++] = m_CheckPeers[checkRead++];
        }
        while (table < m_uNumPeers && static_cast<uint16_t>(m_pPeers[table]->GetId()) > id)
            drop(m_pPeers[table++]);
        if (table < m_uNumPeers && m_pPeers[table]->GetId() == listed[i])
            ++table;
        else if (m_uNumUnknownPeers < kMaxPeers)
            m_UnknownPeers[m_uNumUnknownPeers++] = listed[i];
    }
    if (!first)
        m_uNumCheckPeers = static_cast<uint8_t>(checkKept);
    while (table < m_uNumPeers)
        drop(m_pPeers[table++]);
    for (uint32_t i = 0; i < numGone; ++i)
        gone[i]->SetStatus(PEER_DYING);
}

void NetMatch::ClientReadStateMatch(NetInPacket& payload, NetMatchPeer&)
{
    const uint8_t round = static_cast<uint8_t>(payload.Read(kJoinRoundBits));
    const uint8_t lastRound = static_cast<uint8_t>(payload.Read(kJoinRoundBits));
    // Reading into copies means that a refused or truncated packet leaves the current rounds,
    // options and setup untouched.
    NetMatchOptions options = m_Options;
    NetMatchSetup setup;
    if (!options.read(payload, NetLocals::CanUsersReceiveContent()))
        return; // counted by the reader
    setup.read(payload);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    m_uRoundId = round;
    m_uLastRoundId = lastRound;
    m_Options = options;
    m_Setup = setup;
}

void NetMatch::UpdatePeerToPeerCheck()
{
    if (m_pMyPeer->GetStatus() != PEER_TO_PEER_TESTS || m_uNumCheckPeers == 0)
        return;
    bool passed = true;
    for (uint32_t i = 0; i < m_uNumCheckPeers; ++i) {
        NetMatchPeer* peer = BinarySearchPeer(m_CheckPeers[i]);
        // A peer passes once its latency is known. One not in the table yet only delays the
        // result, while one whose alive time reaches the limit without a latency makes this
        // console ask the host to kick it.
        if (peer != nullptr && peer->IsLatencyKnown())
            continue;
        passed = false;
        if (peer != nullptr && peer->GetAliveTime() >= RealTimeFrames(kPeerCheckFrames)) {
            net_printf("NetMatch: Peer to peer connectivity to %d failed\n",
                       static_cast<int>(static_cast<uint16_t>(m_CheckPeers[i])));
            m_pHostPeer->KickMe();
            return;
        }
    }
    if (!passed)
        return;
    // Emptying the list keeps the checks from running again. A console whose team is not present
    // yet waits in PEER_TEAM_TEST instead of going to the lobby.
    m_uNumCheckPeers = 0;
    if (m_pTeam == nullptr || IsTeamPresent())
        Run();
    else
        m_pMyPeer->SetStatus(PEER_TEAM_TEST);
}

void NetMatch::Run()
{
    m_pMyPeer->SetStatus(PEER_LOBBY);
    ResetRoster();
    if (m_pTeam != nullptr)
        m_pTeam->SetMatchId(m_Presence.GetId());
}

void NetMatch::SetupStateInOutManagers(NetMatchPeer& peer)
{
    NetStateOutManager& out = peer.GetStateOutManager();
    NetStateInManager& in = peer.GetStateInManager();
    // Streams 0 and 1 run from host to client, the others both ways. A client reads those two from
    // its host peer alone, so m_bHost and m_pHostPeer must be settled before this is called; after
    // a host change FinishMigration adds them for the new host.
    if (m_bHost) {
        out.Add(NetPacket::STATE_DATA_0 + 0, &m_HostStatePeersListPacket);
        out.Add(NetPacket::STATE_DATA_0 + 1, &m_HostStateMatchPacket);
    } else if (&peer == m_pHostPeer) {
        in.Add(NetPacket::STATE_DATA_0 + 0, net_client_read_state_peers_list_callback, this);
        in.Add(NetPacket::STATE_DATA_0 + 1, net_client_read_state_match_callback, this);
    }
    out.Add(NetPacket::STATE_DATA_0 + 2, &m_StatePeerPacket);
    out.Add(NetPacket::STATE_DATA_0 + 3, &m_PlayerPeerPacket);
    out.Add(NetPacket::STATE_DATA_0 + 5, &m_MiiDataPeerPacket);
    in.Add(NetPacket::STATE_DATA_0 + 2, net_peer_read_state_peer_callback, this);
    in.Add(NetPacket::STATE_DATA_0 + 3, net_peer_read_player_peer_callback, this);
    in.Add(NetPacket::STATE_DATA_0 + 5, net_peer_read_mii_data_peer_callback, this);
}

bool NetMatch::net_client_read_state_peers_list_callback(NetInPacket& payload, void* peer, void* match)
{
    static_cast<NetMatch*>(match)->ClientReadStatePeersList(payload, *static_cast<NetMatchPeer*>(peer));
    return true;
}

bool NetMatch::net_client_read_state_match_callback(NetInPacket& payload, void* peer, void* match)
{
    static_cast<NetMatch*>(match)->ClientReadStateMatch(payload, *static_cast<NetMatchPeer*>(peer));
    return true;
}

bool NetMatch::net_peer_read_state_peer_callback(NetInPacket& payload, void* peer, void*)
{
    static_cast<NetMatchPeer*>(peer)->ReadState(payload);
    return true;
}

bool NetMatch::net_peer_read_player_peer_callback(NetInPacket& payload, void* peer, void*)
{
    NetMatchPeer& from = *static_cast<NetMatchPeer*>(peer);
    const uint32_t count = payload.Read(kJoinPlayerCountBits);
    // The count is bounded before it becomes the peer's player count; an oversized one changes
    // nothing and is counted as forged.
    if (payload.GetBitsLeft() < 0 || count > NetMatchPeer::kMaxPlayers) {
        ++g_NetRejectCounters.forged;
        return true;
    }
    from.SetNumPlayers(count);
    from.ReadPlayers(payload);
    from.ReconfigureVoice();
    return true;
}

bool NetMatch::net_peer_read_mii_data_peer_callback(NetInPacket& payload, void* peer, void*)
{
    static_cast<NetMatchPeer*>(peer)->ReadMiiData(payload);
    return true;
}
