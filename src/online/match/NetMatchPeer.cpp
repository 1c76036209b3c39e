/*
 * Holds what this console knows of one console in a match, and queues and reads the messages
 * exchanged with it. Outgoing messages, those of the state and reliable managers included, pass
 * through send_packet into one coalesced packet, which flush_packet sends to the peer's address.
 * The write and read methods form pairs without field markers, so both sides of a pair must change
 * together. ReadJoinFlags sets the player count that ReadPlayers and ReadState loop over, so it
 * has to run before them.
 */
#include "online/match/NetMatchPeer.h"

#include <cstdio>

#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/GameTime.h"
#include "online/NetAvatarHooks.h"
#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/match/NetTeam.h"
#include "online/voice/NetVoiceManager.h"
#include "platform/os/OSClock.h"

namespace {

constexpr uint8_t kPeerStateRequestType = NetPacket::STATE_REQUEST;
constexpr uint8_t kPeerStateAcksType = NetPacket::STATE_ACKS;
constexpr uint16_t kPeerReliableBudgetBytes = 70;
constexpr uint32_t kPeerMatchVoiceContext = 0;
constexpr uint32_t kPeerAvatarSlots = 7;
// Both consoles must agree on these channel numbers, because a reliable message is meant for the
// handler that reset() registers under its channel.
constexpr uint8_t kPeerStartMigrationChannel = 2;
constexpr uint8_t kPeerDoMigrationChannel = 3;
constexpr uint8_t kPeerKickOldHostChannel = 6;
constexpr uint32_t kPeerMigrationReasonBits = 32;
constexpr uint8_t kPeerCharSelectChannel = 8;
constexpr uint8_t kPeerCharSelectResultChannel = 9;

// The cast makes the value wrap after about 49.7 days; the unsigned subtraction in
// CalculateLatency still gives the right interval across a wrap, as in 0x00000010 - 0xFFFFFFF0 =
// 32 ms.
uint32_t PeerTimeNowMs() { return static_cast<uint32_t>(OSTicksToMilliseconds(OSGetTime())); }

NetVoiceManager* PeerVoiceManager() { return g_NetManager.GetVoiceManager(); }

// A peer brings this console into its migration; false when the message
// is cut short or the match cannot take part.
bool PeerJoinMigration(NetInPacket& payload, NetMatchPeer& from, NetMatch* match)
{
    const uint32_t reason = payload.Read(kPeerMigrationReasonBits);
    if (payload.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        return false;
    }
    if (match == nullptr || !match->IsRunning() || &from == match->GetMyPeer())
        return false;
    match->StartPeersMigrating(reason);
    return true;
}

} // namespace

NetMatchPeer::NetMatchPeer(NetMatch* match) : m_pMatch(match) { reset(); }

// Clears the peer but keeps m_pMatch, so it can be used again in the same match. The managers get
// `this` as the pointer that the static callbacks cast back to a peer, so the object must stay at
// its address while they are in use.
void NetMatchPeer::reset()
{
    m_uMatchDataTime = 0;
    m_uHeartBeatTime = 0;
    m_uIdleTime = 0;
    m_uAliveTime = 0;
    m_uLatency = 0;
    for (uint32_t i = 0; i < kPingHistory; ++i) {
        m_uPingTimes[i] = 0;
        m_uPingIds[i] = 0;
    }
    m_uPingIndex = 0;
    m_uNumNeedPeers = 0;
    m_StateOutManager.Reset();
    m_StateOutManager.Init(this, net_peer_state_send_callback, kPeerStateRequestType, kPeerStateAcksType);
    m_StateInManager.Reset();
    m_StateInManager.Init(this, net_peer_state_send_callback, kPeerStateRequestType, kPeerStateAcksType);
    m_ReliableOutManager.Reset();
    m_ReliableOutManager.Init(this, net_peer_state_send_callback, kPeerReliableBudgetBytes, NetPacket::RELIABLE_HEADER);
    m_ReliableInManager.Reset();
    m_ReliableInManager.Init(this, net_peer_state_send_callback, NetPacket::RELIABLE_HEADER, NetPacket::RELIABLE_ACKS);
    m_ReliableInManager.AddRecvCallback(kPeerStartMigrationChannel, start_migration_recv_callback, nullptr);
    m_ReliableInManager.AddRecvCallback(kPeerDoMigrationChannel, do_migration_recv_callback, nullptr);
    m_ReliableInManager.AddRecvCallback(kPeerKickOldHostChannel, kick_old_host_callback, nullptr);
    m_ReliableInManager.AddRecvCallback(kPeerCharSelectChannel, RecvCharSelectCallback, nullptr);
    m_ReliableInManager.AddRecvCallback(kPeerCharSelectResultChannel, RecvCharSelectResultCallback, nullptr);
    m_Id.Reset();
    m_CoalesceOutPacket.Reset();
    // SetupVoice gave the manager the address of m_Voice, so the removal goes through the manager
    // when there is one; only without it is the voice state reset directly.
    if (NetVoiceManager* voice = PeerVoiceManager(); voice != nullptr)
        voice->RemovePeer(&m_Voice, kPeerMatchVoiceContext);
    else
        m_Voice.Reset();
    mJoinType = JOIN_PUBLIC_USER;
    mType = PUBLIC;
    mStatus = PEER_UNKNOWN;
    mTeamStatus = TEAM_OFF;
    mTeamPartnerOnlineId = 0;
    mNumPlayers = 0;
    for (NetMatchPlayer& player : mPlayers)
        player.Reset();
    mAddr.Reset();
    mGameLogicState = 0;
    mJoinedGameLogic = false;
    mPingAcks = 0;
    mLatency = 0;
    mGameLogicInPacket.Reset(NetInSequencePacket::REJECT_SAME_AND_OLD);
    mLobbyRaceStateInPacket.Reset(NetInSequencePacket::REJECT_SAME_AND_OLD);
    m_bIsPlaying = false;
    m_bLobbyReady = false;
    m_bLobbyReturnRequest = false;
    m_bQuitting = false;
    m_eMigrationState = kMigration_Off;
    m_bFinishMigration = false;
}

void NetMatchPeer::Update()
{
    ++m_uMatchDataTime;
    ++m_uHeartBeatTime;
    // Silence is counted in steps that stand for time passing: a console
    // that runs carried steps to catch up after a stall of its own would
    // otherwise take a peer silent for a few seconds for gone.
    if (!GameTime::IsCatchUpStep())
        ++m_uIdleTime;
    ++m_uAliveTime;
}

void NetMatchPeer::SetId(NetId id)
{
    m_Id = id;
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        mPlayers[i].SetId(id.GetUserNetId(i));
}

// Counts a team as one pair: the leader stands for 2 and the member for 0, so their two peers
// together take 2 slots.
uint32_t NetMatchPeer::GetSlotUsers() const
{
    switch (mTeamStatus) {
    case TEAM_LEADER:
        return 2;
    case TEAM_MEMBER:
        return 0;
    default:
        return mNumPlayers;
    }
}

void NetMatchPeer::init_my_data()
{
    const NetLocals& locals = m_pMatch->GetLocals();
    // The order decides when several conditions hold: a spectator in a private match becomes
    // JOIN_SPECTATOR, not JOIN_PRIVATE.
    if (m_pMatch->IsSpectator())
        mJoinType = JOIN_SPECTATOR;
    else if (m_pMatch->IsPrivate())
        mJoinType = JOIN_PRIVATE;
    else if (m_pMatch->IsUserPlayer())
        mJoinType = JOIN_PUBLIC_USER_PLAYER;
    else
        mJoinType = JOIN_PUBLIC_USER;
    mType = mJoinType == JOIN_SPECTATOR ? SPECTATOR : mJoinType == JOIN_PRIVATE ? PRIVATE : PUBLIC;
    // A peer carries at most two players; further local users stay at home.
    mNumPlayers = locals.GetNumLocals() < kMaxPlayers ? locals.GetNumLocals() : kMaxPlayers;
    for (uint32_t i = 0; i < mNumPlayers; ++i)
        mPlayers[i].init_my_data(locals, i, m_pMatch->GetTeam(), m_pMatch->HasRoundStarted());
    // Without a team these fields are left as they were, which is TEAM_OFF and 0 after reset().
    if (const NetTeam* team = m_pMatch->GetTeam(); team != nullptr) {
        mTeamStatus = team->IsLeader() ? TEAM_LEADER : TEAM_MEMBER;
        mTeamPartnerOnlineId = team->GetOnlineId(true);
    }
    m_bIsPlaying = false;
}

void NetMatchPeer::set_my_data()
{
    // In a migration the other consoles keep the playing flag they last
    // read from this one, so this console keeps it too: they all elect the
    // new host from the same flags.
    if (mStatus != PEER_LOBBY && mStatus != PEER_IN_ROUND)
        return;
    mStatus = m_pMatch->HasRoundStarted() ? PEER_IN_ROUND : PEER_LOBBY;
    // All four conditions must hold; a lobby return request alone turns the flag off while the
    // round goes on, and WriteState sends the flag as it stands here.
    m_bIsPlaying = mStatus == PEER_IN_ROUND && mJoinedGameLogic && mGameLogicState == 3 && !m_bLobbyReturnRequest;
}

// Packs the join type from bit 4 up and the player count below it: type value 2 with 2 players
// gives 0x22, which ReadJoinFlags splits into 0x22 & 3 = 2 and (0x22 >> 4) & 3 = 2. The team
// status is not in the byte, so the reader must already hold the same mTeamStatus to know whether
// the partner's id follows.
void NetMatchPeer::WriteJoinFlags(NetOutPacket& packet) const
{
    packet.Write((mJoinType << 4) | mNumPlayers, 8);
    if (mTeamStatus == TEAM_MEMBER)
        packet.Write64(mTeamPartnerOnlineId);
}

bool NetMatchPeer::ReadJoinFlags(NetInPacket& packet)
{
    const uint32_t flags = packet.Read(8);
    const uint32_t players = flags & 3u;
    // Two bits could say 3, but a peer holds two players at most.
    if (packet.GetBitsLeft() < 0 || players > kMaxPlayers) {
        ++g_NetRejectCounters.forged;
        return false;
    }
    // Stored only after the test above, because this count bounds the loops over mPlayers in the
    // other methods.
    mNumPlayers = players;
    mJoinType = static_cast<JoinType>((flags >> 4) & 3u);
    // Bit 5 is the upper bit of the join type; when it is clear the peer is PUBLIC, whatever the
    // lower bit says.
    mType = (flags & 0x20u) == 0 ? PUBLIC : mJoinType == JOIN_PRIVATE ? PRIVATE : SPECTATOR;
    if (mTeamStatus == TEAM_MEMBER)
        mTeamPartnerOnlineId = packet.Read64();
    return true;
}

// A leader's partner id travels here, a member's with the join flags. ReadPlayers branches on its
// own mTeamStatus, so a differing status would shift all the player data behind the id.
void NetMatchPeer::WritePlayers(NetOutPacket& packet) const
{
    if (mTeamStatus == TEAM_LEADER)
        packet.Write64(mTeamPartnerOnlineId);
    for (uint32_t i = 0; i < mNumPlayers; ++i)
        mPlayers[i].write_player(packet);
}

void NetMatchPeer::ReadPlayers(NetInPacket& packet)
{
    if (mTeamStatus == TEAM_LEADER)
        mTeamPartnerOnlineId = packet.Read64();
    for (uint32_t i = 0; i < mNumPlayers; ++i) {
        mPlayers[i].read_player(packet);
        if (m_pMatch != nullptr)
            m_pMatch->AddRecentPlayer(mPlayers[i].GetOnlineId());
    }
}

// The first byte holds the status in bits 0 to 3, players minus one in bit 4, then playing, lobby
// return and ready in bits 5, 6 and 7. Two players, playing and ready, give 0x10 | 0x20 | 0x80 =
// 0xB0 plus the status. No players and one player both leave bit 4 clear.
void NetMatchPeer::WriteState(NetOutPacket& packet) const
{
    const uint32_t players = mNumPlayers > 0 ? mNumPlayers - 1 : 0;
    packet.Write((static_cast<uint32_t>(mStatus) & 0xFu) | (players << 4) | (m_bIsPlaying ? 0x20u : 0u) |
                     (m_bLobbyReturnRequest ? 0x40u : 0u) | (m_bLobbyReady ? 0x80u : 0u),
                 8);
    for (uint32_t i = 0; i < mNumPlayers; ++i)
        mPlayers[i].write_lobby_data(packet);
}

void NetMatchPeer::ReadState(NetInPacket& packet)
{
    const uint32_t state = packet.Read(8);
    const uint32_t status = state & 0xFu;
    // Statuses past PEER_DYING mean nothing; the peer keeps the one it had.
    if (status <= PEER_DYING)
        mStatus = static_cast<NetMatchPeerState>(status);
    else
        ++g_NetRejectCounters.forged;
    m_bIsPlaying = (state & 0x20u) != 0;
    m_bLobbyReturnRequest = (state & 0x40u) != 0;
    m_bLobbyReady = (state & 0x80u) != 0;
    // Bit 4 of the byte is not used here: the count from ReadJoinFlags must equal the writer's, or
    // the lobby data is read out of step.
    for (uint32_t i = 0; i < mNumPlayers; ++i)
        mPlayers[i].read_lobby_data(packet);
}

// Only the first player's data is offered. A leading byte of 0 means nothing follows, which covers
// a missing hook and a peer without players.
void NetMatchPeer::WriteMiiData(NetOutPacket& packet) const
{
    const NetAvatarHooks& hooks = GetNetAvatarHooks();
    uint8_t data[NetAvatarHooks::kStoreDataBytes] = {};
    const NetAvatarHooks::Store store =
        hooks.getStoreData != nullptr && mNumPlayers > 0
            ? hooks.getStoreData(mPlayers[0].GetSelectedDBIndex(), mPlayers[0].GetSelectedMiiIndex(), data)
            : NetAvatarHooks::Store::None;
    packet.Write(store == NetAvatarHooks::Store::None ? 0 : 1, 8);
    if (store == NetAvatarHooks::Store::Read)
        packet.WriteBytes(data, NetAvatarHooks::kStoreDataBytes);
}

void NetMatchPeer::ReadMiiData(NetInPacket& packet)
{
    if (packet.Read(8) != 1)
        return;
    uint8_t data[NetAvatarHooks::kStoreDataBytes];
    packet.ReadBytes(data, sizeof data);
    if (packet.GetBitsLeft() < 0 || m_pMatch == nullptr || m_Id == m_pMatch->GetMyPeerId())
        return;
    const NetMatchSetup& setup = m_pMatch->GetSetup();
    const int32_t slot = setup.GetPlayerIndexFromID(mPlayers[0].GetId());
    if (!mPlayers[0].GetId().IsInitialised() || slot < 0)
        return;
    // The network databases hold every racer but this console's own.
    const int32_t mySlot = setup.GetPlayerIndexFromID(m_pMatch->GetMyPeerId());
    // With this console at index 2, racers 0 and 1 keep their slots and racers 3 to 7 move down to
    // 2 to 6, which fits the seven slots. A negative mySlot leaves the index unchanged.
    const int32_t dbSlot = mySlot >= 0 && slot >= mySlot ? slot - 1 : slot;
    if (dbSlot < 0 || static_cast<uint32_t>(dbSlot) >= kPeerAvatarSlots)
        return;
    std::printf("Reading Mii data for player %u. Storing in slot %u.\n", static_cast<unsigned>(slot),
                static_cast<unsigned>(dbSlot));
    if (const NetAvatarHooks& hooks = GetNetAvatarHooks(); hooks.storeNetworkData != nullptr)
        hooks.storeNetworkData(static_cast<uint32_t>(dbSlot), data);
}

void NetMatchPeer::PushPeerNeeded(NetId id)
{
    if (m_uNumNeedPeers >= kMaxNeedPeers || IsPeerNeeded(id))
        return;
    m_NeedPeers[m_uNumNeedPeers++] = id;
}

// Takes the newest entry first; an empty list gives a default NetId.
NetId NetMatchPeer::PopPeerNeeded() { return m_uNumNeedPeers > 0 ? m_NeedPeers[--m_uNumNeedPeers] : NetId(); }

bool NetMatchPeer::IsPeerNeeded(NetId id) const
{
    for (uint32_t i = 0; i < m_uNumNeedPeers; ++i)
        if (m_NeedPeers[i] == id)
            return true;
    return false;
}

// Ids count up by one and wrap from 255 to 0, while the entries are reused as a ring. The new id
// is worked out before the index moves, since it builds on the entry used last; the sending time
// is stored beside it for CalculateLatency to find.
uint8_t NetMatchPeer::GetNewPingId()
{
    const uint8_t id = static_cast<uint8_t>(m_uPingIds[m_uPingIndex] + 1);
    m_uPingIndex = static_cast<uint8_t>((m_uPingIndex + 1) % kPingHistory);
    m_uPingTimes[m_uPingIndex] = PeerTimeNowMs();
    m_uPingIds[m_uPingIndex] = id;
    return id;
}

// Takes half of the time since the ping was sent as the one-way latency and averages it with the
// stored value: with 55 ms stored, a 90 ms round trip gives 45 and then (55 + 45) / 2 = 50.
void NetMatchPeer::CalculateLatency(uint8_t pingId)
{
    uint32_t entry = 0;
    while (entry < kPingHistory && m_uPingIds[entry] != pingId)
        ++entry;
    if (entry == kPingHistory) {
        net_printf("NetMatchPeer: Warning, received unknown ping id\n");
        return;
    }
    uint32_t latency = (PeerTimeNowMs() - m_uPingTimes[entry]) / 2;
    // Zero stands for "no measurement yet" in the averaging below, so a faster answer counts as 1
    // ms.
    if (latency < 1)
        latency = 1;
    net_printf("NetMatchPeer: Latency measurement of %d ms\n", static_cast<int>(latency));
    if (latency > kMaxLatencyMs) {
        net_printf("NetMatchPeer: Warning, discarding latency measurement of %d\n", static_cast<int>(latency));
        return;
    }
    m_uLatency = static_cast<uint16_t>(m_uLatency == 0 ? latency : (m_uLatency + latency) / 2);
}

void NetMatchPeer::send_packet(uint8_t type, const NetOutPacket& packet)
{
    // A peer still unknown gets only the join and kick types listed; other messages, state and
    // reliable traffic included, are dropped here silently.
    if (mStatus == PEER_UNKNOWN && type != NetPacket::JOIN_REQUEST && type != NetPacket::JOIN_HOST_DATA &&
        type != NetPacket::KICK_ME && type != NetPacket::KICK_YOU)
        return;
    if (m_CoalesceOutPacket.AddPacket(type, packet))
        return;
    net_printf("NetMatchPeer::send_packet: warning packet flushed early\n");
    // Flushing empties the coalesced packet for the second attempt, and the messages queued
    // earlier are sent first.
    flush_packet();
    m_CoalesceOutPacket.AddPacket(type, packet);
}

void NetMatchPeer::flush_packet()
{
    if (m_pMatch != nullptr && m_CoalesceOutPacket.IsPacket())
        m_pMatch->GetSocket().Send(m_CoalesceOutPacket.GetData(), m_CoalesceOutPacket.GetByteSize(), mAddr);
    // Runs without a match too, so messages queued then are discarded, not kept for later.
    m_CoalesceOutPacket.Reset();
}

bool NetMatchPeer::IsPacketReady() const
{
    return m_CoalesceOutPacket.IsPacket() || (m_Voice.IsInitialised() && m_Voice.IsVoiceWriteRequired());
}

void NetMatchPeer::SendReliablePackets()
{
    m_ReliableInManager.SendAcks();
    m_ReliableOutManager.SendPackets();
}

void NetMatchPeer::SendStatePackets()
{
    m_StateOutManager.SendStatePackets();
    m_StateInManager.SendPackets();
}

// Sends at once, but messages already queued for the peer go out as well, not just this one.
void NetMatchPeer::SendAlone(uint8_t type, const NetOutPacket& packet)
{
    send_packet(type, packet);
    flush_packet();
}

// PEER_DYING makes the kick a one-time message: while it is set, this method, KickYou and SendQuit
// all return at once. An unknown peer can still be asked, since send_packet lets KICK_ME through.
void NetMatchPeer::KickMe()
{
    if (mStatus == PEER_DYING)
        return;
    SendAlone(NetPacket::KICK_ME, NetSizedOutPacket<1>());
    mStatus = PEER_DYING;
    net_printf("NetMatchPeer(): Ask %d-%s to kick me\n", static_cast<int>(m_Id.GetPeerData()), mPlayers[0].GetName());
}

void NetMatchPeer::KickYou(uint32_t reason)
{
    if (mStatus == PEER_DYING)
        return;
    NetSizedOutPacket<1> packet;
    packet.Write(reason, 3);
    SendAlone(NetPacket::KICK_YOU, packet);
    mStatus = PEER_DYING;
    net_printf("NetMatchPeer: Kicking %d-%s\n", static_cast<int>(m_Id.GetPeerData()), mPlayers[0].GetName());
}

// An unknown peer gets no QUIT, which send_packet would drop anyway, but whatever is already
// queued for it, such as a join request, is still flushed.
void NetMatchPeer::SendQuit()
{
    if (mStatus == PEER_DYING)
        return;
    if (mStatus != PEER_UNKNOWN)
        send_packet(NetPacket::QUIT, NetSizedOutPacket<1>());
    flush_packet();
}

// Fills all the slots with pointers into mPlayers, which are valid only as long as this peer; the
// callers pass mNumPlayers to say how many count.
void NetMatchPeer::VoiceIds(const NetOnlineId* ids[kMaxPlayers]) const
{
    for (uint32_t i = 0; i < kMaxPlayers; ++i)
        ids[i] = &mPlayers[i].GetOnlineId();
}

void NetMatchPeer::SetupVoice()
{
    const NetOnlineId* ids[kMaxPlayers];
    VoiceIds(ids);
    if (NetVoiceManager* voice = PeerVoiceManager(); voice != nullptr)
        voice->AddPeer(ids, mNumPlayers, &m_Voice, kPeerMatchVoiceContext);
}

void NetMatchPeer::ReconfigureVoice()
{
    const NetOnlineId* ids[kMaxPlayers];
    VoiceIds(ids);
    if (NetVoiceManager* voice = PeerVoiceManager(); voice != nullptr)
        voice->ReconfigurePeer(ids, mNumPlayers, &m_Voice, kPeerMatchVoiceContext);
}

void NetMatchPeer::SetMigrationState(eMigrationState state)
{
    m_eMigrationState = state;
    net_printf("-->SetMigrationState( %d ), %s\n", static_cast<int>(state), mPlayers[0].GetName());
}

// The status changes at the send and m_eMigrationState when the acknowledgement arrives; either
// one stops the message from being sent again.
void NetMatchPeer::SendStartMigrationMessage(uint32_t reason)
{
    if (mStatus == PEER_START_MIGRATING || mStatus == PEER_MIGRATING || m_eMigrationState != kMigration_Off)
        return;
    net_printf("-->NetMatchPeer: sending RELIABLE_START_MIGRATION\n");
    NetSizedOutPacket<4> packet;
    packet.Write(reason, kPeerMigrationReasonBits);
    m_ReliableOutManager.SendPacket(packet, kPeerStartMigrationChannel, migration_ack_callback, nullptr);
    mStatus = PEER_START_MIGRATING;
}

void NetMatchPeer::migration_ack_callback(uint8_t, const NetOutPacket&, void* peer, void*)
{
    NetMatchPeer& to = *static_cast<NetMatchPeer*>(peer);
    net_printf("-->migration_ack_callback() ... %s\n", to.mPlayers[0].GetName());
    to.SetMigrationState(kMigration_Started);
}

void NetMatchPeer::start_migration_recv_callback(NetInPacket& payload, void* peer, void*)
{
    NetMatchPeer& from = *static_cast<NetMatchPeer*>(peer);
    net_printf("-->start_migration_recv_callback() ... %s\n", from.mPlayers[0].GetName());
    PeerJoinMigration(payload, from, from.m_pMatch);
}

// Joins the migration first, so a console that has not handled the start message is still brought
// in. The finish flag goes on this console's own peer, not the sender, and a true result has
// already ruled out a null match.
void NetMatchPeer::do_migration_recv_callback(NetInPacket& payload, void* peer, void*)
{
    NetMatchPeer& from = *static_cast<NetMatchPeer*>(peer);
    net_printf("-->do_migration_recv_callback() ... %s\n", from.mPlayers[0].GetName());
    if (PeerJoinMigration(payload, from, from.m_pMatch))
        from.m_pMatch->GetMyPeer()->SetFinishMigration(true);
}

// The arrival is the whole signal, as the payload is not read. It switches off the migration state
// of this console's own peer, not the sender's.
void NetMatchPeer::kick_old_host_callback(NetInPacket&, void* peer, void*)
{
    NetMatchPeer& from = *static_cast<NetMatchPeer*>(peer);
    net_printf("-->kick_old_host_callback() from %s\n", from.mPlayers[0].GetName());
    NetMatch* match = from.m_pMatch;
    if (match != nullptr && !match->IsError() && match->GetMyPeer() != nullptr)
        match->GetMyPeer()->SetMigrationState(kMigration_Off);
}

// Hands the match the payload together with the peer it came from; without a match the message is
// dropped, as in the result handler below.
void NetMatchPeer::RecvCharSelectCallback(NetInPacket& payload, void* peer, void*)
{
    NetMatchPeer* from = static_cast<NetMatchPeer*>(peer);
    if (from != nullptr && from->m_pMatch != nullptr)
        from->m_pMatch->ProcessCharSelect(payload, *from);
}

void NetMatchPeer::RecvCharSelectResultCallback(NetInPacket& payload, void* peer, void*)
{
    NetMatchPeer* from = static_cast<NetMatchPeer*>(peer);
    if (from != nullptr && from->m_pMatch != nullptr)
        from->m_pMatch->ProcessCharSelectResult(payload, *from);
}

// Going through send_packet puts the managers' traffic under the same status filter and in the
// same queue as the peer's own messages.
void NetMatchPeer::net_peer_state_send_callback(uint8_t type, const NetOutPacket& packet, void* peer)
{
    static_cast<NetMatchPeer*>(peer)->send_packet(type, packet);
}
