#include <gtest/gtest.h>

#include <cfloat>

#include "ControlStatesFixture.h"
#include "app/input/VrnController.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/states/State_Control_StartingGrid.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"

namespace {

using GridHuman = State_Control_StartingGridHuman;
using GridAI = State_Control_StartingGridAI;

class StartingGrid : public ControlStates {
protected:
    ~StartingGrid() override { AIRacing_PackManager::Clear(); }
    // The grid racer with the race's controls open, as during the countdown.
    Control& OnGrid(StateID state, uint32_t id = 0)
    {
        Control& control = Entered(state, id);
        control.m_pRacer->SetControlState(RacerBody::kControls_Race);
        return control;
    }
    // Profiles whose behaviour and handling hold `behaviour` and `handling`.
    static void LoadWith(std::vector<ExcelCellSource> behaviour, std::vector<ExcelCellSource> handling)
    {
        LoadProfiles({{"Behaviours", {{"DezoZer", std::move(behaviour)}}},
                      {"General", {FloatColumn("General", {})}},
                      {"Aggression", {FloatColumn("Normal", {})}},
                      {"Handling", {{"KivoCar", std::move(handling)}}}});
    }
};

// The countdown sets the seconds left; "go" sends a person to the human
// driving state and the AI to its racing state; the race's finish, time-up
// and respot are swallowed on the grid.
TEST_F(StartingGrid, CountdownAndGoSendEachRacerToItsDrivingState)
{
    Control& human = Entered(STATE_Control_StartingGridHuman, 0);
    Control& ai = Entered(STATE_Control_StartingGridAI, 1);
    EXPECT_EQ(TopAs<GridHuman>(human).m_fCountdown, FLT_MAX);
    for (Control* control : {&human, &ai}) {
        for (MsgID swallowed : {MSG_RACE_COMPLETED, MSG_RACE_TIMEUP, MSG_RESPOT}) {
            Deliver(*control, swallowed);
            EXPECT_EQ(Depth(*control), 1) << MessageManager::GetName(swallowed);
        }
        Deliver(*control, MSG_RACE_COUNTDOWN_3);
        EXPECT_NEAR(TopAs<State_Control_StartingGrid>(*control).m_fCountdown, 3.0f - 1.0f / 60.0f, 1e-5f);
        Deliver(*control, MSG_RACE_COUNTDOWN_1);
        EXPECT_NEAR(TopAs<State_Control_StartingGrid>(*control).m_fCountdown, 1.0f - 1.0f / 60.0f, 1e-5f);
        Deliver(*control, MSG_RACE_COUNTDOWN_GO);
        EXPECT_EQ(Depth(*control), 1);
    }
    EXPECT_EQ(human.GetCurrentStateID(), STATE_Control_Human);
    EXPECT_EQ(ai.GetCurrentStateID(), STATE_Control_AIRacing);
}

// The hand-overs between a person and the AI on the grid.
TEST_F(StartingGrid, HumanAndAIChangePlacesOnTheGrid)
{
    Control& control = Entered(STATE_Control_StartingGridHuman);
    Deliver(control, MSG_HUMAN_TO_AI);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_StartingGridAI);
    EXPECT_EQ(AIRacing_PackManager::ms_iRacers, 1) << "the AI grid racer joins the pack";
    Deliver(control, MSG_AI_TO_HUMAN);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_StartingGridHuman);
    EXPECT_EQ(AIRacing_PackManager::ms_iRacers, 0) << "and leaves it";
}

// A person's pad drives the record on the grid: accelerator from its
// button, steering from the tilt; a pad number of 16 or more reads nothing.
TEST_F(StartingGrid, HumanPadDrivesTheRecord)
{
    pads.connected[0] = true;
    pads.Set(0, EVI_ButtonTop, 1.0f);
    pads.Set(0, EVI_TiltAxisX, -0.5f);
    pads.Set(0, EVI_TiltAxisY, 0.25f);
    Control& control = OnGrid(STATE_Control_StartingGridHuman);
    control.m_ControlData.m_uiPadNum = 0;
    control.m_ControlData.m_uiConfigID = 1;
    control.OnUpdate();
    EXPECT_EQ(control.m_ControlData.GetAcceleratorFloat(), 1.0f);
    EXPECT_NEAR(control.m_ControlData.GetLeftRightFloat(), -0.5f, 0.05f);
    EXPECT_NEAR(control.m_ControlData.GetUpDownFloat(), 0.25f, 0.1f);

    control.m_ControlData.m_uiPadNum = ControlData::kNoPad;
    control.OnUpdate();
    EXPECT_EQ(control.m_ControlData.GetAcceleratorFloat(), 0.0f);
    EXPECT_EQ(control.m_ControlData.GetLeftRightFloat(), 0.0f);
}

// Automatic runs let the AI drive: a person on the grid becomes an AI grid
// racer on its first update.
TEST_F(StartingGrid, AutotestHandsTheHumanToTheAI)
{
    g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
    Control& control = MakeControlled(STATE_Control_StartingGridHuman);
    control.OnUpdate();
    control.OnUpdate();
    g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_StartingGridAI);
}

// With every AI able and sure to boost-start, only the profile's maximum do
// it across the grid; they hold full throttle only inside the window, and
// an AI entering the grid restarts the count.
TEST_F(StartingGrid, BoostStartersAreCappedAcrossTheGrid)
{
    LoadWith({Cell("CanBoostStart", 1), Cell("AIMaxBoostStartRacers", 2), Cell("AIBoostStartChance", 1.0f)}, {});
    std::vector<Control*> grid;
    for (uint32_t id = 0; id < 4; ++id)
        grid.push_back(&OnGrid(STATE_Control_StartingGridAI, id));
    for (Control* control : grid)
        Deliver(*control, MSG_RACE_COUNTDOWN_3);
    int boosting = 0;
    for (Control* control : grid)
        boosting += TopAs<GridAI>(*control).m_bIsBoostStarting ? 1 : 0;
    EXPECT_EQ(boosting, 2);
    EXPECT_EQ(GridAI::ms_iBoostStarters, 2);

    GridAI& booster = TopAs<GridAI>(*grid[0]);
    ASSERT_TRUE(booster.m_bIsBoostStarting);
    ASSERT_GT(booster.m_fBoostStartThreshold, 0.0f);
    booster.m_fCountdown = booster.m_fBoostStartThreshold + 0.5f;
    grid[0]->OnUpdate();
    EXPECT_EQ(grid[0]->m_ControlData.GetAcceleratorFloat(), 0.0f);
    booster.m_fCountdown = booster.m_fBoostStartThreshold - 0.01f;
    grid[0]->OnUpdate();
    EXPECT_EQ(grid[0]->m_ControlData.GetAcceleratorFloat(), 1.0f);

    Entered(STATE_Control_StartingGridAI, 5);
    EXPECT_EQ(GridAI::ms_iBoostStarters, 0);
}

// Without a boost start an AI whose handling profile revs does so in bursts
// of 0.5 to 1 s with pauses of 0.25 to 0.75 s; one that does not rev keeps
// the accelerator at 0.
TEST_F(StartingGrid, AIRevsInBurstsOnlyWhenItsHandlingRevs)
{
    for (const int32_t rev : {1, 0}) {
        LoadWith({}, {Cell("RevEngine", rev)});
        Control& control = OnGrid(STATE_Control_StartingGridAI);
        int revving = 0, changes = 0;
        bool last = false;
        for (int step = 0; step < 600; ++step) {
            control.OnUpdate();
            const bool on = control.m_ControlData.GetAcceleratorFloat() == 1.0f;
            revving += on ? 1 : 0;
            changes += on != last ? 1 : 0;
            last = on;
        }
        if (rev != 0) {
            // 10 s of bursts averaging 0.75 s and pauses averaging 0.5 s.
            EXPECT_GT(changes, 8);
            EXPECT_GT(revving, 200);
            EXPECT_LT(revving, 500);
        } else {
            EXPECT_EQ(revving, 0);
        }
        m_racers.clear();
    }
}

} // namespace
