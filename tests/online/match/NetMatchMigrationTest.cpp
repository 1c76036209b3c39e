// Host migration over the switchboard: every console elects the same new
// host, a wait nobody answers fails, joiners are turned away meanwhile.
#include <gtest/gtest.h>

#include "MatchSwitchboard.h"
#include "TTYCapture.h"

namespace {

// Checks that a match survives, or fails, when its host changes. Running builds a match of console
// 0 and its clients and has to come first; RoundRacing can then take the consoles into a round. A
// test starts the migration on one console, or removes the host and tells the others with
// HostLeft, and steps frames until the statuses agree. Each console holds its own peer records, so
// the elected host is compared between consoles by id. An ASSERT that fails inside a helper
// returns from that helper only.
class MatchMigration : public MatchSwitchboard {
protected:
    // The host starts a round and every console in it races.
    void RoundRacing(uint32_t consoles)
    {
        for (uint32_t c = 0; c < consoles; ++c)
            Match(c).GetMyPeer()->SetLobbyReady(true);
        Match(0).UpdatePlayerList();
        // The ready flags are set on each console's own record, so the host needs frames to hear
        // of them before CanStartRound can hold.
        ASSERT_TRUE(FramesUntil([&] { return Match(0).CanStartRound(); }));
        ASSERT_TRUE(Match(0).StartRound());
        for (uint32_t c = 0; c < consoles; ++c) {
            Match(c).GetMyPeer()->SetJoinedGameLogic(true);
            Match(c).GetMyPeer()->SetGameLogicState(3);
        }
        ASSERT_TRUE(FramesUntil([&] {
            for (uint32_t c = 0; c < consoles; ++c)
                if (!Match(c).HasRoundStarted() || !Match(c).GetMyPeer()->IsPlaying())
                    return false;
            return true;
        }));
    }

    // The count leaves out the host, so Running(3) makes four consoles, 0 to 3, where RoundRacing
    // wants 4. Each client runs before the next one joins, so ids grow with the console number,
    // and the election tests rely on that.
    void Running(uint32_t clients)
    {
        Host(Options(8));
        for (uint32_t c = 1; c <= clients; ++c) {
            Join(c);
            ASSERT_TRUE(FramesUntil([&] { return Match(c).IsRunning(); }));
        }
        ASSERT_TRUE(FramesUntil([&] {
            for (uint32_t c = 0; c <= clients; ++c)
                if (Match(c).GetNumPeers() != clients + 1)
                    return false;
            return true;
        }));
    }
};

TEST_F(MatchMigration, EveryConsoleElectsTheLongestStandingClient)
{
    TTYCapture tty(tty::kNetwork);
    Running(3);
    // Console 2 is neither the host nor the one to be elected, so the others can learn of the
    // migration and its reason, 7, only through what it sets off.
    ASSERT_TRUE(Match(2).StartMigration(7, false));
    ASSERT_TRUE(FramesUntil([&] {
        for (uint32_t c = 0; c < 4; ++c)
            if (Match(c).GetMyPeer()->GetStatus() != PEER_MIGRATING)
                return false;
        return true;
    }));
    // Ids grow in the order consoles were admitted.
    const NetId oldest = Match(1).GetMyPeerId();
    for (uint32_t c = 0; c < 4; ++c) {
        ASSERT_NE(Match(c).GetNewHost(), nullptr) << c;
        EXPECT_EQ(Match(c).GetNewHost()->GetId(), oldest) << c;
        EXPECT_EQ(Match(c).GetMigrationReason(), 7u) << c;
    }
    EXPECT_EQ(Match(1).GetNewHost(), Match(1).GetMyPeer());
}

TEST_F(MatchMigration, InARoundTheLongestStandingRacingConsoleIsElected)
{
    TTYCapture tty(tty::kNetwork);
    Running(4);
    // RoundRacing would have all five consoles race; this test needs three that stay out of it.
    for (uint32_t c = 0; c < 5; ++c)
        Match(c).GetMyPeer()->SetLobbyReady(true);
    Match(0).UpdatePlayerList();
    ASSERT_TRUE(FramesUntil([&] { return Match(0).CanStartRound(); }));
    ASSERT_TRUE(Match(0).StartRound());
    ASSERT_TRUE(FramesUntil([&] {
        for (uint32_t c = 0; c < 5; ++c)
            if (!Match(c).HasRoundStarted())
                return false;
        return true;
    }));
    // Only the two consoles admitted last race.
    for (uint32_t c : {3u, 4u}) {
        Match(c).GetMyPeer()->SetJoinedGameLogic(true);
        Match(c).GetMyPeer()->SetGameLogicState(3);
    }
    // Every console has to see both racers playing before the migration starts, since each elects
    // from its own table.
    ASSERT_TRUE(FramesUntil([&] {
        for (uint32_t c = 0; c < 5; ++c)
            for (uint32_t racer : {3u, 4u}) {
                const NetMatchPeer* peer = Match(c).GetPeer(Match(racer).GetMyPeerId());
                if (peer == nullptr || !peer->IsPlaying())
                    return false;
            }
        return true;
    }));
    ASSERT_TRUE(Match(1).StartMigration(2, false));
    ASSERT_TRUE(FramesUntil([&] {
        for (uint32_t c = 0; c < 5; ++c)
            if (Match(c).GetMyPeer()->GetStatus() != PEER_MIGRATING)
                return false;
        return true;
    }));
    for (uint32_t c = 0; c < 5; ++c) {
        ASSERT_NE(Match(c).GetNewHost(), nullptr) << c;
        // Consoles 1 and 2 are older but not racing, so console 3 wins over console 4 on its
        // smaller id.
        EXPECT_EQ(Match(c).GetNewHost()->GetId(), Match(3).GetMyPeerId()) << c;
    }
}

TEST_F(MatchMigration, AWaitNoPeerAnswersFailsAfter251Frames)
{
    TTYCapture tty(tty::kNetwork);
    Running(2);
    m_blocked = {2}; // reliable channel 2's data
    ASSERT_TRUE(Match(1).StartMigration(1, false));
    for (int frame = 0; frame < 250; ++frame)
        Frame();
    // After 250 frames the wait still holds; frame 251 marks the console as dying and frame 252
    // turns that into the match's error.
    EXPECT_EQ(Match(1).GetMyPeer()->GetStatus(), PEER_START_MIGRATING);
    Frame();
    EXPECT_EQ(Match(1).GetMyPeer()->GetStatus(), PEER_DYING);
    Frame();
    EXPECT_TRUE(Match(1).IsError());
}

TEST_F(MatchMigration, ASecondStartSendsNothingToPeersAlreadyMigrating)
{
    TTYCapture tty(tty::kNetwork);
    Running(2);
    ASSERT_TRUE(Match(1).StartMigration(1, false));
    NetMatchPeer* host = Match(1).GetHostPeer();
    NetMatchPeer* other = Match(1).GetPeer(Match(2).GetMyPeerId());
    ASSERT_NE(other, nullptr);
    // No frame runs between the starts, so the counts show just what each call queued: one packet
    // per peer, and still one after the second call.
    EXPECT_EQ(host->GetReliableOutManager().GetPacketNum(), 1u);
    EXPECT_EQ(other->GetReliableOutManager().GetPacketNum(), 1u);
    ASSERT_TRUE(Match(1).StartMigration(1, false));
    EXPECT_EQ(host->GetReliableOutManager().GetPacketNum(), 1u);
    EXPECT_EQ(other->GetReliableOutManager().GetPacketNum(), 1u);
    // Leaving the host out asks nothing of it.
    ASSERT_TRUE(Match(2).StartMigration(1, true));
    EXPECT_EQ(Match(2).GetHostPeer()->GetReliableOutManager().GetPacketNum(), 0u);
}

TEST_F(MatchMigration, TheHostMarksAClientReadyOnlyOnceItMigrates)
{
    TTYCapture tty(tty::kNetwork);
    Running(2);
    const NetMatchPeer* client = Match(0).GetPeer(Match(1).GetMyPeerId());
    ASSERT_NE(client, nullptr);
    const NetSizedOutPacket<1> none;
    Inject(0, 1, NetPacket::CLIENT_READY_TO_MIGRATE, none);
    Frame();
    EXPECT_EQ(client->GetMigrationState(), NetMatchPeer::kMigration_Off);

    m_blocked = {2}; // nobody hears of the migration: the host alone is in it
    ASSERT_TRUE(Match(0).StartMigration(1, false));
    Inject(0, 1, NetPacket::CLIENT_READY_TO_MIGRATE, none);
    Frame();
    EXPECT_EQ(client->GetMigrationState(), NetMatchPeer::kMigration_Off);
    // Up to here the host's own migration did not make it accept the report; the client counts as
    // ready only after the host has put its peers into the migration too.
    Match(0).StartPeersMigrating(1);
    Inject(0, 1, NetPacket::CLIENT_READY_TO_MIGRATE, none);
    Frame();
    EXPECT_EQ(client->GetMigrationState(), NetMatchPeer::kMigration_WaitingForTransfer);
    // A stranger's report changes nothing.
    Inject(0, 4, NetPacket::CLIENT_READY_TO_MIGRATE, none);
    Frame();
    EXPECT_EQ(Match(0).GetNumPeers(), 3u);
}

TEST_F(MatchMigration, AConsoleJoiningDuringAMigrationIsTurnedAway)
{
    TTYCapture tty(tty::kNetwork);
    Running(1);
    m_blocked = {2};
    ASSERT_TRUE(Match(0).StartMigration(1, false));
    Join(2);
    ASSERT_TRUE(FramesUntil([&] { return Match(2).IsError(); }, 200));
    // Room is not the reason, with two consoles in a match for eight, so the error is not
    // ERROR_FULL.
    EXPECT_EQ(Match(2).GetError(), NetMatch::ERROR_UNSPECIFIED);
}

// The host leaves mid-round: each console still racing hears it from the
// service, enters the migration without it and elects the same new host,
// the longest-standing racing console, which hosts from then on: the gone
// host's record is gone and the others follow the new host's match state
// (its round's end reaches them).
TEST_F(MatchMigration, WhenTheHostLeavesMidRoundTheOthersHandTheMatchOn)
{
    TTYCapture tty(tty::kNetwork);
    Running(3);
    RoundRacing(4);
    Leave(0);
    for (uint32_t c = 1; c < 4; ++c)
        Match(c).HostLeft();
    ASSERT_TRUE(FramesUntil([&] {
        for (uint32_t c = 1; c < 4; ++c)
            if (Match(c).GetNumPeers() != 3 || Match(c).GetHostPeer() != Match(c).GetPeer(Match(1).GetMyPeerId()))
                return false;
        return true;
    }));
    for (uint32_t c = 1; c < 4; ++c) {
        EXPECT_TRUE(Match(c).IsRunning()) << c;
        EXPECT_EQ(Match(c).IsHost(), c == 1) << c;
        for (uint32_t i = 0; i < Match(c).GetNumPeers(); ++i)
            EXPECT_EQ(Match(c).GetPeer(i)->GetStatus(), PEER_IN_ROUND) << c << ": every console back in the round";
    }
    // Only the new host ends the round; consoles 2 and 3 make no such call, so they leave it by
    // following console 1's state.
    Match(1).EndRound();
    EXPECT_TRUE(FramesUntil([&] { return !Match(2).HasRoundStarted() && !Match(3).HasRoundStarted(); }));
    for (uint32_t c = 1; c < 4; ++c)
        EXPECT_TRUE(Match(c).IsRunning()) << c;
}

// Between rounds a host that leaves ends the match.
TEST_F(MatchMigration, AHostLeavingBetweenRoundsFailsTheMatch)
{
    TTYCapture tty(tty::kNetwork);
    Running(2);
    Leave(0);
    // No round has started, so there is no handover: one frame after the notice the match is in
    // error. Console 2 is not told and not checked.
    Match(1).HostLeft();
    Frame();
    EXPECT_TRUE(Match(1).IsError());
}

} // namespace
