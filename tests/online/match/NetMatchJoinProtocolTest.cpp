// Consoles joining a hosted match over the switchboard: admission, ids,
// the host's peer list, introductions, the direct-reach check and kicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MatchSwitchboard.h"
#include "TTYCapture.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetSequencePacket.h"

namespace {

// Runs several consoles of one match a frame at a time and checks how a newcomer is admitted,
// given an id and introduced, and what ends its join. Console 0 hosts and the others join by
// number; FramesUntil then steps until the tables or statuses under test are reached. Kinds of
// packet held back by m_blocked or m_blockedTo keep a join in a middle state, and clearing the
// list lets it go on. Inject hands a console a handmade payload under a chosen sender.
class JoinProtocol : public MatchSwitchboard {
protected:
    // Every peer id in a console's table, largest first.
    std::vector<uint16_t> PeerIds(uint32_t console)
    {
        std::vector<uint16_t> ids;
        for (uint32_t i = 0; i < Match(console).GetNumPeers(); ++i)
            ids.push_back(Match(console).GetPeer(i)->GetId());
        // The ids stay in table order and are not sorted here, so comparing two of these vectors
        // also checks that both consoles keep their peers in the same order.
        return ids;
    }

    bool Running(std::initializer_list<uint32_t> consoles)
    {
        return std::all_of(consoles.begin(), consoles.end(), [&](uint32_t c) { return Match(c).IsRunning(); });
    }

    // A sub-packet's payload of ids, 16 bits each.
    static NetSizedOutPacket<64> Ids(std::initializer_list<uint16_t> ids)
    {
        NetSizedOutPacket<64> packet;
        for (uint16_t id : ids)
            packet.Write(id, 16);
        return packet;
    }
};

TEST_F(JoinProtocol, TwoClientsJoinAndEveryConsoleListsTheSamePeers)
{
    TTYCapture tty(tty::kNetwork);
    Host(Options(3));
    Join(1);
    Join(2);
    // Running alone is not enough to compare lists, because a client can be running while it lists
    // only the host and itself; the sizes make the wait last until both newcomers know each other.
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1, 2}) && PeerIds(1).size() == 3 && PeerIds(2).size() == 3; }));

    const std::vector<uint16_t> ids = PeerIds(0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(PeerIds(1), ids);
    EXPECT_EQ(PeerIds(2), ids);
    EXPECT_NE(Match(1).GetMyPeerId(), Match(2).GetMyPeerId());
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Match(c).GetMyPeer()->GetStatus(), PEER_LOBBY) << c;
        EXPECT_EQ(Match(c).GetNumUnknownPeers(), 0u) << c;
    }
    // Each console sees the others' status from their own streams.
    ASSERT_TRUE(FramesUntil([&] {
        for (uint32_t c = 0; c < 3; ++c)
            for (uint32_t i = 0; i < 3; ++i)
                if (Match(c).GetPeer(i)->GetStatus() != PEER_LOBBY)
                    return false;
        return true;
    }));
    EXPECT_EQ(Match(1).GetHostPeer()->GetId(), Match(0).GetMyPeerId());
}

TEST_F(JoinProtocol, WithOnlyTheHostAndOneClientTheCheckListHoldsTheHost)
{
    TTYCapture tty(tty::kNetwork);
    m_blocked = {NetPacket::PONG};
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Match(1).GetMyPeer() != nullptr &&
                                         Match(1).GetMyPeer()->GetStatus() == PEER_TO_PEER_TESTS; }));
    ASSERT_EQ(Match(1).GetNumCheckPeers(), 1u);
    EXPECT_EQ(Match(1).GetCheckPeer(0), Match(0).GetMyPeerId());
    // Unanswered pings hold the client in its tests.
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    EXPECT_EQ(Match(1).GetMyPeer()->GetStatus(), PEER_TO_PEER_TESTS);

    m_blocked.clear();
    ASSERT_TRUE(FramesUntil([&] { return Match(1).IsRunning(); }));
    EXPECT_EQ(Match(1).GetNumCheckPeers(), 0u);
}

TEST_F(JoinProtocol, AClientThatCannotReachAPeerAsksToLeave)
{
    TTYCapture tty(tty::kNetwork);
    m_blocked = {NetPacket::PONG};
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Match(1).GetMyPeer() != nullptr &&
                                         Match(1).GetMyPeer()->GetStatus() == PEER_TO_PEER_TESTS; }));
    // The host peer was made when the client connected: its 1000th frame
    // ends the check.
    for (uint32_t frame = 0; frame < NetMatch::kPeerCheckFrames - 20; ++frame)
        Frame();
    // The loop stopped 20 frames short of kPeerCheckFrames and the wait below adds at most 40, so
    // the failure has to fall within about 20 frames of the limit on either side. That margin
    // covers the frames the host peer had already aged before the tests status was seen.
    EXPECT_FALSE(Match(1).IsError());
    ASSERT_TRUE(FramesUntil([&] { return Match(1).IsError(); }, 40));
    EXPECT_GT(m_carried[NetPacket::KICK_ME], 0);
    ASSERT_TRUE(FramesUntil([&] { return Match(0).GetNumPeers() == 1; }));
    EXPECT_TRUE(Match(0).IsRunning());
    EXPECT_NE(tty.Take().find("NetMatch: Peer to peer connectivity to"), std::string::npos);
}

TEST_F(JoinProtocol, AJoinerBeyondTheUsersIsKickedAsFull)
{
    TTYCapture tty(tty::kNetwork);
    Host(Options(2));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1}); }));
    Join(2);
    ASSERT_TRUE(FramesUntil([&] { return Match(2).IsError(); }));
    EXPECT_EQ(Match(2).GetError(), NetMatch::ERROR_FULL);
    // The refused peer leaves the host's table; the others never hear of it.
    ASSERT_TRUE(FramesUntil([&] { return PeerIds(0).size() == 2; }));
    // These extra frames give a stray introduction time to reach console 1; comparing at once
    // could pass merely because it had not arrived.
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(PeerIds(0), PeerIds(1));
    EXPECT_TRUE(Running({0, 1}));
}

// A client takes the host's options; the lobby's name, made by another
// player, only when its local users may see such content.
TEST_F(JoinProtocol, TheLobbyNameReachesOnlyClientsWhoseUsersMayReceiveContent)
{
    struct NoContent : NetLocals::Platform {
        bool CanUsersReceiveContent() override { return false; }
    } noContent;
    TTYCapture tty(tty::kNetwork);
    NetMatchOptions options = Options(3);
    options.SetLaps(5);
    options.SetLobbyName(u"Quay Side");
    Host(options);
    // SetPlatform is static, so it is not tied to one console; setting it after hosting and
    // resetting it before console 2 joins means console 1 takes the options under it and console 2
    // does not.
    NetLocals::SetPlatform(&noContent);
    Join(1);
    // The result is kept instead of asserted at once: a failed ASSERT_TRUE returns from the test,
    // which would leave the platform pointing at the destroyed noContent. Five laps show that the
    // host's options have arrived, so the name is not read too early.
    const bool read = FramesUntil([&] { return Running({0, 1}) && Match(1).GetOptions().GetLaps() == 5; });
    NetLocals::SetPlatform(nullptr);
    ASSERT_TRUE(read);
    EXPECT_STREQ(Match(1).GetOptions().GetLobbyName(), "?");
    Join(2);
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1, 2}) && Match(2).GetOptions().GetLaps() == 5; }));
    EXPECT_STREQ(Match(2).GetOptions().GetLobbyName(), "Quay Side");
}

TEST_F(JoinProtocol, ARepeatedJoinRequestGetsNoSecondIdAndASecondHostDataChangesNothing)
{
    TTYCapture tty(tty::kNetwork);
    m_blocked = {NetPacket::JOIN_HOST_DATA};
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return m_carried[NetPacket::JOIN_REQUEST] >= 3; }));
    // Three requests or more have left one entry for the client beside the host's own, which also
    // makes indexes 0 and 1 valid below.
    ASSERT_EQ(Match(0).GetNumPeers(), 2u);
    const NetId given = Match(0).GetPeer(0) == Match(0).GetMyPeer() ? Match(0).GetPeer(1)->GetId()
                                                                      : Match(0).GetPeer(0)->GetId();
    EXPECT_TRUE(given.IsInitialised());

    m_blocked.clear();
    ASSERT_TRUE(FramesUntil([&] { return Match(1).IsRunning(); }));
    EXPECT_EQ(Match(1).GetMyPeerId(), given);
    EXPECT_EQ(Match(0).GetNumPeers(), 2u);

    NetSizedOutPacket<256> again;
    // An id 400 above the real one differs from it even if the 16-bit sum wraps, so taking it
    // would show in GetMyPeerId. After it come eight zero bits, the host's id, and the join flags
    // and players of the host's own record.
    NetId(static_cast<uint16_t>(given) + 400).Write(again);
    again.Write(0, 8);
    Match(0).GetMyPeerId().Write(again);
    Match(0).GetMyPeer()->WriteJoinFlags(again);
    Match(0).GetMyPeer()->WritePlayers(again);
    Inject(1, 0, NetPacket::JOIN_HOST_DATA, again);
    Frame();
    EXPECT_EQ(Match(1).GetMyPeerId(), given);
    EXPECT_TRUE(Match(1).IsRunning());
}

TEST_F(JoinProtocol, AListedUnknownPeerIsRequestedUntilItsIntroductionArrives)
{
    TTYCapture tty(tty::kNetwork);
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1}); }));
    // The block holds for both clients: console 2 learns console 1's id from the host's list but
    // gets no record for it, and console 1 is not introduced to console 2 either.
    m_blocked = {NetPacket::NEW_PEER};
    Join(2);
    ASSERT_TRUE(FramesUntil([&] { return Match(2).GetNumUnknownPeers() > 0 && m_carried[NetPacket::PEER_REQUEST] >= 3; }));
    EXPECT_EQ(Match(2).GetUnknownPeer(0), Match(1).GetMyPeerId());
    EXPECT_FALSE(Match(2).IsRunning());

    m_blocked.clear();
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1, 2}) && PeerIds(1).size() == 3; }));
    EXPECT_EQ(Match(2).GetNumUnknownPeers(), 0u);
    EXPECT_EQ(PeerIds(2), PeerIds(0));
}

// The host introduces a newcomer to a client before it introduces the
// client to the newcomer: what the client sends meanwhile is dropped as
// early, never counted as refused, and both end up listing each other.
TEST_F(JoinProtocol, DatagramsThatOutrunTheirIntroductionAreDroppedNotRefused)
{
    TTYCapture tty(tty::kNetwork);
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1}); }));
    const NetRejectCounters before = g_NetRejectCounters;
    // Each entry pairs a receiver with a kind: console 2 alone misses the introduction, while
    // console 1 gets its own and starts sending to console 2.
    m_blockedTo = {{2, NetPacket::NEW_PEER}};
    Join(2);
    ASSERT_TRUE(FramesUntil([&] { return PeerIds(1).size() == 3 && g_NetRejectCounters.unlisted > before.unlisted; }));

    m_blockedTo.clear();
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1, 2}) && PeerIds(2).size() == 3; }));
    EXPECT_EQ(PeerIds(2), PeerIds(1));
    // The unlisted counter has risen by now, so an unchanged Refused() shows that early datagrams
    // are kept out of that total.
    EXPECT_EQ(g_NetRejectCounters.Refused(), before.Refused());
}

TEST_F(JoinProtocol, APeerMissingFromTheHostsListIsRemoved)
{
    TTYCapture tty(tty::kNetwork);
    Host(Options(8));
    Join(1);
    Join(2);
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1, 2}) && PeerIds(1).size() == 3; }));
    const NetId leaving = Match(2).GetMyPeerId();
    Leave(2);
    ASSERT_TRUE(FramesUntil([&] { return PeerIds(0).size() == 2 && PeerIds(1).size() == 2; }));
    EXPECT_EQ(Match(1).GetPeer(leaving), nullptr);
    EXPECT_EQ(PeerIds(1), PeerIds(0));
    EXPECT_TRUE(Running({0, 1}));
}

TEST_F(JoinProtocol, JoinMessagesFromStrangersAndForgedIdsChangeNothing)
{
    TTYCapture tty(tty::kNetwork);
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Running({0, 1}); }));
    const std::vector<uint16_t> before = PeerIds(1);
    const NetRejectCounters counters = g_NetRejectCounters;

    const NetSizedOutPacket<64> shortPeer = Ids({404});
    NetSizedOutPacket<64> hostsAddr = Ids({400});
    hostsAddr.Write(0, 8); // the host's node, already a peer's
    hostsAddr.Write(0x01, 8);
    NetSizedOutPacket<64> userId = Ids({401}); // a player's id, not a console's
    userId.Write(3, 8);
    userId.Write(0x01, 8);
    struct Case {
        uint8_t from;
        const NetOutPacket* payload;
    };
    const Case cases[] = {
        {3, &shortPeer}, // not from the host
        {0, &shortPeer}, // cut short
        {0, &hostsAddr},
        {0, &userId},
    };
    for (const Case& c : cases)
        Inject(1, c.from, NetPacket::NEW_PEER, *c.payload);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(PeerIds(1), before);
    // The sum only has to rise, so it shows that at least one message was counted in either
    // counter; the unchanged list above is what covers each case.
    EXPECT_GT(g_NetRejectCounters.forged + g_NetRejectCounters.unknownSender,
              counters.forged + counters.unknownSender);
    EXPECT_TRUE(Running({0, 1}));
}

TEST_F(JoinProtocol, APeerListOfMoreThanThirteenIsRefusedAndNoListDropsThisConsoleOrItsHost)
{
    TTYCapture tty(tty::kNetwork);
    // With these held back the client stays in PEER_JOINING, and the only lists it gets are the
    // ones injected below, which the block does not stop.
    m_blocked = {NetPacket::STATE_DATA_0}; // the host's own lists
    Host(Options(8));
    Join(1);
    ASSERT_TRUE(FramesUntil([&] { return Match(1).GetMyPeer() != nullptr &&
                                         Match(1).GetMyPeer()->GetStatus() == PEER_JOINING; }));
    const uint16_t mine = Match(1).GetMyPeerId();
    const uint16_t host = Match(1).GetHostPeer()->GetId();
    NetSizedOutSequencePacket<256> list(NetSequencePacket::MATCH_STATE_PEER_LIST);
    // Start and End frame each list in the one shared packet; the frame run at once delivers it,
    // so the caller can check the outcome straight away.
    const auto send = [&](const std::vector<uint16_t>& ids) {
        list.Start();
        for (uint16_t id : ids)
            NetId(id).Write(list);
        list.End();
        Inject(1, 0, NetPacket::STATE_DATA_0, list);
        Frame();
    };

    const uint32_t overCount = g_NetRejectCounters.overCount;
    std::vector<uint16_t> fourteen;
    // The ids run down from 0xFF00 in steps of 4 to 0xFECC, all different, so the count of
    // fourteen is what sets this list apart.
    for (uint16_t i = 0; i < 14; ++i)
        fourteen.push_back(static_cast<uint16_t>(0xFF00 - 4 * i));
    send(fourteen);
    EXPECT_EQ(g_NetRejectCounters.overCount, overCount + 1);
    EXPECT_EQ(Match(1).GetMyPeer()->GetStatus(), PEER_JOINING);
    // No unknown peers means the long list was dropped whole and not cut to its first thirteen.
    EXPECT_EQ(Match(1).GetNumUnknownPeers(), 0u);

    // A list naming neither this console nor its host keeps both.
    send({0xFF00});
    EXPECT_EQ(Match(1).GetMyPeer()->GetStatus(), PEER_TO_PEER_TESTS);
    ASSERT_NE(Match(1).GetPeer(NetId(mine)), nullptr);
    ASSERT_NE(Match(1).GetPeer(NetId(host)), nullptr);
    EXPECT_EQ(Match(1).GetUnknownPeer(0), NetId(0xFF00));
}

} // namespace
