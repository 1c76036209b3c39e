#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "../track/NavTestTrack.h"
#include "ControlFixture.h"
#include "app/input/VrnController.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "track/circuit/Circuit.h"

namespace {

class StateControlBase : public ControlTest {
protected:
    // A racer started in `start` whose first state has been entered.
    Control& Entered(StateID start, uint32_t id = 0)
    {
        Control& control = MakeControlled(start, id);
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), start);
        return control;
    }
    // `id` delivered to the controller, then the machine's next step.
    static void Deliver(Control& control, MsgID id, void* from = nullptr)
    {
        MessageManager::Send(id, from, &control, 0, 0);
        MessageManager::Update();
        control.OnUpdate();
    }
    static StateID StateBelowTop(const Control& control)
    {
        return control.m_StateMachine.m_pStack->m_pNext != nullptr ? control.m_StateMachine.m_pStack->m_pNext->m_eState
                                                                    : STATE_Undefined;
    }
};

// The race's notices move every state the same way: pushed over it, or
// replacing it.
TEST_F(StateControlBase, RaceMessagesPushOrReplaceTheState)
{
    struct Case {
        MsgID message;
        bool arena;
        StateID top;
        int depth; // 2: pushed over the racing state, 1: replaced it
    } const cases[] = {
        {MSG_RACE_COMPLETED, false, STATE_Control_AIRacing_Finish, 2},
        {MSG_RACE_TIMEUP, false, STATE_Control_AIRacing_Finish, 2},
        {MSG_RACE_COMPLETED, true, STATE_Control_AIStopped, 1},
        {MSG_RACE_TIMEUP, true, STATE_Control_AIStopped, 1},
        {MSG_RACE_ELIMINATED, false, STATE_Control_Mission_Eliminated, 2},
        {MSG_RACE_PODIUM, false, STATE_Control_Podium, 2},
        {MSG_RACER_PARKED, false, STATE_Control_Parked, 2},
        {MSG_DEBUG_FORCE_STOP, false, STATE_Control_AIStopped, 1},
        {MSG_RESTART, false, STATE_Control_Restart, 2},
        {MSG_MISSIONOVER_INVISIBLE, false, STATE_Control_MissionOver_Invisible, 2},
        {MSG_SWITCH_AI_CONTROL_TO_NETWORK, false, STATE_Control_Network, 2},
        {MSG_RACE_LAP_COMPLETED, false, STATE_Control_AIRacing, 1}, // not a shared reaction
    };
    const bool arenaBefore = Circuit::ms_bIsArena;
    for (const Case& c : cases) {
        SCOPED_TRACE(MessageManager::GetName(c.message));
        Circuit::ms_bIsArena = c.arena;
        Control& control = Entered(STATE_Control_AIRacing);
        Deliver(control, c.message);
        EXPECT_EQ(control.GetCurrentStateID(), c.top);
        EXPECT_EQ(Depth(control), c.depth);
        m_racers.clear();
    }
    Circuit::ms_bIsArena = arenaBefore;
}

// A controller handed back to the network finds its network state beneath
// instead of stacking a second one.
TEST_F(StateControlBase, BackToTheNetworkFlushesDownToItsState)
{
    Control& control = Entered(STATE_Control_Network);
    Deliver(control, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL); // not shared: nothing
    Top(control)->GosubState(STATE_Control_AIRacing);
    control.OnUpdate();
    Top(control)->GosubState(STATE_Control_AIRacing_Finish);
    control.OnUpdate();
    ASSERT_EQ(Depth(control), 3);
    Deliver(control, MSG_SWITCH_AI_CONTROL_TO_NETWORK);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Network);
    EXPECT_EQ(Depth(control), 1);
}

TEST_F(StateControlBase, ARespotIsIgnoredWhileTheRaceRestartsOrIntroducesItsCharacters)
{
    for (const StateID raceState : {STATE_RestartRace, STATE_CharacterIntro}) {
        race.raceState = raceState;
        Control& control = Entered(STATE_Control_AIRacing);
        Deliver(control, MSG_RESPOT);
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing) << StateBase::GetName(raceState);
        EXPECT_EQ(Depth(control), 1);
        m_racers.clear();
    }
}

// Otherwise the respot goes over the state, told its cause by the sender
// word, and the covered state's racing-line timers start again.
TEST_F(StateControlBase, ARespotIsPushedWithItsCause)
{
    static int s_anySender;
    struct Case {
        void* from;
        intptr_t cause;
    } const cases[] = {{nullptr, 0}, {reinterpret_cast<void*>(1), 1}, {&s_anySender, reinterpret_cast<intptr_t>(&s_anySender)}};
    race.raceState = STATE_Racing;
    for (const Case& c : cases) {
        Control& control = Entered(STATE_Control_AIRacing);
        ScriptedState* racing = Top(control);
        racing->m_fRacingLineTimeout = 1.0f;
        racing->m_fRacingLineOffTimer = 1.0f;
        Deliver(control, MSG_RESPOT, c.from);
        ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Respot);
        EXPECT_EQ(StateBelowTop(control), STATE_Control_AIRacing);
        EXPECT_EQ(Top(control)->m_iGenericData, c.cause);
        EXPECT_EQ(racing->m_fRacingLineTimeout, 0.0f);
        EXPECT_EQ(racing->m_fRacingLineOffTimer, 0.0f);
        m_racers.clear();
    }
}

TEST_F(StateControlBase, RestartButtonAndPadMessagesChangeTheControllerOnly)
{
    Control& control = Entered(STATE_Control_Human);
    ControlData& data = control.m_ControlData;
    data.m_ControlState = 0x5E;
    Deliver(control, MSG_RESTART_PRESS_BUTTON);
    EXPECT_TRUE(data.IsButtonHeld(ControlData::BUTTON_RESTART)) << "held from the press on";
    Deliver(control, MSG_RESTART_RELEASE_BUTTON);
    EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_RESTART));
    Deliver(control, MSG_CONTROLLER_DISCONNECTED);
    EXPECT_TRUE(control.m_bDisconnectedController);
    Deliver(control, MSG_CONTROLLER_RECONNECTED);
    EXPECT_FALSE(control.m_bDisconnectedController);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Human);
    EXPECT_EQ(Depth(control), 1);
}

// A human's pad in the stick layout (configuration 2): look back and the
// camera buttons follow their slots while the pad is connected.
TEST_F(StateControlBase, ThePadsLookBackAndCameraSlotsPressTheirButtons)
{
    Control& control = Entered(STATE_Control_Human);
    ControlData& data = control.m_ControlData;
    data.m_ControlState = 0x5E;
    data.m_uiPadNum = 1;
    data.m_uiConfigID = 3; // the layout with the extra look-back inputs
    pads.connected[1] = true;
    struct Case {
        int32_t input;
        ControlData::Button button;
    } const cases[] = {
        {EVI_ButtonLeft, ControlData::BUTTON_LOOK_BACK},          // slot 6
        {EVI_LeftShoulderBottom, ControlData::BUTTON_LOOK_BACK},  // slot 13
        {EVI_RightShoulderBottom, ControlData::BUTTON_LOOK_BACK}, // slot 14
        {EVI_ButtonCancel, ControlData::BUTTON_CAMERA_VIEW},      // slot 7
    };
    for (const Case& c : cases) {
        pads.Set(1, c.input, 1.0f);
        control.OnUpdate();
        EXPECT_TRUE(data.IsButtonPressed(c.button)) << c.input;
        pads.Set(1, c.input, 0.0f);
        control.OnUpdate();
        EXPECT_TRUE(data.IsButtonReleased(c.button)) << c.input;
    }
    data.m_uiConfigID = 4; // the camera targets on the pad's up and down
    pads.Set(1, EVI_PadUp, 1.0f);
    pads.Set(1, EVI_PadDown, 1.0f);
    control.OnUpdate();
    EXPECT_TRUE(data.IsButtonPressed(ControlData::BUTTON_CAMERA_PREV));
    EXPECT_TRUE(data.IsButtonPressed(ControlData::BUTTON_CAMERA_NEXT));

    // A disconnected pad, no pad and a remote racer press nothing.
    pads.Set(1, EVI_RightStickY, 1.0f); // slot 6 of configuration 4
    for (const auto& unread : {std::pair{1u, false}, std::pair{16u, true}}) {
        data.m_uiPadNum = unread.first;
        pads.connected.clear();
        if (unread.second)
            pads.connected[16] = true;
        control.OnUpdate();
        control.OnUpdate();
        EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_LOOK_BACK)) << unread.first;
    }
    data.m_uiPadNum = 1;
    pads.connected[1] = true;
    control.SetStartingState(STATE_Control_Network);
    control.OnUpdate();
    control.OnUpdate();
    EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_LOOK_BACK)) << "remote";
}

// The digital direction buttons follow the stick with hysteresis: pressed
// past 0.6, held until back inside 0.4, and switched straight to the other
// side.
TEST_F(StateControlBase, DirectionButtonsFollowTheSticksWithHysteresis)
{
    Control& control = Entered(STATE_Control_Human);
    ControlData& data = control.m_ControlData;
    data.m_uiPadNum = 0;
    data.m_uiConfigID = 2; // the left stick steers
    pads.connected[0] = true;
    using B = ControlData::Button;
    struct Step {
        float value;
        bool negative, positive; // held afterwards
    } const steps[] = {
        {-0.59f, false, false}, {-0.61f, true, false}, {-0.5f, true, false},  {-0.4f, true, false},
        {-0.39f, false, false}, {0.5f, false, false},  {0.61f, false, true},  {0.41f, false, true},
        {0.39f, false, false},  {0.7f, false, true},   {-0.7f, true, false},  {0.7f, false, true},
        {0.0f, false, false},
    };
    struct Axis {
        int32_t input;
        B negative, positive;
    } const axes[] = {{EVI_LeftStickX, ControlData::BUTTON_LEFT, ControlData::BUTTON_RIGHT},
                      {EVI_LeftStickY, ControlData::BUTTON_DOWN, ControlData::BUTTON_UP}};
    for (const Axis& axis : axes) {
        for (const Step& step : steps) {
            pads.Set(0, axis.input, step.value);
            control.OnUpdate();
            EXPECT_EQ(data.IsButtonHeld(axis.negative), step.negative) << axis.input << " at " << step.value;
            EXPECT_EQ(data.IsButtonHeld(axis.positive), step.positive) << axis.input << " at " << step.value;
        }
        pads.Set(0, axis.input, 0.0f);
    }
    // Only humans have them.
    control.SetStartingState(STATE_Control_AIRacing);
    control.OnUpdate();
    pads.Set(0, EVI_LeftStickX, -1.0f);
    control.OnUpdate();
    EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_LEFT));
}

// On a track with navigation, a racer 200 m past any bound is still in the
// world; a millimetre further it is respotted, and a mission hears why.
TEST_F(StateControlBase, ARacerFarOutsideTheNavigationBoundsIsRespotted)
{
    TestNav track(ModelOf(RingTrack(16, 100.0f)));
    const Navigation* nav = track.FixUp();
    ASSERT_NE(nav, nullptr);
    Racer& racer = Make();
    Control& control = Of(racer);
    control.SetStartingState(STATE_Control_AIRacing);
    control.OnUpdate();
    race.gameType = 3;
    const KoVector3 inside(0.0f, nav->m_fHighestPoint, 0.0f);
    struct Case {
        KoVector3 position;
        bool fallen;
    } const cases[] = {
        {KoVector3(0.0f, nav->m_fHighestPoint + 200.0f, 0.0f), false},
        {KoVector3(0.0f, nav->m_fHighestPoint + 200.001f, 0.0f), true},
        {KoVector3(0.0f, nav->m_fLowestPoint - 200.001f, 0.0f), true},
        {KoVector3(nav->m_fTrackTopRightX + 200.01f, 0.0f, 0.0f), true},
        {KoVector3(nav->m_fTrackBottomLeftX - 200.01f, 0.0f, 0.0f), true},
        {KoVector3(0.0f, 0.0f, nav->m_fTrackTopRightZ + 200.01f), true},
        {KoVector3(0.0f, 0.0f, nav->m_fTrackBottomLeftZ - 199.99f), false},
    };
    for (const Case& c : cases) {
        race.missionMessages.clear();
        MessageManager::Init();
        racer.m_vPosition = c.position;
        racer.m_bWorldTransformDirty = true;
        control.OnUpdate();
        EXPECT_EQ(Queued(MSG_RESPOT, &racer), c.fallen ? 1 : 0) << c.position.x << " " << c.position.y << " " << c.position.z;
        ASSERT_EQ(race.missionMessages.size(), c.fallen ? 1u : 0u);
        if (c.fallen) {
            EXPECT_EQ(race.missionMessages[0].type, 34u);
            EXPECT_EQ(race.missionMessages[0].dataA, static_cast<void*>(&racer));
            EXPECT_EQ(race.missionMessages[0].dataB, nullptr);
        }
    }
    // The respot is due a step later, sent to the racer by no one.
    MessageManager::Init();
    racer.m_vPosition = KoVector3(0.0f, nav->m_fHighestPoint + 300.0f, 0.0f);
    race.gameType = 1;
    control.OnUpdate();
    ASSERT_NE(MessageManager::s_pQueue, nullptr);
    EXPECT_EQ(MessageManager::s_pQueue->m_pFrom, nullptr);
    EXPECT_EQ(MessageManager::s_pQueue->m_uiToGroups, 0u);
    EXPECT_EQ(MessageManager::s_pQueue->m_uiDeliveryFrame, MessageManager::s_uiCurrentFrame + 1);
    EXPECT_TRUE(race.missionMessages.empty()) << "not a mission race";
    racer.m_vPosition = inside;
    m_racers.clear(); // their trackers leave the ring's groups before the ring goes
}

TEST_F(StateControlBase, WithoutNavigationOnlyAFallBelowTheMapLevelCounts)
{
    Racer& racer = Make();
    Control& control = Of(racer);
    control.SetStartingState(STATE_Control_AIRacing);
    for (const auto& [y, fallen] : {std::pair{5000.0f, false}, std::pair{-999.9f, false}, std::pair{-1000.1f, true}}) {
        MessageManager::Init();
        racer.m_vPosition = KoVector3(1e6f, y, -1e6f);
        control.OnUpdate();
        EXPECT_EQ(Queued(MSG_RESPOT, &racer), fallen ? 1 : 0) << y;
    }
}

TEST_F(StateControlBase, TheAccelerationHelperKeepsTheSmallestDemand)
{
    Control& control = Entered(STATE_Control_AIRacing);
    const State_Control_Base& state = *Top(control);
    Racer& driven = *control.m_pRacer;
    driven.m_fSpeed = 10.0f * GameTime::ms_fLogicTime.v; // 10 m/s
    GameTime::ms_fLastFrameTime = 0.02f;
    struct Case {
        float start, distance, target, expected;
    } const cases[] = {
        {FLT_MAX, 0.0f, 20.0f, -100.0f},           // no room: full braking
        {FLT_MAX, -1.0f, 20.0f, -100.0f},
        {FLT_MAX, 0.5f, 12.0f, 2.0f / 0.02f},      // within a metre: this step
        {FLT_MAX, 50.0f, 20.0f, (400.0f - 100.0f) / 100.0f}, // (t^2 - v^2) / 2d
        {FLT_MAX, 50.0f, 0.0f, -100.0f / 100.0f},
        {-5.0f, 50.0f, 20.0f, -5.0f},              // a smaller demand stays
    };
    for (const Case& c : cases) {
        float accel = c.start;
        state.SetAccelGeneral(&accel, c.distance, c.target);
        EXPECT_NEAR(accel, c.expected, 1e-4f) << c.distance << " " << c.target;
    }
    // A step that took no time demands nothing rather than dividing by it.
    GameTime::ms_fLastFrameTime = 0.0f;
    float accel = FLT_MAX;
    state.SetAccelGeneral(&accel, 0.5f, 12.0f);
    EXPECT_EQ(accel, FLT_MAX);
    state.SetAccelGeneral(&accel, 0.0f, 12.0f);
    EXPECT_EQ(accel, -100.0f);
}

// Slower than the handling profile's trapped speed for longer than its
// time-out pushes the trapped recovery; between the two speeds the timer
// holds, above the upper one it starts again.
TEST_F(StateControlBase, ATrappedAIPushesItsRecovery)
{
    Control& control = Entered(STATE_Control_AIRacing); // "blaze": 1 and 3 m/s, 0.5 s
    ScriptedState& state = *Top(control);
    Racer& racer = *control.m_pRacer;
    GameTime::ms_fLastFrameTime = 0.125f;
    auto at = [&](float mps) {
        racer.m_fSpeed = mps * GameTime::ms_fLogicTime.v;
        state.UpdateTrappedCheck();
    };
    for (int i = 0; i < 3; ++i)
        at(0.5f);
    EXPECT_EQ(state.m_fTrappedTimer, 0.375f);
    at(2.0f);
    EXPECT_EQ(state.m_fTrappedTimer, 0.375f) << "held between the speeds";
    at(3.5f);
    EXPECT_EQ(state.m_fTrappedTimer, 0.0f);
    for (int i = 0; i < 4; ++i)
        at(0.5f);
    control.OnUpdate();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing) << "0.5 s is not past the time-out";
    at(0.5f);
    EXPECT_EQ(state.m_fTrappedTimer, 0.0f);
    control.OnUpdate();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_TrappedRecovery);
    EXPECT_EQ(StateBelowTop(control), STATE_Control_AIRacing);

    // Without a handling profile there is nothing to check against.
    Control& bare = Entered(STATE_Control_AIRacing, 1);
    bare.m_pHandling = nullptr;
    for (int i = 0; i < 20; ++i)
        Top(bare)->UpdateTrappedCheck();
    EXPECT_EQ(Top(bare)->m_fTrappedTimer, 0.0f);
}

// Off its racing line for the short random while, a racer re-picks a safe
// line near it; on the line, or pinned to one, it keeps its own.
TEST_F(StateControlBase, TheRacingLineMonitorRepicksOffTheLine)
{
    TestNav track(ModelOf(RingTrack(16, 100.0f)));
    ASSERT_NE(track.FixUp(), nullptr);
    Racer& racer = Make();
    Control& control = Of(racer);
    control.SetStartingState(STATE_Control_AIRacing);
    racer.m_vPosition = KoVector3(100.0f, 0.0f, 0.0f);
    control.OnUpdate();
    ScriptedState& state = *Top(control);
    NavRacingLineTracker& tracker = control.m_RacingLineTracker;
    ASSERT_NE(tracker.m_locationCurrent.m_pRacingLine, nullptr);
    GameTime::ms_fLastFrameTime = 0.02f;
    RandGame.initRandMT(7u);

    state.MonitorRacingLine();
    EXPECT_EQ(state.m_fRacingLineTimeout, 0.0f);
    EXPECT_GE(state.m_fRacingLineOffTimer, 0.1f);
    EXPECT_LT(state.m_fRacingLineOffTimer, 0.2f + 1e-6f);
    const float granted = state.m_fRacingLineOffTimer;

    // Off the line: the while runs out step by step, then the line is
    // picked again and the next re-pick waits.
    tracker.m_locationCurrent.m_fAcrossSeg = 1.5f;
    int steps = 0;
    while (state.m_fRacingLineOffTimer > 0.0f && steps < 100) {
        state.MonitorRacingLine();
        tracker.m_locationCurrent.m_fAcrossSeg = 1.5f;
        ++steps;
    }
    EXPECT_NEAR(static_cast<float>(steps), granted / 0.02f, 1.0f);
    EXPECT_GE(state.m_fRacingLineTimeout, 0.1f) << "re-picked, and the next re-pick waits";
    EXPECT_NE(tracker.m_locationCurrent.m_pRacingLine, nullptr) << "back on a line at once";

    // Pinned to a line, it never leaves it.
    tracker.m_pFixedRacingLine = tracker.m_locationCurrent.m_pRacingLine;
    state.m_fRacingLineTimeout = 0.0f;
    state.m_fRacingLineOffTimer = 0.0f;
    tracker.m_locationCurrent.m_fAcrossSeg = -0.5f;
    state.MonitorRacingLine();
    EXPECT_EQ(state.m_fRacingLineTimeout, 0.0f) << "no re-pick";
    tracker.m_pFixedRacingLine = nullptr;
    m_racers.clear(); // their trackers leave the ring's groups before the ring goes
}

} // namespace
