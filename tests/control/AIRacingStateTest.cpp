#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AIRacingFixture.h"
#include "framework/MessageManager.h"

namespace {

// On entry the driver keeps the lane it is in, unclamped, joins the pack
// and draws no random offset for its first 2.5 to 5 seconds.
TEST_F(AIRacingState, EntryKeepsTheRacersLaneForAWhile)
{
    Driver& driver = Drive(0, KoVector3(111.0f, 0.0f, 0.0f));
    EXPECT_NEAR(driver.m_fRacingLineOffset, -11.0f, 0.5f) << "11 m left of the line, not clamped to 8";
    EXPECT_EQ(driver.m_fRacingLineOffsetTarget, driver.m_fRacingLineOffset);
    EXPECT_GE(driver.m_fRacingLineOffsetDontClampTimeout, 2.5f - 0.02f);
    EXPECT_LE(driver.m_fRacingLineOffsetDontClampTimeout, 5.0f);
    EXPECT_EQ(Pack::ms_iRacers, 1);
    EXPECT_EQ(Pack::ms_aPackMembers[0].m_pRacer, &RacerOf(driver));

    const float lane = driver.m_fRacingLineOffsetTarget;
    int steps = 0;
    while (driver.m_fRacingLineOffsetDontClampTimeout > 0.0f) {
        driver.UpdateBehaviour();
        ++steps;
        ASSERT_EQ(driver.m_fRacingLineOffsetTarget, lane) << "step " << steps;
    }
    EXPECT_GE(steps, 120);
    for (int more = 0; more < 500 && driver.m_fRacingLineOffsetTarget == lane; ++more)
        driver.UpdateBehaviour();
    EXPECT_NE(driver.m_fRacingLineOffsetTarget, lane) << "random offsets come once the while is over";
    EXPECT_LE(std::fabs(driver.m_fRacingLineOffsetTarget), 8.0f);
}

// The offset moves 1 % of the way to its target each step: 8 m is within
// a metre after about 207 steps.
TEST_F(AIRacingState, TheOffsetClosesOnItsTargetByOnePercentAStep)
{
    Driver& driver = Drive();
    driver.m_fRacingLineOffset = 0.0f;
    driver.m_fRacingLineOffsetTarget = 8.0f;
    driver.m_fRacingLineOffsetDontClampTimeout = 100.0f;
    int steps = 0;
    while (8.0f - driver.m_fRacingLineOffset > 1.0f && steps < 1000) {
        driver.UpdateBehaviour();
        ++steps;
    }
    EXPECT_NEAR(steps, 207, 1);
}

// Once it has a route a racer re-plans on the steps whose count matches its
// id modulo 8; before that, and with the developer switch, on every step.
TEST_F(AIRacingState, RoutesAreReplannedOnTheRacersOwnSteps)
{
    Driver& driver = Drive(3);
    driver.m_NavObjectCluster.m_Route.Clear();
    const auto replans = [&driver](uint32_t from, uint32_t to) {
        std::vector<uint32_t> planned;
        for (uint32_t frame = from; frame <= to; ++frame) {
            GameTime::ms_uiFrameCount = GameTime::ms_uiLogicFrameCount = frame;
            driver.m_NavObjectCluster.m_uiLastGatherTime = 0;
            driver.UpdateBehaviour();
            if (driver.m_NavObjectCluster.m_uiLastGatherTime == frame)
                planned.push_back(frame);
        }
        return planned;
    };
    EXPECT_EQ(replans(1, 20), (std::vector<uint32_t>{1, 3, 11, 19}));
    ASSERT_NE(driver.m_NavObjectCluster.m_Route.m_pStart, nullptr);
    Driver::ms_bUpdateRouteEveryFrame = true;
    EXPECT_EQ(replans(21, 23).size(), 3u);
    Driver::ms_bUpdateRouteEveryFrame = false;
}

// Off the corridor by more than a tenth, or travelling less than 0.4 along
// the road, pushes the recovery, when it can be made.
TEST_F(AIRacingState, BadPositionsPushTheirRecovery)
{
    struct Case {
        float across;
        float alongRoad; // cosine of the travel direction to the road's
        StateID pushed;  // STATE_Undefined: none
    } const cases[] = {
        {-0.1f, 1.0f, STATE_Undefined},  {1.1f, 1.0f, STATE_Undefined}, {-0.11f, 1.0f, STATE_Control_AIOffTrack},
        {1.11f, 1.0f, STATE_Control_AIOffTrack}, {0.5f, 0.45f, STATE_Undefined}, {0.5f, 0.35f, STATE_Control_AIWrongWay},
        {0.5f, -1.0f, STATE_Control_AIWrongWay},
    };
    uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.across << " " << c.alongRoad);
        Driver& driver = Drive(id++);
        NavRacingLineTracker& tracker = *driver.m_pRacingLineTracker;
        tracker.m_locationCurrent.m_fAcrossSeg = c.across;
        const KoVector3 road = tracker.GetCurrentSeg()->m_pLink->m_vFromToNormal.Get();
        const KoVector3 side = KoVector3(0.0f, 1.0f, 0.0f).CrossProduct(road).SafeGetNormalised();
        RacerOf(driver).m_vTravelDirection =
            road * KoFloatInVec(c.alongRoad) + side * KoFloatInVec(std::sqrt(1.0f - c.alongRoad * c.alongRoad));
        EXPECT_EQ(driver.UpdateBadPositionChecks(), c.pushed != STATE_Undefined);
        Control& control = *driver.m_pControl;
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.GetCurrentStateID(), c.pushed != STATE_Undefined ? c.pushed : STATE_Control_AIRacing);
    }
    // A recovery that cannot be made leaves the driver driving.
    const StateBase::Creator offTrack = StateBase::SetCreator(STATE_Control_AIOffTrack, nullptr);
    Driver& driver = Drive(id);
    driver.m_pRacingLineTracker->m_locationCurrent.m_fAcrossSeg = 2.0f;
    EXPECT_FALSE(driver.UpdateBadPositionChecks());
    StateBase::SetCreator(STATE_Control_AIOffTrack, offTrack);
}

// The driver's own messages push or replace it; the network's pacifist
// switch is not for it; a pushed state releases fire and the assists, and
// the return puts it back in the pack with its drift undone.
TEST_F(AIRacingState, MessagesPushReplaceOrAreIgnored)
{
    struct Case {
        MsgID message;
        StateID top;
        uint32_t depth;
    } const cases[] = {
        {MSG_SWITCH_AUTOPILOT_ON, STATE_Control_AIRacing_Autopilot, 2},
        {MSG_SWITCH_AUTOPILOT_ONRAILS_ON, STATE_Control_AIRacing_AutopilotOnRails, 2},
        {MSG_SWITCH_AUTOPILOT_ERRATIC_ON, STATE_Control_AIRacing_Erratic, 2},
        {MSG_RACER_HIT_BY_SCREEN_FLIP, STATE_Control_AIRacing_ScreenFlip, 2},
        {MSG_RACER_HIT_BY_RAINBOW, STATE_Control_AIRacing_Rainbow, 2},
        {MSG_AI_TO_HUMAN, STATE_Control_Human, 1},
        {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, STATE_Control_AIRacing, 1},
        {MSG_RACE_COMPLETED, STATE_Control_AIRacing_Finish, 2},
    };
    uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Driver& driver = Drive(id++);
        Control& control = *driver.m_pControl;
        Racer& racer = RacerOf(driver); // the driver may be replaced
        MessageManager::Send(c.message, nullptr, &control, 0, 0);
        MessageManager::Update();
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.GetCurrentStateID(), c.top);
        EXPECT_EQ(control.m_StateMachine.m_uiStackSize, c.depth);
        if (c.message == MSG_AI_TO_HUMAN) {
            EXPECT_EQ(Pack::GetAIRacersPositionAmoungAI(&racer), 0) << "left the pack";
        }
    }

    Driver& driver = Drive(id);
    Control& control = *driver.m_pControl;
    control.m_ControlData.PressButton(ControlData::BUTTON_FIRE);
    control.m_ControlData.SetCatchup(0.5f);
    control.m_ControlData.m_bSuperSteeringEnabled = true;
    driver.m_eControlMode = Driver::DRIFTING_HOLD;
    driver.m_bForceGadgetToFire = true;
    driver.m_fDriftClampSteeringTimeout = 0.05f;
    driver.GosubState(STATE_Control_AIRacing_Rainbow);
    control.m_StateMachine.ProcessStateChanges();
    EXPECT_FALSE(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_FIRE));
    EXPECT_EQ(control.m_ControlData.GetCatchup(), 0.0f);
    EXPECT_FALSE(control.m_ControlData.m_bSuperSteeringEnabled);
    Pack::RemoveRacer(&RacerOf(driver));
    control.m_StateMachine.m_pStack->ReturnState();
    control.m_StateMachine.ProcessStateChanges();
    EXPECT_EQ(control.m_StateMachine.m_pStack, &driver);
    EXPECT_EQ(driver.m_eControlMode, Driver::NORMAL);
    EXPECT_FALSE(driver.m_bForceGadgetToFire);
    EXPECT_EQ(driver.m_fDriftClampSteeringTimeout, 0.0f);
    EXPECT_NE(Pack::GetAIRacersPositionAmoungAI(&RacerOf(driver)), 0) << "back in the pack";
}

// A variant that logs each step it is given: the update runs them in the
// pipeline's order, through their virtual slots.
class SpyDriver : public Driver {
public:
    void UpdateBehaviour() override { log.push_back("Behaviour"); }
    void UpdateSteering() override { log.push_back("Steering"); }
    void UpdateRamming() override { log.push_back("Ramming"); }
    void UpdateSpeed() override { log.push_back("Speed"); }
    void UpdateDrift() override { log.push_back("Drift"); }
    void UpdateGadgets() override { log.push_back("Gadgets"); }
    void UpdateControlMode() override { log.push_back("ControlMode"); }
    void UpdateConditionalJunctions() override { log.push_back("ConditionalJunctions"); }
    void UpdateTrappedCheck() override { log.push_back("TrappedCheck"); }
    std::vector<std::string> log;
};

TEST_F(AIRacingState, TheUpdateRunsThePipelineInOrder)
{
    StateBase::SetCreator(STATE_Control_AIRacing, &StateBase::New<SpyDriver>);
    auto& spy = static_cast<SpyDriver&>(Drive());
    spy.log.clear();
    spy.m_pControlData->SetCatchup(0.7f);
    spy.OnUpdate();
    EXPECT_EQ(spy.log, (std::vector<std::string>{"Drift", "Behaviour", "ConditionalJunctions", "Gadgets", "Ramming",
                                                 "Steering", "Speed", "ControlMode", "TrappedCheck"}));
    EXPECT_EQ(spy.m_pControlData->GetCatchup(), 0.0f) << "the assists are reset first";
}

} // namespace
