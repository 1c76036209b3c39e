#include <string>
#include <vector>

#include "RaceManagerHarbour.h"
#include "SetupTestArgs.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/FlybyCamera.h"
#include "framework/FEMessagePort.h"
#include "framework/Settings.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/states/RaceState.h"
#include "race/states/ResultsStates.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "racer/presentation/StartLineTauntController.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

std::vector<uint32_t> s_resultsPosts;
std::vector<uint32_t> s_podiumPlaces; // the grand-prix podium's array
bool RecordResultsPost(uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue& value)
{
    s_resultsPosts.push_back(message);
    if (message == Hash("START_GP_PODIUM")) {
        s_podiumPlaces.clear();
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(value); ++i)
            s_podiumPlaces.push_back(VrnScriptVMArrayTypeHandler::Get(value, i)->get<uint32_t>());
    }
    return true;
}

class ScoredMission : public RaceMission {
public:
    uint32_t scoreType = 0;
    Racer* focus = nullptr;
    uint32_t lpGetScoreType() const override { return scoreType; }
    Racer* lpGetFocusRacer() const override { return focus; }
};

// The miles the race earns, and what the race end told the progress.
class MilesSpy : public RaceProgressServices {
public:
    uint32_t miles = 0;
    std::vector<uint32_t> raceTypes;
    int achievementUpdates = 0;
    uint32_t UpdateMilesTracker(uint32_t, uint32_t raceType, int32_t) override
    {
        raceTypes.push_back(raceType);
        return miles;
    }
    void UpdateMilesTrackerForGrandPrix(uint32_t, int32_t) override { raceTypes.push_back(kCupRace); }
    void UpdateRaceEndAchievements() override { ++achievementUpdates; }
    static constexpr uint32_t kCupRace = 100; // a cup race's miles kept for the cup
};

bool s_saveBusy = false;

// A race of eight described and placed on the harbour; the screens after
// it are entered one by one.
class ResultsStates : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        FEMessagePort::Connect(&RecordResultsPost);
        s_resultsPosts.clear();
        RaceHandler::SetRaceMission(&mission);
        RaceProgressServices::Set(&progress);
        s_saveBusy = false;
        State_AutoSave::ms_pfnSaveSystemBusy = [] { return s_saveBusy; };
        g_GameSettings.Set(Hash("RetryCount"), 0u);
    }
    void TearDown() override
    {
        TournamentHandler::DestroyTournaments();
        State_AutoSave::ms_pfnSaveSystemBusy = nullptr;
        RaceProgressServices::Set(nullptr);
        RaceHandler::SetRaceMission(nullptr);
        FEMessagePort::Disconnect();
        SetupManager::ms_pfnEnterRaceLoading = nullptr;
        for (uint32_t id = STATE_Idle; id < STATE_MAX; ++id)
            StateBase::SetCreator(static_cast<StateID>(id), nullptr);
        RaceManagerHarbour::TearDown();
    }
    void Ready(uint32_t gameType, uint32_t humans = 0)
    {
        manager->CleanupRace(false);
        Describe(gameType, humans);
        Place();
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
        s_resultsPosts.clear();
    }
    void Tick()
    {
        MessageManager::Update();
        RaceHandler::Update();
    }
    // Enters `state` and steps until the flow leaves it; the steps it took.
    int TicksInState(StateID state, int limit = 1000)
    {
        RaceHandler::SetTo(state);
        int ticks = 0;
        while (RaceHandler::GetCurrentState() == state && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }
    bool Posted(const char* message) const
    {
        for (uint32_t post : s_resultsPosts)
            if (post == Hash(message))
                return true;
        return false;
    }

    ScoredMission mission;
    MilesSpy progress;
};

// The results list waits for the scripts; then several humans go on to the
// league, a mission scored as a race to the mission results (before the
// league), and anything else to the table's next row. A tutorial's list is
// never shown.
TEST_F(ResultsStates, TheResultsListLeadsToTheLeagueTheMissionResultsOrOn)
{
    struct Case {
        uint32_t gameType;
        uint32_t humans;
        uint32_t scoreType;
        StateID next;
    };
    const Case cases[] = {
        {kGameType_Race, 1, 0, STATE_VexaMiles},
        {kGameType_Race, 2, 0, STATE_Mission_League},
        {kGameType_NetworkRace, 2, 0, STATE_VexaMiles},
        {kGameType_Mission, 1, kScoreType_Race, STATE_Mission_Results},
        {kGameType_Mission, 2, kScoreType_Race, STATE_Mission_Results},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gameType) + " with " + std::to_string(c.humans) + " humans");
        Ready(c.gameType, c.humans);
        mission.scoreType = c.scoreType;
        RaceHandler::SetTo(STATE_Race_Results);
        for (int i = 0; i < 100; ++i)
            Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Race_Results) << "it waits for the scripts";
        EXPECT_TRUE(Posted("SHOW_RESULTS_LIST"));
        SetResultsExitState(true);
        Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), c.next);
    }

    Ready(kGameType_Mission, 1);
    mission.scoreType = kScoreType_Tutorial;
    EXPECT_EQ(TicksInState(STATE_Race_Results), 1);
    EXPECT_FALSE(Posted("SHOW_RESULTS_LIST"));
}

// No miles earned: the screen is skipped at once, yet the achievements are
// updated; miles earned: the screen shows until the scripts dismiss it.
// Either way the auto-save follows.
TEST_F(ResultsStates, TheMilesScreenShowsOnlyWhenMilesWereEarned)
{
    Ready(kGameType_Race, 1);
    EXPECT_EQ(TicksInState(STATE_VexaMiles), 1);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_AutoSave);
    EXPECT_FALSE(Posted("SHOW_VEXA_MILES"));
    EXPECT_EQ(progress.achievementUpdates, 1);
    EXPECT_EQ(progress.raceTypes, std::vector<uint32_t>{0});

    progress.miles = 120;
    Ready(kGameType_TimeTrial, 1);
    RaceHandler::SetTo(STATE_VexaMiles);
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles);
    EXPECT_TRUE(Posted("SHOW_VEXA_MILES"));
    EXPECT_EQ(progress.achievementUpdates, 2);
    EXPECT_EQ(progress.raceTypes.back(), 1u) << "a time trial's miles";
    SetResultsExitState(true);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_AutoSave);
}

// The auto-save waits while the save system writes, then leads a race to
// its podium, a network race to its own, anything else to the retry menu;
// a pause menu's retry restarts and its exit leaves, whatever the game.
TEST_F(ResultsStates, TheAutoSaveWaitsForTheSaveAndChoosesWhatFollows)
{
    struct Case {
        uint32_t gameType;
        int pause; // 0 none, 1 retry, 2 exit
        StateID next;
    };
    const Case cases[] = {
        {kGameType_Race, 0, STATE_Podium},          {kGameType_NetworkRace, 0, STATE_NetRace_Podium},
        {kGameType_Mission, 0, STATE_RetryExit},    {kGameType_TimeTrial, 0, STATE_RetryExit},
        {kGameType_Mission, 1, STATE_RestartRace}, {kGameType_Race, 2, STATE_Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gameType) + " pause " + std::to_string(c.pause));
        Ready(c.gameType);
        if (c.pause != 0)
            manager->ExitFromPause(c.pause == 1);
        s_saveBusy = true;
        RaceHandler::SetTo(STATE_AutoSave);
        for (int i = 0; i < 100; ++i)
            Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_AutoSave);
        EXPECT_TRUE(Posted("SHOW_AUTOSAVE"));
        s_saveBusy = false;
        Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), c.next);
    }
    // Leaving, it tells the scripts the save is over.
    Ready(kGameType_Race);
    TicksInState(STATE_AutoSave);
    Tick();
    EXPECT_TRUE(Posted("AUTOSAVE_COMPLETE"));
}

// In a cup the results list leads to the league; between its races the
// miles are paid as a grand prix's without their screen and the auto-save
// leads to the retry menu, which loads the next race; after the last race a
// player in the top three of a racing cup stands on the grand-prix podium.
TEST_F(ResultsStates, ACupsRacesEndThroughTheCupsScreens)
{
    TournamentData* cup = TournamentHandler::CreateTournament(Hash("cup"));
    cup->SetParam(0, SetupTestArgs().Uint(Hash("MissionNameArray")).Text("first second").Get());
    cup->SetParam(0, SetupTestArgs().Uint(Hash("OverrideNumRacers")).Uint(kRacers).Get());
    for (uint32_t cupNumber : {2u, 6u}) {
        SCOPED_TRACE(cupNumber);
        TournamentHandler::StartTournament(cupNumber, Hash("cup"));
        Ready(kGameType_Race, 1); // the race's racers fill the leaderboard, the human first
        ASSERT_FALSE(TournamentHandler::CompleteRace()); // the first race is over
        RaceHandler::SetTo(STATE_Race_Results);
        Tick();
        SetResultsExitState(true);
        Tick();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Mission_League);

        progress.miles = 120;
        EXPECT_EQ(TicksInState(STATE_VexaMiles), 1);
        EXPECT_FALSE(Posted("SHOW_VEXA_MILES"));
        ASSERT_GE(progress.raceTypes.size(), 2u);
        EXPECT_EQ(progress.raceTypes.end()[-2], MilesSpy::kCupRace) << "the cup keeps the race's miles first";
        EXPECT_EQ(progress.raceTypes.back(), 2u) << "a grand prix's miles";
        EXPECT_EQ(TicksInState(STATE_AutoSave), 1);
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_RetryExit);
        // Entered with the auto-save's last step, the retry menu sets the
        // cup to load its next race.
        EXPECT_EQ(TournamentHandler::GetCurrentState(), STATE_Tournament_Loading);

        ASSERT_TRUE(TournamentHandler::CompleteRace()); // the second race is over
        s_resultsPosts.clear();
        TicksInState(STATE_AutoSave);
        EXPECT_EQ(RaceHandler::GetCurrentState(), cupNumber == TournamentHandler::kMissionGPCup
                                                      ? STATE_RetryExit
                                                      : STATE_GrandPrixPodium);
        Tick();
        EXPECT_EQ(Posted("START_GP_PODIUM"), cupNumber != TournamentHandler::kMissionGPCup);
        TournamentHandler::EndTournament();
    }
    // The podium is handed the player's place, the cup and the leaderboard's
    // racers with their set-ups, by place.
    ASSERT_EQ(s_podiumPlaces.size(), 2u + 2u * kRacers);
    EXPECT_EQ(s_podiumPlaces[0], 0u);
    EXPECT_EQ(s_podiumPlaces[1], 2u);
    for (uint32_t place = 0; place < kRacers; ++place) {
        EXPECT_EQ(s_podiumPlaces[2 + 2 * place], place);
        EXPECT_EQ(s_podiumPlaces[3 + 2 * place], Hash(place % 2 == 0 ? "blaze" : "marla"));
    }
}

// The podium's four seconds count only once the taunt controller's sequence
// is over; without a sequence playing they start at once; a time trial's
// podium leaves on its first step.
TEST_F(ResultsStates, ThePodiumWaitsForItsSequenceThenFourSeconds)
{
    Ready(kGameType_Race);
    StartLineTauntController* taunt = StartLineTauntController::GetInstance();
    RaceHandler::SetTo(STATE_Podium);
    Tick();
    ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_Podium);
    EXPECT_TRUE(taunt->bInPodium);
    EXPECT_TRUE(Posted("START_PODIUM"));
    taunt->fPodiumTimeoutTime = 2.0f;
    int ticks = 1;
    for (; RaceHandler::GetCurrentState() == STATE_Podium && ticks < 1000; ++ticks)
        Tick();
    EXPECT_GE(ticks, 2 * 50 + 4 * 50);
    EXPECT_LE(ticks, 2 * 50 + 4 * 50 + 2);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_RetryExit);
    EXPECT_FALSE(taunt->bInPodium);

    RaceHandler::SetTo(STATE_Podium);
    Tick();
    taunt->bInPodium = false;
    ticks = 1;
    for (; RaceHandler::GetCurrentState() == STATE_Podium && ticks < 1000; ++ticks)
        Tick();
    EXPECT_EQ(ticks, 4 * 50 + 1);

    Ready(kGameType_TimeTrial);
    EXPECT_EQ(TicksInState(STATE_Podium), 1);
}

// The results camera follows a mission's focus racer; without one, the
// single view's racer, or the winner on a split screen.
TEST_F(ResultsStates, TheResultsCameraFollowsTheMissionsFocusRacer)
{
    Ready(kGameType_Mission);
    BKTCameraManager::ms_uNumPlayers = 1;
    BKTCameraManager::ms_pRacers[0] = manager->GetRacer(0);
    EXPECT_EQ(State_Results::GetResultsCameraRacer(), manager->GetRacer(0));
    mission.focus = manager->GetRacer(3);
    EXPECT_EQ(State_Results::GetResultsCameraRacer(), manager->GetRacer(3));
    mission.focus = nullptr;
    BKTCameraManager::ms_uNumPlayers = 2;
    RaceHandler::AddFinisher(5, eFinish_Complete);
    EXPECT_EQ(State_Results::GetResultsCameraRacer(), manager->GetRacer(5));
    BKTCameraManager::ms_uNumPlayers = 0;
    BKTCameraManager::ms_pRacers[0] = nullptr;
}

// A retry puts the racers back on the same grid, counts the retry and
// carries on past the track intro.
TEST_F(ResultsStates, ARestartKeepsTheGridAndCountsTheRetry)
{
    Ready(kGameType_Race);
    std::vector<int32_t> grid;
    for (uint32_t slot = 0; slot < kRacers; ++slot)
        grid.push_back(manager->GetGridSlot(slot));
    const auto start = StartingPositions();
    for (int i = 0; i < 20; ++i)
        Step();
    RaceHandler::SetTo(STATE_RetryExit);
    Tick();
    EXPECT_TRUE(Posted("START_RETRY_QUIT"));

    manager->SetRestartRace();
    Tick(); // the restart is entered, done and gone in one step
    EXPECT_EQ(g_GameSettings.Get(Hash("RetryCount")).get<int32_t>(), 1);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_WaitingToStartNoIntro);
    EXPECT_EQ(RaceHandler::GetNumRacers(), kRacers);
    for (uint32_t slot = 0; slot < kRacers; ++slot) {
        EXPECT_EQ(manager->GetGridSlot(slot), grid[slot]) << slot;
        EXPECT_EQ((manager->GetRacer(slot)->m_vPosition - start[slot]).GetLength().v, 0.0f) << slot;
    }
}

// The retry menu flies over the track; leaving the race lets the fly-by go
// with the track, so that nothing follows its racing line once it is gone.
TEST_F(ResultsStates, TheRetryMenusFlyByEndsWithTheRace)
{
    BKTCameraManager::Init();
    Ready(kGameType_Race);
    RaceHandler::SetTo(STATE_RetryExit);
    Tick();
    ASSERT_NE(BKTCameraManager::ms_pFlybyCamera, nullptr);
    EXPECT_TRUE(BKTCameraManager::ms_pFlybyCamera->m_bActive);
    manager->CleanupRace(false);
    EXPECT_FALSE(BKTCameraManager::ms_pFlybyCamera->m_bActive);
}

} // namespace
