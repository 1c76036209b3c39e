#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "AIRacingFixture.h"
#include "control/ai/State_Control_AIRacing_AutopilotOnRails.h"
#include "control/ai/State_Control_AIRacing_Finish.h"
#include "control/ai/State_Control_AIRacing_Variants.h"
#include "control/states/State_Control_ChaseHQ.h"
#include "control/ControlItemServices.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "track/nav/NavRacingLineLocation.h"

namespace {

using Finish = State_Control_AIRacing_Finish;
using OnRails = State_Control_AIRacing_AutopilotOnRails;

using AIVariants = AIStates;

// Past the line the driver holds its target-speed scaler for 3 s, then moves
// it towards 1 by 0.1 a second without passing it; the race's end messages
// that pushed it are not taken again.
TEST_F(AIVariants, AFinishedDriverEasesItsSpeedsBackAndIgnoresRepeatedEnds)
{
    Driver& driver = Drive();
    Control& control = *driver.m_pControl;
    Finish& finish = Push<Finish>(driver, STATE_Control_AIRacing_Finish);
    finish.m_fTargetSpeedScaler = 0.5f;
    const auto runFor = [&](float seconds) {
        for (int step = 0; step < static_cast<int>(seconds / GameTime::ms_fLastFrameTime + 0.5f); ++step)
            control.OnUpdate();
    };
    runFor(2.9f);
    EXPECT_EQ(finish.m_fTargetSpeedScaler, 0.5f);
    runFor(2.1f);
    EXPECT_NEAR(finish.m_fTargetSpeedScaler, 0.7f, 0.01f);
    runFor(10.0f);
    EXPECT_EQ(finish.m_fTargetSpeedScaler, 1.0f);

    for (const MsgID end : {MSG_RACE_COMPLETED, MSG_RACE_ELIMINATED, MSG_RACE_TIMEUP}) {
        Deliver(control, end);
        EXPECT_EQ(control.m_StateMachine.m_pStack, &finish) << end;
        EXPECT_EQ(control.m_StateMachine.m_uiStackSize, 2u) << end;
    }
}

// A flipped racer steers weakly and the wrong way for a while, a rainbow's
// weakly only; a second hit changes nothing, and the state leaves as soon
// as the racer no longer carries the effect.
TEST_F(AIVariants, ScreenFlipAndRainbowSteerBadlyUntilTheEffectEnds)
{
    const struct {
        StateID id;
        RacerBody::StatusEffects_t status;
        float factor;
    } cases[] = {
        {STATE_Control_AIRacing_ScreenFlip, RacerBody::kStatusTornadoFlip, -0.15f},
        {STATE_Control_AIRacing_Rainbow, RacerBody::kStatusRainbow, 0.15f},
    };
    Use<State_Control_AIRacing_ScreenFlip>(STATE_Control_AIRacing_ScreenFlip);
    Use<State_Control_AIRacing_Rainbow>(STATE_Control_AIRacing_Rainbow);
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Driver& driver = Drive(id++);
        Control& control = *driver.m_pControl;
        Racer& racer = RacerOf(driver);
        racer.m_uStatusEffectFlag = 1u << c.status;
        driver.m_eControlMode = Driver::DRIFTING_HOLD;
        Deliver(control, c.id == STATE_Control_AIRacing_Rainbow ? MSG_RACER_HIT_BY_RAINBOW
                                                                 : MSG_RACER_HIT_BY_SCREEN_FLIP);
        ASSERT_EQ(control.GetCurrentStateID(), c.id);
        auto& hit = *static_cast<State_Control_AIRacing_ScreenFlip*>(control.m_StateMachine.m_pStack);
        EXPECT_EQ(hit.m_eControlMode, Driver::DRIFTING_CANCEL);
        EXPECT_GE(hit.m_fTimeout, 3.0f);
        EXPECT_LE(hit.m_fTimeout, 5.0f);

        for (int step = 0; step < 10; ++step)
            control.OnUpdate();
        const float timeout = hit.m_fTimeout;
        for (const MsgID again : {MSG_RACER_HIT_BY_SCREEN_FLIP, MSG_RACER_HIT_BY_RAINBOW}) {
            Deliver(control, again);
            EXPECT_EQ(control.m_StateMachine.m_pStack, &hit);
            EXPECT_EQ(control.m_StateMachine.m_uiStackSize, 2u);
        }
        EXPECT_EQ(hit.m_fTimeout, timeout);

        // A target ahead and to the left: the driver would steer left.
        hit.m_vSteerTarget = KoVector3(110.0f, 0.0f, 10.0f);
        hit.State_Control_AIRacing::UpdateSteering();
        const float good = driver.m_pControlData->GetLeftRightFloat();
        ASSERT_NE(good, 0.0f);
        hit.UpdateSteering();
        EXPECT_FLOAT_EQ(driver.m_pControlData->GetLeftRightFloat(), c.factor * good);
        hit.m_fBadSteeringTimeout = 0.0f;
        hit.UpdateSteering();
        EXPECT_FLOAT_EQ(driver.m_pControlData->GetLeftRightFloat(), good);

        // Its own time has not run out; the racer's effect has.
        EXPECT_GT(hit.m_fTimeout, 1.0f);
        racer.m_uStatusEffectFlag = 0;
        control.OnUpdate();
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    }
}

// The fade-out holds the speed it took over at: it accelerates only while
// slower than that, and never when it took over at walking pace.
TEST_F(AIVariants, AFadeOutHoldsItsEntrySpeed)
{
    const struct {
        float entry, now;
        float accelerator;
    } cases[] = {{4.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 0.0f}, {20.0f, 10.0f, 1.0f}, {20.0f, 25.0f, 0.0f}};
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.now);
        Driver& driver = Drive(id++);
        Racer& racer = RacerOf(driver);
        racer.m_vTravelDirection = KoVector3(0.0f, 0.0f, 1.0f);
        SetSpeed(racer, c.entry);
        auto& fade = Push<State_Control_AIRacing_Fadeout>(driver, STATE_Control_AIRacing_Fadeout);
        EXPECT_FLOAT_EQ(fade.m_fEntrySpeed, c.entry);
        SetSpeed(racer, c.now);
        for (int step = 0; step < 20; ++step) {
            fade.OnUpdate();
            EXPECT_EQ(driver.m_pControlData->GetAcceleratorFloat(), c.accelerator);
        }
    }
}

// On rails the target is the racing line's point half the look-ahead on,
// moved across by the requested position and kept inside the lock; the
// blend takes it to the line's own point. The ring's right-hand edge is its
// inner one: radius 80, the left 120.
TEST_F(AIVariants, TheOnRailsTargetFollowsTheRequestedAcrossPositionWithinTheLock)
{
    const struct {
        float across, lockMin, lockMax, blend;
        float radius;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, 0.0f, 100.0f}, {1.0f, 0.0f, 1.0f, 0.0f, 80.0f}, {1.0f, 0.0f, 0.75f, 0.0f, 90.0f},
        {0.0f, 0.0f, 1.0f, 0.0f, 120.0f}, {0.0f, 0.25f, 1.0f, 0.0f, 110.0f}, {1.0f, 0.0f, 1.0f, 1.0f, 100.0f},
    };
    Driver& driver = Drive();
    auto& rails = Push<OnRails>(driver, STATE_Control_AIRacing_AutopilotOnRails);
    EXPECT_NEAR(rails.m_fUserAcrossTrackTarget, 0.5f, 0.01f);
    EXPECT_FALSE(rails.UpdateBadPositionChecks());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.across << " " << c.lockMin << "-" << c.lockMax << " " << c.blend);
        rails.m_fRacingLineOffset = 0.0f;
        rails.m_fUserAcrossTrackTarget = c.across;
        rails.m_fLockMin = c.lockMin;
        rails.m_fLockMax = c.lockMax;
        rails.m_fRailsToRacingLineBlend = c.blend;
        rails.UpdateSteeringTarget();
        const KoVector3 target = rails.m_vSteerTarget;
        EXPECT_NEAR(std::sqrt(target.x * target.x + target.z * target.z), c.radius, 1.5f);
        EXPECT_GT(target.z, 2.0f) << "ahead of the racer";
    }
    rails.m_fSpeedOverride = -0.5f;
    rails.UpdateSpeed();
    EXPECT_EQ(driver.m_pControlData->GetAcceleratorFloat(), 0.0f);
    EXPECT_EQ(driver.m_pControlData->GetBrakeFloat(), 0.5f);
    rails.m_fSpeedOverride = 0.7f;
    rails.UpdateSpeed();
    EXPECT_FLOAT_EQ(driver.m_pControlData->GetAcceleratorFloat(), 0.7f);
    EXPECT_EQ(driver.m_pControlData->GetBrakeFloat(), 0.0f);
}

// The autopilots and the erratic driver leave on their own switch-off and
// on a respot, which goes on to the state below; the erratic one also
// leaves once anything covered it. The autopilots never go into recovery.
TEST_F(AIVariants, TheSwitchedVariantsLeaveOnTheirSwitchOffOrARespot)
{
    Use<State_Control_AIRacing_Autopilot>(STATE_Control_AIRacing_Autopilot);
    Use<OnRails>(STATE_Control_AIRacing_AutopilotOnRails);
    Use<State_Control_AIRacing_Erratic>(STATE_Control_AIRacing_Erratic);
    const struct {
        MsgID on, off;
        StateID id;
    } cases[] = {
        {MSG_SWITCH_AUTOPILOT_ON, MSG_SWITCH_AUTOPILOT_OFF, STATE_Control_AIRacing_Autopilot},
        {MSG_SWITCH_AUTOPILOT_ONRAILS_ON, MSG_SWITCH_AUTOPILOT_ONRAILS_OFF, STATE_Control_AIRacing_AutopilotOnRails},
        {MSG_SWITCH_AUTOPILOT_ERRATIC_ON, MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, STATE_Control_AIRacing_Erratic},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Driver& driver = Drive(id++);
        Control& control = *driver.m_pControl;
        Deliver(control, c.on);
        ASSERT_EQ(control.GetCurrentStateID(), c.id);
        Deliver(control, c.off);
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
        Deliver(control, c.on);
        ASSERT_EQ(control.GetCurrentStateID(), c.id);
        Deliver(control, MSG_RESPOT);
        MessageManager::Update();
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Respot);
        EXPECT_EQ(Depth(control), 2);
    }

    Driver& driver = Drive(id);
    Control& control = *driver.m_pControl;
    Deliver(control, MSG_SWITCH_AUTOPILOT_ERRATIC_ON);
    auto& erratic = *static_cast<State_Control_AIRacing_Erratic*>(control.m_StateMachine.m_pStack);
    SetSpeed(RacerOf(driver), 0.0f);
    erratic.OnUpdate();
    EXPECT_LE(driver.m_pControlData->GetAcceleratorFloat(), 0.75f);
    erratic.OnGosub(); // covered, then on top again
    control.OnUpdate();
    control.m_StateMachine.ProcessStateChanges();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);

    // Far outside its corridor the driver would go into recovery; the
    // autopilot drives on.
    Deliver(control, MSG_SWITCH_AUTOPILOT_ON);
    auto& autopilot = *static_cast<State_Control_AIRacing_Autopilot*>(control.m_StateMachine.m_pStack);
    Place(driver, KoVector3(160.0f, 0.0f, 0.0f));
    EXPECT_FALSE(autopilot.UpdateBadPositionChecks());
}

// Stopping, the racer brakes in proportion above 10 m/s, fully from 20,
// and rolls below.
TEST_F(AIVariants, TheStoppedStateBrakesAboveWalkingPace)
{
    const struct {
        float speed, brake;
    } cases[] = {{5.0f, 0.0f}, {10.0f, 0.0f}, {15.0f, 0.5f}, {20.0f, 1.0f}, {35.0f, 1.0f}};
    Control& control = *Drive().m_pControl;
    Use<State_Control_AIStopped>(STATE_Control_AIStopped);
    Deliver(control, MSG_DEBUG_FORCE_STOP); // replaces the driver
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_AIStopped);
    State_Control_Base& stopped = *static_cast<State_Control_Base*>(control.m_StateMachine.m_pStack);
    ControlData& record = control.m_ControlData;
    for (const auto& c : cases) {
        SetSpeed(*stopped.m_pRacer, c.speed);
        record.SetAccelerator(1.0f);
        stopped.OnUpdate();
        EXPECT_EQ(record.GetAcceleratorFloat(), 0.0f) << c.speed;
        EXPECT_NEAR(record.GetBrakeFloat(), c.brake, 1e-4f) << c.speed;
    }
}

// The gadgets the chase gives its racers, in order; each becomes the held one.
struct ChaseGadgets : ControlItemServices {
    std::vector<uint32_t> given;
    ChaseGadgets() { Set(this); }
    ~ChaseGadgets() override { Set(nullptr); }
    void AddGadgetsInfinite(Racer& racer, uint32_t kind, float) override
    {
        given.push_back(kind);
        racer.m_uGadgetTypeHash = kind;
    }
};

struct ChaseRace : TestRace {
    uint32_t GetMissionAIWeapon() const override { return Hash("Gadget_Rocket_Single"); }
};

// The chase arms its racer with the mission's weapon; then a chaser fires
// shots without end, and the leader swaps its shots for mines and lays, now
// and then, a row of three: never near the road's edges.
TEST_F(AIVariants, TheChaseArmsItsChasersAndItsLeaderLaysMines)
{
    const uint32_t shot = Hash("Gadget_Bullit_Single"), mine = Hash("Gadget_Mine_Single"),
                   row = Hash("Gadget_Mine_3_Shot");
    ChaseGadgets gadgets;
    ChaseRace chase;
    ControlGameServices::Set(&chase);
    Driver& driver = Drive(0);
    auto& state = Push<State_Control_ChaseHQ>(driver, STATE_Control_ChaseHQ);
    EXPECT_EQ(gadgets.given, std::vector<uint32_t>{Hash("Gadget_Rocket_Single")});
    // The gadgets given at the next decision.
    const auto decide = [&] {
        gadgets.given.clear();
        for (int step = 0; step < 200 && !driver.m_pControlData->IsButtonHeld(ControlData::BUTTON_FIRE); ++step)
            state.UpdateGadgets();
        EXPECT_TRUE(driver.m_pControlData->IsButtonHeld(ControlData::BUTTON_FIRE));
        state.UpdateGadgets(); // the next step lets go of the button
        return gadgets.given;
    };
    chase.positions[0] = 3;
    EXPECT_EQ(decide(), std::vector<uint32_t>{shot});
    EXPECT_EQ(decide(), std::vector<uint32_t>{}) << "shots already held";
    chase.positions[0] = 0;
    EXPECT_EQ(decide(), (std::vector<uint32_t>{mine, mine}));

    const auto rows = [&] {
        int count = 0;
        for (int i = 0; i < 20; ++i) {
            RacerOf(driver).m_uGadgetTypeHash = mine;
            const std::vector<uint32_t> given = decide();
            EXPECT_EQ(given.size(), 1u);
            count += !given.empty() && given[0] == row ? 1 : 0;
        }
        return count;
    };
    const int inTheMiddle = rows();
    EXPECT_GT(inTheMiddle, 0);
    EXPECT_LT(inTheMiddle, 20);
    Place(driver, KoVector3(118.0f, 0.0f, 0.0f)); // by the outer edge
    EXPECT_EQ(rows(), 0);
    ControlGameServices::Set(&race);
}

} // namespace
