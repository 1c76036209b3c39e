// Host migration: the consoles of a running match agree on a new host
// without a central decision. Each enters the migration, waits for all its
// peers to have entered it, and runs the same election on the same table.
#include "online/NetLog.h"
#include "online/match/NetMatch.h"

namespace {

// Ids from here up are not handed to consoles.
constexpr uint16_t kMigrationIdLimit = 0xFFFC;

} // namespace

bool NetMatch::IsMigrating() const
{
    return m_pMyPeer != nullptr && m_pMyPeer->GetMigrationState() != NetMatchPeer::kMigration_Off;
}

bool NetMatch::StartMigration(uint32_t reason, bool excludeHost)
{
    if (m_eState != STATE_ACTIVE)
        return false;
    net_printf("--> StartMigration()\n");
    m_MigrationReason = reason;
    m_uMigrationTimer = 0;
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& peer = *m_pPeers[i];
        if (peer.GetMigrationState() != NetMatchPeer::kMigration_Off)
            continue;
        if (&peer == m_pMyPeer) {
            if (peer.GetStatus() != PEER_START_MIGRATING && peer.GetStatus() != PEER_MIGRATING)
                peer.SetStatus(PEER_START_MIGRATING);
            if (m_bHost)
                peer.SetMigrationState(NetMatchPeer::kMigration_Started);
        } else if (&peer == m_pHostPeer && excludeHost) {
            peer.SetMigrationState(NetMatchPeer::kMigration_Started);
        } else {
            peer.SendStartMigrationMessage(reason);
        }
    }
    m_pMyPeer->SetMigrationState(m_bHost ? NetMatchPeer::kMigration_WaitingForTransfer
                                         : NetMatchPeer::kMigration_Started);
    return true;
}

void NetMatch::StartPeersMigrating(uint32_t reason)
{
    // A hand-over for a gone host is this console's own business once it
    // has heard the host left (a console slower to elect asks after the
    // others have handed over, and would start another).
    if (m_eState != STATE_ACTIVE || (reason == kMigrationHostLeft && !m_bHostLeft))
        return;
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& peer = *m_pPeers[i];
        peer.SetMigrationState(&peer == m_pMyPeer && m_bHost ? NetMatchPeer::kMigration_WaitingForTransfer
                                                             : NetMatchPeer::kMigration_Started);
        peer.SetStatus(PEER_START_MIGRATING);
    }
    m_uMigrationTimer = 0;
    m_MigrationReason = reason;
}

void NetMatch::ClientReadyToMigrate(NetMatchPeer* sender)
{
    if (!m_bHost || sender == nullptr)
        return;
    if (sender->GetMigrationState() == NetMatchPeer::kMigration_Off)
        net_printf("Warning: Received CLIENT_READY_TO_MIGRATE, while not migrating\n");
    else
        sender->SetMigrationState(NetMatchPeer::kMigration_WaitingForTransfer);
}

NetId NetMatch::ElectNewHost(bool playingOnly) const
{
    uint16_t best = kMigrationIdLimit;
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        const NetMatchPeer& peer = *m_pPeers[i];
        if (&peer == m_pHostPeer || (playingOnly && !peer.IsPlaying()))
            continue;
        const uint16_t id = peer.GetId();
        if (id < best)
            best = id;
    }
    return best == kMigrationIdLimit ? NetId() : NetId(best);
}

void NetMatch::UpdateStartMigration()
{
    if (++m_uMigrationTimer > RealTimeFrames(kMigrateTimeoutFrames)) {
        net_printf("--> UpdateStartMigration: m_uMigrationTimer>MIGRATE_TIMEOUT\n");
        m_pMyPeer->SetStatus(PEER_DYING);
        m_pMyPeer->SetMigrationState(NetMatchPeer::kMigration_Off);
        m_pMyPeer->SetFinishMigration(false);
        return;
    }
    for (uint32_t i = 0; i < m_uNumPeers; ++i)
        if (m_pPeers[i]->GetMigrationState() == NetMatchPeer::kMigration_Off)
            return;
    net_printf("***** All peers are ready to Migrate ... *****\n");
    // The longest-standing console has the smallest id; in a round the
    // racing consoles come first.
    NetId chosen;
    if (HasRoundStarted())
        chosen = ElectNewHost(true);
    if (!chosen.IsInitialised())
        chosen = ElectNewHost(false);
    NetMatchPeer* newHost = BinarySearchPeer(chosen);
    if (newHost == nullptr) {
        net_printf("Error: unable to find a new host for migration\n");
        m_pMyPeer->SetStatus(PEER_LOBBY);
        return;
    }
    net_printf("***** Oldest Peer is %s *****\n", newHost->GetPlayer(0).GetName());
    m_pNewHost = newHost;
    m_Presence.StartMigrationClient(newHost->GetAddr(), newHost == m_pMyPeer);
    m_pMyPeer->SetStatus(PEER_MIGRATING);
    m_uMigrationTimer = 0;
    if (m_MigrationReason == kMigrationHostLeft)
        FinishMigration();
}

void NetMatch::HostLeft()
{
    if (m_eState == STATE_IDLE || m_bHost)
        return;
    // Mid-race the consoles still in it go on, when there are two or more
    // of them; every one of them hears it from the service and enters the
    // migration, the gone host left out. One that stalled past the time a
    // host waits for it was dropped already, whatever reached it since.
    if (m_eState == STATE_ACTIVE && HasRoundStarted() && m_pHostPeer != nullptr && m_pMyPeer != nullptr &&
        m_uNumPeers > 2 && !m_bKickedOut && !IsMigrating()) {
        net_printf("net: the host left: handing the match on\n");
        m_bHostLeft = true;
        StartMigration(kMigrationHostLeft, true);
        return;
    }
    if (m_pHostPeer != nullptr)
        m_pHostPeer->SetStatus(PEER_DYING);
    TriggerError();
}

void NetMatch::FinishMigration()
{
    NetMatchPeer* gone = m_pHostPeer;
    m_bHostLeft = false;
    m_pHostPeer = m_pNewHost;
    m_bHost = m_pHostPeer == m_pMyPeer;
    m_pNewHost = nullptr;
    m_uMigrationTimer = 0;
    if (gone != nullptr && gone != m_pHostPeer)
        RemovePeer(gone);
    // The others' statuses were set to the migration's here; what they send
    // next only says what changes, so they go back to the round's.
    const NetMatchPeerState status = HasRoundStarted() ? PEER_IN_ROUND : PEER_LOBBY;
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& peer = *m_pPeers[i];
        peer.SetMigrationState(NetMatchPeer::kMigration_Off);
        peer.SetFinishMigration(false);
        if (peer.GetStatus() == PEER_START_MIGRATING || peer.GetStatus() == PEER_MIGRATING)
            peer.SetStatus(status);
    }
    // The new host's streams of the peer list and the match state.
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& peer = *m_pPeers[i];
        if (&peer == m_pMyPeer)
            continue;
        if (m_bHost) {
            peer.GetStateOutManager().Add(NetPacket::STATE_DATA_0 + 0, &m_HostStatePeersListPacket);
            peer.GetStateOutManager().Add(NetPacket::STATE_DATA_0 + 1, &m_HostStateMatchPacket);
        } else if (&peer == m_pHostPeer) {
            peer.GetStateInManager().Add(NetPacket::STATE_DATA_0 + 0, net_client_read_state_peers_list_callback, this);
            peer.GetStateInManager().Add(NetPacket::STATE_DATA_0 + 1, net_client_read_state_match_callback, this);
        }
    }
    m_pMyPeer->SetStatus(PEER_LOBBY);
    m_pMyPeer->set_my_data();
    const char* name = m_pHostPeer->GetNumPlayers() > 0 ? m_pHostPeer->GetPlayer(0).GetName() : "";
    net_printf("***** %s hosts the match now *****\n", name);
    m_Notifications.AddNotification(kNotify_HostChanged, name);
}
