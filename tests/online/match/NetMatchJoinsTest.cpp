// The network manager's match as the rest of the game meets it: the
// service's closed connection, and the race's questions.
#include <gtest/gtest.h>

#include "FakePresenceService.h"
#include "online/NetManager.h"
#include "online/NetManagerRaceServices.h"
#include "online/match/NetMatch.h"
#include "online/wfc/WfcContext.h"
#include "race/handler/RaceNetServices.h"

namespace {

// The global manager with a hosted match, released after the test.
class ManagerMatch : public ::testing::Test {
protected:
    ManagerMatch()
    {
        m_locals.Add(0); // before the online layer answers for the users
        g_NetManager.Init();
        InstallNetManagerRaceServices();
    }
    ~ManagerMatch() override
    {
        RaceNetServices::Set(nullptr);
        g_NetManager.Release();
    }

    NetMatch& HostedMatch()
    {
        NetMatch& match = *g_NetManager.GetMatch();
        match.Host(NetMatchOptions{}, m_locals, nullptr, 0);
        for (int frame = 0; frame < 3; ++frame)
            g_NetManager.Update();
        EXPECT_TRUE(match.IsRunning());
        return match;
    }

    FakePresenceService m_service;
    NetLocals m_locals;
};

TEST_F(ManagerMatch, AConnectionTheServiceClosedFailsTheMatchOnTheMainThread)
{
    NetMatch& match = HostedMatch();
    EXPECT_FALSE(RaceNetServices::Get().IsSignInInError());
    wfcContext->ServerClosed.store(true); // as the worker's callback raises it
    EXPECT_TRUE(match.IsRunning());
    g_NetManager.Update();
    EXPECT_TRUE(match.IsError());
    wfcContext->Error = -1; // a latched error of the online layer is the sign-in's
    EXPECT_TRUE(RaceNetServices::Get().IsSignInInError());
    wfcContext->Error = 0;
    g_NetManager.SoftReset();
    EXPECT_EQ(match.GetState(), NetMatch::STATE_IDLE);
}

TEST_F(ManagerMatch, TheRaceAsksTheRunningMatch)
{
    const RaceNetServices& race = RaceNetServices::Get();
    EXPECT_TRUE(race.HasMatch());
    EXPECT_FALSE(race.IsMatchUp());
    EXPECT_FALSE(race.IsMatchInitialised());
    EXPECT_FALSE(race.IsHost());
    NetMatch& match = HostedMatch();
    EXPECT_TRUE(race.IsMatchUp());
    EXPECT_TRUE(race.IsMatchInitialised());
    EXPECT_TRUE(race.IsHost());
    EXPECT_FALSE(race.IsMatchInError());

    NetMatchSetup setup;
    NetCharacter character;
    character.SetPlayerHash(3);
    setup.SetHumanPlayer(2, match.GetMyPeer()->GetPlayer(0).GetId(), character);
    ASSERT_TRUE(match.SetSetup(setup));
    EXPECT_TRUE(race.IsRacerOnHostPeer(2));
    EXPECT_TRUE(race.IsRacerPeerPlaying(2));
    EXPECT_FALSE(race.IsRacerPeerPlaying(1)); // an empty slot
    EXPECT_EQ(race.GetRacerIdOfPlayer(match.GetMyPeer()->GetPlayer(0).GetId()), 2);
    EXPECT_EQ(race.GetRacerIdOfPlayer(0x7FFC), -1);

    match.GetMyPeer()->SetLobbyReturnRequest(true);
    EXPECT_TRUE(race.IsLobbyReturnRequested());
    match.TriggerError();
    EXPECT_TRUE(race.IsMatchInError());
    EXPECT_FALSE(race.IsMatchUp());
    EXPECT_EQ(race.GetRacerIdOfPlayer(match.GetMyPeerId()), -1);
}

} // namespace
