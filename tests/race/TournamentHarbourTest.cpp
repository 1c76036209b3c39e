#include <algorithm>
#include <map>
#include <vector>

#include "RaceManagerHarbour.h"
#include "SetupTestArgs.h"
#include "StateCreatorsScope.h"
#include "camera/BKTCameraManager.h"
#include "control/ControlGameServices.h"
#include "control/states/ControlStates.h"
#include "framework/FEMessagePort.h"
#include "framework/Settings.h"
#include "framework/StateBase.h"
#include "race/BKTHost.h"
#include "race/handler/RaceHandler.h"
#include "race/states/RaceState.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "resources/setup/GameSetup.h"

namespace {

bool IgnoreCupPost(uint32_t, uint32_t, uint32_t, const VrnScriptVM::VMValue&) { return true; }

// A cup of two races of eight computer racers on the harbour, run as the
// application runs a race: the tournament's update before the race state.
class TournamentHarbour : public RaceManagerHarbour {
protected:
    static constexpr uint32_t kCup = Hash("harbour_cup");

    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        RegisterControlStates();
        FEMessagePort::Connect(&IgnoreCupPost);
        g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
        m_host.Initialise();
        BKTCameraManager::Init();
    }
    void TearDown() override
    {
        TournamentHandler::DestroyTournaments();
        GameSetup::SetTournamentHooks({});
        g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
        FEMessagePort::Disconnect();
        RaceManagerHarbour::TearDown();
    }

    // The cup as the front-end scripts define it.
    static void DefineCup()
    {
        TournamentData* cup = TournamentHandler::CreateTournament(kCup);
        cup->SetParam(0, SetupTestArgs().Uint(Hash("MissionNameArray")).Text("harbour_race_1 harbour_race_2").Get());
        cup->SetParam(0, SetupTestArgs().Uint(Hash("OverrideNumRacers")).Uint(kRacers).Get());
        cup->SetParam(0, SetupTestArgs().Uint(Hash("UnlockHash")).Uint(Hash("none")).Get());
    }

    // One race of the cup from its description to its results list.
    void RunRace()
    {
        manager->SetupRace(kGameType_Race, 0, 1, 0);
        ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
        for (uint32_t i = 0; i < kRacers; ++i)
            ASSERT_NE(manager->AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"), "STATE_Control_AIRacing", 0xFFFFFFFFu),
                      nullptr);
        SetupManager::TriggerLoadResources();
        RaceHandler::SetTo(STATE_Loading);
        bool gridded = false;
        for (int step = 0; step < 6 * 60 * 50 && RaceHandler::GetCurrentState() != STATE_Race_Results; ++step) {
            ResourceManager::s_pResourceManager->Update();
            if (SetupManager::IsResourceLoadingFinished()) {
                SetupManager::SetLoadingScriptComplete();
                SetupManager::SetInGameLoadingScriptComplete();
            }
            ++GameTime::ms_uiFrameCount;
            ++GameTime::ms_uiLogicFrameCount;
            MessageManager::Update();
            TournamentHandler::Update();
            manager->UpdateRaceState();
            manager->UpdateLogic();
            m_host.Update();
            manager->DoPhysicsUpdate();
            manager->PostPhysicsUpdate();
            if (!gridded && RaceHandler::GetCurrentState() == STATE_WaitingToStart) {
                gridded = true;
                for (uint32_t id = 0; id < kRacers; ++id)
                    grid[id] = manager->GetRacer(id)->m_iStartingGridPosition;
            }
        }
        ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_Race_Results);
        ASSERT_EQ(RaceHandler::GetNumFinishers(), kRacers);
    }
    // What the points table gives each racer for the race just run.
    static void AddRacePoints(std::map<Racer*, int32_t>& points, std::map<Racer*, int32_t>& wins)
    {
        for (uint32_t place = 0; place < kRacers; ++place) {
            Racer* racer = RaceManager::s_pInstance->GetRacer(RaceHandler::GetFinisherId(place));
            points[racer] += static_cast<int32_t>(RaceHandler::GetFinalPointsForPosition(place));
            wins[racer] += place == 0 ? 1 : 0;
        }
    }
    // Every slot holds the points and wins the table gave its racer, best
    // first.
    static void ExpectLeaderboard(const std::map<Racer*, int32_t>& points, const std::map<Racer*, int32_t>& wins)
    {
        int32_t previous = 1 << 30;
        for (uint8_t i = 0; i < kRacers; ++i) {
            const LeaderBoardSlot* slot = TournamentHandler::lpGetLeadboardEntry(i);
            ASSERT_NE(slot, nullptr) << int{i};
            EXPECT_EQ(slot->iCurrentPoints, points.at(slot->lpRacer)) << int{i};
            EXPECT_EQ(slot->iRaceWins, wins.at(slot->lpRacer)) << int{i};
            EXPECT_LE(slot->iCurrentPoints, previous) << int{i};
            previous = slot->iCurrentPoints;
        }
    }

    StateCreatorsScope m_states; // the race and control states SetUp registers
    BKTHost m_host;
    int32_t grid[kRacers] = {};
};

TEST_F(TournamentHarbour, ATwoRaceCupGridsTheSecondRaceByItsStandings)
{
    DefineCup();
    TournamentHandler::StartTournament(1, kCup);
    // Before its first round a cup has no leaders.
    EXPECT_FALSE(ControlGameServices::Get().IsTournamentLeader(Hash("blaze")));
    std::map<Racer*, int32_t> points;
    std::map<Racer*, int32_t> wins;

    ASSERT_NO_FATAL_FAILURE(RunRace());
    EXPECT_EQ(TournamentHandler::GetCurrentState(), STATE_Tournament_MissionComplete);
    EXPECT_EQ(TournamentHandler::iGetCurrentRoundNumber(), 1);
    EXPECT_TRUE(TournamentHandler::bTournamentNeedsToLoadNewStage());
    AddRacePoints(points, wins);
    ExpectLeaderboard(points, wins);
    std::vector<Racer*> standings;
    for (uint8_t i = 0; i < kRacers; ++i)
        standings.push_back(TournamentHandler::lpGetLeadboardEntry(i)->lpRacer);

    // The drivers see the cup through the race: its leaderboard slot by
    // slot, and, now that a round is run, the leaders' set-up.
    const ControlGameServices& drivers = ControlGameServices::Get();
    EXPECT_TRUE(drivers.IsTournamentInProgress());
    for (uint8_t k = 0; k < kRacers; ++k)
        EXPECT_EQ(drivers.GetTournamentLeaderboardRacer(k), standings[k]) << "slot " << k;
    EXPECT_EQ(drivers.GetTournamentLeaderboardRacer(kRacers), nullptr);
    EXPECT_TRUE(drivers.IsTournamentLeader(standings[0]->GetRacerSetup()->m_uUniqueObjectNameHash));
    EXPECT_FALSE(drivers.IsTournamentLeader(Hash("nobody")));

    // The scripts leave through the retry menu, which loads the next stage,
    // and set up the next race.
    RaceHandler::SetTo(STATE_RetryExit);
    RaceHandler::Update();
    EXPECT_EQ(TournamentHandler::GetCurrentState(), STATE_Tournament_Loading);
    manager->CleanupRace(false);
    ASSERT_TRUE(TournamentHandler::bTournamentInProgress());

    ASSERT_NO_FATAL_FAILURE(RunRace());
    for (uint32_t k = 0; k < kRacers; ++k)
        EXPECT_EQ(grid[standings[k]->m_uRacerID], static_cast<int32_t>(k)) << "grid slot " << k;
    EXPECT_EQ(TournamentHandler::GetCurrentState(), STATE_Tournament_Complete);
    EXPECT_TRUE(TournamentHandler::bIsTournamentComplete());
    AddRacePoints(points, wins);
    ExpectLeaderboard(points, wins);

    // The race's clean-up ends the completed cup.
    manager->CleanupRace(false);
    EXPECT_FALSE(TournamentHandler::bTournamentInProgress());
    EXPECT_EQ(TournamentHandler::lpGetFinishingData()->lpTournamentCompleted, TournamentHandler::lpGetTournament(kCup));
}

} // namespace
