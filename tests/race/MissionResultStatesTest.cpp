#include <string>

#include "ResultScreens.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/ToolOrbitCamera.h"
#include "race/states/MissionResultStates.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/presentation/StartLineTauntController.h"

namespace {

class MissionResults : public ResultScreens {
protected:
    // Racers finish in the order given, with mission scores.
    void Finish(std::initializer_list<std::pair<uint8_t, float>> order)
    {
        for (const auto& [id, score] : order) {
            RaceHandler::GetRacerInfo(id)->m_fMissionScore = score;
            RaceHandler::AddFinisher(id, eFinish_Complete);
        }
    }
    uint32_t LeaguePoints(uint32_t display) const
    {
        return g_GameSettings.GetArrayElement(Hash("multiplayer_scores"), static_cast<int>(display)).get<uint32_t>();
    }
    void ClearLeague()
    {
        g_GameSettings.CreateArray(Hash("multiplayer_scores"), 4);
        for (int i = 0; i < 4; ++i)
            g_GameSettings.SetArrayElement(Hash("multiplayer_scores"), i, 0u);
    }
};

// One player: items off on entry and again on the third tick, the podium,
// the rank or the list; the boss leaves once the view is not the chase
// camera. Dismissed, one player goes on, several go to the league.
TEST_F(MissionResults, TheResultsOfOnePlayerAndOfSeveral)
{
    BKTCameraManager::Init(); // the racers' chase cameras
    Ready(kGameType_Mission, 1);
    mission.scoreType = kScoreType_Race;
    items.switchedOff = 0;
    RaceHandler::SetTo(STATE_Mission_Results);
    Tick();
    ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_Mission_Results);
    EXPECT_TRUE(Posted("SHOW_MISSION_RANK"));
    EXPECT_TRUE(StartLineTauntController::GetInstance()->bInPodium);
    ASSERT_NE(BKTCameraManager::ms_pRacerCameras[0], nullptr);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(-1), BKTCameraManager::ms_pRacerCameras[0]);
    EXPECT_TRUE(g_bBossActive) << "the view is still the chase camera";
    EXPECT_EQ(mission.bossDeactivations, 0);
    KoCameraManager::SetCamera(&g_ToolCam, 0);
    const int onEntry = items.switchedOff; // the state's and the racers' race end
    EXPECT_GE(onEntry, 1);
    Tick();
    EXPECT_EQ(items.switchedOff, onEntry) << "second tick";
    EXPECT_FALSE(g_bBossActive);
    EXPECT_EQ(mission.bossDeactivations, 1) << "the boss leaves with the chase camera";
    Tick();
    EXPECT_EQ(items.switchedOff, onEntry + 1) << "third tick";
    for (int i = 0; i < 50; ++i)
        Tick();
    EXPECT_EQ(items.switchedOff, onEntry + 1);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Mission_Results) << "it waits for the scripts";
    SetResultsExitState(true);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles);
    EXPECT_EQ(mission.bossDeactivations, 1);

    // Left before its third tick, it switches the items off on its way out.
    Ready(kGameType_Mission, 1);
    items.switchedOff = 0;
    RaceHandler::SetTo(STATE_Mission_Results);
    Tick();
    SetResultsExitState(true);
    Tick();
    EXPECT_EQ(items.switchedOff, onEntry + 1);

    Ready(kGameType_Mission, 2);
    mission.scoreType = 0;
    items.switchedOff = 0;
    RaceHandler::SetTo(STATE_Mission_Results);
    Tick();
    EXPECT_TRUE(Posted("SHOW_RESULTS_LIST"));
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(items.switchedOff, 0) << "several players keep their items";
    SetResultsExitState(true);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Mission_League);
}

// Only the first human finisher and the next human after it are compared;
// an AI between them does not count, equal scores give nobody a point.
TEST_F(MissionResults, TheLeagueGivesTheFirstHumanAPointOverTheNext)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<uint8_t, float>> order; // racer 0 and 1 are the humans
        uint32_t points0, points1;
    };
    const Case cases[] = {
        {"an AI between two humans", {{1, 40.0f}, {5, 90.0f}, {0, 30.0f}}, 0, 1},
        {"equal scores", {{0, 50.0f}, {1, 50.0f}}, 0, 0},
        {"a human alone", {{0, 50.0f}, {4, 20.0f}}, 0, 0},
        {"the first human wins", {{0, 70.0f}, {1, 60.0f}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready(kGameType_Mission, 2);
        ClearLeague();
        Finish(c.order);
        RaceHandler::SetTo(STATE_Mission_League);
        Tick();
        EXPECT_TRUE(Posted("SHOW_MISSION_LEAGUE"));
        EXPECT_EQ(LeaguePoints(manager->GetRacer(0)->m_PlayerIDForDisplay), c.points0);
        EXPECT_EQ(LeaguePoints(manager->GetRacer(1)->m_PlayerIDForDisplay), c.points1);
        SetResultsExitState(true);
        Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles);
    }
}

// In a cup the league is the cup's: no mission point. A mission grand prix
// at its last mission goes from the league back to the mission results,
// which show the rank; earlier, or in another cup, the league goes on.
TEST_F(MissionResults, InACupTheLeagueIsTheCupsAndLeadsBackToTheMissionsRank)
{
    constexpr uint32_t kCup = 0xC0FFEE01u;
    TournamentHandler::CreateTournament(kCup);
    struct Case {
        const char* name;
        uint32_t cup;
        bool lastStage;
        StateID after;
    };
    const Case cases[] = {
        {"a race cup", 1, false, STATE_VexaMiles},
        {"a mission grand prix with missions to come", TournamentHandler::kMissionGPCup, false, STATE_VexaMiles},
        {"a mission grand prix at its end", TournamentHandler::kMissionGPCup, true, STATE_Mission_Results},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready(kGameType_Race, 2);
        TournamentHandler::StartTournament(c.cup, kCup);
        if (c.lastStage)
            TournamentHandler::SetTo(STATE_Tournament_Complete);
        ClearLeague();
        Finish({{0, 70.0f}, {1, 60.0f}});
        RaceHandler::SetTo(STATE_Mission_League);
        Tick();
        EXPECT_TRUE(Posted("SHOW_GRAND_PRIX_LEAGUE"));
        EXPECT_FALSE(Posted("SHOW_MISSION_LEAGUE"));
        EXPECT_EQ(LeaguePoints(manager->GetRacer(0)->m_PlayerIDForDisplay), 0u);
        SetResultsExitState(true);
        Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), c.after);
        if (c.after == STATE_Mission_Results) {
            Tick();
            EXPECT_TRUE(Posted("SHOW_MISSION_RANK")) << "whatever the mission's score";
        }
        TournamentHandler::EndTournament();
    }
    TournamentHandler::DestroyTournaments();
}

// The grand-prix screens no flow enters show themselves and wait for the
// scripts.
TEST_F(MissionResults, TheGrandPrixScreensShowAndWait)
{
    Ready(kGameType_Mission, 1);
    State_Mission_GPUnlock unlock;
    State_Mission_GroupCupWin cupWin;
    for (auto [state, message] : {std::pair<StateBase*, const char*>{&unlock, "SHOW_GRAND_PRIX_UNLOCK"},
                                  std::pair<StateBase*, const char*>{&cupWin, "SHOW_GROUP_CUP_WIN"}}) {
        SCOPED_TRACE(message);
        RaceHandler::SetTo(STATE_Mission_Results);
        Tick();
        SetResultsExitState(false);
        s_posts.clear();
        state->OnEnter();
        state->OnUpdate();
        EXPECT_TRUE(Posted(message));
        Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Mission_Results);
        SetResultsExitState(true);
        state->OnUpdate();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles) << "the table's next row";
    }
}

} // namespace
