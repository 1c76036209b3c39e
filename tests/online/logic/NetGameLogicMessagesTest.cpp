// The race's game-logic messages on a hosting console of the network
// manager's match, with one other console's peer: pings and latency, the
// start count, play checks; and the start count on a client.
#include <gtest/gtest.h>

#include "../match/FakePresenceService.h"
#include "../wfc/WfcLayer.h"
#include "TTYCapture.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetGameLogic.h"
#include "online/NetManager.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "platform/os/OSClock.h"

namespace {

// The hosting fixture's other console gets this id, and the play-check test enters the same id in
// the start list.
constexpr uint16_t kOtherId = 8;

// A game-logic message of `kind` with `field` (of `bits` bits) from `sender`.
void ReceiveFrom(NetMatchPeer* sender, uint32_t kind, uint32_t field = 0, uint32_t bits = 0)
{
    NetSizedOutPacket<8> message;
    // The kind sits in the upper four bits of the first byte, so it must stay below 16: kind 3
    // gives 0x30. The optional field starts after these two bytes.
    const uint8_t header[2] = {static_cast<uint8_t>(kind << 4), 0};
    message.WriteBytes(header, 2);
    // With zero bits the message is the header alone, as a play check is sent.
    if (bits != 0)
        message.Write(field, bits);
    NetInPacket in(message.GetData(), message.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&in, sender);
}

// The tests work on the global g_NetManager and g_NetGameLogic, so SetUp and TearDown must bring
// both back to a known state or one test would leak into the next.
class GameLogicMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Match() dereferences the match the manager holds.
        g_NetManager.Init();
        NetLocals locals;
        locals.Add(0);
        NetMatchOptions options;
        options.SetTotalUsers(8);
        options.SetTotalPlayers(8);
        Match().Host(options, locals, nullptr, 0);
        // Hosting may need several updates to get going; three are allowed, and the assertion then
        // keeps the test body from running on a match that never started.
        for (int frame = 0; frame < 3 && !Match().IsRunning(); ++frame)
            Match().Update();
        ASSERT_TRUE(Match().IsRunning());
        // The second console is placed in the table by hand, without a join. The list is sorted
        // only after its id is set, as the order depends on ids.
        other = Match().AddPeer();
        NetAddr addr;
        addr.SetAid(1);
        other->SetAddr(addr);
        other->SetId(NetId(kOtherId));
        other->SetStatus(PEER_LOBBY);
        Match().SortPeerList();
        g_NetGameLogic.Reset(true);
        // Leaves this console in the Waiting state, from which the tests below start.
        g_NetGameLogic.SetWaiting();
    }
    void TearDown() override
    {
        // The match is reset while the manager still holds it; Release comes last.
        Match().Reset(false);
        g_NetGameLogic.Reset(true);
        g_NetManager.Release();
    }

    static NetMatch& Match() { return *g_NetManager.GetMatch(); }

    // A message of `kind` with `field` (of `bits` bits) from the other console.
    void Receive(uint32_t kind, uint32_t field = 0, uint32_t bits = 0) { ReceiveFrom(other, kind, field, bits); }

    // Milliseconds cut to 32 bits. Unsigned subtraction wraps, so Now() - 1000 still lies 1000 ms
    // back just after the counter rolls over.
    static uint32_t Now() { return static_cast<uint32_t>(OSTicksToMilliseconds(OSGetTime())); }

    // A fixture member, so it exists before SetUp and outlives TearDown.
    FakePresenceService service;
    // Belongs to the match; stays null if SetUp stops early.
    NetMatchPeer* other = nullptr;
};

TEST_F(GameLogicMessages, ALatencyIsHalfTheRoundTripAtMost300AndThenAveraged)
{
    TTYCapture tty(tty::kNetwork);
    // Pretends ping 3 left 1000 ms ago: half is 500, capped to 300, and as the first answer it is
    // taken without averaging.
    g_NetGameLogic.m_uPingTimes[3] = Now() - 1000;
    Receive(NetGameLogic::kGameLogicMsg_PingAck, 3, 8);
    EXPECT_EQ(other->mLatency, 300u);
    EXPECT_EQ(other->mPingAcks, 1u);
    // A round trip of 100 ms gives 50, averaged with 300 to 175. If the clock moves on a
    // millisecond meanwhile, 101 / 2 is still 50 in whole numbers.
    g_NetGameLogic.m_uPingTimes[4] = Now() - 100;
    Receive(NetGameLogic::kGameLogicMsg_PingAck, 4, 8);
    EXPECT_EQ(other->mLatency, (300u + 50u) / 2);
    // A slot this console never sent is not counted.
    Receive(NetGameLogic::kGameLogicMsg_PingAck, 200, 8);
    // Still the two answers from slots 3 and 4.
    EXPECT_EQ(other->mPingAcks, 2u);
}

TEST_F(GameLogicMessages, TheHostWaitsForTenPingAnswersFromEveryJoinedConsole)
{
    // Only consoles that have joined the game logic hold the host back, so the flag is set before
    // the counter matters.
    other->SetJoinedGameLogic(true);
    // One short of ten: the update must leave the host waiting. The counter is set directly
    // instead of sending pings.
    other->mPingAcks = 9;
    Match().Update();
    EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Waiting);
    other->mPingAcks = 10;
    Match().Update();
    EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Synchronising);
    // The update that starts the synchronising sets the full count and takes nothing off it yet.
    EXPECT_EQ(g_NetGameLogic.m_iSyncTime, NetGameLogic::kSyncTicks);
}

// Only the host counts the start down: a client's count reaching the host
// changes nothing and is counted.
TEST_F(GameLogicMessages, TheHostTakesNoCountFromAClient)
{
    // The counter is global and the fixture does not reset it, so the test compares with its value
    // beforehand.
    const uint32_t before = g_NetRejectCounters.wrongSender;
    g_NetGameLogic.m_iSyncTime = 50;
    Receive(NetGameLogic::kGameLogicMsg_NetworkTime, 1, 32);
    EXPECT_EQ(g_NetGameLogic.m_iSyncTime, 50);
    EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Waiting);
    EXPECT_EQ(g_NetRejectCounters.wrongSender, before + 1);
}

// A client of the network manager's match, its host and a third console.
class GameLogicOnAClient : public WfcLayer {
protected:
    void SetUp() override
    {
        g_NetManager.Init();
        // Set before Join so that the match sees this console as node 1 rather than as the host at
        // node 0.
        service.node = 1;
        NetLocals locals;
        locals.Add(0);
        Match().Join(0, NetMatchOptions{}, locals, nullptr, 0);
        Match().Update();
        // One update is enough to have a host peer and an own peer, which the lines below rely on.
        ASSERT_EQ(Match().GetState(), NetMatch::STATE_PEER_SETUP);
        host = Match().GetHostPeer();
        // No host answers in this fixture, so the ids 4, 8 and 12 are handed out here before
        // sorting.
        host->SetId(NetId(4));
        Match().GetMyPeer()->SetId(NetId(8));
        third = Match().AddPeer();
        NetAddr addr;
        addr.SetAid(2);
        third->SetAddr(addr);
        third->SetId(NetId(12));
        Match().SortPeerList();
        g_NetGameLogic.Reset(true);
        Match().GetMyPeer()->SetJoinedGameLogic(true);
    }
    void TearDown() override
    {
        // Same order as for the host: the match must be reset before the manager lets go of it.
        Match().Reset(false);
        g_NetGameLogic.Reset(true);
        g_NetManager.Release();
    }

    static NetMatch& Match() { return *g_NetManager.GetMatch(); }

    FakePresenceService service;
    NetMatchPeer* host = nullptr;
    NetMatchPeer* third = nullptr;
};

// An equal count takes one off ours, 50 to 49; a lower one replaces it, 50 to 40; a negative one
// ends at 0.
TEST_F(GameLogicOnAClient, TheHostsCountCorrectsOursAndNeverGoesBelowZero)
{
    TTYCapture tty(tty::kNetwork);
    const struct {
        int32_t ours, received, after;
    } cases[] = {{50, 50, 49}, {50, 40, 40}, {50, -5, 0}};
    for (const auto& c : cases) {
        g_NetGameLogic.m_iSyncTime = c.ours;
        // Set again for each case, because the message before has moved the state to
        // Synchronising.
        Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Waiting);
        // -5 travels as 0xFFFFFFFB and must be read back as signed; taken as unsigned it would be
        // a huge count instead of one below zero.
        ReceiveFrom(host, NetGameLogic::kGameLogicMsg_NetworkTime, static_cast<uint32_t>(c.received), 32);
        EXPECT_EQ(g_NetGameLogic.m_iSyncTime, c.after) << c.received;
        EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Synchronising);
    }
    // Once playing, a count changes nothing.
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Playing);
    ReceiveFrom(host, NetGameLogic::kGameLogicMsg_NetworkTime, 7, 32);
    // The last case left 0, so a value of 7 here would show that the count had been taken.
    EXPECT_EQ(g_NetGameLogic.m_iSyncTime, 0);
}

// The sender is a known peer of the match, so what rules its count out is that it is not the host.
TEST_F(GameLogicOnAClient, ACountFromAnotherClientChangesNothingAndIsCounted)
{
    const uint32_t before = g_NetRejectCounters.wrongSender;
    // 50 against a received 1 makes an accepted count plain to see.
    g_NetGameLogic.m_iSyncTime = 50;
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Waiting);
    ReceiveFrom(third, NetGameLogic::kGameLogicMsg_NetworkTime, 1, 32);
    EXPECT_EQ(g_NetGameLogic.m_iSyncTime, 50);
    EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Waiting);
    EXPECT_EQ(g_NetRejectCounters.wrongSender, before + 1);
}

TEST_F(GameLogicMessages, OnlyAConsoleInTheRaceAtItsStartIsToldItPlays)
{
    // An answer would be queued on the asking peer, so IsPacketReady tells whether there was one.
    Receive(NetGameLogic::kGameLogicMsg_PlayCheck);
    EXPECT_FALSE(other->IsPacketReady()) << "not at the start: no answer";
    // Entered at index 1, not 0, so the console has to be found beyond the first place. The same
    // message is then sent again, and only the list has changed.
    g_NetGameLogic.m_PeersAtStart[1] = NetId(kOtherId);
    Receive(NetGameLogic::kGameLogicMsg_PlayCheck);
    EXPECT_TRUE(other->IsPacketReady());
}

} // namespace
