#include "ResultScreens.h"
#include "race/states/TrackEditorViewerStates.h"

namespace {

using TrackEditorViewer = ResultScreens;

// The viewer's countdown runs the offline countdown's entry but none of its
// steps, and racing follows at once.
TEST_F(TrackEditorViewer, TheCountdownOnlyEntersAndRacingFollows)
{
    Ready(kGameType_TsoViewer, 1);
    RaceHandler::SetTo(STATE_TsoViewer_Countdown);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_TsoViewer_Racing);
    EXPECT_TRUE(Posted("HUD_COUNTDOWN_INIT"));
    EXPECT_FALSE(Posted("HUD_COUNTDOWN"));
}

// Until the mission's structure is ready the race clock stands still; then
// the race runs as any other.
TEST_F(TrackEditorViewer, TheRaceWaitsForTheMissionStructure)
{
    Ready(kGameType_TsoViewer, 1);
    mission.structureReady = false;
    RaceHandler::SetTo(STATE_TsoViewer_Racing);
    Tick();
    const uint32_t start = RaceHandler::GetRaceTime();
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(RaceHandler::GetRaceTime(), start);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_TsoViewer_Racing);
    mission.structureReady = true;
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(RaceHandler::GetRaceTime(), start + 20);
}

// The intros no table row enters pass through in one update.
TEST_F(TrackEditorViewer, TheIntrosPassThrough)
{
    Ready(kGameType_TsoViewer, 1);
    RaceHandler::SetTo(STATE_WaitingToStart);
    Tick();
    State_TsoViewer_TrackIntro track;
    State_TsoViewer_CharacterIntro character;
    for (StateBase* intro : {static_cast<StateBase*>(&track), static_cast<StateBase*>(&character)}) {
        RaceHandler::SetTo(STATE_WaitingToStart);
        intro->OnUpdate();
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_TsoViewer_Countdown) << "the row after the one in force";
    }
}

} // namespace
