// A match on a console joining another, with the service's connection
// scripted: the presence's wait, what the client sends its host, how a
// kick and the host's silence end the match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../wfc/WfcLayer.h"
#include "FakePresenceService.h"
#include "TTYCapture.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/match/NetMatch.h"
#include "online/wfc/WfcContext.h"
#include "platform/os/OSClock.h"

namespace {

constexpr uint8_t kClientTestHostAid = 0;

// The layer's rings without a session: what the match sends stays there.
class ClientMatch : public WfcLayer {
protected:
    ClientMatch()
    {
        m_service.node = 1;
        m_locals.Add(0);
    }
    ~ClientMatch() override { m_match.Reset(false); }

    void JoinAndConnect()
    {
        m_match.Join(0, NetMatchOptions{}, m_locals, nullptr, 0);
        m_match.Update();
        ASSERT_EQ(m_match.GetState(), NetMatch::STATE_PEER_SETUP);
    }

    // This console as if its join had gone through: in the lobby, its host too.
    void Joined()
    {
        JoinAndConnect();
        m_match.GetMyPeer()->SetId(NetId(8));
        m_match.GetHostPeer()->SetId(NetId(4));
        m_match.GetHostPeer()->SetStatus(PEER_LOBBY);
        m_match.GetMyPeer()->SetStatus(PEER_LOBBY);
        m_match.SortPeerList();
        m_match.Update();
        ASSERT_TRUE(m_match.IsRunning());
    }

    struct Sent {
        uint8_t aid;
        std::vector<uint8_t> types;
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
    static int Count(const std::vector<Sent>& sent, uint8_t type)
    {
        int n = 0;
        for (const Sent& one : sent)
            for (uint8_t t : one.types)
                n += t == type ? 1 : 0;
        return n;
    }

    static void FromHost(uint8_t type, const NetOutPacket& payload)
    {
        NetOutCoalescePacket datagram;
        ASSERT_TRUE(datagram.AddPacket(type, payload));
        ASSERT_GT(pktWrite(datagram.GetData(), static_cast<int32_t>(datagram.GetByteSize()), kClientTestHostAid,
                           &wfcContext->Buffers->RecvPacketsNet),
                  0);
    }

    FakePresenceService m_service;
    NetLocals m_locals;
    NetMatch m_match;
};

TEST_F(ClientMatch, ThePresenceWaitsForItsCommandAndItsErrorFailsTheMatch)
{
    TTYCapture tty(tty::kNetwork);
    m_service.busyFrames = 5;
    m_match.JoinAnyone(NetMatchOptions{}, m_locals, nullptr, 0);
    EXPECT_EQ(m_service.posts, 1);
    for (int frame = 0; frame < 5; ++frame) {
        m_match.Update();
        EXPECT_EQ(m_match.GetState(), NetMatch::STATE_CONNECTING) << frame;
        EXPECT_FALSE(m_match.GetPresence().IsRunning()) << frame;
    }
    m_match.Update();
    EXPECT_EQ(m_match.GetState(), NetMatch::STATE_PEER_SETUP);
    EXPECT_FALSE(m_match.IsHost());
    ASSERT_NE(m_match.GetHostPeer(), nullptr);
    EXPECT_EQ(m_match.GetHostPeer()->GetAddr().GetAid(), kClientTestHostAid);
    EXPECT_EQ(m_match.GetMyPeer()->GetAddr().GetAid(), 1);
    EXPECT_EQ(m_match.GetMyPeer()->GetStatus(), PEER_UNKNOWN);

    // Leaving ends the connection; an idle match leaves it alone.
    m_match.Reset(false);
    EXPECT_EQ(m_service.ends, 1);
    m_match.Reset(false);
    EXPECT_EQ(m_service.ends, 1);
    // A second entry, whose command fails, fails the match.
    m_service.error = 1001;
    m_match.Join(3, NetMatchOptions{}, m_locals, nullptr, 0);
    m_match.Update();
    EXPECT_TRUE(m_match.IsError());
    EXPECT_EQ(m_match.GetPresence().GetState(), NetMatchPresence::STATE_ERROR);
    m_match.Reset(false);

    // A command that cannot even be posted fails it at once.
    m_service.error = 0;
    m_service.refusePosts = true;
    m_match.Join(3, NetMatchOptions{}, m_locals, nullptr, 0);
    m_match.Update();
    EXPECT_TRUE(m_match.IsError());
    EXPECT_EQ(CountOf(tty.Take(), "NetMatchPresence::GotoError()\n"), 2);
}

TEST_F(ClientMatch, AnUnjoinedClientAsksToJoinAndAnswersNothingElse)
{
    TTYCapture tty(tty::kNetwork);
    JoinAndConnect();
    for (int frame = 0; frame < 6; ++frame)
        m_match.Update();
    std::vector<Sent> sent = TakeSent();
    EXPECT_EQ(Count(sent, NetPacket::JOIN_REQUEST), 2); // served every third frame
    EXPECT_EQ(Count(sent, NetPacket::PING), 0);        // not before it is known
    for (const Sent& one : sent)
        EXPECT_EQ(one.aid, kClientTestHostAid);

    // A ping before the join is answered by asking the host for a kick.
    NetSizedOutPacket<1> ping;
    ping.Write(9, 8);
    FromHost(NetPacket::PING, ping);
    m_match.Update();
    sent = TakeSent();
    EXPECT_EQ(Count(sent, NetPacket::KICK_ME), 1);
    EXPECT_EQ(Count(sent, NetPacket::PONG), 0);
    EXPECT_EQ(CountOf(tty.Take(), "NetMatch warning: received a packet as if we are already joined"), 1);
}

// The host's silence on a clock at the wall's pace (1) or run four times
// faster.
class ClientMatchAtRate : public ClientMatch, public ::testing::WithParamInterface<uint32_t> {};

// Silent for 300 frames at the console's pace, or as many seconds on a clock
// run faster (at four times, 1,200 of its frames): a host held up by a busy
// machine for a second is not taken for gone.
TEST_P(ClientMatchAtRate, AHostSilentForFiveSecondsFailsTheMatch)
{
    const uint32_t rate = GetParam();
    TTYCapture tty(tty::kNetwork);
    Joined();
    host_clock::SetMode(rate == 1 ? host_clock::Mode::Virtual : host_clock::Mode::RealTime, rate);
    const int silence = 300 * static_cast<int>(rate);
    int frame = 0;
    // A keep-alive from the host at frame 100 restarts the count.
    for (; frame < 100 + silence + 50 && !m_match.IsError(); ++frame) {
        if (frame == 100)
            FromHost(NetPacket::KEEP_ALIVE, NetSizedOutPacket<1>());
        m_match.Update();
        TakeSent();
    }
    host_clock::SetMode(host_clock::Mode::Virtual);
    EXPECT_TRUE(m_match.IsError());
    EXPECT_GE(frame, 100 + silence);
    EXPECT_LE(frame, 100 + silence + 5); // served every third frame, failed on the next
    EXPECT_EQ(m_match.GetHostPeer()->GetStatus(), PEER_DYING);
    EXPECT_EQ(CountOf(tty.Take(), "NetMatch: host's connection timed out\n"), 1);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClientMatchAtRate, ::testing::Values(1u, 4u));

TEST_F(ClientMatch, AKickFromTheHostSetsTheErrorOfItsReason)
{
    struct Case {
        uint32_t reason;
        NetMatch::ErrorType error;
    };
    const Case cases[] = {
        {0, NetMatch::ERROR_UNSPECIFIED},        {1, NetMatch::ERROR_FULL},
        {2, NetMatch::ERROR_DIFFERENT_FRAME_RATE}, {3, NetMatch::ERROR_CHARACTER_SET_MISMATCH},
        {4, NetMatch::ERROR_STARTED},            {5, NetMatch::ERROR_HOST_KICK},
        {7, NetMatch::ERROR_UNSPECIFIED},
    };
    for (const Case& c : cases) {
        TTYCapture tty(tty::kNetwork);
        JoinAndConnect(); // a kick is heard even before the join
        NetSizedOutPacket<1> kick;
        kick.Write(c.reason, 3);
        FromHost(NetPacket::KICK_YOU, kick);
        m_match.Update();
        m_match.Update();
        EXPECT_TRUE(m_match.IsError()) << c.reason;
        EXPECT_EQ(m_match.GetError(), c.error) << c.reason;
        EXPECT_TRUE(m_match.WasKickedOut()) << c.reason;
        EXPECT_EQ(CountOf(tty.Take(), "net: host kicked me out of the session! (" + std::to_string(c.reason) + ")"), 1);
        m_match.Reset(false);
        EXPECT_FALSE(m_match.WasKickedOut());
        TakeSent();
    }
}

TEST_F(ClientMatch, AClientLeavingWithoutTheQuitAsksItsHostForAKick)
{
    Joined();
    TakeSent();
    m_match.Reset(false);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].aid, kClientTestHostAid);
    EXPECT_EQ(sent[0].types, std::vector<uint8_t>{NetPacket::KICK_ME});
}

TEST_F(ClientMatch, NewConsolesAreAcceptedOnlyWhileTheMatchIsInItsLobby)
{
    m_service.node = 0;
    m_match.Host(NetMatchOptions{}, m_locals, nullptr, 0);
    m_match.Update();
    m_match.Update();
    ASSERT_TRUE(m_match.IsRunning());
    m_match.Update();
    EXPECT_TRUE(m_service.accepting);
    m_match.GetMyPeer()->SetLobbyReady(true);
    NetMatchSetup setup;
    NetCharacter character;
    character.SetPlayerHash(1);
    setup.SetHumanPlayer(0, m_match.GetMyPeerId(), character);
    ASSERT_TRUE(m_match.SetSetup(setup));
    ASSERT_TRUE(m_match.StartRound());
    m_match.Update();
    EXPECT_FALSE(m_service.accepting);
}

TEST_F(ClientMatch, TheNoticesFollowPeersComingReturningAndGoing)
{
    m_service.node = 0;
    m_match.Host(NetMatchOptions{}, m_locals, nullptr, 0);
    m_match.Update();
    m_match.Update();
    ASSERT_TRUE(m_match.IsRunning());
    const NetNotifications& notices = m_match.GetNotifications();
    auto newest = [&] { return notices.GetNotification(NetNotifications::kMaxNotifications - 1); };
    auto addPeer = [&](uint16_t id, const char* name) -> NetMatchPeer& {
        NetMatchPeer& peer = *m_match.AddPeer();
        NetSizedOutPacket<64> flags, players;
        flags.Write(1, 8);
        NetInPacket flagsIn(flags.GetData(), 8, false);
        EXPECT_TRUE(peer.ReadJoinFlags(flagsIn));
        uint8_t field[21] = {};
        std::string(name).copy(reinterpret_cast<char*>(field), sizeof field);
        players.WriteBytes(field, sizeof field);
        players.Write(0, 8);
        players.Write64(id);
        NetInPacket playersIn(players.GetData(), players.GetBitSize(), false);
        peer.ReadPlayers(playersIn);
        peer.SetId(NetId(id));
        peer.SetStatus(PEER_LOBBY);
        NetAddr addr;
        addr.SetAid(static_cast<uint8_t>(id / 4));
        peer.SetAddr(addr);
        m_match.SortPeerList();
        return peer;
    };

    // This console's own id comes from a counter the whole program shares:
    // the others' ids must not be it.
    const auto notMine = [&](uint16_t id) {
        return id == static_cast<uint16_t>(m_match.GetMyPeerId()) ? static_cast<uint16_t>(id + 4) : id;
    };
    NetMatchPeer& ann = addPeer(notMine(100), "Ann");
    m_match.Update();
    EXPECT_EQ(newest().kType, kNotify_PlayersJoined);
    EXPECT_STREQ(newest().mName, "Ann");
    const int32_t joinedId = newest().iNotificationID;
    m_match.Update(); // nothing new
    EXPECT_EQ(newest().iNotificationID, joinedId);

    ann.SetLobbyReturnRequest(true);
    m_match.Update();
    EXPECT_EQ(newest().kType, kNotify_PlayerReturnedToLobby);

    // A racer in the setup whose console plays leaves the game; one in the
    // lobby leaves the lobby.
    NetMatchPeer& bob = addPeer(notMine(200), "Bob");
    NetMatchSetup setup;
    NetCharacter character;
    character.SetPlayerHash(7);
    setup.SetHumanPlayer(0, bob.GetPlayer(0).GetId(), character);
    ASSERT_TRUE(m_match.SetSetup(setup));
    bob.SetGameLogicState(3);
    m_match.Update();
    EXPECT_EQ(newest().iNotificationID, joinedId + 1); // Bob is in the setup: no "joined"
    m_match.RemovePeer(&bob);
    m_match.Update();
    EXPECT_EQ(newest().kType, kNotify_PlayersLeftGame);
    EXPECT_STREQ(newest().mName, "Bob");
    m_match.RemovePeer(&ann);
    m_match.Update();
    EXPECT_EQ(newest().kType, kNotify_PlayersLeftLobby);
    EXPECT_STREQ(newest().mName, "Ann");
}

} // namespace
