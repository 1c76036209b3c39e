#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VehicleFixture.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "framework/Settings.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// A vehicle on the ground in the body's frame, heading +Z (its left +X),
// with the engine running in first gear.
class VehicleHandling : public VehicleFixture {
protected:
    Vehicle& OnTheGround()
    {
        Vehicle& v = Make();
        v.m_bOnGround = true;
        v.m_eMode = kNotUsed;
        racer->m_vTravelDirection = KoVector3(0.0f, 0.0f, 1.0f);
        v.CalcCoreTransforms();
        BKTCarEngine& e = *v.m_pCarEngine;
        e.m_eEngineStatus = e_ENGINE_RUNNING;
        e.m_fCurrRpm = 3000.0f;
        return v;
    }
};

// Resting on a slope with the pedals off: the step keeps only motion along
// the ground's normal and stops the wheels; a pressed pedal keeps it going.
TEST_F(VehicleHandling, AtRestWithThePedalsReleasedTheVehicleStaysOnASlope)
{
    for (const float pedal : {0.0f, 1.0f}) {
        Vehicle& v = OnTheGround();
        v.m_vGroundNormal = KoVector3(0.0f, 0.8f, -0.6f);
        racer->m_fBrake = pedal;
        racer->m_vLinearVelocity = KoVector3(0.0f, -0.03f, -0.04f) + v.m_vGroundNormal * 0.5f; // sliding down slowly
        v.m_fWheelAngVel[kWheelRL] = 0.3f;
        v.UpdateVelocity();
        if (pedal == 0.0f) {
            EXPECT_NEAR((racer->m_vLinearVelocity - v.m_vGroundNormal * 0.5f).GetLength().v, 0.0f, 1e-6f);
            EXPECT_EQ(v.m_fWheelAngVel[kWheelRL].v, 0.0f);
        } else {
            EXPECT_NEAR(racer->m_vLinearVelocity.z, -0.04f + 0.5f * -0.6f, 1e-6f) << "braking, it slides on";
        }
    }
}

// Reverse gear swaps the pedals: the brake drives. A boost in reverse gives
// no drive and full brake.
TEST_F(VehicleHandling, InReverseThePedalsSwapAndABoostBrakes)
{
    struct Case {
        bool boost;
        float accel; // the engine's pedal
    } const cases[] = {{false, 1.0f}, {true, 0.0f}};
    for (const Case& c : cases) {
        Vehicle& v = OnTheGround();
        BKTCarEngine& e = *v.m_pCarEngine;
        e.m_uCurrentGear = 0;
        e.m_bDashActive = c.boost;
        racer->m_fBrake = 1.0f;
        racer->m_fAccelerator = 0.0f;
        racer->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 1.0f); // rolling forwards
        for (KoFloatInVec& w : v.m_fWheelAngVel)
            w = 1.0f;
        v.ApplyControlsToEngine(kStep);
        EXPECT_EQ(e.m_fAccel.v, c.accel) << c.boost;
        EXPECT_EQ(e.m_fClutch.v, 0.0f);
        EXPECT_LT(v.m_vForce.z, 0.0f) << "backwards, driving or braking: " << c.boost;
    }
}

// Super steering holds the turning circle at most 0.3 of the way to its
// widest, whatever the speed.
TEST_F(VehicleHandling, SuperSteeringCapsTheTurningCircle)
{
    setup->m_VehicleParams.fMinTurningCircle = 5.0f;
    setup->m_VehicleParams.fMaxTurningCircle = 45.0f;
    setup->m_VehicleParams.fTurnFallOffStart = 0.1f;
    setup->m_VehicleParams.fTurnFallOffEnd = 0.7f;
    Vehicle& v = OnTheGround();
    racer->m_fAccelerator = 1.0f;
    for (const float speed : {0.05f, 0.4f, 1.0f, 2.0f}) {
        racer->m_fSpeed = speed;
        control.m_bSuperSteeringEnabled = false;
        const float normal = speed / v.CalcMaxTurn().v;
        control.m_bSuperSteeringEnabled = true;
        const float super = speed / v.CalcMaxTurn().v;
        EXPECT_NEAR(super, std::min(normal, 5.0f + 40.0f * 0.3f), 1e-4f) << speed;
    }
}

// Over a lowered limit, the limiter comes down by 1/16 of the gap to the
// unlimited speed per second: the gap shows how boosts move that speed.
// The mini-boost adds to the multiplier, the other boosts multiply it, and
// a multiplier of 1 or less leaves the top speed alone.
TEST_F(VehicleHandling, BoostsMultiplyTheTopSpeedAndTheMiniBoostAddsToIt)
{
    setup->m_VehicleParams.fApproxMaxSpeed = 1.0f;
    EngineParams& ep = setup->m_EngineParams;
    ep.fBoost_MaxAngVelocityMultiplier_Normal = 1.5f;
    ep.fBoost_MaxAngVelocityMultiplier_Zipper = 2.0f;
    ep.fBoost_MaxAngVelocityMultiplier_SuperDash = 0.8f;
    ep.fBoost_ExtraAngVelocityMultiplier_Mini = 0.5f;
    struct Case {
        const char* what;
        bool dash, zipper, superDash, mini;
        float topSpeed; // metres per step
    } const cases[] = {
        {"none", false, false, false, false, 1.0f},
        {"a dash", true, false, false, false, 1.5f},
        {"a dash and a zipper", true, true, false, false, 3.0f},
        {"a dash and a mini-boost", true, false, false, true, 2.0f},
        {"a super dash slower than 1", false, false, true, false, 1.0f},
    };
    for (const Case& c : cases) {
        Vehicle& v = OnTheGround();
        BKTCarEngine& e = *v.m_pCarEngine;
        e.m_bDashActive = c.dash;
        e.m_bZipperDashActive = c.zipper;
        e.m_bSuperDashActive = c.superDash;
        e.m_bMiniBoostActive = c.mini;
        e.m_fMiniBoostFactor = 1.0f;
        v.m_fSpeedLimitFraction = 0.5f;
        racer->m_fSpeed = 5.0f;
        racer->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 5.0f / kStep);
        v.ApplySpeedLimiter();
        const float change = racer->m_vLinearVelocity.z - 5.0f / kStep;
        EXPECT_NEAR(change, -0.5f * c.topSpeed / 16.0f, 1e-4f) << c.what;
    }
}

// Sideways grip takes at most the reference slide, scaled: by 2 with sliding
// switched off, by nothing during a glancing collision.
TEST_F(VehicleHandling, SidewaysGripIsFixedWithoutSlidingAndGoneInAGlance)
{
    VehicleParams& p = setup->m_VehicleParams;
    p.fMinTurningCircle = 10.0f;
    p.fMaxTurningCircle = 10.0f;
    p.fApproxMaxSpeed = 2.0f;
    const float reference = 2.5f * KoSinLookup(0.25f); // 1.25 x top speed, turning on 10 m
    struct Case {
        const char* what;
        bool sliding;
        RacerBody::CollisionType_t collision;
        float taken;
    } const cases[] = {
        {"sliding off", false, RacerBody::kNoCollision, 2.0f * reference},
        {"a glance", true, RacerBody::kGlance, 0.0f},
        {"a glance, sliding off", false, RacerBody::kGlance, 0.0f},
    };
    for (const Case& c : cases) {
        Vehicle& v = OnTheGround();
        control.m_bSlidingEnabled = c.sliding;
        racer->m_eCollisionType = c.collision;
        racer->m_fCollisionTimer = 0.5f;
        racer->m_vLinearVelocity = KoVector3(5.0f / kStep, 0.0f, 0.0f); // 5 m a step to the left
        racer->m_vScaledLinearVelocity = racer->m_vLinearVelocity * kStep;
        v.ApplySidewaysFriction(true);
        EXPECT_NEAR(5.0f - racer->m_vLinearVelocity.x * kStep, c.taken, 1e-5f) << c.what;
        EXPECT_EQ(v.m_fSkidSpeedFactor.v, 1.0f);
    }
    control.m_bSlidingEnabled = true;
}

// The spin correction takes its share of the yaw spin, more while colliding.
TEST_F(VehicleHandling, SpinIsDampedByTheTuningsRateOrFasterInACollision)
{
    setup->m_VehicleParams.fSpinCorrectionRate = 0.2f;
    for (const float timer : {0.0f, 1.0f}) {
        Vehicle& v = OnTheGround();
        racer->m_fCollisionTimer = timer;
        racer->m_vRotationalVelocity = KoVector3(0.3f, 2.0f, 0.0f);
        v.LimitRotationalSpin();
        EXPECT_NEAR(racer->m_vRotationalVelocity.y, timer > 0.0f ? 1.0f : 1.6f, 1e-6f);
        EXPECT_EQ(racer->m_vRotationalVelocity.x, 0.3f) << "only the yaw";
    }
}

// Installed as the controller hooks, counts rumble stops.
class RumbleCounter : public VehicleInputHooks {
public:
    void StopVibration(int32_t, int32_t slot, bool) override { stops += slot == 2 ? 1 : 0; }
    int stops = 0;
};

// A boost makes the racer invulnerable while it runs; when it ends a human
// racer's boost rumble stops, a ghost's never.
TEST_F(VehicleHandling, BoostsProtectTheRacerAndGhostsNeverRumble)
{
    RumbleCounter hooks;
    VehicleInputHooks::Set(&hooks);
    for (const bool ghost : {false, true}) {
        Vehicle& v = OnTheGround();
        racer->m_bIsGhostCar = ghost;
        hooks.stops = 0;
        v.m_pCarEngine->m_bDashActive = true;
        v.UpdateEngineBoost();
        EXPECT_EQ(racer->m_uInvulnerabilityFlags & 1u, 1u);
        v.m_pCarEngine->m_bDashActive = false;
        v.UpdateEngineBoost();
        EXPECT_EQ(racer->m_uInvulnerabilityFlags & 1u, 0u);
        EXPECT_EQ(hooks.stops, ghost ? 0 : 1);
    }
    VehicleInputHooks::Set(nullptr);
}

// A drift charges the mini-boost (faster with counter-steer) unless the
// setting forbids it; two levels gained at once are one level-rise; a
// charge already made still fires when the drift button is let go.
TEST_F(VehicleHandling, DriftsChargeTheMiniBoostOneLevelRiseAtATime)
{
    setup->m_EngineParams.fMiniBoost_DriftChargeTime = 1.0f;
    Vehicle& v = OnTheGround();
    BKTCarEngine& e = *v.m_pCarEngine;
    v.m_eDriftState = static_cast<DriftState_t>(2);
    v.m_fDriftOppositeLock = -1.0f;
    v.m_fBrakeHeldTime = 0.5f; // the drift button held
    v.UpdateEngineBoost();
    EXPECT_NEAR(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, kStep * 1.5f, 1e-6f);

    e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift] = 2.5f; // two levels in one step
    racer->reactions.clear();
    v.UpdateEngineBoost();
    EXPECT_EQ(std::count(racer->reactions.begin(), racer->reactions.end(), Hash("MiniBoostUp")), 1);
    v.UpdateEngineBoost();
    EXPECT_EQ(std::count(racer->reactions.begin(), racer->reactions.end(), Hash("MiniBoostUp")), 1);

    g_GameSettings.Set(Hash("DisableMiniBoost"), 1u);
    const float charged = e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v;
    v.UpdateEngineBoost();
    EXPECT_EQ(e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, charged) << "no charge";
    // Hold-to-drift: letting the button go releases it, whatever the phase.
    v.m_fBrakeHeldTime = 0.0f;
    v.UpdateEngineBoost();
    EXPECT_TRUE(e.m_bMiniBoostActive);
    EXPECT_EQ(racer->reactions.back(), Hash("TriggerMiniBoost"));
    g_GameSettings.Set(Hash("DisableMiniBoost"), 0u);
}

} // namespace
