/*
 * Drives a Vehicle through its per-step update and checks what comes out. Each test puts tuning
 * into the shared setup record, builds the vehicle with Make, writes the driving state it needs,
 * runs Steps, then reads the vehicle, its engine and the racer back. A step is 0.02 s; gravity,
 * m_fSpeed and the linear turn delta count per step while linear velocity counts per second, so
 * many expectations multiply or divide by kStep. Setting m_eMode to kNotUsed or the rails mode to
 * RM_STATIC keeps the driving code from disturbing the value under test. The racer and setup
 * outlive a single Make, so table loops write the values a row depends on again each time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TTYCapture.h"
#include "VehicleFixture.h"
#include "platform/DebugChannels.h"
#include "track/nav/NavData.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/services/VehicleInputHooks.h"
#include "vehicle/VehicleMagicPush.h"

namespace {

using Viff::NavData::NavTrackMarker;

class VehicleTest : public VehicleFixture {};

TEST_F(VehicleTest, BuildsOnTheBodysSetupAndPlacesTheRacer)
{
    // Written before Make because construction takes them over: the idle mode becomes m_eMode and
    // the suspension position shows up in the vehicle's own array. The parameter records are
    // instead held by address, so later edits to the setup stay visible through those pointers.
    setup->m_eVehicleIdleMode = kInAir;
    setup->m_VehicleOnWheelsParams.fMinSuspensionPos[2] = -0.45f;
    KoQuaternion turned;
    turned.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), 1.0f);
    Vehicle& v = Make(KoVector3(3.0f, 4.0f, 5.0f), turned);
    EXPECT_EQ(racer->m_vPosition, KoVector3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(racer->m_qRotation.GetAsVector4().w, turned.GetAsVector4().w);
    EXPECT_EQ(v.m_pRacerSetup, setup);
    EXPECT_EQ(v.m_pVehicleParams, &setup->m_VehicleParams);
    EXPECT_EQ(v.m_pOnWheelsParams, &setup->m_VehicleOnWheelsParams);
    EXPECT_EQ(v.m_eMode, kInAir);
    EXPECT_EQ(v.m_fMinSuspensionPos[2].v, -0.45f);
    // A new vehicle counts as having held its brake for 8 seconds already. The timer adds to this
    // value while the brake stays down and drops to zero on release.
    EXPECT_EQ(v.m_fBrakeHeldTime.v, 8.0f);
    EXPECT_EQ(v.m_vGroundNormal, KoVector3(0.0f, 1.0f, 0.0f));
    // The drift travels along the body's forward axis from the start.
    EXPECT_NEAR(std::fabs(v.m_vDriftTravelDir.x), std::sin(1.0f), 1e-3f);
    ASSERT_NE(v.m_pCarEngine, nullptr);
    EXPECT_EQ(v.m_pCarEngine->m_pEngineParams, &setup->m_EngineParams);
    EXPECT_EQ(v.m_pCarEngine->m_eEngineStatus, e_ENGINE_STARTING);
    ASSERT_NE(v.m_pMagicPush, nullptr);
    EXPECT_EQ(v.m_pMagicPush->m_pVehicle, &v);
}

TEST_F(VehicleTest, WithoutASetupRecordThereIsNoEngineAndTheSuspensionHasItsDefaults)
{
    // Cleared before Make, since the engine and both parameter pointers come from this record. The
    // suspension falls back to its own travel range of -0.2 to 0.
    racer->m_pSetupObject = nullptr;
    Vehicle& v = Make();
    EXPECT_EQ(v.m_pCarEngine, nullptr);
    EXPECT_EQ(v.m_pVehicleParams, nullptr);
    EXPECT_EQ(v.m_fMinSuspensionPos[0].v, -0.2f);
    EXPECT_EQ(v.m_fMaxSuspensionPos[3].v, 0.0f);
    // Put on the ground so that the steps take the driving path with no engine and no parameters
    // to read; they have to get through it, and the top speed then reads as 0.
    v.m_bOnGround = true;
    Steps(3);
    EXPECT_EQ(v.GetMaxSpeedMps(), 0.0f);
}

// The racer operations each step calls, in the order of the step.
TEST_F(VehicleTest, AStepAsksTheRacerInTheOrderOfItsSteps)
{
    // A row's arrange function runs after the common state is set and may override it. The calls
    // string is the complete expected log, so an extra, missing or swapped racer call fails the
    // row.
    struct Case {
        const char* what;
        void (*arrange)(Vehicle&, RecordingRacer&);
        const char* calls;
    };
    // The sound (its engine not yet activated) and the rumble.
#define SOUND                                                                                                    \
    "GetNumActiveRacers,IsControlType_Human,GetNumViews,GetControlType,GetRacingLineTracker,IsControlType_Human," \
    "GetLockOnWarningDistance,IsControlType_Human,IsRacing,"
    // The rows differ in what the state switches on: ground adds the mini-boost and sticky track
    // questions, air adds the landing estimate, a special move also asks for the control state,
    // and rails drop the travel direction and driving questions. The sound block is the same in
    // each of them.
    const Case cases[] = {
        {"on the ground", [](Vehicle& v, RecordingRacer&) { v.m_bOnGround = true; },
         "UseCollisionHelper,IsControlType_Human,CalculateTravelDirection,GetIsMiniBoosting,IsOnStickyTrack,"
         "GetRevengeMode," SOUND "GetVehicleModel"},
        {"in the air", [](Vehicle&, RecordingRacer&) {},
         "UseCollisionHelper,IsControlType_Human,CalculateTravelDirection,GetRevengeMode,EstimateTimeToLanding,"
         SOUND "GetVehicleModel"},
        {"during a special move", [](Vehicle& v, RecordingRacer& r) {
             v.m_bOnGround = true;
             r.revengeMode = kRevengePlaying;
         },
         "UseCollisionHelper,IsControlType_Human,CalculateTravelDirection,GetIsMiniBoosting,IsOnStickyTrack,"
         "GetRevengeMode,GetControlStateID," SOUND "GetVehicleModel"},
        {"as traffic", [](Vehicle& v, RecordingRacer&) {
             v.m_bOnGround = true;
             v.m_eMode = kAsTraffic;
         },
         // No ground under the traffic ray: the car falls.
         "UseCollisionHelper,GetRevengeMode,CalculateTravelDirection,EstimateTimeToLanding," SOUND "GetVehicleModel"},
        {"on rails, in the air", [](Vehicle& v, RecordingRacer&) { v.m_eRailsMode = Vehicle::RM_STATIC; },
         "UseCollisionHelper,EstimateTimeToLanding," SOUND "GetVehicleModel"},
    };
#undef SOUND
    for (const Case& c : cases) {
        Vehicle& v = Make();
        v.m_eMode = kNotUsed; // the step without a driving mode
        // The racer is shared by the rows, so the special move set by one row has to be cleared
        // before the next.
        racer->revengeMode = kRevengeIdle;
        c.arrange(v, *racer);
        Steps(1);
        EXPECT_EQ(racer->Take(), c.calls) << c.what;
    }
}

// Gravity along the travel direction is taken out on the ground: all of it
// at rest, half from a quarter of the approximate top speed (2 per step).
TEST_F(VehicleTest, OnTheGroundGravityAlongTheTrackIsRemovedBySpeed)
{
    // Gravity's part along this slope is -0.0008 * -0.6 = 0.00048 per step, positive because the
    // travel is downhill. The part across it, 0.00064 long, has to survive at each speed.
    const KoVector3 slope = KoVector3(0.0f, -0.6f, 0.8f); // travelling downhill
    const KoVector3 g(0.0f, -0.0008f, 0.0f);
    const float along = g.DotProduct(slope).v;
    // The kept share rises with speed up to 0.5 per step, a quarter of the top speed of 2, and
    // stays at one half beyond. Speed 0.25 is halfway there and keeps 0.25, speed 3 still keeps
    // 0.5, and driving backwards counts as standing still. Off the ground the whole of gravity is
    // kept.
    struct Case {
        bool onGround;
        float speed;
        float keptShare; // of gravity's part along the slope
    } const cases[] = {{true, 0.0f, 0.0f},  {true, -1.0f, 0.0f}, {true, 0.25f, 0.25f},
                       {true, 0.5f, 0.5f},  {true, 3.0f, 0.5f},  {false, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        Vehicle& v = Make();
        v.m_eMode = kNotUsed; // Update's own steps, without a driving mode
        racer->m_vMyGravity = g;
        racer->m_vTravelDirection = slope;
        racer->m_fSpeed = c.speed;
        v.CalcCoreTransforms();
        v.m_bOnGround = c.onGround;
        Steps(1);
        // Velocity is per second, so multiplying by the step length gives the change in gravity's
        // per-step units.
        const KoVector3 change = racer->m_vLinearVelocity * kStep;
        EXPECT_NEAR(change.DotProduct(slope).v, along * c.keptShare, 1e-7f) << c.speed << " " << c.onGround;
        const KoVector3 across = change - slope * change.DotProduct(slope);
        const KoVector3 gAcross = g - slope * along;
        EXPECT_NEAR((across - gAcross).GetLength().v, 0.0f, 1e-7f) << "the rest of gravity stays";
    }
}

TEST_F(VehicleTest, StickyTrackPullsIntoTheRoadWithGravitysOwnStrength)
{
    // Driving along a wall, standing on it: the grip across the travel
    // leaves the pull into the wall alone.
    const float half = std::sqrt(0.5f); // a quarter turn about X: up becomes -Z
    const KoQuaternion onTheWall(KoVector4(-half, 0.0f, 0.0f, half));
    Vehicle& v = Make(KoVector3(0.0f, 0.0f, 0.0f), onTheWall);
    v.m_eMode = kNotUsed; // Update's own steps, without a driving mode
    racer->sticky = true;
    racer->m_vMyGravity = KoVector3(0.0f, -0.0008f, 0.0f);
    racer->m_vTravelDirection = KoVector3(1.0f, 0.0f, 0.0f);
    racer->m_fSpeed = 100.0f; // only half of the along-track part would go; there is none
    v.CalcCoreTransforms();
    v.m_bOnGround = true;
    // The road's normal points to -Z, so a pull into the road points to +Z. World gravity is
    // straight down and has no part along the X travel, which leaves a change of +0.0008 in Z and
    // nothing in Y.
    v.m_vGroundNormal = KoVector3(0.0f, 0.0f, -1.0f); // a wall
    Steps(1);
    const KoVector3 change = racer->m_vLinearVelocity * kStep;
    EXPECT_NEAR(change.z, 0.0008f, 1e-9f);
    EXPECT_NEAR(change.y, 0.0f, 1e-9f);
}

TEST_F(VehicleTest, SpaceWarpsAndSpecialJumpsAddNoGravity)
{
    // Trigger 0x4 takes gravity away only while the global switch allows it, as the first two rows
    // show. Trigger 0x40 does so with the switch off, and also raises the predicted landing time
    // from 0.5 to 2 seconds.
    struct Case {
        uint32_t triggers;
        bool spaceWarpAllowed;
        bool gravity;
        float landing; // predicted, airborne
    } const cases[] = {{0x4, true, false, 0.5f}, {0x4, false, true, 0.5f}, {0x40, false, false, 2.0f}};
    // The switch is a static shared by every body, so it is put back after the loop; otherwise
    // later tests would run with the last row's value.
    const bool saved = CollidableBody::ms_bSpaceWarpGravityAllowed;
    for (const Case& c : cases) {
        Vehicle& v = Make();
        CollidableBody::ms_bSpaceWarpGravityAllowed = c.spaceWarpAllowed;
        racer->m_vMyGravity = KoVector3(0.0f, -0.0008f, 0.0f);
        racer->m_uTriggerFlags = c.triggers;
        Steps(1);
        EXPECT_EQ(racer->m_vLinearVelocity.y != 0.0f, c.gravity) << c.triggers;
        EXPECT_EQ(v.m_fPredictedTimeToLand.v, c.landing) << c.triggers;
        EXPECT_EQ(v.IsAirborne(), true);
    }
    CollidableBody::ms_bSpaceWarpGravityAllowed = saved;
}

// Last step's turn is taken back before anything else; a velocity that is
// not finite afterwards becomes zero.
TEST_F(VehicleTest, LastStepsTurnIsTakenBackAndANonFiniteVelocityZeroed)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The linear turn is a per-step amount: 0.1 / 0.02 = 5 comes off the velocity of 10, leaving
    // 5. The angular turn is subtracted as it stands, 2.0 - 0.5 = 1.5. In the last row only Y
    // becomes infinite, yet the whole vector is zeroed, including the sound X of 1.
    struct Case {
        KoVector3 velocity, turn;
        KoVector3 expected;
    } const cases[] = {
        {{10.0f, 0.0f, 5.0f}, {0.1f, 0.0f, 0.0f}, {5.0f, 0.0f, 5.0f}},
        {{nan, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, -inf, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Vehicle& v = Make();
        v.m_eRailsMode = Vehicle::RM_STATIC; // nothing else changes the velocity
        racer->m_vLinearVelocity = c.velocity;
        racer->m_vRotationalVelocity = KoVector3(0.0f, 2.0f, 0.0f);
        v.m_vTurnDeltaLinearVelocity = c.turn;
        v.m_vTurnDeltaAngularVelocity = KoVector3(0.0f, 0.5f, 0.0f);
        Steps(1);
        EXPECT_NEAR((racer->m_vLinearVelocity - c.expected).GetLength().v, 0.0f, 1e-4f);
        EXPECT_EQ(racer->m_vRotationalVelocity.y, 1.5f);
        // Both turns are cleared once taken back, or the next step would subtract them a second
        // time.
        EXPECT_EQ(v.m_vTurnDeltaLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(v.m_vTurnDeltaAngularVelocity, KoVector3(0.0f, 0.0f, 0.0f));
    }
}

TEST_F(VehicleTest, AfterABoostTheTurningCircleFalloffClimbsBackByFourPercent)
{
    // This value is the floor the falloff is held at during a boost; 1 is its normal value.
    setup->m_VehicleParams.fTurningDriftFalloff = 0.3f;
    Vehicle& v = Make();
    v.m_eMode = kNotUsed; // Update's own steps, without a driving mode
    v.m_bOnGround = true;
    v.m_pCarEngine->LaunchDash(0.0f, false);
    Steps(1);
    EXPECT_FLOAT_EQ(v.m_fTurningCircleBoostFalloff.v, 0.3f);
    v.m_pCarEngine->ResetBoostMode();
    Steps(1);
    // Each step closes 4 % of the gap that is left to 1, so the climb slows down: 0.3 goes to
    // 0.328, then to about 0.3549.
    EXPECT_FLOAT_EQ(v.m_fTurningCircleBoostFalloff.v, 0.3f + 0.7f * 0.04f);
    Steps(1);
    EXPECT_FLOAT_EQ(v.m_fTurningCircleBoostFalloff.v, 0.328f + 0.672f * 0.04f);
    // Flying restores it at once (from the step after take-off, which
    // predicts the landing); a special move on autopilot holds it down.
    v.m_bOnGround = false;
    Steps(1);
    EXPECT_LT(v.m_fTurningCircleBoostFalloff.v, 1.0f);
    Steps(1);
    EXPECT_EQ(v.m_fTurningCircleBoostFalloff.v, 1.0f);
    racer->revengeMode = kRevengeEnding;
    racer->controlState = STATE_Control_AIRacing_Autopilot;
    Steps(1);
    EXPECT_FLOAT_EQ(v.m_fTurningCircleBoostFalloff.v, 0.3f);
    racer->controlState = STATE_Control_Human;
    // The special move is still in its ending phase here; only the control state has changed. The
    // car is grounded so that the rise comes from the gradual climb and not from the airborne jump
    // to 1.
    v.m_bOnGround = true;
    Steps(1);
    EXPECT_GT(v.m_fTurningCircleBoostFalloff.v, 0.3f) << "a special move driven by its racer does not";
}

TEST_F(VehicleTest, TrafficSkipsTheEngineAndTheDrivingButKeepsTheBrakeTimer)
{
    Vehicle& v = Make();
    v.m_eMode = kAsTraffic;
    v.m_bOnGround = true;
    racer->m_vMyGravity = KoVector3(0.0f, -0.0008f, 0.0f);
    control.m_pkfBrake.m_Data = 1.0f;
    // Five steps are 0.1 s, which takes the brake timer from 8 to 8.1 s. Four of them pull the car
    // down, giving 4 * 0.0008 / 0.02 = 0.16 downwards per second; gravity from the driving path as
    // well would show up as a larger speed.
    Steps(5);
    EXPECT_EQ(v.m_pCarEngine->m_fEngineTimer.v, 0.0f);
    EXPECT_EQ(v.m_pCarEngine->m_eEngineStatus, e_ENGINE_STARTING);
    // Without ground under its ray the car falls by its own step alone,
    // from the second step on.
    EXPECT_NEAR(racer->m_vLinearVelocity.y, 4.0f * -0.0008f / kStep, 1e-5f) << "no gravity from the engine steps";
    EXPECT_NEAR(v.m_fBrakeHeldTime.v, 8.0f + 0.1f, 1e-5f) << "held since the reset's 8 s";
    control.m_pkfBrake.m_Data = 0.0f;
    Steps(1);
    EXPECT_EQ(v.m_fBrakeHeldTime.v, 0.0f);
}

TEST_F(VehicleTest, TheEngineFollowsTheFastestDrivenWheel)
{
    // Even wheel indices are the front wheels and odd ones the rear. Wheels are compared by
    // magnitude, but the winner's signed speed is passed on: with front drive, -7 beats 5 and the
    // engine receives -7. In the two-wheel row, wheel 3's 90 is ignored because it lies beyond the
    // wheel count.
    struct Case {
        float frontDrive;
        uint32_t wheels;
        float angVel[4];
        uint32_t fastest;
    } const cases[] = {
        {1.0f, 4, {5.0f, -50.0f, -7.0f, 3.0f}, 2},  // front wheels only
        {0.0f, 4, {5.0f, -50.0f, -7.0f, 3.0f}, 1},  // rear wheels only
        {0.5f, 4, {5.0f, -50.0f, -7.0f, 60.0f}, 3}, // all four
        {0.5f, 4, {4.0f, -4.0f, 0.0f, 0.0f}, 0},    // ties: the first
        {0.5f, 2, {4.0f, -3.0f, 0.0f, 90.0f}, 0},   // two wheels
    };
    for (const Case& c : cases) {
        setup->m_VehicleParams.fFrontDriveRatio = c.frontDrive;
        setup->m_VehicleParams.uNumWheels = c.wheels;
        Vehicle& v = Make();
        for (int i = 0; i < 4; ++i)
            v.m_fWheelAngVel[i] = c.angVel[i];
        Steps(1);
        EXPECT_EQ(v.m_uFastestDriveWheel, c.fastest) << c.frontDrive << " " << c.wheels;
        EXPECT_EQ(v.m_fFastestDriveWheelAngVel.v, c.angVel[c.fastest]);
        EXPECT_EQ(v.m_pCarEngine->m_fWheelAngVel.v, c.angVel[c.fastest]);
    }
}

// The wheel arrays hold four: a tuning asking for more drives four.
TEST_F(VehicleTest, ATuningOfMoreThanFourWheelsDrivesFour)
{
    setup->m_VehicleParams.uNumWheels = 7;
    setup->m_VehicleParams.fFrontDriveRatio = 0.5f;
    // The capture starts before Make because the message is printed while the vehicle is being
    // built.
    TTYCapture tty(tty::kGame);
    Vehicle& v = Make();
    EXPECT_NE(tty.Take().find("Vehicle: 7 wheels asked for, a vehicle has 4"), std::string::npos);
    EXPECT_EQ(v.GetNumWheels(), 4u);
    // The last valid wheel wins, which shows that the count was cut to four and not to something
    // smaller.
    v.m_fWheelAngVel[3] = -9.0f;
    Steps(1);
    EXPECT_EQ(v.m_uFastestDriveWheel, 3u);
}

TEST_F(VehicleTest, AnEngagedDriveTakesItsSpeedFromTheWheelsAndReverseFromThePedals)
{
    Vehicle& v = Make();
    // The engine starts in its starting state and needs these 26 steps, 0.52 s, to be running; the
    // ratio check below relies on that.
    Steps(26);
    BKTCarEngine& engine = *v.m_pCarEngine;
    ASSERT_EQ(engine.m_eEngineStatus, e_ENGINE_RUNNING);
    for (KoFloatInVec& w : v.m_fWheelAngVel)
        w = 40.0f;
    Steps(1);
    // Wheel speed times gear ratio times final drive gives the engine's angular speed, and
    // 9.549296 is 60 / (2 * pi), which turns radians per second into revolutions per minute. Entry
    // 1 of the ratio table is the gear in use here.
    const float expected = 40.0f * setup->m_EngineParams.fGearRatio[1].v * setup->m_EngineParams.fFinalDriveRatio.v *
                           9.549296f;
    EXPECT_NEAR(v.m_fCurrentRpm.v, expected, 0.01f);
    EXPECT_NEAR(engine.m_fCurrRpm.v, expected, 0.01f);
    engine.m_fClutch = 1.0f; // a free engine keeps its own speed
    Steps(1);
    EXPECT_LT(engine.m_fCurrRpm.v, expected);

    // Reverse needs a firm brake, a released accelerator and no boost. Each row after the first
    // breaks one of these: a brake of only 0.1, an accelerator at 0.2, or a running boost.
    struct Case {
        float brake, accelerator;
        bool dash;
        bool reverse;
    } const cases[] = {{0.5f, 0.0f, false, true}, {0.1f, 0.0f, false, false}, {0.5f, 0.2f, false, false},
                       {0.5f, 0.0f, true, false}};
    for (const Case& c : cases) {
        racer->m_fBrake = c.brake;
        racer->m_fAccelerator = c.accelerator;
        // The boost row comes last because the rows share one engine and nothing here ends the
        // boost again.
        if (c.dash)
            engine.LaunchDash(0.0f, false);
        Steps(1);
        EXPECT_EQ(engine.m_bAutoReverse, c.reverse) << c.brake << " " << c.accelerator << " " << c.dash;
    }
}

TEST_F(VehicleTest, OffTheGroundItCountsAirTimeAndFallTime)
{
    Vehicle& v = Make();
    v.m_eMode = kNotUsed; // Update's own steps, without a driving mode
    racer->m_vMyGravity = KoVector3(0.0f, -0.0008f, 0.0f);
    // Gravity takes only 0.04 per second off this speed in each step, so the car still rises after
    // two steps: air time counts 2 * 0.02 = 0.04 s while fall time stays at 0.
    racer->m_vLinearVelocity = KoVector3(0.0f, 5.0f, 0.0f); // rising
    Steps(2);
    EXPECT_NEAR(v.m_fTimeOffGround.v, 0.04f, 1e-6f);
    EXPECT_EQ(v.m_fFallTime.v, 0.0f);
    // Fall time counts downward motion alone, so three steps give 0.06 s. Touching the ground
    // clears both timers and the predicted landing.
    racer->m_vLinearVelocity = KoVector3(0.0f, -5.0f, 0.0f);
    Steps(3);
    EXPECT_NEAR(v.m_fFallTime.v, 0.06f, 1e-6f);
    EXPECT_EQ(v.m_fPredictedTimeToLand.v, 0.5f);
    v.m_bOnGround = true;
    Steps(1);
    EXPECT_EQ(v.m_fTimeOffGround.v, 0.0f);
    EXPECT_EQ(v.m_fFallTime.v, 0.0f);
    EXPECT_EQ(v.m_fPredictedTimeToLand.v, 0.0f);
    EXPECT_FALSE(v.IsAirborne());
    v.m_bOnGround = false;
    // Being off the ground is not enough to be airborne: the predicted landing also has to be far
    // enough away, and 0.01 s is too close.
    racer->timeToLanding = 0.01f; // about to land
    Steps(1);
    EXPECT_FALSE(v.IsAirborne());
}

TEST_F(VehicleTest, TheCamberIsTheRollOfTheBodysSideAxis)
{
    KoQuaternion rolled;
    rolled.CreateRotation(KoVector3(0.0f, 0.0f, 1.0f), 0.3f);
    Vehicle& v = Make(KoVector3(0.0f, 0.0f, 0.0f), rolled);
    v.m_eRailsMode = Vehicle::RM_STATIC;
    Steps(1);
    // The magnitude is compared, so the test does not settle which way of rolling counts as
    // positive.
    EXPECT_NEAR(std::fabs(v.m_fCamberAngle.v), 0.3f, 1e-3f);
}

// A jump-start marker is held until the racer is past 97.5 % of the way to
// its landing marker.
TEST_F(VehicleTest, AJumpMarkerIsReleasedPast97AndAHalfPercent)
{
    auto* landing = new NavTrackMarker{};
    // With 10 units to cover, the limit lies at 9.75: the marker is still held at 9.7 (97 %) and
    // let go at 9.8 (98 %).
    landing->m_vPos.Set(KoVector3(0.0f, 0.0f, 10.0f));
    auto* start = new NavTrackMarker{};
    start->m_eType = NavTrackMarker::JUMP_START;
    start->m_pLinkedTrackMarker = landing;
    auto* other = new NavTrackMarker{};
    other->m_eType = NavTrackMarker::CHECKPOINT;

    Vehicle& v = Make();
    // On rails a jump start is also remembered in m_pRailsJump, and both pointers have to be
    // dropped together.
    v.m_eRailsMode = Vehicle::RM_STATIC;
    v.JumpEncountered(other);
    EXPECT_EQ(v.m_pJumpMarker, nullptr) << "not a jump";
    v.JumpEncountered(start);
    EXPECT_EQ(v.m_pJumpMarker, start);
    EXPECT_EQ(v.m_pRailsJump, start) << "met on rails";
    v.JumpEncountered(landing);
    EXPECT_EQ(v.m_pJumpMarker, start) << "one at a time";
    racer->m_vPosition = KoVector3(0.0f, 0.0f, 9.7f);
    Steps(1);
    EXPECT_EQ(v.m_pJumpMarker, start);
    racer->m_vPosition = KoVector3(0.0f, 0.0f, 9.8f);
    Steps(1);
    EXPECT_EQ(v.m_pJumpMarker, nullptr);
    EXPECT_EQ(v.m_pRailsJump, nullptr);
    // The vehicle has let go of both pointers by now, so the markers can be deleted while it still
    // exists.
    delete other;
    delete start;
    delete landing;
}

TEST_F(VehicleTest, WithoutASpecialMoveVehicleTheRecordsStayButTheModeChanges)
{
    // Only the mode is given and no special-move records, so the switch has nothing to replace the
    // racer's own parameters with and has to keep them instead of ending up with null.
    setup->m_eVehicleRevengeMode = kInAir;
    Vehicle& v = Make();
    v.SetUseRevengeVehicle(true);
    EXPECT_EQ(v.m_eMode, kInAir);
    EXPECT_EQ(v.m_pVehicleParams, &setup->m_VehicleParams);
    EXPECT_EQ(v.m_pOnWheelsParams, &setup->m_VehicleOnWheelsParams);
    // Changing the mode by hand makes a repeated switch visible: if the second call were carried
    // out, it would put kInAir back.
    v.m_eMode = kAsTraffic; // a mode step changed it
    v.SetUseRevengeVehicle(true);
    EXPECT_EQ(v.m_eMode, kAsTraffic) << "a repeated call does nothing";
    v.SetUseRevengeVehicle(false);
    EXPECT_EQ(v.m_eMode, kOnWheels);
}

// A reset during the special move puts the racer's own handling back, so
// the transformed vehicle's does not outlive it.
TEST_F(VehicleTest, AResetDuringTheSpecialMoveRestoresTheRacersOwnRecords)
{
    // With both records present the switch exchanges the pointers, unlike in the test above where
    // they stay.
    setup->m_pRevengeVehicleParams = new VehicleParams;
    setup->m_pRevengeVehicleOnWheelsParams = new VehicleOnWheelsParams;
    setup->m_eVehicleRevengeMode = kInAir;
    Vehicle& v = Make();
    v.SetUseRevengeVehicle(true);
    EXPECT_EQ(v.m_pVehicleParams, setup->m_pRevengeVehicleParams);
    EXPECT_EQ(v.m_pOnWheelsParams, setup->m_pRevengeVehicleOnWheelsParams);
    v.Reset();
    // The reset has to clear the flags along with the pointers. A flag left set would make the
    // next switch to the special move look like a repeat and be ignored.
    EXPECT_EQ(v.m_uFlags, 0u);
    EXPECT_EQ(v.m_eMode, kOnWheels);
    EXPECT_EQ(v.m_pVehicleParams, &setup->m_VehicleParams);
    EXPECT_EQ(v.m_pOnWheelsParams, &setup->m_VehicleOnWheelsParams);
    // Switching off after the reset has nothing left to undo and must leave the racer's records
    // alone. The full round trip that follows shows that switching still works afterwards.
    v.SetUseRevengeVehicle(false);
    EXPECT_EQ(v.m_pVehicleParams, &setup->m_VehicleParams);
    v.SetUseRevengeVehicle(true);
    v.SetUseRevengeVehicle(false);
    EXPECT_EQ(v.m_pVehicleParams, &setup->m_VehicleParams);
    EXPECT_EQ(v.m_eMode, kOnWheels);
}

TEST_F(VehicleTest, TheTopSpeedIsTheApproximateMaximumPerSecond)
{
    setup->m_VehicleParams.fApproxMaxSpeed = 1.5f;
    // The tuning is in distance per step, and at 50 steps a second 1.5 becomes 75. Without a boost
    // running the boost factor is 0.
    EXPECT_FLOAT_EQ(Make().GetMaxSpeedMps(), 75.0f);
    EXPECT_EQ(vehicle->GetSpeedBoostFactor(), 0.0f);
}

// Records each request to stop a vibration as text, "controller:slot" followed by + when it may
// finish and - when it is cut off, so that one comparison covers number, order and arguments.
class StopCounter : public VehicleInputHooks {
public:
    void StopVibration(int32_t controller, int32_t slot, bool letFinish) override
    {
        stops.push_back(std::to_string(controller) + ":" + std::to_string(slot) + (letFinish ? "+" : "-"));
    }
    std::vector<std::string> stops;
};

TEST_F(VehicleTest, AResetStopsTheRumbleOfTheRacersPad)
{
    StopCounter hooks;
    // The hooks are a global pointer to a local object, so they are cleared again before this test
    // returns; the vehicle is torn down later than that.
    VehicleInputHooks::Set(&hooks);
    Vehicle& v = Make();
    control.m_uiPadNum = 2;
    v.Reset();
    // Without a pad the reset must not ask for anything, so the list keeps the single entry from
    // pad 2: slot 7, allowed to finish.
    control.m_uiPadNum = ControlData::kNoPad;
    v.Reset();
    VehicleInputHooks::Set(nullptr);
    EXPECT_EQ(hooks.stops, std::vector<std::string>{"2:7+"});
}

TEST_F(VehicleTest, AResetCancelsTheDriftAndInAnOnlineMatchTheNetworkDrift)
{
    Vehicle& v = Make();
    // A drift in progress is written by hand, with state, angle and count all away from their rest
    // values, so that each one shows whether the reset reached it.
    v.m_eDriftState = static_cast<DriftState_t>(2);
    v.m_fDriftAngle = 0.4f;
    v.m_uDriftCount = 3;
    racer->m_bNetDrifting = true;
    v.Reset();
    EXPECT_EQ(v.m_eDriftState, kNoDrift);
    EXPECT_EQ(v.m_fDriftAngle.v, 0.0f);
    EXPECT_EQ(v.m_uDriftCount, 0u);
    EXPECT_TRUE(racer->m_bNetDrifting) << "offline it is not the vehicle's";
    // ResetDrift is called directly this time: it is the part that clears the network flag, and it
    // does so only in an online match. The brake timer keeps the 8 seconds from the reset.
    racer->onlineMatch = true;
    v.ResetDrift();
    EXPECT_FALSE(racer->m_bNetDrifting);
    EXPECT_EQ(v.m_fBrakeHeldTime.v, 8.0f);
}

TEST_F(VehicleTest, TheMagicPushCarriesThreeProbeRays)
{
    Vehicle& v = Make();
    const VehicleMagicPush& push = *v.m_pMagicPush;
    // The expected layout of the rays. Axis 0 is X and axis 2 is Z, and the negative flag goes
    // with the origin on the -X side. The forward ray answers with both a push and a turn, while
    // the side rays push twice as hard and do not turn the car.
    const struct {
        const VehicleMagicPush::Ray& ray;
        KoVector3 origin;
        int32_t axis;
        bool negative;
        float linear, rotational;
    } rays[] = {{push.m_forwardRay, {0.0f, 0.0f, 1.0f}, 2, false, 1.0f, 1.0f},
                {push.m_leftRay, {-1.0f, 0.0f, 0.0f}, 0, true, 2.0f, 0.0f},
                {push.m_rightRay, {1.0f, 0.0f, 0.0f}, 0, false, 2.0f, 0.0f}};
    // Length, test frequency and an empty contact are common to the three rays, and each one
    // points back to the push object that holds it.
    for (const auto& r : rays) {
        EXPECT_EQ(r.ray.m_pOuter, &push);
        EXPECT_EQ(r.ray.m_vCarSpaceUnscaledOrigin, r.origin);
        EXPECT_EQ(r.ray.m_iWorldSpaceAxis, r.axis);
        EXPECT_EQ(r.ray.m_bWorldSpaceAxisNegative, r.negative);
        EXPECT_EQ(r.ray.m_fvLinearResponseScale.v, r.linear);
        EXPECT_EQ(r.ray.m_fvRotationalResponseScale.v, r.rotational);
        EXPECT_EQ(r.ray.m_fvRayLength.v, 5.0f);
        EXPECT_EQ(r.ray.m_uTestFrequency, 1u);
        EXPECT_FALSE(r.ray.m_contact.IsHit());
    }
}

} // namespace
