/*
 * Drives a match from connection to play, one step per Update. Connected creates the first peers
 * and moves to STATE_PEER_SETUP; from then on UpdateActive reads what arrived, updates the peers,
 * writes this console's state and sends. Joining advances by peer status: talk_to_host and
 * talk_to_client pick what to send from it, and the match becomes active once this console's own
 * peer is in the lobby or a round. Failures mostly mark a peer as dying, which HasFailed or
 * UpdatePeers acts on in a later frame.
 */
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetGameLogic.h"
#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/boards/NetBoardsRankings.h"
#include "online/match/NetMatch.h"
#include "online/play/NetPlay.h"
#include "online/match/NetTeam.h"
#include "online/voice/NetVoiceManager.h"

namespace {

// The voice context the local players are added to, and the one asked later who is talking.
constexpr uint32_t kUpdateVoiceContext = 0;

} // namespace

void NetMatch::Update()
{
    if (m_eState != STATE_IDLE && m_eState != STATE_ERROR) {
        // Before anything the stall's aftermath brings (the host's link
        // closed, the host's peer gone silent) fails the match for another
        // reason.
        if (m_eState != STATE_CONNECTING)
            NoteOwnStall();
        // An error here ends the match before any peer is touched, in whatever running state it
        // is.
        m_Presence.Update();
        if (m_Presence.IsError())
            GotoError();
        else if (m_eState == STATE_CONNECTING)
            Connected();
        else
            UpdateActive();
    }
    // Runs in every state, idle and error included, and after the state's own work.
    m_Notifications.Update(*this);
}

// A client stalled (its machine busy) for longer than a host waits for a
// silent client has been dropped by its host, whether or not the host's
// kick reaches it among what piled up meanwhile.
void NetMatch::NoteOwnStall()
{
    const OSTime now = OSGetTime();
    // Frames become milliseconds, then ticks, the unit OSGetTime counts in.
    const OSTime limit = OSMillisecondsToTicks(OSTime{RealTimeFrames(kClientTimeoutFrames)} * kMsPerFrame);
    // A time of 0 means there is no earlier update to measure from. A host is exempt, as no host
    // waits for it.
    if (!m_bHost && m_LastUpdateTime != 0 && now - m_LastUpdateTime >= limit)
        m_bKickedOut = true;
    m_LastUpdateTime = now;
}

// Once the presence has a connection: this console's peer, and on a
// joining console the host's.
void NetMatch::Connected()
{
    if (!m_Presence.IsRunning())
        return;
    NetMatchPeer* me = AddPeer();
    if (me == nullptr) {
        GotoError();
        return;
    }
    if (NetVoiceManager* voice = g_NetManager.GetVoiceManager(); voice != nullptr)
        voice->AddContext(kUpdateVoiceContext, m_Locals);
    me->SetAddr(m_Presence.GetMyAddr());
    m_pMyPeer = me;
    if (m_Presence.IsHost()) {
        m_bHost = true;
        // On the host both pointers name one peer, which is why later code compares against each
        // of them before treating a peer as remote.
        m_pHostPeer = me;
        me->SetId(NetId::GetPeerNetId());
        me->init_my_data();
        // With a team the lobby waits until UpdateTeamCheck has seen the partner and calls Run.
        me->SetStatus(m_pTeam != nullptr ? PEER_TEAM_TEST : PEER_LOBBY);
        if (m_pTeam == nullptr)
            ResetRoster();
    } else {
        m_bHost = false;
        me->init_my_data();
        // This status makes talk_to_host send the join request.
        me->SetStatus(PEER_UNKNOWN);
        m_pHostPeer = AddPeer();
        if (m_pHostPeer == nullptr) {
            GotoError();
            return;
        }
        NetAddr hostAddr;
        hostAddr.Set(m_Presence.GetId());
        m_pHostPeer->SetAddr(hostAddr);
    }
    SortPeerList();
    m_uRecentPlayerNum = 0;
    m_uRecentPlayerPos = 0;
    m_eState = STATE_PEER_SETUP;
}

bool NetMatch::HasFailed() const
{
    // A team fails with its own error, or once, while the match runs, either
    // member is back in the team's lobby or the partner's console is gone.
    if (m_pTeam != nullptr &&
        (m_pTeam->IsError() || (m_eState == STATE_ACTIVE && (m_pTeam->IsInLobby(false) || m_pTeam->IsInLobby(true) ||
                                                            !IsTeamPresent()))))
        return true;
    // The null tests come first so that IsDying has a peer to ask; UpdateActive relies on them
    // when it uses m_pMyPeer without a check.
    return m_pMyPeer == nullptr || m_pHostPeer == nullptr || m_pMyPeer->IsDying() || m_pHostPeer->IsDying();
}

// The order matters: input is read before this console's own data is refreshed, and sending comes
// last, so what goes out reflects this frame. Game logic runs only once the match is active, after
// the peers are up to date.
void NetMatch::UpdateActive()
{
    if (HasFailed()) {
        GotoError();
        return;
    }
    read_input();
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        m_pPeers[i]->GetStateInManager().UpdateCallbacks();
        m_pPeers[i]->GetReliableInManager().UpdateCallbacks();
    }
    m_pMyPeer->set_my_data();
    UpdatePeers();
    // Tested again because UpdatePeers has run since HasFailed looked, and the code below
    // dereferences both.
    if (m_pMyPeer == nullptr || m_pHostPeer == nullptr)
        return;
    if (m_eState == STATE_ACTIVE) {
        g_NetGameLogic.Update();
        if (m_pPlay != nullptr)
            m_pPlay->Update();
    }
    WriteMyStatePackets();
    if (m_bHost && m_bAutoGenerateRoster && m_eState == STATE_ACTIVE && !HasRoundStarted())
        GenerateRoster();
    if (m_bHost)
        fill_host_Sequence_packets();
    ServeOnePeer();
    // Comes at the end, so game logic and the team checks of HasFailed begin with the next frame.
    if (m_eState == STATE_PEER_SETUP &&
        (m_pMyPeer->GetStatus() == PEER_LOBBY || m_pMyPeer->GetStatus() == PEER_IN_ROUND)) {
        m_eState = STATE_ACTIVE;
        NetBoardsRankings* rankings = g_NetManager.GetBoardsRankings();
        if (rankings != nullptr && m_Options.IsRanked() &&
            m_Options.GetMatchMode() == NetMatchOptions::MATCH_MODE_SINGLE_RACE)
            rankings->Init(this, NetManager::GetBoardsLocalStore());
    }
}

void NetMatch::UpdatePeers()
{
    NetVoiceManager* voice = g_NetManager.GetVoiceManager();
    // Walks backwards so that removing a peer does not make the loop skip one it has yet to visit.
    // A dying host or own peer is left in place for HasFailed to find.
    for (uint32_t i = m_uNumPeers; i-- > 0;) {
        NetMatchPeer* peer = m_pPeers[i];
        if (peer->IsDying() && peer != m_pMyPeer && peer != m_pHostPeer) {
            RemovePeer(peer);
            continue;
        }
        peer->Update();
        for (uint32_t p = 0; p < peer->GetNumPlayers(); ++p) {
            NetMatchPlayer& player = peer->GetPlayer(p);
            player.Update();
            if (!peer->GetVoice().IsInitialised())
                continue;
            player.SetMicrophone(peer->GetVoice().IsMicrophone(p));
            if (voice != nullptr && voice->IsTalking(kUpdateVoiceContext, player.GetOnlineId()))
                player.SetTalking();
        }
    }
    // The local players' microphone and talking state come from the voice manager by player index,
    // while remote players use their peer's voice data and online id.
    for (uint32_t p = 0; p < m_pMyPeer->GetNumPlayers(); ++p) {
        NetMatchPlayer& player = m_pMyPeer->GetPlayer(p);
        if (voice == nullptr)
            break;
        player.SetMicrophone(voice->IsMicrophone(kUpdateVoiceContext, p));
        if (voice->IsTalking(kUpdateVoiceContext, p))
            player.SetTalking();
    }
    // This console never serves or pings itself, so its own timers are cleared by hand rather than
    // left to grow.
    m_pMyPeer->ClearMatchDataTime();
    m_pMyPeer->ClearHeartBeatTime();
    m_pMyPeer->ClearIdleTime();
    // The status is read afresh for each test, so a step that changes it can lead into a later one
    // in the same frame.
    if (m_pMyPeer->GetStatus() == PEER_TO_PEER_TESTS)
        UpdatePeerToPeerCheck();
    if (m_pMyPeer->GetStatus() == PEER_START_MIGRATING && m_uNumPeers > 1)
        UpdateStartMigration();
    if (m_pMyPeer->GetStatus() == PEER_TEAM_TEST)
        UpdateTeamCheck();
}

// A team waits for its partner among the peers; without one in time the
// host sends everyone away and a client asks to leave.
void NetMatch::UpdateTeamCheck()
{
    if (IsTeamPresent()) {
        Run();
        return;
    }
    // Until the limit passes, keep waiting. After it, this runs every frame while the status stays
    // PEER_TEAM_TEST, so the request or the kicks repeat.
    if (m_pMyPeer->GetAliveTime() < RealTimeFrames(kTeamCheckFrames))
        return;
    if (!m_bHost) {
        m_pHostPeer->KickMe();
        return;
    }
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        if (m_pPeers[i] == m_pMyPeer)
            continue;
        net_printf("net: NetMatch::UpdateTeamCheck() .. Error UpdateTeamCheck!\n");
        m_pPeers[i]->KickYou(0);
    }
}

void NetMatch::WriteMyStatePackets()
{
    // In any other status the three packets keep what was last written to them.
    if (m_pMyPeer->GetStatus() != PEER_LOBBY && m_pMyPeer->GetStatus() != PEER_IN_ROUND)
        return;
    m_StatePeerPacket.Start();
    m_pMyPeer->WriteState(m_StatePeerPacket);
    m_StatePeerPacket.End();
    m_PlayerPeerPacket.Start();
    m_PlayerPeerPacket.Write(m_pMyPeer->GetNumPlayers(), 8);
    m_pMyPeer->WritePlayers(m_PlayerPeerPacket);
    m_PlayerPeerPacket.End();
    m_MiiDataPeerPacket.Start();
    m_pMyPeer->WriteMiiData(m_MiiDataPeerPacket);
    m_MiiDataPeerPacket.End();
}

// Spreads the sending over frames: the remote peer that has waited longest past the limit gets its
// turn, and clearing its time puts it at the back. Equal waits go to the lower index: of 12, 20
// and 20 frames, all past the limit, the second peer is served.
void NetMatch::ServeOnePeer()
{
    NetMatchPeer* served = nullptr;
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer* peer = m_pPeers[i];
        if (peer != m_pMyPeer && peer->GetMatchDataTime() > kServeAfterFrames &&
            (served == nullptr || peer->GetMatchDataTime() > served->GetMatchDataTime()))
            served = peer;
    }
    if (served != nullptr) {
        if (m_bHost) {
            // The dying client still gets this turn's flush, which lets a waiting kick go out
            // before UpdatePeers removes it.
            if (!talk_to_client(*served))
                served->SetStatus(PEER_DYING);
        } else if (served == m_pHostPeer && !talk_to_host()) {
            // The host's peer is dying whenever talk_to_host returns false, so nothing more is
            // sent and HasFailed ends the match on the next update.
            return;
        }
        if (!served->IsLatencyKnown()) {
            NetSizedOutPacket<1> ping;
            ping.Write(served->GetNewPingId(), 8);
            served->send_packet(NetPacket::PING, ping);
        }
        served->SendStatePackets();
        served->ClearMatchDataTime();
    }
    // Both run even when no peer was due, as packets may have been queued elsewhere in the frame.
    SendKeepAlives();
    FlushPeers();
}

void NetMatch::SendKeepAlives()
{
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& peer = *m_pPeers[i];
        if (&peer == m_pMyPeer)
            continue;
        // A packet already waiting goes out in FlushPeers and does a keep-alive's work, so the
        // timer restarts. A peer still joining gets no keep-alives.
        if (peer.GetStatus() == PEER_UNKNOWN || peer.IsPacketReady()) {
            peer.ClearHeartBeatTime();
        } else if (!peer.IsDying() && peer.GetHeartBeatTime() > kKeepAliveFrames) {
            peer.send_packet(NetPacket::KEEP_ALIVE, NetSizedOutPacket<1>());
            peer.ClearHeartBeatTime();
        }
    }
}

void NetMatch::FlushPeers()
{
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        NetMatchPeer& peer = *m_pPeers[i];
        if (&peer == m_pMyPeer || !peer.IsPacketReady())
            continue;
        // Reliable packets must be handed over before flush_packet to leave in this frame.
        peer.SendReliablePackets();
        peer.flush_packet();
    }
}

bool NetMatch::talk_to_host()
{
    if (m_pHostPeer->IsDying())
        return false;
    if (m_pHostPeer->GetIdleTime() >= RealTimeFrames(kHostTimeoutFrames)) {
        net_printf("NetMatch: host's connection timed out\n");
        m_pHostPeer->SetStatus(PEER_DYING);
        return false;
    }
    NetSizedOutPacket<256> packet;
    // Join messages are sent again on each turn until the status moves on, so a lost one needs no
    // separate retry.
    switch (m_pMyPeer->GetStatus()) {
    case PEER_UNKNOWN:
        net_printf("NetMatch: sending join request (%d players, type %d)\n",
                   static_cast<int>(m_pMyPeer->GetNumPlayers()), static_cast<int>(m_pMyPeer->GetJoinType()));
        m_pMyPeer->WriteJoinFlags(packet);
        m_pHostPeer->send_packet(NetPacket::JOIN_REQUEST, packet);
        break;
    case PEER_JOINING:
        net_printf("NetMatch: sending join client data\n");
        m_pMyPeer->WritePlayers(packet);
        m_pHostPeer->send_packet(NetPacket::JOIN_CLIENT_DATA, packet);
        break;
    default:
        if (m_uNumUnknownPeers == 0)
            break;
        // Asks for one unknown peer per turn, in rotation: with three of them, index 0 is followed
        // by 1, 2 and 0 again. The bound is checked after the step because the list may have
        // shrunk since the last turn.
        m_uUnknownPeerRequest = static_cast<uint8_t>(m_uUnknownPeerRequest + 1);
        if (m_uUnknownPeerRequest >= m_uNumUnknownPeers)
            m_uUnknownPeerRequest = 0;
        m_UnknownPeers[m_uUnknownPeerRequest].Write(packet);
        m_pHostPeer->send_packet(NetPacket::PEER_REQUEST, packet);
        break;
    }
    return true;
}

bool NetMatch::talk_to_client(NetMatchPeer& peer)
{
    if (peer.GetIdleTime() >= RealTimeFrames(kClientTimeoutFrames)) {
        net_printf("net: client connection idle timeout for %d\n", static_cast<int>(static_cast<uint16_t>(peer.GetId())));
        // A console held up past the limit hears, once it runs again, that
        // it was dropped, rather than taking its host for gone.
        peer.KickYou(0);
        // False makes ServeOnePeer mark the peer as dying.
        return false;
    }
    NetSizedOutPacket<256> packet;
    if (peer.GetStatus() == PEER_UNKNOWN) {
        // Until the joiner's players arrive; a refused joiner has no id.
        if (!peer.GetId().IsInitialised())
            return true;
        peer.GetId().Write(packet);
        packet.Write(m_uLastRoundId, 8);
        m_pMyPeer->GetId().Write(packet);
        m_pMyPeer->WriteJoinFlags(packet);
        m_pMyPeer->WritePlayers(packet);
        peer.send_packet(NetPacket::JOIN_HOST_DATA, packet);
        return true;
    }
    if (peer.GetNumPeersNeeded() == 0)
        return true;
    // Popped before the lookup, so an id that no longer matches a peer is dropped instead of
    // blocking the ones behind it.
    const NetMatchPeer* needed = BinarySearchPeer(peer.PopPeerNeeded());
    if (needed == nullptr || needed == &peer)
        return true;
    needed->GetId().Write(packet);
    needed->GetAddr().Write(packet);
    needed->WriteJoinFlags(packet);
    needed->WritePlayers(packet);
    peer.send_packet(NetPacket::NEW_PEER, packet);
    return true;
}
