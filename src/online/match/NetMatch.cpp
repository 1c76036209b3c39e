/*
 * Keeps this console's side of one match: how it is entered, who is in it, when its rounds run and
 * how it is left. Host, Join and JoinAnyone need an idle match, and go through EntryRefused and
 * Enter before the presence starts connecting; Reset leads back to idle. Peers come from a fixed
 * pool, and m_pPeers lists the ones in use, sorted by SortPeerList for the binary search. A round
 * runs while m_uRoundId is ahead of m_uLastRoundId: StartRound moves the first on, and EndRound
 * brings the second level.
 */
#include "online/match/NetMatch.h"

#include <algorithm>

#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetGameLogic.h"
#include "online/NetLog.h"
#include "online/NetManager.h"
#include "online/transport/NetSyncObject.h"
#include "online/boards/NetBoardsRankings.h"
#include "online/play/NetPlay.h"
#include "online/match/NetMatchesBlocked.h"
#include "online/match/NetTeam.h"
#include "online/voice/NetVoiceManager.h"
#include "platform/os/OSClock.h"

namespace {

constexpr uint32_t kMatchVoiceContext = 0;

} // namespace

// Scales a number of frames by the clock's rate: 60 frames at a rate of 2 become 120.
uint32_t NetMatch::RealTimeFrames(uint32_t frames) { return frames * host_clock::GetRealTimeRate(); }

NetMatch::NetMatch()
{
    // The pool's peers are tied to the match once, here; AddPeer merely resets and lists them.
    for (NetMatchPeer& peer : m_AvailablePeers)
        peer.SetMatch(this);
}

NetMatch::~NetMatch() = default;

bool NetMatch::EntryRefused(const NetLocals& locals)
{
    if (m_eState == STATE_IDLE && locals.GetNumLocals() > 0 && !locals.IsGuest(0))
        return false;
    // A refusal moves the match to its error state, even one that is already connecting or active.
    // The team informed is the one stored earlier, as Enter has not run for this call.
    GotoError();
    return true;
}

void NetMatch::Enter(const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags)
{
    m_Options = options;
    m_Locals = locals;
    m_pTeam = team;
    // The first local player takes over the team's character. It is set on the match's own copy,
    // so the caller's locals stay as they were.
    if (team != nullptr && locals.GetNumLocals() > 0)
        m_Locals.SetCharacter(m_Locals.GetPadIndex(0), team->GetCharacter(false));
    m_bUserPlayer = (flags & kFlagUserPlayer) != 0;
    m_bPrivate = (flags & kFlagPrivate) != 0;
    m_bSpectator = (flags & kFlagSpectator) != 0;
    m_eState = STATE_CONNECTING;
}

void NetMatch::Host(const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags)
{
    if (EntryRefused(locals))
        return;
    // Comes before Enter, which reads the character from the team.
    if (team != nullptr)
        team->SetCharacterLock();
    // A host joins no one: only the spectator flag means anything to it.
    Enter(options, locals, team, flags & kFlagSpectator);
    m_bAutoGenerateRoster = false;
    // The presence gets m_Locals rather than the caller's locals, so that it sees the character
    // Enter took from the team. The hidden flag is not kept in the match; it goes to the presence
    // alone.
    m_Presence.Host(m_Locals, this, (flags & kFlagHidden) != 0);
}

void NetMatch::Join(NetMatchId id, const NetMatchOptions& options, const NetLocals& locals, NetTeam* team,
                    uint32_t flags)
{
    if (EntryRefused(locals))
        return;
    Enter(options, locals, team, flags);
    m_Presence.Join(m_Locals, this, id, (flags & kFlagHidden) != 0);
}

void NetMatch::JoinAnyone(const NetMatchOptions& options, const NetLocals& locals, NetTeam* team, uint32_t flags)
{
    if (EntryRefused(locals))
        return;
    Enter(options, locals, team, flags);
    m_Presence.JoinAnyone(m_Locals, this, (flags & kFlagHidden) != 0);
}

void NetMatch::GotoError()
{
    m_eState = STATE_ERROR;
    // Without a team only the state changes; no match is blocked.
    if (m_pTeam == nullptr)
        return;
    // The id is asked for only while the presence runs.
    if (m_Presence.IsRunning())
        if (NetMatchesBlocked* blocked = g_NetManager.GetMatchesBlocked(); blocked != nullptr)
            blocked->Add(m_Presence.GetId());
    m_pTeam->EnterLobby();
}

void NetMatch::TriggerError()
{
    // An error on an idle match would make EntryRefused turn down the next entry until a Reset.
    if (m_eState != STATE_IDLE)
        GotoError();
}

void NetMatch::Reset(bool sendQuit)
{
    if (m_eState == STATE_ACTIVE) {
        if (sendQuit) {
            // The peers are reset further down, which leaves no later chance to send again, so the
            // message goes out kQuitRepeats times now.
            for (uint32_t repeat = 0; repeat < kQuitRepeats; ++repeat)
                for (uint32_t i = 0; i < m_uNumPeers; ++i)
                    if (m_pPeers[i] != m_pMyPeer)
                        m_pPeers[i]->SendQuit();
        } else if (!m_bHost && m_pHostPeer != nullptr) {
            m_pHostPeer->KickMe();
        }
    }
    // Has to happen while m_pTeam is still set; it is cleared below.
    if (m_pTeam != nullptr)
        m_pTeam->EnterLobby();
    // Walks the list before m_uNumPeers drops to 0, or the peers would keep their old state.
    for (uint32_t i = 0; i < m_uNumPeers; ++i)
        m_pPeers[i]->reset();
    m_Setup.Reset();
    m_Options.Reset();
    g_NetGameLogic.Reset(true);
    m_Socket.Reset();
    if (NetBoardsRankings* rankings = g_NetManager.GetBoardsRankings())
        rankings->Reset();
    m_Presence.Reset();
    m_Notifications.Reset();
    if (NetVoiceManager* voice = g_NetManager.GetVoiceManager(); voice != nullptr)
        voice->RemoveContext(kMatchVoiceContext);

    m_eState = STATE_IDLE;
    m_eError = ERROR_UNSPECIFIED;
    m_bKickedOut = false;
    m_LastUpdateTime = 0;
    m_pTeam = nullptr;
    m_bUserPlayer = m_bPrivate = m_bSpectator = false;
    m_HostStatePeersListPacket.Reset();
    m_HostStateMatchPacket.Reset();
    m_StatePeerPacket.Reset();
    m_PlayerPeerPacket.Reset();
    m_MiiDataPeerPacket.Reset();
    m_uRoundId = 0;
    m_uLastRoundId = 0;
    m_uNumPeers = 0;
    m_pMyPeer = nullptr;
    m_pHostPeer = nullptr;
    m_uBannedPeerNum = 0;
    ResetJoin();
    m_Roster.Reset();
    m_bArbitratingChar = false;
    m_MigrationReason = 0;
    m_bHostLeft = false;
    m_pNewHost = nullptr;
    m_uMigrationTimer = 0;
    // The recent players stay until the next match connects.
}

bool NetMatch::HasRoundStarted() const
{
    // Round ids wrap from 255 to 0, the one step at which the newer id is the smaller. Last 3 and
    // current 4 means a round runs, as does last 255 and current 0; equal ids mean none does.
    return m_eState == STATE_ACTIVE && ((m_uLastRoundId == 255 && m_uRoundId == 0) || m_uLastRoundId < m_uRoundId);
}

NetMatchPeer* NetMatch::InRound(NetMatchPeer* peer)
{
    // Passes the peer through when it is in the lobby or the round, and gives null for any other
    // status or a null peer.
    return peer != nullptr && (peer->GetStatus() == PEER_LOBBY || peer->GetStatus() == PEER_IN_ROUND) ? peer : nullptr;
}

NetMatchPeer* NetMatch::GetPeerByOnlineId(NetOnlineId onlineId) const
{
    // A peer can carry several players, and the id of any one of them finds it.
    for (uint32_t i = 0; i < m_uNumPeers; ++i)
        for (uint32_t p = 0; p < m_pPeers[i]->GetNumPlayers(); ++p)
            if (m_pPeers[i]->GetPlayer(p).GetOnlineId() == onlineId)
                return m_pPeers[i];
    return nullptr;
}

NetMatchPlayer* NetMatch::GetPlayer(NetId id) const
{
    NetMatchPeer* peer = GetPeer(id);
    // An id may name a player number its peer does not have; that gives null, like an unknown
    // peer.
    return peer != nullptr && id.GetUserNum() < peer->GetNumPlayers() ? &peer->GetPlayer(id.GetUserNum()) : nullptr;
}

NetMatchPlayer* NetMatch::GetPlayer(NetOnlineId onlineId) const
{
    NetMatchPeer* peer = GetPeerByOnlineId(onlineId);
    if (peer == nullptr)
        return nullptr;
    for (uint32_t p = 0; p < peer->GetNumPlayers(); ++p)
        if (peer->GetPlayer(p).GetOnlineId() == onlineId)
            return &peer->GetPlayer(p);
    return nullptr;
}

bool NetMatch::IsBannedPeer(const NetAddr& addr) const
{
    for (uint32_t i = 0; i < m_uBannedPeerNum; ++i)
        if (m_BannedPeers[i] == addr)
            return true;
    return false;
}

bool NetMatch::IsTeamPresent() const
{
    // By address: a peer's team role never travels, so no record of another
    // console says it is the partner.
    if (m_pTeam == nullptr)
        return false;
    for (uint32_t i = 0; i < m_uNumPeers; ++i)
        if (m_pPeers[i] != m_pMyPeer && m_pTeam->GetAddr(true) == m_pPeers[i]->GetAddr())
            return true;
    return false;
}

NetMatch::OtherUsers NetMatch::CountOthers(const NetMatchPeer* peer) const
{
    OtherUsers others;
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        const NetMatchPeer& other = *m_pPeers[i];
        // The asking peer is left out so that the slots it holds itself count as free to it; with
        // null, nobody is left out. A dying peer's slots are free already.
        if (&other == peer || other.IsDying())
            continue;
        const uint32_t users = other.GetSlotUsers();
        if (other.GetType() == NetMatchPeer::SPECTATOR) {
            others.spectators += users;
            continue;
        }
        // The users include the public ones; spectators are counted apart and take no user slot.
        others.users += users;
        if (other.GetType() == NetMatchPeer::PUBLIC)
            others.publicUsers += users;
    }
    return others;
}

namespace {

// a - b, never below 0.
int32_t MatchSlotsLeft(int32_t a, int32_t b) { return std::max(a - b, 0); }

} // namespace

uint32_t NetMatch::GetUserNum(const NetMatchPeer* peer) const
{
    return IsBusy() || IsRunning() ? CountOthers(peer).users : 0;
}

uint32_t NetMatch::GetPublicUserSlots(const NetMatchPeer* peer) const
{
    if (m_eState != STATE_PEER_SETUP && m_eState != STATE_ACTIVE)
        return 0;
    const OtherUsers others = CountOthers(peer);
    // Signed, because the difference may fall below zero, where an unsigned one would wrap round
    // to a huge number of slots.
    const int32_t total = static_cast<int32_t>(m_Options.GetTotalUsers());
    const int32_t priv = static_cast<int32_t>(m_Options.GetTotalPrivate());
    // Both limits hold, as users who are not public can outgrow the private share. With 12 slots,
    // 4 of them private, and others holding 5 public and 6 non-public ones, the first limit leaves
    // 8 - 5 = 3 and the second 12 - 11 = 1, so 1 is free.
    return static_cast<uint32_t>(std::min(MatchSlotsLeft(total - priv, static_cast<int32_t>(others.publicUsers)),
                                          MatchSlotsLeft(total, static_cast<int32_t>(others.users))));
}

uint32_t NetMatch::GetPublicPlayerSlots(const NetMatchPeer* peer) const
{
    if (m_eState != STATE_PEER_SETUP && m_eState != STATE_ACTIVE)
        return 0;
    const OtherUsers others = CountOthers(peer);
    const int32_t total = static_cast<int32_t>(m_Options.GetTotalUsers());
    const int32_t priv = static_cast<int32_t>(m_Options.GetTotalPrivate());
    const int32_t players = static_cast<int32_t>(m_Options.GetTotalPlayers());
    // The same two limits, capped by the number of players. With 12 users, 2 private, 8 players
    // and others holding 5 slots, 3 of them public, the limits are min(10, 8) - 3 = 5 and 8 - 5 =
    // 3, so 3 are free.
    return static_cast<uint32_t>(
        std::min(MatchSlotsLeft(std::min(total - priv, players), static_cast<int32_t>(others.publicUsers)),
                 MatchSlotsLeft(players, static_cast<int32_t>(others.users))));
}

uint32_t NetMatch::GetSpectatorSlots(const NetMatchPeer* peer) const
{
    if (m_eState != STATE_PEER_SETUP && m_eState != STATE_ACTIVE)
        return 0;
    return static_cast<uint32_t>(MatchSlotsLeft(static_cast<int32_t>(m_Options.GetTotalSpectators()),
                                                static_cast<int32_t>(CountOthers(peer).spectators)));
}

bool NetMatch::CanStartRound() const
{
    if (!m_bHost || m_eState != STATE_ACTIVE)
        return false;
    net_printf("Num Peers: %u\n", static_cast<unsigned>(m_uNumPeers));
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        const NetMatchPeer& peer = *m_pPeers[i];
        net_printf("Peer %u: mStatus = %u, IsLobbyReady() == %u\n", static_cast<unsigned>(i),
                   static_cast<unsigned>(peer.GetStatus()), static_cast<unsigned>(peer.IsLobbyReady()));
        // The list holds this console's own peer too, so the host has to be ready like the others.
        if (peer.GetStatus() != PEER_LOBBY || !peer.IsLobbyReady())
            return false;
    }
    // Slot 0 speaks for the whole setup; the later slots are not looked at.
    return m_Setup.IsPlayer(0);
}

bool NetMatch::StartRound()
{
    if (!CanStartRound() || HasRoundStarted())
        return false;
    m_Options.SetRoundState(NetMatchOptions::ROUND_STATE_PLAY);
    // This step makes HasRoundStarted true. Until EndRound levels the ids again, StartRound,
    // SetOptions and SetSetup refuse.
    ++m_uRoundId;
    return true;
}

void NetMatch::EndRound()
{
    if (!HasRoundStarted())
        return;
    m_uLastRoundId = m_uRoundId;
    // A ranked match keeps the round state it has and is not put back to the lobby.
    if (!m_Options.IsRanked())
        m_Options.SetRoundState(NetMatchOptions::ROUND_STATE_LOBBY);
}

bool NetMatch::SetOptions(const NetMatchOptions& options)
{
    // A match cannot turn from ranked to unranked or back, and its options stay fixed during a
    // round.
    if (!m_bHost || IsError() || HasRoundStarted() || options.IsRanked() != m_Options.IsRanked())
        return false;
    m_Options = options;
    // The roster's team numbers are worked out from the total of players, which may just have
    // changed.
    ResetRoster();
    return true;
}

void NetMatch::ResetRoster()
{
    m_Roster.Reset();
    m_Roster.SetCoOpType(NetMatchRosterGenerator::CO_OP_ANYWHERE);
    const uint32_t players = m_Options.GetTotalPlayers();
    m_Roster.SetTeamNumAndSize(players, players, 1);
}

bool NetMatch::SetSetup(const NetMatchSetup& setup)
{
    if (!m_bHost || IsError() || HasRoundStarted())
        return false;
    m_Setup = setup;
    return true;
}

void NetMatch::AddRecentPlayer(NetOnlineId onlineId)
{
    // A player already listed keeps the old place, so meeting again does not make the entry newer.
    for (uint32_t i = 0; i < m_uRecentPlayerNum; ++i)
        if (m_RecentPlayers[i] == onlineId)
            return;
    m_RecentPlayers[m_uRecentPlayerPos] = onlineId;
    // The position runs round the array: once it is full, a new id overwrites the oldest one while
    // the count stays at kMaxRecentPlayers.
    m_uRecentPlayerPos = static_cast<uint8_t>((m_uRecentPlayerPos + 1) % kMaxRecentPlayers);
    if (m_uRecentPlayerNum < kMaxRecentPlayers)
        ++m_uRecentPlayerNum;
    m_Presence.AddRecentPlayer(onlineId);
}

void NetMatch::send_packet_to_all(uint8_t type, const NetOutPacket& packet)
{
    for (uint32_t i = 0; i < m_uNumPeers; ++i)
        if (m_pPeers[i] != m_pMyPeer)
            m_pPeers[i]->send_packet(type, packet);
}

NetMatchPeer* NetMatch::AddPeer()
{
    for (NetMatchPeer& peer : m_AvailablePeers) {
        // A pool entry is free when the list does not hold it; there is no separate mark for it.
        if (std::find(m_pPeers, m_pPeers + m_uNumPeers, &peer) != m_pPeers + m_uNumPeers)
            continue;
        peer.reset();
        // Goes to the end whatever its id, so SortPeerList must run before BinarySearchPeer can be
        // relied on again.
        m_pPeers[m_uNumPeers++] = &peer;
        NetSyncObjectManager::OnNotifyPlayerJoin(peer.GetReliableInManager());
        return &peer;
    }
    net_printf("net: failed to allocate peer!\n");
    // Callers have to expect null when the whole pool is in use.
    return nullptr;
}

void NetMatch::RemovePeer(NetMatchPeer* peer)
{
    NetMatchPeer** end = m_pPeers + m_uNumPeers;
    NetMatchPeer** it = std::find(m_pPeers, end, peer);
    if (it == end) {
        net_printf("net: trying to remove an imaginary peer!\n");
        return;
    }
    peer->reset(); // its channels forget every synchronised object's handler
    // The pool may hand this object out again for another console, so no pointer may go on naming
    // it in its old role.
    if (m_pMyPeer == peer)
        m_pMyPeer = nullptr;
    if (m_pHostPeer == peer)
        m_pHostPeer = nullptr;
    if (m_pNewHost == peer)
        m_pNewHost = nullptr;
    // Closing the gap by shifting keeps the order, so a sorted list needs no new sort.
    std::copy(it + 1, end, it);
    m_pPeers[--m_uNumPeers] = nullptr;
}

void NetMatch::SortPeerList()
{
    std::stable_sort(m_pPeers, m_pPeers + m_uNumPeers, [](const NetMatchPeer* a, const NetMatchPeer* b) {
        // Highest id first; BinarySearchPeer halves the list on that order, so the two must change
        // together.
        return static_cast<uint16_t>(a->GetId()) > static_cast<uint16_t>(b->GetId());
    });
}

NetMatchPeer* NetMatch::BinarySearchPeer(NetId id) const
{
    if (!id.IsInitialised())
        return nullptr;
    uint32_t low = 0;
    uint32_t high = m_uNumPeers;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        const uint16_t midId = m_pPeers[mid]->GetId();
        if (midId == static_cast<uint16_t>(id))
            return m_pPeers[mid];
        // A larger id in the middle means the wanted one lies further on. In 30, 20, 10 a search
        // for 10 meets 20 first, moves low to 2 and finds it there.
        if (midId > static_cast<uint16_t>(id))
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

void NetMatch::UpdateRankingsCheck(int32_t winner)
{
    NetBoardsRankings* rankings = g_NetManager.GetBoardsRankings();
    // An exchange that is idle or in error takes no winner.
    if (rankings != nullptr && rankings->IsInitialised())
        rankings->SetWinner(winner);
}

void NetMatch::SetPlay(NetPlay* play)
{
    // The play learns its match before m_pPlay makes it visible; null simply detaches the current
    // one.
    if (play != nullptr)
        play->Init(this);
    m_pPlay = play;
}
