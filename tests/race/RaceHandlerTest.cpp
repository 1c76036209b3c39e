/*
 * Drives the static RaceHandler through its state tables, clocks, set-up and clean-up, with fakes
 * standing in for the race manager and the mission. A state change has two halves: SetTo, GotoNext
 * or GotoCorrectResults moves the handler's current row and at once posts the HUD message, arms
 * the event timer and switches the controls, while the state machine follows at the next Update.
 * The tests therefore read GetCurrentState for the row and GetRaceState for the machine.
 * RaceHandler keeps its state in statics, so the base fixture constructs it before each test and
 * cleans it up after. Clocks count logic frames, and the expected values are seconds times kRate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceFixture.h"
#include "RecordingState.h"
#include "TTYCapture.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "framework/StateBase.h"

namespace {

using Controls = RacerBody::RacerControlsState_t;

constexpr uint32_t kRate = 60; // not the default 50, so that a unit slip shows

class RaceHandlerTest : public RaceTest {
protected:
    // The base fixture's constructor has already run at this point, so the rate changes after
    // RaceHandler::Construct but before the test body arms a clock.
    RaceHandlerTest() { GameTime::SetLogicFrameRate(kRate); }

    // The posts and control changes since the last call.
    void ClearLogs()
    {
        // The posts are static because the message port takes a plain function, while the control
        // changes belong to the fixture's own manager. Both are emptied together so that a test
        // can count exactly what one transition caused.
        s_posts.clear();
        manager.controlChanges.clear();
    }
};

// ---- the walk through the table ----------------------------------------------

TEST_F(RaceHandlerTest, ARaceWalksTheMissionTableFromIdleToItsRestart)
{
    // The tests that read GetRaceState list the states they enter here; those that look only at
    // the handler's row do without.
    RecordingStates states({STATE_Idle, STATE_Loading, STATE_SetupObjectManager, STATE_SetupRace,
                            STATE_WaitingToStart, STATE_WaitingToStartNoIntro, STATE_TrackIntro, STATE_CharacterIntro,
                            STATE_Countdown, STATE_Racing, STATE_WaitingForFinishers, STATE_RaceOver,
                            STATE_Race_Results, STATE_VexaMiles, STATE_AutoSave, STATE_Podium, STATE_RetryExit,
                            STATE_RestartRace});
    SetUpRace(kGameType_Race, 3, 3);
    // This first update brings the machine itself into Idle, which the walk relies on when it
    // compares GetRaceState with the previous state.
    RaceHandler::Update();
    ASSERT_EQ(RaceHandler::GetRaceState(), STATE_Idle);

    struct Step {
        StateID state;
        const char* hud;  // null: no message
        uint32_t seconds; // the event timer armed, 0 for none
        Controls controls;
    };
    // The rows in the order GotoNext reaches them. WaitingToStart leads straight to TrackIntro;
    // WaitingToStartNoIntro is missing from the walk because it is entered only after the restart,
    // at the end of the test.
    const Step walk[] = {
        {STATE_Loading, nullptr, 0, RacerBody::kControls_Disabled},
        {STATE_SetupObjectManager, nullptr, 0, RacerBody::kControls_Disabled},
        {STATE_SetupRace, nullptr, 0, RacerBody::kControls_Disabled},
        {STATE_WaitingToStart, "HUD_START", 0, RacerBody::kControls_Disabled},
        {STATE_TrackIntro, nullptr, 5, RacerBody::kControls_Disabled},
        {STATE_CharacterIntro, "HUD_CHARACTERINTRO", 5, RacerBody::kControls_Disabled},
        {STATE_Countdown, "HUD_GETREADY", 3, RacerBody::kControls_Countdown},
        {STATE_Racing, "HUD_RACE", 0, RacerBody::kControls_Race},
        {STATE_WaitingForFinishers, "HUD_FINISH", 0, RacerBody::kControls_Race},
        {STATE_RaceOver, "HUD_RACEOVER", 3, RacerBody::kControls_Race},
        {STATE_Race_Results, "HUD_SHOW_RESULTS", 15, RacerBody::kControls_Race}, // chosen for a race
        {STATE_VexaMiles, nullptr, 0, RacerBody::kControls_Race},
        {STATE_AutoSave, nullptr, 0, RacerBody::kControls_Race},
        {STATE_Podium, nullptr, 4, RacerBody::kControls_Disabled},
        {STATE_RetryExit, nullptr, 0, RacerBody::kControls_Race},
        {STATE_RestartRace, nullptr, 0, RacerBody::kControls_Race},
    };
    StateID previous = STATE_Idle;
    for (const Step& step : walk) {
        SCOPED_TRACE(StateBase::GetName(step.state));
        ClearLogs();
        // Set afresh before every step, since a row with a timer would otherwise leave its own
        // duration behind and the next row without one could not be told apart.
        RaceHandler::SetEventTimeLimitInFrames(7); // what a row without a timer leaves alone
        if (step.state == STATE_Race_Results)
            RaceHandler::GotoCorrectResults();
        else
            RaceHandler::GotoNext();
        // The row has moved but the machine has not. Code that runs between the two calls sees the
        // new current state together with the old race state.
        EXPECT_EQ(RaceHandler::GetCurrentState(), step.state);
        EXPECT_EQ(RaceHandler::GetRaceState(), previous) << "the machine changes at its next update";
        RaceHandler::Update();
        EXPECT_EQ(RaceHandler::GetRaceState(), step.state);

        if (step.hud == nullptr) {
            EXPECT_TRUE(s_posts.empty());
        } else {
            // Counted after both the move and the update, so this also shows that the update does
            // not post the message a second time.
            ASSERT_EQ(s_posts.size(), 1u);
            EXPECT_EQ(s_posts[0].sender, Hash("RaceManager"));
            EXPECT_EQ(s_posts[0].target, Hash("hud"));
            EXPECT_EQ(s_posts[0].message, Hash(step.hud));
        }
        // Each row asks for its controls exactly once, even when they equal those of the row
        // before, as from Racing to WaitingForFinishers.
        ASSERT_EQ(manager.controlChanges.size(), 1u);
        EXPECT_EQ(manager.controlChanges[0].first, step.controls);
        EXPECT_EQ(manager.controlChanges[0].second, -1) << "every racer";
        // TrackIntro's 5 s give 5 × 60 = 300 frames, while Racing has no timer and keeps the 7.
        // The full amount is still there after Update, because only UpdateEventTimer advances this
        // clock.
        EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), step.seconds != 0 ? step.seconds * kRate : 7u);
        previous = step.state;
    }

    // The restart keeps its row across the clean-up and carries on from it.
    RaceHandler::SaveCurrentState();
    // Cleanup puts the row back to Idle, so the row must be saved before it and restored after it.
    // Without the restore, GotoNext would go from Idle to Loading instead of from RestartRace to
    // WaitingToStartNoIntro.
    RaceHandler::Cleanup(true);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Idle);
    RaceHandler::RestoreCurrentState();
    RaceHandler::GotoNext();
    RaceHandler::Update();
    EXPECT_EQ(RaceHandler::GetRaceState(), STATE_WaitingToStartNoIntro);
    // The game type, laps and racer count survive because Cleanup was asked to keep the race.
    EXPECT_EQ(RaceHandler::GetGameType(), static_cast<uint32_t>(kGameType_Race));
    EXPECT_EQ(RaceHandler::GetNumLaps(), 3);
    EXPECT_EQ(RaceHandler::GetNumRacers(), 3);
}

TEST_F(RaceHandlerTest, EnteringTheCountdownPostsGetReadyArmsThreeSecondsAndSwitchesEveryRacer)
{
    RecordingStates states({STATE_Racing, STATE_Countdown});
    SetUpRace(kGameType_Race, 2, 3);
    // Starts from a row that lies after the countdown in the table, so that SetTo has to find its
    // row by state and not by moving on.
    RaceHandler::SetTo(STATE_Racing);
    RaceHandler::Update();
    ClearLogs();

    RaceHandler::SetTo(STATE_Countdown);
    // Everything down to the machine's state is checked before Update runs, which shows that the
    // message, timer and controls come from SetTo itself.
    ASSERT_EQ(s_posts.size(), 1u);
    EXPECT_EQ(s_posts[0].message, Hash("HUD_GETREADY"));
    EXPECT_EQ(RaceHandler::GetEventTime(), 0u);
    EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 3 * kRate);
    ASSERT_EQ(manager.controlChanges.size(), 1u);
    EXPECT_EQ(manager.controlChanges[0], std::make_pair(RacerBody::kControls_Countdown, -1));
    EXPECT_EQ(RaceHandler::GetRaceState(), STATE_Racing);
    RaceHandler::Update();
    EXPECT_EQ(RaceHandler::GetRaceState(), STATE_Countdown);
}

TEST_F(RaceHandlerTest, ARowWithoutATimerLeavesTheRunningEventTimer)
{
    SetUpRace(kGameType_Race, 2, 3);
    RaceHandler::SetEventTimeLimit(10);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(RaceHandler::UpdateEventTimer());
    RaceHandler::SetTo(STATE_Racing);
    // The four frames already counted stay, and 10 × 60 − 4 = 596 remain: entering Racing neither
    // restarts nor clears the timer.
    EXPECT_EQ(RaceHandler::GetEventTime(), 4u);
    EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 10 * kRate - 4);
}

TEST_F(RaceHandlerTest, AStateTheTableLacksIsRefusedAndChangesNothing)
{
    // The podium state is listed here too, so its refusal is down to the race's table. A network
    // race's table does have the row, as a later test shows.
    RecordingStates states({STATE_Countdown, STATE_NetRace_Podium});
    SetUpRace(kGameType_Race, 2, 3);
    RaceHandler::SetTo(STATE_Countdown);
    RaceHandler::Update();
    ClearLogs();
    // Replaces the countdown's 180 frames with a value no row arms, so a refused state that
    // touched the timer would be noticed.
    RaceHandler::SetEventTimeLimitInFrames(9);

    // The fixture switches the game log type off, so the capture has to name that type for the
    // refusal's line to be read.
    TTYCapture tty(tty::kGame);
    RaceHandler::SetTo(STATE_NetRace_Podium);
    RaceHandler::Update();
    const std::string log = tty.Take();
    EXPECT_NE(log.find("State_NetRace_Podium has no row"), std::string::npos) << log;
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Countdown);
    EXPECT_EQ(RaceHandler::GetRaceState(), STATE_Countdown);
    EXPECT_TRUE(s_posts.empty());
    EXPECT_TRUE(manager.controlChanges.empty());
    EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 9u);
    // The row stays good for moving on.
    RaceHandler::GotoNext();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Racing);
}

TEST_F(RaceHandlerTest, WithoutARaceManagerAStateIsStillEntered)
{
    RecordingStates states({STATE_Countdown});
    SetUpRace(kGameType_Race, 2, 3);
    // Nothing has to put the manager back, as the next test's fixture sets its own. The fixture's
    // destructor calls RaceHandler::Cleanup while this is still null, so the clean-up has to work
    // without a manager as well.
    RaceHandlerServices::Set(nullptr);
    ClearLogs();
    RaceHandler::SetTo(STATE_Countdown);
    RaceHandler::Update();
    EXPECT_TRUE(manager.controlChanges.empty());
    EXPECT_EQ(s_posts.size(), 1u);
    EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 3 * kRate);
    EXPECT_EQ(RaceHandler::GetRaceState(), STATE_Countdown);
}

TEST_F(RaceHandlerTest, TheResultsStateFitsTheRace)
{
    struct Case {
        uint32_t gameType;
        uint32_t scoreType;
        StateID results;
    };
    // The mission is installed for every case, but its score type decides only when the game type
    // is Mission. A time trial with a race score type still gets the time-trial results, and a
    // mission gets the race results only for kScoreType_Race.
    const Case cases[] = {
        {kGameType_Race, 0, STATE_Race_Results},
        {kGameType_NetworkRace, 0, STATE_Race_Results},
        {kGameType_TimeTrial, kScoreType_Race, STATE_TimeTrial_Results},
        {kGameType_Mission, kScoreType_Race, STATE_Race_Results},
        {kGameType_Mission, kScoreType_BattleArena, STATE_Mission_Results},
        {kGameType_Mission, 0, STATE_Mission_Results},
    };
    FakeMission& mission = UseMission();
    for (const Case& c : cases) {
        mission.scoreType = c.scoreType;
        RaceHandler::SetGameType(c.gameType, 0);
        RaceHandler::GotoCorrectResults();
        EXPECT_EQ(RaceHandler::GetCurrentState(), c.results) << c.gameType << " " << c.scoreType;
    }
}

TEST_F(RaceHandlerTest, GameTypesSelectTablesAndAnUnknownTypeChangesNothing)
{
    RaceHandler::SetGameType(kGameType_TimeTrial, 0);
    EXPECT_EQ(RaceHandler::GetGameType(), static_cast<uint32_t>(kGameType_TimeTrial));
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Idle);
    RaceHandler::SetTo(STATE_TimeTrial_Leaderboards); // only the mission table has it
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_TimeTrial_Leaderboards);

    // No table belongs to type 9, so both the game type and the row reached in the old table must
    // stay. A successful change, like the one to a network race below, puts the row back to Idle.
    RaceHandler::SetGameType(9, 0);
    EXPECT_EQ(RaceHandler::GetGameType(), static_cast<uint32_t>(kGameType_TimeTrial));
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_TimeTrial_Leaderboards);

    RaceHandler::SetGameType(kGameType_NetworkRace, 0);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Idle);
    RaceHandler::SetTo(STATE_NetRace_Podium);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_Podium);
}

// ---- clocks -------------------------------------------------------------------------

TEST_F(RaceHandlerTest, TheEventClock)
{
    RaceHandler::SetEventTimeLimitInFrames(0);
    EXPECT_TRUE(RaceHandler::UpdateEventTimer()) << "a duration of 0 is up at once";

    RaceHandler::SetEventTimeLimit(2);
    // Two seconds are 120 frames: ticks 1 to 119 return false and the 120th returns true, so the
    // tick that reaches the limit already counts as time up.
    for (uint32_t i = 1; i < 2 * kRate; ++i)
        ASSERT_FALSE(RaceHandler::UpdateEventTimer()) << i;
    EXPECT_TRUE(RaceHandler::UpdateEventTimer());
    EXPECT_FLOAT_EQ(RaceHandler::GetEventTimeInSeconds(), 2.0f);
    EXPECT_TRUE(RaceHandler::UpdateEventTimer());
    EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 0u) << "past its end, nothing remains";

    RaceHandler::SetEventTimeLimit(-5);
    // Read without a tick in between, so the timer is up as soon as it is set.
    EXPECT_TRUE(RaceHandler::GetIsEventTimeUp()) << "a negative time is none";
}

TEST_F(RaceHandlerTest, RaceTimeRemainingNeverWraps)
{
    // After 125 ticks of a 120-frame duration an unsigned 120 − 125 would come out as 4294967291,
    // so the remaining time has to stop at 0.
    RaceHandler::ResetRaceTime(2u);
    for (uint32_t i = 0; i < 2 * kRate + 5; ++i)
        RaceHandler::UpdateTimer();
    EXPECT_TRUE(RaceHandler::GetIsRaceTimeUp());
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 0u);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemainingInSeconds(), 0u);

    // A duration past the signed range still counts down.
    RaceHandler::ResetRaceTime(40000000.0f);
    // 40000000 s × 60 is 2400000000 frames, above the signed 32-bit limit of 2147483647 but within
    // the unsigned one. One tick later 2399999999 must remain.
    RaceHandler::UpdateTimer();
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 40000000u * kRate - 1);
}

TEST_F(RaceHandlerTest, TheRaceClockRunsOnlyWhileActiveAndNotSwitchedOff)
{
    RaceHandler::ResetRaceTime(10u);
    RaceHandler::UpdateTimer();
    RaceHandler::SetRaceTimerActive(false);
    RaceHandler::UpdateTimer();
    RaceHandler::SetRaceTimerActive(true);
    RaceSwitches::g_bDisableRaceTimer = true;
    RaceHandler::UpdateTimer();
    RaceSwitches::g_bDisableRaceTimer = false;
    RaceHandler::UpdateTimer();
    // Of the four calls only the first and the last count. The active flag and the global switch
    // each stop the clock on their own.
    EXPECT_EQ(RaceHandler::GetRaceTime(), 2u);
}

TEST_F(RaceHandlerTest, ResettingAndExtendingTheRaceClock)
{
    RaceHandler::ResetRaceTime(10u);
    for (int i = 0; i < 30; ++i)
        RaceHandler::UpdateTimer();
    // Restarts the elapsed time at 0 after 30 ticks, with the 600-frame duration left as it was.
    // The float overload below follows the same rule for 0, and 1.5 s gives 90 frames.
    RaceHandler::ResetRaceTime(0u);
    EXPECT_EQ(RaceHandler::GetRaceTime(), 0u);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 10 * kRate) << "0 keeps the duration";
    RaceHandler::ResetRaceTime(0.0f);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 10 * kRate);
    RaceHandler::ResetRaceTime(1.5f);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 90u);

    for (int i = 0; i < 80; ++i)
        RaceHandler::UpdateTimer();
    // With 80 of the 90 frames gone, 10 remain. Extending moves the end to frame 80 + 90 = 170, so
    // 90 remain again while the elapsed time stays at 80.
    RaceHandler::ExtendRaceTime(12345);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 90u) << "the full initial duration from now";
    EXPECT_EQ(RaceHandler::GetRaceTime(), 80u);
    // This clock adds up the 30 ticks before the resets and the 80 after them.
    EXPECT_EQ(RaceHandler::GetRaceTimeSinceStart(), 110u) << "the restarts take nothing back";
}

TEST_F(RaceHandlerTest, AlteringTheTimeLimitMidRaceMovesTheEndInFrames)
{
    SetUpRace(kGameType_Race, 2, 3, 60);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 60 * kRate);
    for (int i = 0; i < 100; ++i)
        RaceHandler::UpdateTimer();
    RaceHandler::AlterTimeLimit(30);
    EXPECT_EQ(RaceHandler::GetTimeLimit(), 90u);
    // The limit is held in seconds and the end in frames: 60 + 30 = 90 s is 5400 frames, less the
    // 100 elapsed. At 2 s, 120 − 100 = 20 frames remain, and at 1 s the end, frame 60, has already
    // passed, so time is up.
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 90 * kRate - 100);
    RaceHandler::AlterTimeLimit(-88);
    EXPECT_EQ(RaceHandler::GetTimeLimit(), 2u);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 2 * kRate - 100);
    RaceHandler::AlterTimeLimit(-1);
    EXPECT_TRUE(RaceHandler::GetIsRaceTimeUp());
    EXPECT_EQ(RaceHandler::GetRaceTime(), 100u) << "the elapsed time stays";
}

// ---- life cycle -------------------------------------------------------------------

TEST_F(RaceHandlerTest, CleanupKeepsTheRaceOnlyWhenAsked)
{
    FakeMission& mission = UseMission();
    // The mission is installed once, before both passes, so the count in the second pass shows
    // that it stays installed through a clean-up that keeps the race.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep" : "full");
        // Everything from here to the clean-up gives each field a value other than its cleared
        // one, so that every check below can fail.
        SetUpRace(kGameType_TimeTrial, 4, 3, 30);
        RaceHandler::AddFinisher(2, eFinish_Complete);
        RaceHandler::SetIsRacing(true);
        RaceHandler::SetReadyToStart(true);
        RaceHandler::SetGameResult(eResult_TimeUp);
        manager.commentaryDisabled = true;
        for (int i = 0; i < 50; ++i)
            RaceHandler::UpdateTimer();
        const int destructs = mission.destructs;

        RaceHandler::Cleanup(keep);
        EXPECT_EQ(RaceHandler::GetGameType(), keep ? uint32_t{kGameType_TimeTrial} : uint32_t{kGameType_Race});
        EXPECT_EQ(RaceHandler::GetNumLaps(), keep ? 3 : 0);
        EXPECT_EQ(RaceHandler::GetNumRacers(), keep ? 4 : 0);
        // The records go in both cases, even when the racer count of 4 is kept. A count above zero
        // therefore does not mean that GetRacerInfo returns a record.
        EXPECT_EQ(RaceHandler::GetRacerInfo(0u), nullptr);
        EXPECT_EQ(RaceHandler::GetNumFinishers(), 0);
        EXPECT_EQ(RaceHandler::GetRaceTime(), 0u);
        // The time limit of 30 s outlives even the full clean-up and gives the race clock its 1800
        // frames, which is why the fixture's destructor sets the limit to 0 separately.
        EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 30 * kRate);
        EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 0u);
        EXPECT_FALSE(RaceHandler::GetIsRacing());
        EXPECT_FALSE(RaceHandler::GetIsReadyToStart());
        EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
        EXPECT_FALSE(manager.commentaryDisabled);
        EXPECT_EQ(mission.destructs, destructs + 1);
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Idle);
    }
}

TEST_F(RaceHandlerTest, AMissionsCleanupHidesTheDebugHud)
{
    for (uint32_t type : {uint32_t{kGameType_Race}, uint32_t{kGameType_Mission}}) {
        RaceHandler::SetGameType(type, 0);
        RaceSwitches::g_bShowDebugHud = true;
        // Cleans up with the race kept, so the debug HUD goes for a mission even on a restart,
        // while for a race the flag stays as it was.
        RaceHandler::Cleanup(true);
        EXPECT_EQ(RaceSwitches::g_bShowDebugHud, type != kGameType_Mission) << type;
    }
}

TEST_F(RaceHandlerTest, TheInitialRaceStateMakesARecordPerRacer)
{
    SetUpRace(kGameType_Race, 3, 2);
    RaceHandler::AddFinisher(1, eFinish_Complete);
    RaceHandler::SetGameResult(eResult_MissionComplete);

    // A count of 0 means the current number of racers. The records are made anew, and the finisher
    // and result set above must be gone.
    RaceHandler::SetInitialRaceState(0); // keeps the three
    EXPECT_EQ(RaceHandler::GetNumRacers(), 3);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    EXPECT_EQ(RaceHandler::GetEventTimeRemaining(), 3 * kRate);
    for (uint32_t i = 0; i < 3; ++i) {
        const RacerInfo& info = Info(i);
        EXPECT_EQ(info.m_pMyRacer, manager.Handle(i));
        // The records' own positions start as 2, 1, 0 for ids 0, 1, 2, while the running order
        // starts in id order.
        EXPECT_EQ(info.m_uCurrentPosition, 2 - i);
        // A record counts one more than the race's laps, here 2 + 1, and lap times are read from
        // index 1.
        EXPECT_EQ(info.m_uNumLaps, 3u);
        // The racers wait at 990, 980 and 970 m, past the last checkpoint at 750 m, whose index is
        // 3.
        EXPECT_EQ(info.m_uCurrentCheckpoint, 3u) << "in the last interval, behind the line";
        EXPECT_EQ(RaceHandler::GetRacerInPosition(static_cast<int32_t>(i))->racer_id, i);
        EXPECT_EQ(RaceHandler::GetFinisherId(i), kNoRacerId);
    }
    EXPECT_EQ(RaceHandler::GetRacerInfo(3u), nullptr);
    EXPECT_EQ(RaceHandler::GetRacerInfo(manager.Handle(2)), &Info(2));
    // Slot 5 holds a racer as far as the fake manager is concerned, but the race has only three
    // records, so the lookup finds none.
    EXPECT_EQ(RaceHandler::GetRacerInfo(manager.Handle(5)), nullptr);

    RaceHandler::SetInitialRaceState(12);
    EXPECT_EQ(RaceHandler::GetNumRacers(), 8) << "eight racers at most";
}

TEST_F(RaceHandlerTest, ChangingTheLapsResizesEveryRecord)
{
    SetUpRace(kGameType_Race, 2, 3);
    RaceHandler::SetNumLaps(5);
    EXPECT_EQ(Info(0).m_uNumLaps, 6u);
    EXPECT_EQ(Info(1).m_uNumLaps, 6u);
    // Lap 5 exists only since the change, and its time reads 0 until it is driven.
    EXPECT_EQ(Info(1).GetLapTime(5), 0u);
    // Out of 1..255 the count is brought in, not wrapped: a race of no laps
    // would end at its first crossing.
    const struct {
        int32_t asked;
        int32_t kept;
    } counts[] = {{258, 255}, {256, 255}, {0, 1}, {-1, 1}, {255, 255}, {1, 1}};
    for (const auto& c : counts) {
        RaceHandler::SetNumLaps(c.asked);
        EXPECT_EQ(RaceHandler::GetNumLaps(), c.kept) << c.asked;
        // At 255 laps the record holds 256, so its count needs more than eight bits.
        EXPECT_EQ(Info(0).m_uNumLaps, static_cast<uint32_t>(c.kept) + 1) << c.asked;
    }
}

TEST_F(RaceHandlerTest, RacingWorksOutGadgetAttachmentsAndItsEndStopsTheRumble)
{
    SetUpRace(kGameType_Race, 3, 3);
    RaceHandler::SetIsRacing(true);
    RaceHandler::SetIsRacing(false);
    // Goes one past the three racers of the race: the manager has a fourth, which must be left
    // alone.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(manager.racers[i].gadgetPointsWorkedOut, i < 3 ? 1 : 0) << i;
        EXPECT_EQ(manager.racers[i].rumbleResets, i < 3 ? 1 : 0) << i;
    }
}

TEST_F(RaceHandlerTest, TheRaceLengthIsTheLapsOfTheTrack)
{
    SetUpRace(kGameType_Race, 2, 3);
    EXPECT_FLOAT_EQ(RaceHandler::GetTotalRaceLength(), 3000.0f);
    manager.carViewer = true;
    EXPECT_FLOAT_EQ(RaceHandler::GetTotalRaceLength(), 1000000.0f);
    // Switched off again so that the missing navigation data is the only reason left for the
    // fallback length.
    manager.carViewer = false;
    Viff::NavData::Navigation::s_pNavigation = nullptr;
    EXPECT_FLOAT_EQ(RaceHandler::GetTotalRaceLength(), 1000000.0f);
}

TEST_F(RaceHandlerTest, LapTimesPrintAsMinutesSecondsAndHundredths)
{
    KoDebugPrint::Clear();
    // 65.5 s, in race time.
    RaceHandler::PrintLapTime("Best    ", (65 * kRate + kRate / 2) * kRaceTimeScale, 50, 8);
    ASSERT_GT(KoDebugPrint::ms_BufferEnd, 0u);
    // The buffer was cleared first, so the entry at its start is the line just printed.
    const auto* line = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer);
    // 65.5 s is 3930 frames, or 3930 × 4096 = 16097280 in race time. It divides into 1 minute, 5
    // seconds and 50 hundredths, each padded to two digits.
    EXPECT_STREQ(line->Text(), "Best    : 01:05:50");
    KoDebugPrint::Clear();
}

} // namespace
