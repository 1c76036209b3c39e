/*
 * Brings the consoles of an online race to a common start and then exchanges their racers' states.
 * Update advances the clock and this console's state (lobby, waiting, synchronising, playing), and
 * on one call in three SendStep sends what that state calls for. Received packets end in
 * HandleMessage, which moves peer states, latencies and the countdown along. DrivingPeer names the
 * console behind a racer; both the sending and the check of received states rest on it. SendStep
 * stays idle until Init has run, and Reset(true) undoes that.
 */
#include "online/NetGameLogic.h"

#include <algorithm>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/GameTime.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetUsageTracker.h"
#include "online/match/NetMatch.h"
#include "online/racer/NetRacerRecord.h"
#include "platform/os/OSClock.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerRaceServices.h"

NetGameLogic g_NetGameLogic;

namespace {

NetMatch* Match() { return g_NetManager.GetMatch(); }

constexpr uint32_t kKindShift = 12;
constexpr uint32_t kPlayerBits = 0x0FFF;
constexpr uint32_t kSlotBits = 8;
constexpr int32_t kMsPerTick = 20;
constexpr float kRaceViewSeconds = 1.0f;

// Messages that only the host may send; any other sender is counted.
bool FromHost(const NetMatch* match, const NetMatchPeer* sender)
{
    // The host fails this test too, so no message can move the countdown it leads.
    if (sender != nullptr && match != nullptr && sender == match->GetHostPeer() && !match->IsHost())
        return true;
    ++g_NetRejectCounters.wrongSender;
    return false;
}

uint32_t NowMs() { return static_cast<uint32_t>(OSTicksToMilliseconds(OSGetTime())); }


void WriteHeader(NetOutPacket& packet, uint32_t kind, uint32_t players)
{
    // Two bytes, high byte first: the kind in the top 4 bits, the racer mask in the low 12. Kind 3
    // with players 0x005 gives 0x3005, sent as 0x30, 0x05; a kind above 15 would lose its top
    // bits.
    const uint32_t header = kind << kKindShift | (players & kPlayerBits);
    const uint8_t bytes[2] = {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
    packet.WriteBytes(bytes, 2);
}

// A reply of its own to one peer (type 26).
void Reply(NetMatchPeer& peer, uint32_t kind, const uint32_t* slot)
{
    NetSizedOutPacket<NetGameLogic::kPacketBytes> reply;
    WriteHeader(reply, kind, 0);
    if (slot != nullptr)
        reply.Write(*slot, kSlotBits);
    peer.send_packet(NetPacket::GAME_LOGIC_REPLY, reply);
}

} // namespace

NetGameLogic::NetGameLogic() { Reset(true); }

// False rewinds the clocks, ping times and the peer states of a running match but keeps who has
// joined; true also forgets the joined peers, the packet sequences and Init. The copied race setup
// may stay, as DrivingPeer ignores it while m_bNetInitialised is false.
void NetGameLogic::Reset(bool bNewGame)
{
    m_uTick = 0;
    m_iNetworkTime = 0;
    m_iSyncTime = 0;
    m_fRaceStatePacketTimer = 0.0f;
    if (bNewGame) {
        m_bNetInitialised = false;
        m_PacketOut.Reset();
        for (uint32_t i = 0; i < kPacketCopies; ++i) {
            m_PlayingPacketOut[i].Reset();
            m_RaceStatePacketOut[i].Reset();
        }
        for (NetId& peer : m_PeersAtStart)
            peer.Reset();
        GameTime::SetFrameRateUpdateLimited(true);
        GameTime::SetPacedCatchUp(false);
    }
    if (const NetMatch* match = g_NetManager.GetMatch(); match != nullptr && match->IsRunning()) {
        for (uint32_t i = 0; i < match->GetNumPeers(); ++i) {
            NetMatchPeer& peer = *match->GetPeer(i);
            peer.SetGameLogicState(kGameLogicState_Lobby);
            peer.mPingAcks = 0;
            if (bNewGame) {
                peer.SetJoinedGameLogic(false);
                peer.mGameLogicInPacket.Reset(NetInSequencePacket::REJECT_SAME_AND_OLD);
                peer.mLobbyRaceStateInPacket.Reset(NetInSequencePacket::REJECT_SAME_AND_OLD);
            }
        }
    }
    if (RaceManager* manager = RaceManager::s_pInstance; manager != nullptr) {
        manager->m_netLobbyRaceState.Reset(true);
        for (uint32_t i = 0; i < kMaxRacers; ++i)
            if (Racer* racer = manager->GetRacer(i); racer != nullptr)
                racer->m_bHumanLeftNetGame = false;
    }
    for (uint32_t& time : m_uPingTimes)
        time = 0;
    m_uPingTimeIndex = 0;
    m_bRacerInterpolationEnabled = false;
}

// Enters the start procedure from the lobby only: a second call, or one during the countdown or
// play, changes nothing. Joining and waiting here is what makes SendStep begin to ping.
void NetGameLogic::SetWaiting()
{
    NetMatch* match = Match();
    NetMatchPeer* me = match != nullptr ? match->GetMyPeer() : nullptr;
    if (me == nullptr || me->GetGameLogicState() != kGameLogicState_Lobby)
        return;
    me->SetJoinedGameLogic(true);
    me->SetGameLogicState(kGameLogicState_Waiting);
    m_iSyncTime = kSyncTicks;
}

// True once every joined peer is in the playing state; peers that have not joined do not hold it
// back. Without an initialised match the local flag answers instead.
bool NetGameLogic::IsPlaying() const
{
    const NetMatch* match = Match();
    if (match == nullptr || !match->IsInitialised())
        return m_bLocalPlaying;
    if (match->IsError() || match->GetMyPeer() == nullptr || !match->GetMyPeer()->HasJoinedGameLogic())
        return false;
    for (uint32_t i = 0; i < match->GetNumPeers(); ++i) {
        const NetMatchPeer& peer = *match->GetPeer(i);
        if (peer.HasJoinedGameLogic() && peer.GetGameLogicState() != kGameLogicState_Playing)
            return false;
    }
    return true;
}

// Bit i stands for racer i: driving racers 0 and 3 gives 9. Racers from 12 up are left out because
// the header has 12 bits for the mask.
uint32_t NetGameLogic::LocalRacerBits() const
{
    uint32_t bits = 0;
    const uint32_t racers = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetNumActiveRacers() : 0;
    for (uint32_t i = 0; i < racers && i < 12; ++i)
        if (IsLocal(static_cast<int32_t>(i)))
            bits |= 1u << i;
    return bits;
}

// Each setup slot's latency: that of the console that drives its racer.
void NetGameLogic::CopyPlayerLatencies()
{
    NetMatch* match = Match();
    if (match == nullptr)
        return;
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot) {
        const NetId driver = DrivingPeer(static_cast<int32_t>(slot));
        // A slot whose driver is unset or not in the match keeps its last latency.
        if (const NetMatchPeer* peer = driver.IsInitialised() ? match->GetPeer(driver) : nullptr)
            match->SetPlayerLatency(slot, peer->mLatency);
    }
}

// The host starts the count once every joined console has answered ten
// pings and every console with a racer has joined.
void NetGameLogic::UpdateWaiting()
{
    NetMatch& match = *Match();
    NetMatchPeer* me = match.GetMyPeer();
    if (!match.IsHost() || !me->HasJoinedGameLogic())
        return;
    for (uint32_t i = 0; i < match.GetNumPeers(); ++i) {
        const NetMatchPeer* peer = match.GetPeer(i);
        if (peer == me)
            continue;
        if (peer->HasJoinedGameLogic() ? peer->mPingAcks < kPingsBeforeStart : match.GetSetup().IsPeerPlayerPresent(*peer))
            return;
    }
    m_iSyncTime = kSyncTicks;
    me->SetGameLogicState(kGameLogicState_Synchronising);
    CopyPlayerLatencies();
}

void NetGameLogic::Update()
{
    ++m_iNetworkTime;
    // Runs 0, 1, 2, and SendStep goes out on 0: every third call, or every 60 ms at kMsPerTick.
    m_uTick = static_cast<uint8_t>((m_uTick + 1) % 3);
    NetMatch* match = Match();
    NetMatchPeer* me = match != nullptr ? match->GetMyPeer() : nullptr;
    if (me == nullptr)
        return;
    switch (me->GetGameLogicState()) {
    case kGameLogicState_Lobby:
        if (match->IsInitialised() && !match->IsBusy() && !match->IsHost() &&
            match->GetOptions().GetRoundState() != NetMatchOptions::ROUND_STATE_LOBBY &&
            RaceManager::s_pInstance != nullptr)
            RaceManager::s_pInstance->m_netLobbyRaceState.Update();
        break;
    case kGameLogicState_Waiting:
        UpdateWaiting();
        break;
    case kGameLogicState_Synchronising:
        // A count of 1 reaches 0 here and play starts within this call. The clock is zeroed so
        // that race time counts from the common start, and tick 0 lets the SendStep below send the
        // first racer states at once.
        if (--m_iSyncTime <= 0) {
            m_iNetworkTime = 0;
            m_uTick = 0;
            for (uint32_t i = 0; i < match->GetNumPeers(); ++i)
                if (match->GetPeer(i)->HasJoinedGameLogic())
                    match->GetPeer(i)->SetGameLogicState(kGameLogicState_Playing);
        }
        break;
    case kGameLogicState_Playing:
        // In the lobby state a peer is sent the race view by the host's CreatePlayingPackets.
        for (uint32_t i = 0; i < match->GetNumPeers(); ++i) {
            NetMatchPeer& peer = *match->GetPeer(i);
            if (peer.GetGameLogicState() == kGameLogicState_Playing && peer.IsLobbyReturnRequested())
                peer.SetGameLogicState(kGameLogicState_Lobby);
        }
        break;
    default:
        break;
    }
    if (m_bNetInitialised && m_uTick == 0)
        SendStep();
    if (match->IsHost() && !match->IsError() &&
        match->GetOptions().GetRoundState() == NetMatchOptions::ROUND_STATE_LOBBY)
        match->UpdatePlayerList();
}

// Sends one message to suit this console's state. Needs a match and a peer of this console, which
// Update has checked; m_PacketOut is ended on either path, sent or not.
void NetGameLogic::SendStep()
{
    NetMatch& match = *Match();
    NetMatchPeer* me = match.GetMyPeer();
    // Until the host has joined, it joins itself and every peer with a player in the setup, and
    // notes their ids: a later play check is answered only for ids in m_PeersAtStart.
    if (match.IsHost() && !me->HasJoinedGameLogic())
        for (uint32_t i = 0; i < match.GetNumPeers() && i < kMaxPeers; ++i) {
            NetMatchPeer* peer = match.GetPeer(i);
            if (peer == me || match.GetSetup().IsPeerPlayerPresent(*peer)) {
                peer->SetJoinedGameLogic(true);
                m_PeersAtStart[i] = peer->GetId();
            }
        }
    m_PacketOut.Start();
    bool written = false;
    if (me->HasJoinedGameLogic()) {
        // Stamped before the ping goes out, so the round trip covers the sending. With 16 slots
        // and a ping every 60 ms a slot is reused after 960 ms; a later answer would be measured
        // against the newer ping.
        m_uPingTimes[m_uPingTimeIndex] = NowMs();
        switch (me->GetGameLogicState()) {
        case kGameLogicState_Waiting:
            net_printf("Sent Ping %d\n", m_uPingTimeIndex);
            WriteHeader(m_PacketOut, kGameLogicMsg_Ping, 0);
            m_PacketOut.Write(m_uPingTimeIndex, kSlotBits);
            written = true;
            break;
        case kGameLogicState_Synchronising:
            if (match.IsHost()) {
                WriteHeader(m_PacketOut, kGameLogicMsg_NetworkTime, 0);
                m_PacketOut.Write(static_cast<uint32_t>(m_iSyncTime), 32);
                written = true;
            }
            break;
        case kGameLogicState_Playing:
            // Sends its own packets and moves the ping slot itself, so `written` stays false and
            // m_PacketOut is ended unsent.
            CreatePlayingPackets();
            break;
        default:
            break;
        }
    }
    if (written) {
        m_uPingTimeIndex = static_cast<uint8_t>((m_uPingTimeIndex + 1) % kNumPingSlots);
        m_PacketOut.End();
        match.send_packet_to_all(NetPacket::GAME_LOGIC_SEQUENCE, m_PacketOut);
    } else {
        m_PacketOut.End();
    }
    // Only a guest gets here, as the host joined itself above. It asks again on each send step
    // until a Playing reply or its own SetWaiting marks it joined.
    if (!me->HasJoinedGameLogic() && match.GetHostPeer() != nullptr) {
        m_PacketOut.Start();
        WriteHeader(m_PacketOut, kGameLogicMsg_PlayCheck, 0);
        m_PacketOut.End();
        match.GetHostPeer()->send_packet(NetPacket::GAME_LOGIC_SEQUENCE, m_PacketOut);
    }
}

// Writes one message for the racers driven here: header with their mask, clock, then a record per
// set bit in rising index order. ReadRacerStates matches records to bits by position, so both
// loops must keep this order. The result is false on every path and SendStep ignores it.
bool NetGameLogic::CreatePlayingPackets()
{
    NetMatch& match = *Match();
    RaceManager* race = RaceManager::s_pInstance;
    const uint32_t players = LocalRacerBits();
    NetSizedOutSequencePacket<kPacketBytes>& out = m_PlayingPacketOut[0];
    out.Start();
    WriteHeader(out, kGameLogicMsg_RacerStates, players);
    // At tick 70000 this sends 4464; the receiver widens it again with the help of its own clock.
    out.Write(static_cast<uint32_t>(m_iNetworkTime) & 0xFFFFu, 16);
    const uint32_t racers = race != nullptr ? race->GetNumActiveRacers() : 0;
    for (uint32_t i = 0; i < racers && i < 12; ++i)
        if ((players >> i & 1u) != 0)
            if (Racer* racer = race->GetRacer(i))
                NetRacerRecord::CompressPacket(*racer, m_iNetworkTime, out);
    out.End();
    // Once to each console that drives a racer not driven here.
    NetId sentTo[kMaxPeers];
    uint32_t sent = 0;
    for (uint32_t i = 0; i < racers && i < 12; ++i) {
        if ((players >> i & 1u) != 0)
            continue;
        const NetId driver = DrivingPeer(static_cast<int32_t>(i));
        NetMatchPeer* peer = driver.IsInitialised() ? match.GetPeer(driver) : nullptr;
        // A console driving racers 2 and 5 is served at 2 and found in sentTo at 5.
        if (peer == nullptr || peer == match.GetMyPeer() || std::find(sentTo, sentTo + sent, driver) != sentTo + sent)
            continue;
        sentTo[sent++] = driver;
        peer->send_packet(NetPacket::GAME_LOGIC_SEQUENCE, out);
    }
    if (match.IsHost() && race != nullptr) {
        m_fRaceStatePacketTimer += GameTime::ms_fLogicTime.v;
        if (m_fRaceStatePacketTimer >= kRaceViewSeconds) {
            for (uint32_t i = 0; i < match.GetNumPeers(); ++i) {
                NetMatchPeer* peer = match.GetPeer(i);
                if (peer == match.GetMyPeer() || peer->GetGameLogicState() != kGameLogicState_Lobby)
                    continue;
                NetSizedOutSequencePacket<kPacketBytes>& view = m_RaceStatePacketOut[peer->GetId().GetUserNum()];
                view.Start();
                WriteHeader(view, kGameLogicMsg_LobbyRaceState, players);
                race->m_netLobbyRaceState.BuildLobbyRaceState();
                race->m_netLobbyRaceState.Write(&view);
                view.End();
                peer->send_packet(NetPacket::RACE_STATE_SEQUENCE, view);
            }
            m_fRaceStatePacketTimer = 0.0f;
        }
    }
    m_uPingTimes[m_uPingTimeIndex] = NowMs();
    m_uPingTimeIndex = static_cast<uint8_t>((m_uPingTimeIndex + 1) % kNumPingSlots);
    return false;
}

void NetGameLogic::UpdatePacketsIn(NetInPacket* pPacket, NetMatchPeer* pFromPeer)
{
    if (pPacket != nullptr)
        HandleMessage(*pPacket, pFromPeer);
}

// Each peer has one sequence per packet type, so a race view cannot make a racer-state packet
// count as old. A packet of another type, or one that Start refuses, goes no further.
void NetGameLogic::UpdatePacketsInSequence(int type, NetInPacket& packet, NetMatchPeer* pPeer)
{
    if (pPeer == nullptr)
        return;
    NetInSequencePacket* sequence = type == NetPacket::GAME_LOGIC_SEQUENCE   ? &pPeer->mGameLogicInPacket
                                    : type == NetPacket::RACE_STATE_SEQUENCE ? &pPeer->mLobbyRaceStateInPacket
                                                                             : nullptr;
    if (sequence == nullptr || !sequence->Start(packet))
        return;
    HandleMessage(*sequence, pPeer);
    sequence->End();
}

void NetGameLogic::ReadRacerStates(NetInPacket& packet, uint32_t players, NetMatchPeer* sender)
{
    NetMatch& match = *Match();
    const NetMatchPeer* host = match.GetHostPeer();
    RaceManager* race = RaceManager::s_pInstance;
    // States are taken from the host at any time, from a guest only while the host is known to be
    // playing.
    if (sender == nullptr || race == nullptr ||
        !(sender == host || (host != nullptr && host->GetGameLogicState() == kGameLogicState_Playing)))
        return;
    // A console sends the records of the racers it drives only; a record for
    // any other racer (one driven here among them) refuses the whole message.
    for (uint32_t i = 0; i < race->GetNumActiveRacers() && i < 12; ++i)
        if ((players >> i & 1u) != 0 && !DrivesRacer(*sender, static_cast<int32_t>(i))) {
            ++g_NetRejectCounters.wrongSender;
            return;
        }
    // By now the whole mask has been checked, so a refused message has moved no racer.
    const int32_t time = NetRacerRecord::WidenTime(static_cast<uint16_t>(packet.Read(16)), m_iNetworkTime);
    for (uint32_t i = 0; i < race->GetNumActiveRacers() && i < 12; ++i) {
        if ((players >> i & 1u) == 0)
            continue;
        Racer* racer = race->GetRacer(i);
        // Stops rather than skips: the records lie back to back, so after a missing racer the next
        // one could not be matched to its bit.
        if (racer == nullptr || packet.GetBitsLeft() <= 0)
            break;
        NetRacerRecord::ReadPacket(*racer, time, packet);
    }
}

void NetGameLogic::HandleMessage(NetInPacket& packet, NetMatchPeer* sender)
{
    NetMatch* match = Match();
    NetMatchPeer* me = match != nullptr ? match->GetMyPeer() : nullptr;
    uint8_t bytes[2] = {};
    packet.ReadBytes(bytes, 2);
    const uint32_t header = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    const uint32_t kind = header >> kKindShift;
    // A negative count means that the packet was too short for its header.
    if (me == nullptr || packet.GetBitsLeft() < 0)
        return;
    // Until this console has joined, it heeds only the reply that lets it join and the race view.
    if (!me->HasJoinedGameLogic() && kind != kGameLogicMsg_Playing && kind != kGameLogicMsg_LobbyRaceState)
        return;
    // A play check is what an unjoined console sends, so it alone does not mark the sender as
    // joined.
    if (sender != nullptr && kind != kGameLogicMsg_PlayCheck)
        sender->SetJoinedGameLogic(true);
    switch (kind) {
    case kGameLogicMsg_PlayCheck:
        // The table is filled by the host's SendStep, so a peer without a player at that time gets
        // no answer and goes on asking.
        if (sender != nullptr && me->HasJoinedGameLogic())
            for (const NetId& id : m_PeersAtStart)
                if (id.IsInitialised() && id == sender->GetId()) {
                    Reply(*sender, kGameLogicMsg_Playing, nullptr);
                    break;
                }
        break;
    case kGameLogicMsg_Playing:
        me->SetJoinedGameLogic(true);
        break;
    case kGameLogicMsg_Ping: {
        const uint32_t slot = packet.Read(kSlotBits);
        if (sender != nullptr) {
            // SendStep pings only in the waiting state, so a ping also reports the sender's state.
            // The slot goes back unchanged, as the sender finds its send time by it.
            sender->SetGameLogicState(kGameLogicState_Waiting);
            Reply(*sender, kGameLogicMsg_PingAck, &slot);
            net_printf("Recieved ping: %u\n", slot);
        }
        break;
    }
    case kGameLogicMsg_PingAck: {
        const uint32_t slot = packet.Read(kSlotBits);
        if (sender == nullptr)
            break;
        if (slot >= kNumPingSlots) {
            // This console only sends slots 0-15.
            ++g_NetRejectCounters.forged;
            break;
        }
        // Sent at 1000 and answered at 1090 gives a round trip of 90 and a latency of 45; after an
        // earlier 35 the average becomes 40. The cap applies before averaging, and a stored 0
        // counts as no measurement yet.
        const uint32_t roundTrip = NowMs() - m_uPingTimes[slot];
        const uint32_t latency = roundTrip / 2 > kMaxLatencyMs ? kMaxLatencyMs : roundTrip / 2;
        ++sender->mPingAcks;
        sender->mLatency = sender->mLatency == 0 ? latency : (sender->mLatency + latency) / 2;
        net_printf("Recieved PingAck: %u, Latency: %u\n, Average: %u\n", slot, latency, sender->mLatency);
        break;
    }
    case kGameLogicMsg_NetworkTime: {
        // Once play has begun a late count is ignored, or it would put this console back into the
        // countdown.
        if (!FromHost(match, sender) || me->GetGameLogicState() >= kGameLogicState_Playing)
            break;
        const int32_t received = static_cast<int32_t>(packet.Read(32));
        const int32_t latency = match->GetHostPeer() != nullptr ? match->GetHostPeer()->GetLatency() : 0;
        // The host's count has gone on during the trip: 100 received with 45 ms latency gives 100
        // - 2 = 98. If the count here is 98 already, it moves on to 97.
        const int32_t guess = received - latency / kMsPerTick;
        int32_t count = guess != m_iSyncTime ? guess : m_iSyncTime - 1;
        net_printf("Our Time: %d, Received: %d, Latency: %d, Guess: %d\n", m_iSyncTime, received, latency, guess);
        // Zero still finishes the countdown: the next Update takes it to -1 and starts play.
        if (count < 0)
            count = 0;
        m_iSyncTime = count;
        me->SetGameLogicState(kGameLogicState_Synchronising);
        CopyPlayerLatencies();
        break;
    }
    case kGameLogicMsg_RacerStates:
        ReadRacerStates(packet, header & kPlayerBits, sender);
        break;
    case kGameLogicMsg_LobbyRaceState:
        if (RaceManager::s_pInstance != nullptr)
            RaceManager::s_pInstance->m_netLobbyRaceState.Read(&packet);
        break;
    default:
        break;
    }
}

void NetGameLogic::Render()
{
    // Below the race HUD's lap plate, which row 5 crossed.
    KoDebugPrint(4, 7, "Bandwidth    : up:%3.2f : down:%3.2f", static_cast<double>(gNetUsageUpstream.usage_kbps(3)),
                 static_cast<double>(gNetUsageDownstream.usage_kbps(3)));
}

void NetGameLogic::SendLobbyRaceTime(NetMatchPeer* pPeer)
{
    if (pPeer == nullptr)
        return;
    NetSizedOutPacket<4> packet;
    packet.Write(RaceHandler::GetRaceTime(), 32);
    pPeer->send_packet(NetPacket::LOBBY_RACE_TIME, packet);
}

void NetGameLogic::ReceieveLobbyRaceTime(NetInPacket* pPacket)
{
    if (pPacket != nullptr)
        pPacket->Read(32);
}

// Who drives each racer, the one rule every part of the online race asks:
// a person's racer is driven by the person's console; a computer player or
// traffic car by the console of the k-th person in index order (k = its id
// mod the number of persons), so the work of the computer players is shared.
// In an online race the persons are the match's setup slots that hold a
// player's id, which every console holds alike and which hold still while a
// round runs; racer ids 0-7 are the slots, 8 and up traffic. Without a
// running match they are the racers that people drive here or remotely.
bool NetGameLogic::IsOnlineRace(const NetMatch*& match)
{
    // Set even when the answer is false, and then possibly null, so callers use it only after
    // true.
    match = Match();
    return RacerRaceServices::Get().GetGameType() == kGameType_NetworkRace && match != nullptr &&
           match->IsRunning();
}

namespace {

// The index of the person racer `racerId` goes with among indices below
// `count`: itself when it is a person's, else the k-th person's in index
// order, k = racerId mod the number of persons; -1 without persons.
template <class IsPerson> int32_t PersonFor(uint32_t racerId, uint32_t count, const IsPerson& isPerson)
{
    // With persons at 0, 2 and 5, racer 2 gets itself, racer 7 gets k = 7 % 3 = 1 and so index 2,
    // and racer 9 gets k = 0 and index 0.
    if (racerId < count && isPerson(racerId))
        return static_cast<int32_t>(racerId);
    uint32_t persons = 0;
    for (uint32_t i = 0; i < count; ++i)
        persons += isPerson(i) ? 1 : 0;
    if (persons == 0)
        return -1;
    uint32_t k = racerId % persons;
    // `k--` runs only for persons, as isPerson is asked first, so k counts persons and not
    // indices.
    for (uint32_t i = 0; i < count; ++i)
        if (isPerson(i) && k-- == 0)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

// Call once the setup is complete: from here on the drivers come from this copy, so a change to
// the match's own setup does not move racers between consoles during the race.
void NetGameLogic::Init()
{
    m_bNetInitialised = true;
    if (const NetMatch* match = Match())
        m_RaceSetup = match->GetSetup();
}

NetId NetGameLogic::DrivingPeer(const NetMatch& match, uint32_t racerId) const
{
    const NetMatchSetup& setup = m_bNetInitialised ? m_RaceSetup : match.GetSetup();
    const int32_t slot = PersonFor(racerId, NetMatchSetup::kMaxPlayers,
                                   [&](uint32_t i) { return setup.GetPlayerId(i).IsInitialised(); });
    // The player's id is reduced to its console's, so two players on one console give the same
    // driver; without any player the id is unset.
    return slot >= 0 ? setup.GetPlayerId(static_cast<uint32_t>(slot)).GetPeerId() : NetId();
}

// The counterpart of DrivingPeer without a running match: persons are told by the racers'
// controls, not by setup slots. Gives -1 for a missing racer or a race without persons.
int32_t NetGameLogic::OwnerPerson(int32_t iPlayer)
{
    const RacerRaceServices& race = RacerRaceServices::Get();
    const Racer* racer = iPlayer >= 0 ? race.GetRacer(static_cast<uint32_t>(iPlayer)) : nullptr;
    if (racer == nullptr)
        return -1;
    return PersonFor(racer->m_uRacerID, race.GetNumActiveRacers(), [&](uint32_t i) {
        const Racer* other = race.GetRacer(i);
        return other != nullptr && !other->m_bIsTraffic && other->IsControlType_Human();
    });
}

// Unset outside a running online race and for a racer that does not exist, so callers test
// IsInitialised before they compare ids.
NetId NetGameLogic::DrivingPeer(int32_t iPlayer) const
{
    const NetMatch* match = nullptr;
    if (!IsOnlineRace(match) || iPlayer < 0 || RacerRaceServices::Get().GetRacer(static_cast<uint32_t>(iPlayer)) == nullptr)
        return NetId();
    return DrivingPeer(*match, static_cast<uint32_t>(iPlayer));
}

// Outside a network race every index is local, even one without a racer.
bool NetGameLogic::IsLocal(int32_t iPlayer) const
{
    if (RacerRaceServices::Get().GetGameType() != kGameType_NetworkRace)
        return true;
    // An online race's racers belong to the consoles of its running match.
    const NetMatch* match = nullptr;
    if (!IsOnlineRace(match))
        return false;
    const NetId driver = DrivingPeer(iPlayer);
    return driver.IsInitialised() && driver == match->GetMyPeerId().GetPeerId();
}

// Stricter than IsLocal: the racer must exist and have a control of a driven kind, and without a
// running online race the control of its person decides.
bool NetGameLogic::IsLocalControl(int32_t iPlayer) const
{
    const Racer* racer = iPlayer >= 0 ? RacerRaceServices::Get().GetRacer(static_cast<uint32_t>(iPlayer)) : nullptr;
    if (racer == nullptr || racer->m_pControl == nullptr)
        return false;
    const ControlType_t type = racer->m_pControl->m_eControlType;
    const bool driven = racer->m_bIsTraffic || type == kControlType_Human || type == kControlType_Ai ||
                        type == kControlType_Remote;
    if (!driven)
        return false;
    const NetMatch* match = nullptr;
    if (IsOnlineRace(match)) {
        const NetId driver = DrivingPeer(iPlayer);
        return driver.IsInitialised() && driver == match->GetMyPeerId().GetPeerId();
    }
    // Without a running match a person is driven here unless a remote
    // console drives it, and the racers it hosts go with it.
    const int32_t owner = OwnerPerson(iPlayer);
    // With no person to go with, computer racers run here but traffic does not.
    if (owner < 0)
        return !racer->m_bIsTraffic && type == kControlType_Ai;
    const Racer* person = RacerRaceServices::Get().GetRacer(static_cast<uint32_t>(owner));
    return person->m_pControl->m_eControlType != kControlType_Remote;
}

// Compares consoles, not players, so the racers of all players on that console pass; an unset
// driver matches no one.
bool NetGameLogic::DrivesRacer(const NetMatchPeer& peer, int32_t iPlayer) const
{
    const NetId driver = DrivingPeer(iPlayer);
    return driver.IsInitialised() && driver == peer.GetId().GetPeerId();
}
