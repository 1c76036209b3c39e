// A console signed in to the service on a thread hosts a match: its states,
// its peer table, slot counts, rounds, leaving, and the datagrams its peers
// send it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "../wfc/SignedIn.h"
#include "TTYCapture.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetAvatarHooks.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/match/NetMatch.h"
#include "online/match/NetTeam.h"
#include "online/wfc/Com.h"
#include "online/wfc/Sta.h"
#include "online/wfc/WfcContext.h"
#include "platform/os/OSClock.h"

namespace {

constexpr uint8_t kHostTestFirstAid = 1;

class HostedMatch : public SignedIn {
protected:
    ~HostedMatch() override
    {
        m_match.Reset(false);
        WaitForWorker();
        PumpUntilIdle();
    }

    static NetMatchOptions Options(bool ranked = false)
    {
        NetMatchOptions options;
        options.SetTotalUsers(8);
        options.SetTotalPrivate(2);
        options.SetTotalPlayers(8);
        options.SetTotalSpectators(2);
        options.SetRanked(ranked);
        return options;
    }

    // The worker has answered everything: the rings are the test's.
    static void WaitForWorker()
    {
        while (wfcContext->Answered.load() != wfcContext->Posted)
            wfcContext->Answered.wait(wfcContext->Answered.load());
    }

    // One network frame: the match, then the layer's pump.
    void Frame()
    {
        WaitForWorker();
        m_match.Update();
        wfcUpdate();
    }

    // Signs in and hosts; the states seen, one per frame, until active.
    std::vector<NetMatch::StateType> HostAlone(bool ranked = false)
    {
        std::vector<NetMatch::StateType> states{m_match.GetState()};
        EXPECT_EQ(SignInNow(m_signIn), 0);
        NetLocals locals;
        EXPECT_TRUE(locals.Add(0));
        m_match.Host(Options(ranked), locals, nullptr, 0);
        states.push_back(m_match.GetState());
        for (int frame = 0; frame < 20 && !m_match.IsRunning() && !m_match.IsError(); ++frame) {
            Frame();
            if (states.back() != m_match.GetState())
                states.push_back(m_match.GetState());
        }
        return states;
    }

    // Another console's peer in the host's table, at node `aid`.
    NetMatchPeer& AddRemote(uint16_t id, uint32_t players, NetMatchPeer::JoinType joinType = NetMatchPeer::JOIN_PUBLIC_USER,
                            NetMatchPeerState status = PEER_LOBBY)
    {
        NetMatchPeer& peer = *m_match.AddPeer();
        NetSizedOutPacket<1> flags;
        flags.Write((joinType << 4) | players | (joinType >= NetMatchPeer::JOIN_PRIVATE ? 0x20u : 0u), 8);
        NetInPacket in(flags.GetData(), 8, false);
        EXPECT_TRUE(peer.ReadJoinFlags(in));
        peer.SetId(NetId(id));
        NetAddr addr;
        addr.SetAid(static_cast<uint8_t>(kHostTestFirstAid + m_match.GetNumPeers()));
        peer.SetAddr(addr);
        peer.SetStatus(status);
        m_match.SortPeerList();
        return peer;
    }

    // Datagrams sent since the last call: node and sub-packet types.
    struct Sent {
        uint8_t aid;
        std::vector<uint8_t> types;
        bool operator==(const Sent&) const = default;
    };
    static std::vector<Sent> TakeSent()
    {
        std::vector<Sent> sent;
        uint8_t buffer[kPktLen];
        uint8_t aid = 0;
        for (int32_t n; (n = pktRead(&aid, buffer, sizeof buffer, &wfcContext->Buffers->SendPacketsNet)) > 0;) {
            NetInCoalescePacket datagram(buffer, static_cast<uint32_t>(n));
            Sent one{aid, {}};
            uint8_t type = 0;
            NetInPacket payload;
            while (datagram.RemovePacket(type, payload))
                one.types.push_back(type);
            sent.push_back(one);
        }
        return sent;
    }

    // A datagram of one sub-packet arriving from node `aid`.
    static void Arrive(uint8_t aid, uint8_t type, const NetOutPacket& payload)
    {
        NetOutCoalescePacket datagram;
        ASSERT_TRUE(datagram.AddPacket(type, payload));
        ASSERT_GT(pktWrite(datagram.GetData(), static_cast<int32_t>(datagram.GetByteSize()), aid,
                           &wfcContext->Buffers->RecvPacketsNet),
                  0);
    }

    // The connection state, read on the worker that owns it.
    static int32_t OnComState()
    {
        return wfcRunOnWorker([](void*) { return static_cast<int32_t>(comGetSystemState()); }, nullptr);
    }

    NetSignIn m_signIn;
    NetMatch m_match;
};

TEST_F(HostedMatch, AConsoleHostsAloneSendsNothingAndResetReturnsItToIdle)
{
    TTYCapture tty(tty::kNetwork);
    EXPECT_EQ(HostAlone(), (std::vector<NetMatch::StateType>{NetMatch::STATE_IDLE, NetMatch::STATE_CONNECTING,
                                                             NetMatch::STATE_PEER_SETUP, NetMatch::STATE_ACTIVE}));
    ASSERT_TRUE(m_match.IsRunning());
    EXPECT_TRUE(m_match.IsHost());
    ASSERT_EQ(m_match.GetNumPeers(), 1u);
    NetMatchPeer* me = m_match.GetMyPeer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(m_match.GetHostPeer(), me);
    EXPECT_EQ(me->GetStatus(), PEER_LOBBY);
    const NetId firstId = me->GetId();
    EXPECT_TRUE(firstId.IsInitialised());
    EXPECT_EQ(firstId.GetUserNum(), 0u);
    EXPECT_EQ(me->GetNumPlayers(), 1u);
    EXPECT_EQ(me->GetPlayer(0).GetId(), firstId);
    EXPECT_EQ(m_match.GetPeer(firstId), me);
    EXPECT_EQ(m_match.GetPeerInRound(firstId), me);

    // Alone, the host has nobody to send to.
    for (int frame = 0; frame < 60; ++frame) {
        Frame();
        WaitForWorker();
        EXPECT_TRUE(TakeSent().empty()) << frame;
    }
    EXPECT_TRUE(m_match.IsRunning());

    m_match.Reset(true);
    EXPECT_EQ(m_match.GetState(), NetMatch::STATE_IDLE);
    EXPECT_EQ(m_match.GetNumPeers(), 0u);
    EXPECT_EQ(m_match.GetMyPeer(), nullptr);
    EXPECT_EQ(m_match.GetPresence().GetState(), NetMatchPresence::STATE_IDLE);
    EXPECT_TRUE(TakeSent().empty());
    ASSERT_TRUE(PumpUntilIdle());

    // The match is reused, and its peer takes a fresh id.
    m_match.Host(Options(), m_match.GetLocals().GetNumLocals() ? m_match.GetLocals() : [] {
        NetLocals locals;
        locals.Add(0);
        return locals;
    }(), nullptr, 0);
    for (int frame = 0; frame < 20 && !m_match.IsRunning(); ++frame)
        Frame();
    ASSERT_TRUE(m_match.IsRunning());
    EXPECT_NE(m_match.GetMyPeerId(), firstId);
}

TEST_F(HostedMatch, EntryIsRefusedWhileAMatchRunsAndTheErrorStaysUntilReset)
{
    HostAlone();
    ASSERT_TRUE(m_match.IsRunning());
    m_match.Host(Options(), m_match.GetLocals(), nullptr, 0);
    EXPECT_TRUE(m_match.IsError());
    Frame();
    EXPECT_TRUE(m_match.IsError());
    m_match.Reset(false);
    EXPECT_EQ(m_match.GetState(), NetMatch::STATE_IDLE);

    // The service closing the connection fails a running match only.
    m_match.TriggerError();
    EXPECT_EQ(m_match.GetState(), NetMatch::STATE_IDLE);
}

TEST_F(HostedMatch, ThePeerTableStaysSortedByIdLargestFirst)
{
    TTYCapture tty(tty::kNetwork);
    HostAlone();
    ASSERT_TRUE(m_match.IsRunning());
    const uint16_t myId = m_match.GetMyPeerId();
    NetMatchPeer& a = AddRemote(static_cast<uint16_t>(myId + 8), 1);
    NetMatchPeer& b = AddRemote(static_cast<uint16_t>(myId + 4), 2, NetMatchPeer::JOIN_PUBLIC_USER, PEER_UNKNOWN);
    ASSERT_EQ(m_match.GetNumPeers(), 3u);
    EXPECT_EQ(m_match.GetPeer(0u), &a);
    EXPECT_EQ(m_match.GetPeer(1u), &b);
    EXPECT_EQ(m_match.GetPeer(2u), m_match.GetMyPeer());
    EXPECT_EQ(m_match.GetPeer(NetId(static_cast<uint16_t>(myId + 4 + 1))), &b); // by its peer part
    EXPECT_EQ(m_match.GetPeerInRound(NetId(static_cast<uint16_t>(myId + 4))), nullptr); // not in the lobby
    EXPECT_EQ(m_match.GetPlayer(NetId(static_cast<uint16_t>(myId + 4 + 1))), &b.GetPlayer(1));
    EXPECT_EQ(m_match.GetPlayer(NetId(static_cast<uint16_t>(myId + 8 + 1))), nullptr); // a has one player
    EXPECT_EQ(m_match.GetPeer(NetId(static_cast<uint16_t>(myId + 12))), nullptr);

    m_match.RemovePeer(&a);
    ASSERT_EQ(m_match.GetNumPeers(), 2u);
    EXPECT_EQ(m_match.GetPeer(0u), &b);
    EXPECT_EQ(m_match.GetPeer(1u), m_match.GetMyPeer());
    m_match.RemovePeer(&a);

    // All 13 records taken: no 14th.
    while (m_match.GetNumPeers() < NetMatch::kMaxPeers)
        AddRemote(static_cast<uint16_t>(myId + 4 * (m_match.GetNumPeers() + 10)), 1);
    EXPECT_EQ(m_match.AddPeer(), nullptr);
    const std::string text = tty.Take();
    EXPECT_EQ(CountOf(text, "net: trying to remove an imaginary peer!\n"), 1);
    EXPECT_EQ(CountOf(text, "net: failed to allocate peer!\n"), 1);
}

TEST_F(HostedMatch, SlotCountsLeaveOutTheAskingPeerTheDyingAndTeamMembers)
{
    HostAlone();
    ASSERT_TRUE(m_match.IsRunning());
    const uint16_t myId = m_match.GetMyPeerId();
    // The host has 1 player; two public peers of 2 and 1 join it.
    AddRemote(static_cast<uint16_t>(myId + 4), 2);
    AddRemote(static_cast<uint16_t>(myId + 8), 1);
    NetMatchPeer& asking = AddRemote(static_cast<uint16_t>(myId + 12), 1, NetMatchPeer::JOIN_PUBLIC_USER, PEER_UNKNOWN);
    EXPECT_EQ(m_match.GetUserNum(&asking), 4u);
    EXPECT_EQ(m_match.GetPublicUserSlots(&asking), 2u);   // min(8 - 2 - 4, 8 - 4)
    EXPECT_EQ(m_match.GetPublicPlayerSlots(&asking), 2u); // min(min(6, 8) - 4, 8 - 4)
    EXPECT_EQ(m_match.GetSpectatorSlots(&asking), 2u);

    // A private peer of 2 takes no public slot but a user; a spectator only
    // a spectator slot; a dying peer nothing.
    AddRemote(static_cast<uint16_t>(myId + 16), 2, NetMatchPeer::JOIN_PRIVATE);
    AddRemote(static_cast<uint16_t>(myId + 20), 1, NetMatchPeer::JOIN_SPECTATOR);
    AddRemote(static_cast<uint16_t>(myId + 24), 2, NetMatchPeer::JOIN_PUBLIC_USER, PEER_DYING);
    EXPECT_EQ(m_match.GetUserNum(&asking), 6u);
    EXPECT_EQ(m_match.GetPublicUserSlots(&asking), 2u); // min(2, 8 - 6)
    EXPECT_EQ(m_match.GetPublicPlayerSlots(&asking), 2u);
    EXPECT_EQ(m_match.GetSpectatorSlots(&asking), 1u);
    // Counted from the other side, never below 0.
    AddRemote(static_cast<uint16_t>(myId + 28), 2, NetMatchPeer::JOIN_SPECTATOR);
    EXPECT_EQ(m_match.GetSpectatorSlots(&asking), 0u);

    m_match.Reset(false);
    EXPECT_EQ(m_match.GetPublicUserSlots(nullptr), 0u); // idle
}

// A host hosting with its team partner waits in the team check until a
// peer has the partner's address (its role never travels, its address
// does), then enters the lobby and runs; once the partner's console is
// gone the running match fails.
TEST_F(HostedMatch, ATeamWaitsForItsPartnersAddressAndFailsWithoutIt)
{
    TTYCapture tty(tty::kNetwork);
    ASSERT_EQ(SignInNow(m_signIn), 0);
    NetLocals locals;
    ASSERT_TRUE(locals.Add(0));
    NetTeam team;
    NetTeam::Member me, partner;
    me.onlineId = 0x1111;
    partner.onlineId = 0x2222;
    partner.addr.SetAid(kHostTestFirstAid + 3); // the second console added below
    team.Start(true, me, partner);
    team.EnterLobby();
    team.SetCharacterLock();
    m_match.Host(Options(), locals, &team, 0);
    for (int frame = 0; frame < 20 && m_match.GetState() != NetMatch::STATE_PEER_SETUP; ++frame)
        Frame();
    ASSERT_EQ(m_match.GetMyPeer()->GetStatus(), PEER_TEAM_TEST);
    EXPECT_FALSE(m_match.IsTeamPresent());

    AddRemote(0x40, 1); // another console, at the next node
    Frame();
    EXPECT_FALSE(m_match.IsTeamPresent());
    EXPECT_EQ(m_match.GetMyPeer()->GetStatus(), PEER_TEAM_TEST);
    NetMatchPeer& partnerPeer = AddRemote(0x50, 1); // at the partner's node
    EXPECT_TRUE(m_match.IsTeamPresent());
    for (int frame = 0; frame < 5 && !m_match.IsRunning(); ++frame)
        Frame();
    ASSERT_TRUE(m_match.IsRunning());
    EXPECT_EQ(m_match.GetMyPeer()->GetStatus(), PEER_LOBBY);
    EXPECT_EQ(team.GetMatchId(), m_match.GetId()) << "the team was told the match";

    m_match.RemovePeer(&partnerPeer);
    Frame();
    EXPECT_TRUE(m_match.IsError());
}

TEST_F(HostedMatch, ARoundStartsOnceAndARankedMatchKeepsItsRoundStateAtTheEnd)
{
    TTYCapture tty(tty::kNetwork);
    HostAlone(true);
    ASSERT_TRUE(m_match.IsRunning());
    EXPECT_FALSE(m_match.CanStartRound()); // not lobby-ready, no racer
    m_match.GetMyPeer()->SetLobbyReady(true);
    EXPECT_FALSE(m_match.CanStartRound());
    NetMatchSetup setup;
    NetCharacter character;
    character.SetPlayerHash(0x1234);
    setup.SetHumanPlayer(0, m_match.GetMyPeerId(), character);
    ASSERT_TRUE(m_match.SetSetup(setup));
    EXPECT_TRUE(m_match.CanStartRound());

    EXPECT_TRUE(m_match.StartRound());
    EXPECT_TRUE(m_match.HasRoundStarted());
    EXPECT_EQ(m_match.GetOptions().GetRoundState(), NetMatchOptions::ROUND_STATE_PLAY);
    Frame();
    EXPECT_EQ(m_match.GetMyPeer()->GetStatus(), PEER_IN_ROUND);
    EXPECT_FALSE(m_match.StartRound());
    EXPECT_EQ(m_match.GetRoundNum(), 1);
    // Between the start and the end the host changes nothing.
    EXPECT_FALSE(m_match.SetSetup(setup));
    EXPECT_FALSE(m_match.SetOptions(Options(true)));

    m_match.EndRound();
    EXPECT_FALSE(m_match.HasRoundStarted());
    EXPECT_EQ(m_match.GetOptions().GetRoundState(), NetMatchOptions::ROUND_STATE_PLAY);
    Frame();
    EXPECT_EQ(m_match.GetMyPeer()->GetStatus(), PEER_LOBBY);
    // Options must keep the ranked flag.
    EXPECT_FALSE(m_match.SetOptions(Options(false)));
    EXPECT_TRUE(m_match.SetOptions(Options(true)));
    EXPECT_TRUE(m_match.StartRound());
    EXPECT_EQ(m_match.GetRoundNum(), 2);
}

TEST_F(HostedMatch, LeavingWithTheQuitSendsThreeQuitsToEveryOtherPeer)
{
    HostAlone();
    ASSERT_TRUE(m_match.IsRunning());
    const uint16_t myId = m_match.GetMyPeerId();
    const uint8_t aidA = AddRemote(static_cast<uint16_t>(myId + 4), 1).GetAddr().GetAid();
    const uint8_t aidB = AddRemote(static_cast<uint16_t>(myId + 8), 2).GetAddr().GetAid();
    WaitForWorker();
    TakeSent();
    m_match.Reset(true);
    std::vector<Sent> expected;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (uint8_t aid : {aidB, aidA})
            expected.push_back({aid, {NetPacket::QUIT}});
    EXPECT_EQ(TakeSent(), expected);
}

TEST_F(HostedMatch, DatagramsFromPeersAreAnsweredCheckedAndKicksTakeEffect)
{
    TTYCapture tty(tty::kNetwork);
    HostAlone();
    ASSERT_TRUE(m_match.IsRunning());
    const uint16_t myId = m_match.GetMyPeerId();
    NetMatchPeer& a = AddRemote(static_cast<uint16_t>(myId + 4), 1);
    const uint8_t aidA = a.GetAddr().GetAid();
    WaitForWorker();
    TakeSent();

    // A PING is answered with the same id in the peer's next datagram; a
    // QUIT marks the peer quitting.
    NetSizedOutPacket<1> ping;
    ping.Write(77, 8);
    Arrive(aidA, NetPacket::PING, ping);
    Arrive(aidA, NetPacket::QUIT, NetSizedOutPacket<1>());
    // A stranger's ping and a cut one go nowhere.
    Arrive(200, NetPacket::PING, ping);
    Arrive(aidA, NetPacket::PING, NetSizedOutPacket<1>());
    m_match.Update();
    EXPECT_TRUE(a.IsQuitting());
    const std::vector<Sent> sent = TakeSent();
    int pongs = 0;
    for (const Sent& one : sent) {
        EXPECT_EQ(one.aid, aidA);
        pongs += static_cast<int>(std::count(one.types.begin(), one.types.end(), NetPacket::PONG));
    }
    EXPECT_EQ(pongs, 1);

    // KICK_ME: the peer dies, and the same update takes it out of the table.
    Arrive(aidA, NetPacket::KICK_ME, NetSizedOutPacket<1>());
    m_match.Update();
    EXPECT_EQ(CountOf(tty.Take(), "net: got KICK_ME from"), 1);
    EXPECT_EQ(m_match.GetNumPeers(), 1u);
    EXPECT_EQ(m_match.GetPeer(NetId(static_cast<uint16_t>(myId + 4))), nullptr);
    EXPECT_TRUE(m_match.IsRunning());
}

// A client silent for 350 updates is dropped, and told so in a KICK_YOU
// of its own: held up meanwhile, it learns it was dropped, not that its
// host left.
TEST_F(HostedMatch, AClientSilentPastTheLimitIsDroppedAndKicked)
{
    TTYCapture tty(tty::kNetwork);
    HostAlone();
    const uint16_t myId = m_match.GetMyPeerId();
    const uint8_t aid = AddRemote(static_cast<uint16_t>(myId + 4), 1).GetAddr().GetAid();
    WaitForWorker();
    TakeSent();
    std::vector<Sent> sent;
    for (uint32_t update = 0; update < NetMatch::kClientTimeoutFrames + 10 && m_match.GetNumPeers() > 1; ++update) {
        m_match.Update();
        WaitForWorker();
        const std::vector<Sent> more = TakeSent();
        sent.insert(sent.end(), more.begin(), more.end());
    }
    EXPECT_EQ(m_match.GetNumPeers(), 1u);
    EXPECT_EQ(CountOf(tty.Take(), "net: client connection idle timeout for"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Sent{aid, {NetPacket::KICK_YOU}}), 1);
}

TEST_F(HostedMatch, AvatarDataOfAnotherConsoleGoesToItsSlotLessThisConsolesOwn)
{
    static std::vector<std::pair<uint32_t, uint8_t>> s_stored;
    s_stored.clear();
    SetNetAvatarHooks({nullptr, [](uint32_t slot, const uint8_t* data) { s_stored.push_back({slot, data[0]}); }});
    HostAlone();
    ASSERT_TRUE(m_match.IsRunning());
    const uint16_t myId = m_match.GetMyPeerId();
    NetMatchPeer& before = AddRemote(static_cast<uint16_t>(myId + 4), 1);
    NetMatchPeer& after = AddRemote(static_cast<uint16_t>(myId + 8), 1);
    NetMatchSetup setup;
    NetCharacter character;
    character.SetPlayerHash(1);
    setup.SetHumanPlayer(0, before.GetId(), character);
    setup.SetHumanPlayer(1, m_match.GetMyPeerId(), character);
    setup.SetHumanPlayer(5, after.GetId(), character);
    ASSERT_TRUE(m_match.SetSetup(setup));

    auto avatar = [](uint8_t fill) {
        NetSizedOutPacket<80> out;
        out.Write(1, 8);
        uint8_t data[76];
        std::memset(data, fill, sizeof data);
        out.WriteBytes(data, sizeof data);
        return out;
    };
    for (auto [peer, fill] : {std::pair{&before, uint8_t{0xA0}}, {&after, uint8_t{0xB0}}, {m_match.GetMyPeer(), uint8_t{0xC0}}}) {
        const NetSizedOutPacket<80> out = avatar(fill);
        NetInPacket in(out.GetData(), out.GetBitSize(), false);
        peer->ReadMiiData(in);
    }
    SetNetAvatarHooks({});
    // Slot 0 before this console's slot 1 stays 0; slot 5 after it is 4;
    // this console's own data is not kept.
    EXPECT_EQ(s_stored, (std::vector<std::pair<uint32_t, uint8_t>>{{0, 0xA0}, {4, 0xB0}}));
}

// On the real-time clock the frames go on while the service searches, and
// leaving the match cancels the search.
TEST_F(HostedMatch, LeavingDuringMatchAnyoneCancelsTheSearchAndEndsTheConnection)
{
    ASSERT_EQ(SignInNow(m_signIn), 0);
    NetLocals locals;
    ASSERT_TRUE(locals.Add(0));
    host_clock::SetMode(host_clock::Mode::RealTime);
    NetMatchOptions options = Options();
    options.SetTotalPlayers(2);
    m_match.JoinAnyone(options, locals, nullptr, 0);
    for (int frame = 0; frame < 10; ++frame) {
        m_match.Update();
        wfcUpdate();
        OSSleepTicks(OSMillisecondsToTicks(5));
    }
    EXPECT_EQ(m_match.GetState(), NetMatch::STATE_CONNECTING); // nobody to pair with
    EXPECT_FALSE(m_match.GetPresence().IsRunning());
    m_match.Reset(false);
    EXPECT_EQ(m_match.GetState(), NetMatch::STATE_IDLE);
    // The worker's search sees the cancel within its 20 ms step.
    bool idle = false;
    for (int frame = 0; frame < 500 && !idle; ++frame) {
        wfcUpdate();
        idle = !wfcIsBusy(nullptr);
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    host_clock::SetMode(host_clock::Mode::Virtual);
    ASSERT_TRUE(idle);
    EXPECT_EQ(wfcGetError(), 0);
    EXPECT_EQ(OnComState(), COM_STATE_IDLE);
}

// A leave that comes while the worker still runs an earlier frame's update
// cancels the search queued behind that update too: the update's end does
// not clear a cancel meant for what was posted before it.
TEST_F(HostedMatch, ALeaveWhileTheWorkerIsBusyCancelsTheSearchQueuedBehind)
{
    ASSERT_EQ(SignInNow(m_signIn), 0);
    NetLocals locals;
    ASSERT_TRUE(locals.Add(0));
    host_clock::SetMode(host_clock::Mode::RealTime);
    static std::atomic<bool> hold{false};
    hold = true;
    const int32_t slow = staAdd(
        [](void*) -> int32_t {
            if (hold.exchange(false))
                OSSleepTicks(OSMillisecondsToTicks(300));
            return 0;
        },
        nullptr);
    wfcUpdate(); // the worker sleeps in this update
    NetMatchOptions options = Options();
    options.SetTotalPlayers(2);
    m_match.JoinAnyone(options, locals, nullptr, 0);
    m_match.Update();
    m_match.Reset(false);
    bool idle = false;
    for (int frame = 0; frame < 500 && !idle; ++frame) {
        wfcUpdate();
        idle = !wfcIsBusy(nullptr);
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    if (!idle)
        comSetCancel(true); // frees the worker, so that the fixture can end
    staRemove(slow);
    host_clock::SetMode(host_clock::Mode::Virtual);
    EXPECT_TRUE(idle);
    EXPECT_EQ(OnComState(), COM_STATE_IDLE);
}

// A local user who is a guest cannot enter a match.
class GuestLocals : public NetLocals::Platform {
public:
    bool IsGuest(const NetLocals::Local&) override { return true; }
};

TEST(MatchEntry, AGuestFirstUserOrNoUserFailsAtOnce)
{
    GuestLocals guests;
    NetLocals::SetPlatform(&guests);
    NetLocals locals;
    ASSERT_TRUE(locals.Add(0));
    NetMatchOptions options;
    struct Case {
        const char* what;
        void (*enter)(NetMatch&, const NetMatchOptions&, const NetLocals&);
    };
    const Case cases[] = {
        {"join", [](NetMatch& m, const NetMatchOptions& o, const NetLocals& l) { m.Join(3, o, l, nullptr, 0); }},
        {"anyone", [](NetMatch& m, const NetMatchOptions& o, const NetLocals& l) { m.JoinAnyone(o, l, nullptr, 0); }},
        {"host", [](NetMatch& m, const NetMatchOptions& o, const NetLocals& l) { m.Host(o, l, nullptr, 0); }},
    };
    for (const Case& c : cases) {
        for (bool guest : {true, false}) {
            NetMatch match;
            c.enter(match, options, guest ? locals : NetLocals{});
            EXPECT_TRUE(match.IsError()) << c.what << guest;
            EXPECT_EQ(match.GetPresence().GetState(), NetMatchPresence::STATE_IDLE) << c.what << guest;
        }
    }
    NetLocals::SetPlatform(nullptr);
}

} // namespace
