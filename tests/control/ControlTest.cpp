/*
 * Checks the controller rule by rule, mostly on racers made by the fixture, with scripted states
 * standing in for the real ones. A typical test gives a controller its starting state, calls
 * OnUpdate so that the state is entered and run, and then looks at the state stack, the control
 * record or the tracker. State changes asked for by a test are checked after the next OnUpdate,
 * whereas the control type changes as soon as a starting state is set. The arena flag, the debug
 * switches and the camera slot are static, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ControlFixture.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "control/avoidance/NavObjectCluster.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/ByteOrder.h"
#include "engine/debug/KoImmediateDraw.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "track/circuit/Circuit.h"

namespace {

// The arena switch, restored when the scope ends.
class ArenaScope {
public:
    // Keeps the value it finds rather than assuming false, so scopes can be nested or opened once
    // per loop pass.
    explicit ArenaScope(bool arena) : m_saved(Circuit::ms_bIsArena) { Circuit::ms_bIsArena = arena; }
    ~ArenaScope() { Circuit::ms_bIsArena = m_saved; }

private:
    bool m_saved;
};

// The answer goes by the exact state, not by a likeness of names: AIRacing is AI but
// AIRacing_Pacifist is none, and Human is human but Human_Erratic is none. A new state therefore
// needs its own decision.
TEST(ControlType, ComesFromTheStartingStateOnly)
{
    struct Case {
        StateID id;
        ControlType_t type;
    } const cases[] = {
        {STATE_Control_AIOffTrack, kControlType_Ai},      {STATE_Control_AIRacing, kControlType_Ai},
        {STATE_Control_AIWrongWay, kControlType_Ai},      {STATE_Control_StartingGridAI, kControlType_Ai},
        {STATE_Control_Respot, kControlType_Human},       {STATE_Control_Human, kControlType_Human},
        {STATE_Control_Idle, kControlType_Human},         {STATE_Control_StartingGridHuman, kControlType_Human},
        {STATE_Control_AIRacing_RollingStart_Human, kControlType_Human},
        {STATE_Control_Network, kControlType_Remote},     {STATE_Control_Ghost, kControlType_Ghost},
        // The human variants, traffic and the podium say nothing of who drives.
        {STATE_Control_Human_Erratic, kControlType_None}, {STATE_Control_Human_Orbitop, kControlType_None},
        {STATE_Control_Traffic, kControlType_None},       {STATE_Control_Podium, kControlType_None},
        {STATE_Control_TrappedRecovery, kControlType_None}, {STATE_Control_AIRacing_Pacifist, kControlType_None},
        {STATE_Control_AIStopped, kControlType_None},     {STATE_Undefined, kControlType_None},
        {STATE_Racing, kControlType_None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Control::GetControlTypeFromStateID(c.id), c.type) << StateBase::GetName(c.id);
}

TEST_F(ControlTest, ConstructionCountsControllersAndJoinsTheRaceGroups)
{
    // Compared with the count at the start, so controllers that are alive elsewhere do not upset
    // the test.
    const int before = Control::s_iControlClasses;
    {
        ArenaScope arena(false);
        const auto owned = std::make_unique<Control>(); // in game memory, as controllers live
        const Control& control = *owned;
        EXPECT_EQ(Control::s_iControlClasses, before + 1);
        // The three bits make 0x7. Group 0x8 is not among them, which the message test below
        // relies on.
        EXPECT_EQ(control.m_uiMsgGroups, 0x1u | 0x2u | 0x4u);
        EXPECT_EQ(control.m_StateMachine.m_pOwnerObject, &control);
        EXPECT_EQ(control.m_eControlType, kControlType_None);
        const NavObjectInfo& info = control.m_RacingLineTracker.m_NavObjectInfo;
        EXPECT_EQ(info.m_eType, NAVOBJ_VEHICLE_RACER);
        // These are the values before any racer is attached. SetRacer replaces some of them: the
        // radius then comes out as 3 for the test racer, and the distance behind goes from -10 to
        // 0.
        EXPECT_EQ(info.m_fRadius, 2.25f);
        EXPECT_EQ(info.m_fIgnoreBehindDist, -10.0f);
        EXPECT_EQ(info.m_fIgnoreAheadDist, 300.0f);
        EXPECT_EQ(info.m_uiFlags, 0x441u);
        EXPECT_EQ(control.m_RacingLineTracker.m_iSearchLimit, 20);
        EXPECT_EQ(control.m_RacingLineTracker.m_iSectorLookBack, -10);
        EXPECT_EQ(control.GetProfileBehaviour(), nullptr);
    }
    // The block above has ended, so the destructor has taken its controller off the count.
    EXPECT_EQ(Control::s_iControlClasses, before);
    // The flag is read during construction, so it has to be set before the controller is made.
    ArenaScope arena(true);
    const auto onArena = std::make_unique<Control>();
    EXPECT_EQ(onArena->m_RacingLineTracker.m_iSearchLimit, 0);
    EXPECT_EQ(onArena->m_RacingLineTracker.m_iSectorLookBack, 0);
}

// A group-4 notice to every controller reaches the top state; so does one
// addressed to the controller.
TEST_F(ControlTest, MessagesReachTheTopStateByGroupOrAddress)
{
    Control& control = MakeControlled(STATE_Control_AIRacing);
    // The starting state is entered by the first update; before that there is no top state to
    // receive anything.
    control.OnUpdate();
    ASSERT_NE(Top(control), nullptr);
    MessageManager::Send(MSG_A_RACER_HAS_FINISHED, nullptr, nullptr, 0x4, 0);
    // Group mask 0, so only the address can bring this one to the controller.
    MessageManager::Send(MSG_SET_ROLLING_START_VELOCITY, nullptr, &control, 0, 0);
    MessageManager::Send(MSG_RACE_LAP_COMPLETED, nullptr, nullptr, 0x8, 0); // not a controller's group
    MessageManager::Update();
    // Comparing the whole list also checks the order of arrival and that the group 0x8 message
    // stayed out.
    EXPECT_EQ(Top(control)->received, (std::vector<MsgID>{MSG_A_RACER_HAS_FINISHED, MSG_SET_ROLLING_START_VELOCITY}));
}

TEST_F(ControlTest, SetRacerTellsOtherRacersAIWhatKindOfObjectItIs)
{
    RacerSetup* traffic = MakeTestSetup("van");
    // The setup's idle mode makes the object traffic; the expected type, radius, flags and search
    // limits all follow from it. The flags differ in one bit each way: 0x441 has 0x400 where 0x141
    // has 0x100.
    traffic->m_eVehicleIdleMode = kAsTraffic;
    struct Case {
        RacerSetup* setup;
        bool arena;
        eNavObjectType type;
        float radius;
        uint32_t flags;
        int32_t limit, lookBack;
    } const cases[] = {
        {setup, false, NAVOBJ_VEHICLE_RACER, 3.0f, 0x441, 20, -10},
        {setup, true, NAVOBJ_VEHICLE_RACER, 3.0f, 0x441, 20, -10}, // the arena's 0 and 0 do not survive
        {traffic, false, NAVOBJ_VEHICLE_TRAFFIC, 4.0f, 0x141, 6, -3},
        {traffic, true, NAVOBJ_VEHICLE_TRAFFIC, 4.0f, 0x141, 6, -3},
    };
    uint32_t id = 0;
    for (const Case& c : cases) {
        // Opened before the racer is made, so that the controller's constructor already sees the
        // flag. The same limits with the flag on and off show that attaching the racer overwrites
        // what the constructor chose.
        ArenaScope arena(c.arena);
        Control& control = Of(Make(id++, c.setup));
        SCOPED_TRACE(control.m_StateMachine.m_szDebugName);
        const NavObjectInfo& info = control.m_RacingLineTracker.m_NavObjectInfo;
        EXPECT_EQ(info.m_eType, c.type);
        EXPECT_EQ(info.m_fRadius, c.radius);
        EXPECT_EQ(info.m_fIgnoreBehindDist, 0.0f);
        EXPECT_EQ(info.m_fIgnoreAheadDist, 300.0f);
        EXPECT_EQ(info.m_uiFlags, c.flags);
        EXPECT_EQ(info.m_fSearchBias, 0.0f);
        EXPECT_EQ(control.m_RacingLineTracker.m_iSearchLimit, c.limit);
        EXPECT_EQ(control.m_RacingLineTracker.m_iSectorLookBack, c.lookBack);
        EXPECT_EQ(std::string(control.m_StateMachine.m_szDebugName), std::string("Control:") + c.setup->m_sName);
    }
    // The racers were made from this setup, so they go before it is deleted.
    m_racers.clear();
    delete traffic;
}

TEST_F(ControlTest, TheStartingStateSetsTypePermissionsAndTheFirstState)
{
    Control& control = MakeControlled(STATE_Control_Human);
    // A value that neither an AI nor a human start sets, so a write can be told from a leftover.
    // Through the cases it goes from 7 to 1, then 2, and stays at 2 for traffic and the ghost,
    // whose starts leave permissions alone.
    control.m_RacingLineTracker.m_uiPermissions = 7;
    struct Case {
        StateID id;
        ControlType_t type;
        uint32_t permissions;
    } const cases[] = {
        {STATE_Control_StartingGridAI, kControlType_Ai, 1},
        {STATE_Control_StartingGridHuman, kControlType_Human, 2},
        {STATE_Control_Traffic, kControlType_None, 2}, // kept from before
        {STATE_Control_Ghost, kControlType_Ghost, 2},
    };
    for (const Case& c : cases) {
        // Enters the state set by the pass before (on the first pass, Human), so that there is
        // something on the stack to be emptied.
        control.OnUpdate();
        ASSERT_EQ(Depth(control), 1);
        // Type and permissions change within this call, and the old stack goes with it. The new
        // state is entered only by the next update, so the depth is 0 in between.
        control.SetStartingState(c.id);
        EXPECT_EQ(Depth(control), 0) << "the machine is emptied at once";
        EXPECT_EQ(control.m_eControlType, c.type);
        EXPECT_EQ(control.m_RacingLineTracker.m_uiPermissions, c.permissions);
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), c.id);
        EXPECT_EQ(Depth(control), 1);
    }
    // Undefined gives the machine nothing to enter: after an update there is still no current
    // state, and the type falls back to none.
    control.SetStartingState(STATE_Undefined);
    control.OnUpdate();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Undefined);
    EXPECT_EQ(control.m_eControlType, kControlType_None);
}

// With the all-trackers view each controller's step draws its tracker; off,
// nothing is queued.
TEST_F(ControlTest, TheAllTrackersViewDrawsEachTrackerAsItsRacerSteps)
{
    Control& control = MakeControlled(STATE_Control_Human);
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    const auto linesOfOneStep = [&] {
        // The batch is emptied before each step, so the count holds the lines of that step alone.
        Debug_ResetBatchedPrims(0);
        control.OnUpdate();
        return s3dLines[0].vertsUsed;
    };
    EXPECT_EQ(linesOfOneStep(), 0u);
    Control::ms_bDebugRender_AllTrackers = true;
    EXPECT_GT(linesOfOneStep(), 0u);
    Control::ms_bDebugRender_AllTrackers = false;
    Debug_DeleteDebugPrims();
}

// The dash shows the followed racer's accelerator, brake and steering as
// bars of their share of the full width; another racer shows none.
TEST_F(ControlTest, TheDashShowsTheFollowedRacersControls)
{
    Control& control = MakeControlled(STATE_Control_Human);
    ControlData& data = control.m_ControlData;
    data.SetAccelerator(0.75f);
    data.SetBrake(0.0f);
    data.SetLeftRight(-0.5f);
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    KoDebugPrint::Clear();
    RacerCamera camera;
    // The static slot borrows a local camera and must be cleared before the camera goes out of
    // scope.
    BKTCameraManager::ms_pRacerCameras[0] = &camera;
    Control::ms_bDebugRender_Controls = true;

    control.RenderDebugLabels();
    // The camera has no target yet, so the switch alone must not be enough to draw anything.
    EXPECT_EQ(s2dTris[0].vertsUsed, 0u) << "not the followed racer";
    camera.SetTarget(control.m_pRacer);
    control.RenderDebugLabels();
    // Three backgrounds, the accelerator's bar and the steering's (no brake).
    ASSERT_EQ(s2dTris[0].vertsUsed, 6u * 5u);
    // Reads a bar's width out of the raw vertex buffer. A rectangle is 6 vertices of 16 bytes, so
    // rectangle 3 starts 288 bytes after the list header. The first float of a vertex is its x,
    // stored big-endian, and the second vertex lies at the other end of the bar.
    const auto width = [](uint32_t rect) {
        const uint8_t* v = s2dTris[0].pBuffer + kRawListHeaderBytes + 16 * 6 * rect;
        return LoadBEFloat(v + 16) - LoadBEFloat(v);
    };
    // Backgrounds come first, as rectangles 0 to 2, so 3 is the accelerator's bar and 4 the
    // steering's. A brake of 0 adds no rectangle, otherwise the steering's bar would be number 5.
    EXPECT_FLOAT_EQ(width(3), 0.75f * width(0));
    EXPECT_FLOAT_EQ(width(4), 0.25f * width(0)) << "half the steering's half of the bar";
    EXPECT_GT(KoDebugPrint::ms_BufferEnd, 0u) << "the bars' labels";

    Control::ms_bDebugRender_Controls = false;
    camera.SetTarget(nullptr);
    BKTCameraManager::ms_pRacerCameras[0] = nullptr;
    KoDebugPrint::Clear();
    Debug_DeleteDebugPrims();
}

// The tracker counts a racer as AI-driven for its control type or for any
// AI state on the stack, the top one or one beneath.
TEST_F(ControlTest, AnAIStateAnywhereOnTheStackDrivesByAI)
{
    // The type stays human until the last lines, so up to there each answer can come only from the
    // states on the stack.
    Control& control = MakeControlled(STATE_Control_Human);
    control.OnUpdate();
    EXPECT_FALSE(control.IsAIDriven());
    // GosubState pushes, leaving the human state beneath to be returned to.
    Top(control)->GosubState(STATE_Control_AIRacing_Finish);
    control.OnUpdate();
    EXPECT_TRUE(control.IsAIDriven());
    Top(control)->GosubState(STATE_Control_Podium);
    control.OnUpdate();
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Podium);
    EXPECT_TRUE(control.IsAIDriven()) << "the finish state beneath";
    // FlushToState drops the whole stack. Had Human merely been pushed, the finish state would
    // still lie beneath and the answer would stay true.
    Top(control)->FlushToState(STATE_Control_Human);
    control.OnUpdate();
    EXPECT_FALSE(control.IsAIDriven());

    for (const StateID id : {STATE_Control_AIOffTrack, STATE_Control_AIRacing_Rainbow, STATE_Control_StartingGridAI,
                             STATE_Control_AIRacing_Coasting, STATE_Control_AIRacing_RollingStart,
                             STATE_Control_AIRacing_RollingStart_AI, STATE_Control_AIStopped}) {
        // GotoState replaces the top state, so the stack holds just the state under test and no AI
        // state is left over to spoil the second loop.
        Top(control)->GotoState(id);
        control.OnUpdate();
        EXPECT_TRUE(control.IsAIDriven()) << StateBase::GetName(id);
    }
    // The human rolling starts carry AIRacing in their names and still do not count as AI.
    for (const StateID id : {STATE_Control_Respot, STATE_Control_StartingGridHuman, STATE_Control_Traffic,
                             STATE_Control_AIRacing_RollingStart_Human,
                             STATE_Control_AIRacing_RollingStart_Human_KeepDistance, STATE_Control_MissionOver_Invisible}) {
        Top(control)->GotoState(id);
        control.OnUpdate();
        EXPECT_FALSE(control.IsAIDriven()) << StateBase::GetName(id);
    }
    // Setting the starting state empties the stack, so here the type alone has to give the answer.
    control.SetStartingState(STATE_Control_AIRacing);
    EXPECT_TRUE(control.IsAIDriven()) << "by type, before any state is entered";
}

// A person's controller counts as handed to the AI only while its driving
// state (the bottom of the stack) is the AI's, as an automatic run leaves it
// from the grid on; an AI state pushed over the person's does not count.
TEST_F(ControlTest, OnlyAnAIDrivingStateHandsAPersonsRacerToTheAI)
{
    // Two racers under separate ids, one for each way an AI state can get onto a person's stack:
    // pushed on top, or put in place of the bottom state.
    Control& pushed = MakeControlled(STATE_Control_Human, 0);
    pushed.OnUpdate();
    EXPECT_FALSE(pushed.IsHandedToAI());
    Top(pushed)->GosubState(STATE_Control_AIRacing_Finish);
    pushed.OnUpdate();
    EXPECT_TRUE(pushed.IsAIDriven());
    EXPECT_FALSE(pushed.IsHandedToAI()) << "pushed over the person's state";

    Control& handed = MakeControlled(STATE_Control_Human, 1);
    handed.OnUpdate();
    // The stack is one deep here, so replacing the top replaces the bottom, which is the state
    // that counts.
    Top(handed)->GotoState(STATE_Control_StartingGridAI);
    handed.OnUpdate();
    EXPECT_TRUE(handed.IsHandedToAI());
    // The reverse of the first racer: a state that is not AI on top of one that is. The top state
    // has no say.
    Top(handed)->GosubState(STATE_Control_Respot);
    handed.OnUpdate();
    ASSERT_EQ(handed.GetCurrentStateID(), STATE_Control_Respot);
    EXPECT_TRUE(handed.IsHandedToAI()) << "the AI's state beneath";
}

TEST_F(ControlTest, ProfilesAreFoundByNameOrTheFirstOfTheirKind)
{
    Racer& racer = Make();
    Control& control = Of(racer);
    // The racer's creation: its defaults, and a handling profile of its name.
    EXPECT_STREQ(control.GetProfileBehaviour()->m_szName, "DezoZer");
    EXPECT_STREQ(control.GetProfileGeneral()->m_szName, "General");
    EXPECT_STREQ(control.GetProfileAggression()->m_szName, "Normal");
    EXPECT_STREQ(control.GetProfileHandling()->m_szName, "blaze");

    // Names no profile has: the first of the kind (the sheet's last column).
    control.SetProfileBehaviour(Hash("Nobody"));
    control.SetProfileGeneral(Hash("Nobody"));
    control.SetProfileAggression(Hash("Nobody"));
    // The result tells whether the name was found, not whether a profile was set: after false the
    // controller still holds the first handling profile.
    EXPECT_FALSE(control.SetProfileHandling(Hash("Nobody")));
    EXPECT_EQ(control.GetProfileBehaviour(), AIProfileManager::ms_pBehaviors);
    EXPECT_EQ(control.GetProfileGeneral(), AIProfileManager::ms_pGeneral);
    EXPECT_EQ(control.GetProfileAggression(), AIProfileManager::ms_pAggression);
    EXPECT_EQ(control.GetProfileHandling(), AIProfileManager::ms_pHandling);
    EXPECT_TRUE(control.SetProfileHandling(Hash("KivoCar")));
    EXPECT_STREQ(control.GetProfileHandling()->m_szName, "KivoCar");
    control.SetProfileBehaviour(Hash("Timid"));
    EXPECT_STREQ(control.GetProfileBehaviour()->m_szName, "Timid");

    // The pack manager's choice stands as given.
    control.SetProfileBehaviour(static_cast<AIProfile_Behaviour*>(nullptr));
    // The pointer overload stores just what it is given, null included. The hash overload would
    // have fallen back to the first of the kind.
    control.SetProfileAggression(static_cast<AIProfile_Aggression*>(nullptr));
    EXPECT_EQ(control.GetProfileBehaviour(), nullptr);
    EXPECT_EQ(control.GetProfileAggression(), nullptr);

    // Without any profiles of a kind there is nothing to fall back to.
    AIProfileManager::Clear();
    // The name was found before the lists were cleared. Now both the search and the fallback come
    // up empty, and the old pointer is replaced by null rather than kept.
    control.SetProfileGeneral(Hash("General"));
    EXPECT_EQ(control.GetProfileGeneral(), nullptr);
}

TEST_F(ControlTest, ARacerWithoutAHandlingProfileOfItsNameGetsKivoCar)
{
    // Creation looks for a handling profile by the setup's name and, failing that, takes KivoCar
    // by name. This differs from asking SetProfileHandling for an unknown name, which gives the
    // first in the list.
    RacerSetup* other = MakeTestSetup("stranger");
    Control& control = Of(Make(0, other));
    EXPECT_STREQ(control.GetProfileHandling()->m_szName, "KivoCar");
    m_racers.clear();
    delete other;
}

TEST_F(ControlTest, ASpecialMoveIsAllowedUpToTheAggressionsShareOfTheRace)
{
    Control& control = Of(Make()); // "Normal": half the race
    // With half of 1000 the limit is 500, and it is inclusive: 500 is allowed and 501 is not.
    race.totalLength = 1000.0f;
    struct Case {
        float raceDist;
        bool allowed;
    } const cases[] = {{0.0f, true}, {499.0f, true}, {500.0f, true}, {501.0f, false}};
    for (const Case& c : cases) {
        racerRace.raceDist = c.raceDist;
        EXPECT_EQ(control.IsAllowedToHaveRevenge(), c.allowed) << c.raceDist;
    }
    // The race distance is still the 501 that was just refused, so only the missing profile can
    // turn the answer to true.
    control.SetProfileAggression(static_cast<AIProfile_Aggression*>(nullptr));
    EXPECT_TRUE(control.IsAllowedToHaveRevenge()) << "no aggression profile";
    EXPECT_TRUE(std::make_unique<Control>()->IsAllowedToHaveRevenge()) << "no racer";
}

TEST_F(ControlTest, OnlyAHumanOnAPadInTheTiltLayoutIsMotionControlled)
{
    // Three things must hold together: a human control type, a pad number from 0 to 15, and
    // configuration 1. The failing cases break one of them at a time.
    Control& control = MakeControlled(STATE_Control_Human);
    ControlData& data = control.m_ControlData;
    struct Case {
        StateID start;
        uint32_t pad, config;
        bool motion;
    } const cases[] = {
        {STATE_Control_Human, 0, 1, true},       {STATE_Control_Human, 15, 1, true},
        {STATE_Control_Human, 16, 1, false},     {STATE_Control_Human, 0, 0, false},
        {STATE_Control_Human, 0, 4, false},      {STATE_Control_AIRacing, 0, 1, false},
        {STATE_Control_Network, 0, 1, false},
    };
    for (const Case& c : cases) {
        // No update is needed, since the control type is set within this call.
        control.SetStartingState(c.start);
        data.m_uiPadNum = c.pad;
        data.m_uiConfigID = c.config;
        EXPECT_EQ(control.IsMotionControlled(), c.motion) << c.pad << " " << c.config;
    }
    EXPECT_FALSE(control.IsSteeringWheel());
}

// One step: the record's own start of step, the top state's writing, then
// the race's mask.
TEST_F(ControlTest, TheTopStateWritesTheRecordBetweenItsStartAndTheMask)
{
    Control& control = MakeControlled(STATE_Control_AIRacing);
    ControlData& data = control.m_ControlData;
    // Pressed on each update, so the steps below differ only in the mask and in what the record
    // remembers from the step before.
    ScriptedState::s_pWrite = [](ControlData& record) {
        record.SetAccelerator(1.0f);
        record.SetLeftRight(-0.5f);
        record.SetUpDown(0.25f);
        record.PressButton(ControlData::BUTTON_FIRE);
    };
    data.m_ControlState = ControlData::kAllowAccelerator; // before the race
    // Both are written before the step, and the state touches neither. The brake is wiped when the
    // step begins while the catch-up value lives on, so the clearing is not a reset of the whole
    // record.
    data.SetBrake(1.0f);
    data.SetCatchup(0.75f);
    control.OnUpdate();
    EXPECT_EQ(Top(control)->updates, 1);
    EXPECT_EQ(data.GetAcceleratorFloat(), 1.0f);
    // The narrow mask lets accelerator and up/down through; left/right comes out as 0 and the
    // button as not held.
    EXPECT_EQ(data.GetUpDownFloat(), 0.25f);
    EXPECT_EQ(data.GetLeftRightFloat(), 0.0f);
    EXPECT_EQ(data.GetBrakeFloat(), 0.0f) << "cleared at the start of the step";
    EXPECT_EQ(data.GetCatchup(), 0.75f);
    EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_FIRE));

    data.m_ControlState = 0x5E; // racing
    control.OnUpdate();
    EXPECT_EQ(data.GetLeftRightFloat(), -0.5f);
    // Counts as newly pressed although the state also asked for it a step earlier: the mask kept
    // it up then, so this is the first step on which it is down.
    EXPECT_TRUE(data.IsButtonPressed(ControlData::BUTTON_FIRE));
    control.OnUpdate();
    EXPECT_TRUE(data.IsButtonHeld(ControlData::BUTTON_FIRE));
    EXPECT_FALSE(data.IsButtonPressed(ControlData::BUTTON_FIRE)) << "held from the second step";
}

// The zone bits follow the tracker (and the racer's own sticky switch) every
// step, set or cleared.
TEST_F(ControlTest, ZoneBitsAreRewrittenEveryStep)
{
    Racer& racer = Make();
    Control& control = Of(racer);
    // The start value is 0x125. The first step clears 0x1, 0x4 and 0x20 and sets 0x2 from the
    // racer's switch, giving 0x102; 0x100 is no zone bit and stays.
    racer.m_uTriggerFlags = 0x1 | 0x4 | 0x20 | 0x100;
    racer.m_bForceStickyTrackOn = true;
    control.OnUpdate();
    EXPECT_EQ(racer.m_uTriggerFlags, 0x2u | 0x100u) << "no track: only the forced sticky track, other bits kept";
    racer.m_bForceStickyTrackOn = false;
    // With the switch off, 0x2 has to be taken away again: a step that only ever set bits would
    // leave 0x102.
    control.OnUpdate();
    EXPECT_EQ(racer.m_uTriggerFlags, 0x100u);
}

// The obstacle planners draw only while a person's racer's state updates,
// and only with a cluster switch on.
TEST_F(ControlTest, APersonsRacerHasTheObstaclePlannersDrawWhileItUpdates)
{
    // Static, so the captureless lambda below can write to it.
    static bool drawing;
    // Takes its sample from inside the state's update, which is the only time the flag is expected
    // to be on.
    ScriptedState::s_pWrite = [](ControlData&) { drawing = NavObjectCluster::m_bFullDebugRender; };
    const struct {
        StateID start;
        bool clusters, all, draws;
    } cases[] = {
        {STATE_Control_Human, true, false, true},
        {STATE_Control_Human, false, true, true},
        {STATE_Control_Human, false, false, false},
        {STATE_Control_AIRacing, true, true, false},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        Control& control = MakeControlled(c.start, id++);
        Control::ms_bDebugRender_NavObjectClusters = c.clusters;
        Control::ms_bDebugRender_NavObjectClustersAll = c.all;
        // Starts as the opposite of the expected value, so a hook that never ran would fail the
        // check instead of passing by luck.
        drawing = !c.draws;
        // Either switch is enough for a person's racer, while the last case has both on and still
        // draws nothing, since an AI drives.
        control.OnUpdate();
        EXPECT_EQ(drawing, c.draws);
        EXPECT_FALSE(NavObjectCluster::m_bFullDebugRender) << "off again after the step";
    }
    Control::ms_bDebugRender_NavObjectClusters = Control::ms_bDebugRender_NavObjectClustersAll = false;
}

} // namespace
