// The game logic in an online race on the harbour: the hosting console of
// the network manager's match drives racers 0 and 3, another console's
// peer the other six.
#include <gtest/gtest.h>

#include "../match/FakePresenceService.h"
#include "RaceManagerHarbour.h"
#include "TTYCapture.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetGameLogic.h"
#include "online/NetManager.h"
#include "online/NetRacerServices.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/racer/NetRacerRecord.h"
#include "race/handler/RaceHandler.h"
#include "racer/RacerControlBase.h"

namespace {

constexpr uint32_t kMyRacers = 1u << 0 | 1u << 3;

class GameLogicInRace : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        InstallNetRacerServices();
        g_NetManager.Init();
        NetLocals locals;
        locals.Add(0);
        NetMatchOptions options;
        options.SetTotalUsers(8);
        options.SetTotalPlayers(8);
        Match().Host(options, locals, nullptr, 0);
        for (int frame = 0; frame < 3 && !Match().IsRunning(); ++frame)
            Match().Update();
        ASSERT_TRUE(Match().IsRunning());
        other = Match().AddPeer();
        NetAddr addr;
        addr.SetAid(1);
        other->SetAddr(addr);
        // After this console's own, from the counter the program shares.
        other->SetId(NetId::GetPeerNetId());
        other->SetStatus(PEER_LOBBY);
        Match().SortPeerList();

        NetMatchSetup setup;
        const NetCharacter none;
        for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot)
            setup.SetHumanPlayer(slot, (kMyRacers >> slot & 1u) != 0 ? Match().GetMyPeerId() : other->GetId(), none);
        ASSERT_TRUE(Match().SetSetup(setup));

        Describe(kGameType_NetworkRace);
        Place();
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(kRacers));
        manager->ActivateRacers();
        for (uint32_t id = 0; id < kRacers; ++id)
            if ((kMyRacers >> id & 1u) == 0)
                manager->GetRacer(id)->m_pControl->m_eControlType = kControlType_Remote;
        g_NetGameLogic.Reset(true);
        g_NetGameLogic.Init();
    }
    void TearDown() override
    {
        Match().Reset(false);
        g_NetGameLogic.Reset(true);
        g_NetManager.Release();
        RemoveNetRacerServices();
        manager->CleanupRace(false);
        RaceManagerHarbour::TearDown();
    }

    static NetMatch& Match() { return *g_NetManager.GetMatch(); }

    // A racer-state message naming the racers of `players`, each record written
    // by the racer itself at time 300; the last `cut` bits left off.
    static NetSizedOutPacket<128> RacerStates(RaceManager& race, uint32_t players, uint32_t cut = 0)
    {
        NetSizedOutPacket<128> states;
        const uint8_t header[2] = {static_cast<uint8_t>(NetGameLogic::kGameLogicMsg_RacerStates << 4 | players >> 8),
                                   static_cast<uint8_t>(players)};
        states.WriteBytes(header, 2);
        states.Write(300u, 16);
        for (uint32_t id = 0; id < kRacers; ++id)
            if ((players >> id & 1u) != 0)
                NetRacerRecord::CompressPacket(*race.GetRacer(id), 300, states);
        NetSizedOutPacket<128> sent;
        NetInPacket in(states.GetData(), states.GetBitSize(), false);
        for (uint32_t bit = 0; bit + cut < states.GetBitSize(); ++bit)
            sent.Write(in.Read(1), 1);
        return sent;
    }

    FakePresenceService service;
    NetMatchPeer* other = nullptr;
};

// The racer-state message of a console driving racers 0 and 3: after the
// sequence number, kind 5 with bPlayer 0x009, the 16-bit time, then racer
// 0's record directly followed by racer 3's, each as the racer writes it;
// it goes to the console that drives the others.
TEST_F(GameLogicInRace, RacersZeroAndThreeTravelBackToBackUnderBPlayer009)
{
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(g_NetGameLogic.IsLocal(static_cast<int32_t>(id)), (kMyRacers >> id & 1u) != 0) << id;
    manager->GetRacer(3)->m_vPosition = KoVector3(120.0f, 4.0f, -75.0f);
    g_NetGameLogic.m_iNetworkTime = 36;
    EXPECT_FALSE(g_NetGameLogic.CreatePlayingPackets());
    EXPECT_TRUE(other->IsPacketReady());

    const NetOutSequencePacket& sent = g_NetGameLogic.m_PlayingPacketOut[0];
    NetInPacket in(sent.GetData(), sent.GetBitSize(), false);
    in.DiscardBits(NetSequencePacket::kNumberBits);
    uint8_t header[2];
    in.ReadBytes(header, 2);
    EXPECT_EQ(header[0] >> 4, NetGameLogic::kGameLogicMsg_RacerStates);
    EXPECT_EQ((header[0] & 0x0Fu) << 8 | header[1], 0x009u);
    EXPECT_EQ(in.Read(16), 36u);
    for (uint32_t id : {0u, 3u}) {
        NetSizedOutPacket<32> alone;
        const uint32_t bits = NetRacerRecord::CompressPacket(*manager->GetRacer(id), 36, alone);
        EXPECT_EQ(bits, 107u) << "time 36 carries every part";
        NetInPacket expected(alone.GetData(), alone.GetBitSize(), false);
        for (uint32_t bit = 0; bit < bits; ++bit)
            ASSERT_EQ(in.Read(1), expected.Read(1)) << "racer " << id << " bit " << bit;
    }
    EXPECT_TRUE(in.EndOfBits());
}

// One rule for every kind of racer: with a person on this console (slot 0)
// and one on the rival's (slot 1), computer player i goes with the person
// of index i mod 2, so 2, 4 and 6 are driven here and 3, 5 and 7 there, as
// is traffic car 8 + t by (8 + t) mod 2. Ownership, the remote flag, the
// records sent and the records taken all follow it.
TEST_F(GameLogicInRace, ComputerPlayersGoWithThePersonTheirIdPicks)
{
    NetMatchSetup setup;
    NetCharacter character;
    setup.SetHumanPlayer(0, Match().GetMyPeerId(), character);
    setup.SetHumanPlayer(1, other->GetId(), character);
    for (uint32_t slot = 2; slot < NetMatchSetup::kMaxPlayers; ++slot)
        setup.SetComPlayer(slot, character);
    ASSERT_TRUE(Match().SetSetup(setup));
    g_NetGameLogic.Init(); // a race with this roster
    manager->GetRacer(0)->m_pControl->m_eControlType = kControlType_Human;
    for (uint32_t id = 2; id < kRacers; ++id)
        manager->GetRacer(id)->m_pControl->m_eControlType = kControlType_Ai;
    // A rival's computer player silent long enough drives itself here,
    // and a person at the podium is driven by the AI: neither moves it.
    manager->GetRacer(1)->m_pControl->m_eControlType = kControlType_Ai;

    constexpr uint32_t kHere = 1u << 0 | 1u << 2 | 1u << 4 | 1u << 6;
    for (uint32_t id = 0; id < kRacers; ++id) {
        const bool here = (kHere >> id & 1u) != 0;
        EXPECT_EQ(g_NetGameLogic.IsLocal(static_cast<int32_t>(id)), here) << id;
        EXPECT_EQ(g_NetGameLogic.IsLocalControl(static_cast<int32_t>(id)), here) << id;
        EXPECT_EQ(g_NetGameLogic.DrivingPeer(static_cast<int32_t>(id)),
                  here ? Match().GetMyPeerId().GetPeerId() : other->GetId())
            << id;
        EXPECT_EQ(manager->GetRacer(id)->IsControlType_Remote(), !here) << id;
    }
    EXPECT_EQ(g_NetGameLogic.DrivingPeer(kRacers), NetId()) << "no such racer";

    g_NetGameLogic.m_iNetworkTime = 36;
    g_NetGameLogic.CreatePlayingPackets();
    const NetOutSequencePacket& sent = g_NetGameLogic.m_PlayingPacketOut[0];
    NetInPacket in(sent.GetData(), sent.GetBitSize(), false);
    in.DiscardBits(NetSequencePacket::kNumberBits);
    uint8_t header[2];
    in.ReadBytes(header, 2);
    EXPECT_EQ((header[0] & 0x0Fu) << 8 | header[1], kHere);

    Match().GetMyPeer()->SetJoinedGameLogic(true);
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Playing);
    const uint32_t wrong = g_NetRejectCounters.wrongSender;
    const NetSizedOutPacket<128> theirs = RacerStates(*manager, 1u << 1 | 1u << 3 | 1u << 5 | 1u << 7);
    NetInPacket theirsIn(theirs.GetData(), theirs.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&theirsIn, other);
    EXPECT_EQ(g_NetRejectCounters.wrongSender, wrong);
    for (uint32_t id : {1u, 3u, 5u, 7u})
        EXPECT_EQ(manager->GetRacer(id)->m_iLastPacketTime, 300) << id;
    const NetSizedOutPacket<128> ours = RacerStates(*manager, 1u << 4);
    NetInPacket oursIn(ours.GetData(), ours.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&oursIn, other);
    EXPECT_EQ(g_NetRejectCounters.wrongSender, wrong + 1);
    EXPECT_EQ(manager->GetRacer(4)->m_iLastPacketTime, -1);
}

// The start: the tick whose count reaches 0 starts the network time at 0
// and sends the first racer states stamped 0 in that same tick.
TEST_F(GameLogicInRace, TheFirstRacerStatesGoOutAtNetworkTimeZero)
{
    TTYCapture tty(tty::kNetwork);
    g_NetGameLogic.SetWaiting();
    other->SetJoinedGameLogic(true);
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Synchronising);
    g_NetGameLogic.m_iSyncTime = 2;
    g_NetGameLogic.m_iNetworkTime = 500;
    g_NetGameLogic.m_uTick = 1;
    g_NetGameLogic.Update();
    EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Synchronising);
    const uint32_t sequence = g_NetGameLogic.m_PlayingPacketOut[0].GetSequenceNumber();

    g_NetGameLogic.Update();
    EXPECT_EQ(Match().GetMyPeer()->GetGameLogicState(), NetGameLogic::kGameLogicState_Playing);
    EXPECT_EQ(other->GetGameLogicState(), NetGameLogic::kGameLogicState_Playing);
    EXPECT_EQ(g_NetGameLogic.m_iNetworkTime, 0);
    const NetOutSequencePacket& sent = g_NetGameLogic.m_PlayingPacketOut[0];
    EXPECT_NE(sent.GetSequenceNumber(), sequence) << "a racer-state message went out";
    NetInPacket in(sent.GetData(), sent.GetBitSize(), false);
    in.DiscardBits(NetSequencePacket::kNumberBits + 16);
    EXPECT_EQ(in.Read(16), 0u);
}

// A console whose own peer has not joined the race discards racer states
// but reads the host's lobby view of the running race; once joined, the
// same states are read.
TEST_F(GameLogicInRace, AConsoleNotInTheRaceDiscardsRacerStatesButReadsTheLobbyView)
{
    ASSERT_FALSE(Match().GetMyPeer()->HasJoinedGameLogic());
    // The host (this console) plays, so only the join keeps the states out.
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Playing);
    Racer& racer = *manager->GetRacer(1);
    NetSizedOutPacket<64> states;
    const uint8_t statesHeader[2] = {NetGameLogic::kGameLogicMsg_RacerStates << 4, 0x02};
    states.WriteBytes(statesHeader, 2);
    states.Write(300u, 16);
    NetRacerRecord::CompressPacket(racer, 300, states);
    NetInPacket statesIn(states.GetData(), states.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&statesIn, other);
    EXPECT_EQ(racer.m_iLastPacketTime, -1);
    EXPECT_EQ(racer.m_iNewestPacket, -1);

    NetworkLobbyRaceState& lobby = manager->m_netLobbyRaceState;
    lobby.BuildLobbyRaceState();
    NetSizedOutPacket<64> view;
    const uint8_t viewHeader[2] = {NetGameLogic::kGameLogicMsg_LobbyRaceState << 4, 0};
    view.WriteBytes(viewHeader, 2);
    lobby.Write(&view);
    lobby.Reset(true);
    ASSERT_FALSE(lobby.IsDataAvailable());
    NetInPacket viewIn(view.GetData(), view.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&viewIn, other);
    EXPECT_TRUE(lobby.IsDataAvailable());
    EXPECT_EQ(lobby.m_uNumRacers, kRacers);
    EXPECT_FALSE(Match().GetMyPeer()->HasJoinedGameLogic()) << "neither message joins this console";

    Match().GetMyPeer()->SetJoinedGameLogic(true);
    NetInPacket again(states.GetData(), states.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&again, other);
    EXPECT_EQ(racer.m_iLastPacketTime, 300);
    EXPECT_EQ(racer.m_iNewestPacket, 100);
}

} // namespace

// Records are taken only from the console that drives their racers: a
// message naming a racer driven here (alone or beside one the sender does
// drive) is refused whole and counted; a record cut short is not taken and
// leaves its racer unheard.
TEST_F(GameLogicInRace, RecordsAreTakenOnlyWholeAndFromTheConsoleThatDrivesTheirRacers)
{
    Match().GetMyPeer()->SetJoinedGameLogic(true);
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Playing);
    EXPECT_TRUE(g_NetGameLogic.DrivesRacer(*other, 1));
    EXPECT_FALSE(g_NetGameLogic.DrivesRacer(*other, 0));
    EXPECT_TRUE(g_NetGameLogic.DrivesRacer(*Match().GetMyPeer(), 3));

    const uint32_t wrong = g_NetRejectCounters.wrongSender, truncated = g_NetRejectCounters.truncated;
    for (const uint32_t players : {1u << 0, 1u << 0 | 1u << 1}) {
        const NetSizedOutPacket<128> forged = RacerStates(*manager, players);
        NetInPacket in(forged.GetData(), forged.GetBitSize(), false);
        g_NetGameLogic.UpdatePacketsIn(&in, other);
    }
    EXPECT_EQ(g_NetRejectCounters.wrongSender, wrong + 2);
    EXPECT_EQ(manager->GetRacer(0)->m_iLastPacketTime, -1);
    EXPECT_EQ(manager->GetRacer(1)->m_iLastPacketTime, -1);

    const NetSizedOutPacket<128> cut = RacerStates(*manager, 1u << 1, 5);
    NetInPacket cutIn(cut.GetData(), cut.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&cutIn, other);
    EXPECT_EQ(g_NetRejectCounters.truncated, truncated + 1);
    EXPECT_EQ(manager->GetRacer(1)->m_iLastPacketTime, -1);

    const NetSizedOutPacket<128> whole = RacerStates(*manager, 1u << 1);
    NetInPacket wholeIn(whole.GetData(), whole.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&wholeIn, other);
    EXPECT_EQ(manager->GetRacer(1)->m_iLastPacketTime, 300);
    EXPECT_EQ(g_NetRejectCounters.wrongSender, wrong + 2);
}

// Once the round is over the host's lobby may rebuild the match's setup
// (here: the other console's people gone, computer players in their slots)
// while the race's last racer states are on their way: who drives which
// racer stays the race's, so the other console's records are still taken
// and none is refused, until the next race starts with the new roster.
TEST_F(GameLogicInRace, TheRacesRosterHoldsWhileTheLobbyRebuildsTheMatchsSetup)
{
    Match().GetMyPeer()->SetJoinedGameLogic(true);
    Match().GetMyPeer()->SetGameLogicState(NetGameLogic::kGameLogicState_Playing);
    NetMatchSetup lobby;
    const NetCharacter none;
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot) {
        if ((kMyRacers >> slot & 1u) != 0)
            lobby.SetHumanPlayer(slot, Match().GetMyPeerId(), none);
        else
            lobby.SetComPlayer(slot, none);
    }
    ASSERT_TRUE(Match().SetSetup(lobby));

    const uint32_t wrong = g_NetRejectCounters.wrongSender;
    const NetSizedOutPacket<128> late = RacerStates(*manager, 1u << 1);
    NetInPacket lateIn(late.GetData(), late.GetBitSize(), false);
    g_NetGameLogic.UpdatePacketsIn(&lateIn, other);
    EXPECT_EQ(g_NetRejectCounters.wrongSender, wrong);
    EXPECT_EQ(manager->GetRacer(1)->m_iLastPacketTime, 300);
    EXPECT_TRUE(g_NetGameLogic.DrivesRacer(*other, 1));

    g_NetGameLogic.Reset(true);
    g_NetGameLogic.Init(); // the next race
    EXPECT_FALSE(g_NetGameLogic.DrivesRacer(*other, 1));
    EXPECT_TRUE(g_NetGameLogic.DrivesRacer(*Match().GetMyPeer(), 1));
}
