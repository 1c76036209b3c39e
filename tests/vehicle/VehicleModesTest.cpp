#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../collision/FakeBody.h"
#include "VehicleFixture.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"

namespace {

constexpr float kRadius = 0.28f;

// A vehicle with a kart's wheels, 0.28 m ones.
class VehicleModes : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        GiveKartWheels(kRadius);
        setup->m_bVehicleModesAvailable[kOnWheels] = true;
    }
    // On the ground, facing +Z in the body's frame.
    Vehicle& Driving()
    {
        Vehicle& v = Make();
        v.m_bOnGround = true;
        v.m_eMode = kNotUsed;
        racer->m_vTravelDirection = KoVector3(0.0f, 0.0f, 1.0f);
        v.CalcCoreTransforms();
        return v;
    }
    // Travelling `speed` metres a step at `angle` from the heading (to the
    // right for a positive angle), in drift phase `phase`.
    void Travel(Vehicle& v, float speed, float angle, uint32_t phase)
    {
        const KoVector3 d(-std::sin(angle), 0.0f, std::cos(angle));
        racer->m_vLinearVelocity = d * (speed / kStep);
        racer->m_vTravelVelocity = d * speed;
        racer->m_fSpeed = speed;
        v.m_eDriftState = static_cast<DriftState_t>(phase);
    }
};

// Too slow over the ground, or in travel, the drift ends and its mini-boost
// charges go with it.
TEST_F(VehicleModes, ASlowDriftEndsAndLosesItsCharge)
{
    for (const bool slowTravel : {false, true}) {
        Vehicle& v = Driving();
        Travel(v, slowTravel ? 0.5f : 0.05f, 0.3f, 2);
        if (slowTravel)
            racer->m_vTravelVelocity = KoVector3(0.0f, 0.0f, 0.05f);
        v.m_pCarEngine->m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift] = 1.5f;
        v.UpdateDrifting();
        EXPECT_EQ(v.m_eDriftState, kNoDrift) << slowTravel;
        EXPECT_EQ(v.m_pCarEngine->m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, 0.0f);
    }
}

// Entering a drift, a pad's first steer fixes the side; a steering wheel may
// change it while the angle is short of the limit.
TEST_F(VehicleModes, OnlyAWheelOrARemoteChangesTheDriftSideWhileEntering)
{
    for (const bool wheel : {false, true}) {
        Vehicle& v = Driving();
        racer->steeringWheel = wheel;
        Travel(v, 0.6f, 0.1f, 1);
        v.m_fDriftEnteringSteer = 0.6f; // to the left
        control.m_pkfLeftRight.m_Data = 1.0f; // hard right
        v.UpdateDrifting();
        EXPECT_EQ(v.m_fDriftEnteringSteer.v, wheel ? -1.0f : 0.6f);
    }
}

// While drifting at less than 0.25 rad the drift charges no mini-boost; at
// a wider angle the charge stays.
TEST_F(VehicleModes, ANarrowDriftChargesNothing)
{
    for (const float angle : {0.2f, 0.4f}) {
        Vehicle& v = Driving();
        Travel(v, 0.6f, angle, 2);
        v.m_fBrakeHeldTime = 1.0f;
        v.m_pCarEngine->m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift] = 0.7f;
        v.UpdateDrifting();
        EXPECT_EQ(v.m_pCarEngine->m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift].v, angle < 0.25f ? 0.0f : 0.7f);
    }
}

// Holding to drift, letting go of the button moves the drift to its exit,
// and the drift's own yaw rate never passes 0.1 a step.
TEST_F(VehicleModes, LettingGoExitsAndTheDriftSpeedStaysWithinATenth)
{
    setup->m_VehicleParams.fDriftDriftingSpring = 10.0f;
    Vehicle& v = Driving();
    Travel(v, 0.6f, 0.4f, 2);
    v.m_fDriftEnteringSteer = -1.0f;
    v.m_fBrakeHeldTime = 1.0f;
    for (int i = 0; i < 5; ++i) {
        Travel(v, 0.6f, 0.4f, 2);
        v.UpdateDrifting();
        EXPECT_LE(std::fabs(v.m_fDriftSpeed.v), 0.1f);
    }
    EXPECT_EQ(std::fabs(v.m_fDriftSpeed.v), 0.1f) << "pressed against the limit";
    ASSERT_TRUE(RaceSwitches::g_bHoldToDrift);
    v.m_fBrakeHeldTime = 0.0f;
    v.UpdateDrifting();
    EXPECT_EQ(v.m_eDriftState, static_cast<DriftState_t>(3));
}

// Without steering or a curve there is no yaw; steering turns the kart
// about its rear axle, which stays where it is.
TEST_F(VehicleModes, SteeringYawsAboutTheRearAxle)
{
    Vehicle& v = Driving();
    v.m_eMode = kOnWheels;
    racer->m_fSpeed = 0.5f;
    v.UpdateOnWheelsOrientation();
    EXPECT_EQ(v.m_vTurnDeltaAngularVelocity, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(v.m_vTurnDeltaLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
    racer->m_fSteering = 1.0f;
    v.UpdateOnWheelsOrientation();
    const float yaw = v.m_vTurnDeltaAngularVelocity.y * kStep;
    EXPECT_NEAR(yaw, v.CalcMaxTurn().v, 1e-6f);
    // The rear axle turned about the origin, then moved back by the delta.
    const KoVector3 axle(0.0f, 0.0f, -0.6f);
    const KoVector3 turned(-0.6f * std::sin(yaw), 0.0f, -0.6f * std::cos(yaw));
    EXPECT_NEAR((turned + v.m_vTurnDeltaLinearVelocity - axle).GetLength().v, 0.0f, 1e-3f);
}

// A kart at a standstill keeps no creep along the ground.
TEST_F(VehicleModes, AStandingKartKeepsNoCreep)
{
    Vehicle& v = Driving();
    v.m_eMode = kOnWheels;
    racer->m_vLinearVelocity = KoVector3(0.00004f, -0.2f, -0.00003f); // under a millionth of a metre a step
    v.UpdateOnWheels();
    EXPECT_EQ(racer->m_vLinearVelocity.x, 0.0f);
    EXPECT_EQ(racer->m_vLinearVelocity.z, 0.0f);
    EXPECT_NE(racer->m_vLinearVelocity.y, 0.0f);
}

// The in-air mode's flight height grows with speed past 60 mph to 1.5 m;
// its bank follows the steering, or a drift's side and amount.
TEST_F(VehicleModes, TheAirModeFliesHigherWithSpeedAndBanksWithSteeringAndDrift)
{
    struct Height {
        float speed; // metres per step: 60 mph, and past 210
        float height;
    } const heights[] = {{0.536f, 0.0f}, {2.9f, 1.5f}};
    for (const Height& h : heights) {
        Vehicle& v = Driving();
        v.m_eMode = kInAir;
        racer->m_fSpeed = h.speed;
        for (int i = 0; i < 300; ++i)
            v.UpdateInAir();
        EXPECT_NEAR(v.m_fCurrentFlightHeight.v, h.height, 1e-3f) << h.speed;
    }
    struct Bank {
        float leftRight;
        DriftState_t drift;
        float roll;
    } const banks[] = {{1.0f, kNoDrift, 0.5f}, {0.0f, kDriftingRight, 1.0f / 3.0f + 0.25f}, {0.0f, kDriftingLeft, -(1.0f / 3.0f + 0.25f)}};
    for (const Bank& b : banks) {
        Vehicle& v = Driving();
        racer->m_fSpeed = 2.9f;
        control.m_pkfLeftRight.m_Data = b.leftRight;
        racer->m_eDriftState = b.drift;
        racer->m_fDriftAmount = 1.0f;
        for (int i = 0; i < 300; ++i)
            v.UpdateInAirRoll();
        EXPECT_NEAR(v.m_fPlaneRoll.v, b.roll, 1e-3f) << b.leftRight << " " << b.drift;
    }
    control.m_pkfLeftRight.m_Data = 0.0f;
}

// Air steering fades in from nothing on the first airborne step, 0.05 a step,
// turning the velocity without changing its speed; a jolt cuts it.
TEST_F(VehicleModes, AirSteeringFadesInTurnsTheVelocityAndAJoltCutsIt)
{
    Vehicle& v = Driving();
    v.m_bOnGround = false;
    v.m_fPredictedTimeToLand = 0.5f;
    v.m_fDriftTurn = 0.0f;
    racer->m_fSteering = 1.0f;
    racer->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 20.0f);
    v.ApplyInAirJinkForce(kStep);
    EXPECT_EQ(racer->m_vLinearVelocity, KoVector3(0.0f, 0.0f, 20.0f)) << "no steering yet";
    EXPECT_NEAR(v.m_fControlFadeInFactor.v, 0.05f, 1e-7f);
    v.ApplyInAirJinkForce(kStep);
    EXPECT_NEAR(v.m_fControlFadeInFactor.v, 0.1f, 1e-7f);
    EXPECT_GT(racer->m_vLinearVelocity.x, 0.0f) << "to the left";
    EXPECT_NEAR(racer->m_vLinearVelocity.GetLength().v, 20.0f, 1e-3f);
    for (int i = 0; i < 30; ++i)
        v.ApplyInAirJinkForce(kStep);
    EXPECT_LT(v.m_fControlFadeInFactor.v, 1.05f);
    EXPECT_GE(v.m_fControlFadeInFactor.v, 1.0f);
    racer->joltBoosting = true;
    v.ApplyInAirJinkForce(kStep);
    EXPECT_EQ(v.m_fControlFadeInFactor.v, 0.0f);
}

// The wheels over boxes in a collision world: a ground of two boxes with a
// hole under the front-left wheel.
class VehicleOnGround : public VehicleModes {
protected:
    void SetUp() override
    {
        VehicleModes::SetUp();
        g_pCollisionWorld = &m_world;
        m_ground.m_uPhysObjectType = 0x1;
        m_track = std::make_unique<FakeBody>(kTypeCircuit);
        m_track->SetFlag(CollidableBody::kIsStatic, true);
        AddBox(KoVector3(0.0f, -1.0f, -2.0f), KoVector3(3.0f, 1.0f, 2.0f)); // under the rear wheels
        AddBox(KoVector3(-1.5f, -1.0f, 1.5f), KoVector3(1.5f, 1.0f, 1.5f)); // under the front right
        m_track->SetIsActive(true);
    }
    void TearDown() override
    {
        delete vehicle;
        vehicle = nullptr;
        m_track.reset();
        g_pCollisionWorld = nullptr;
        VehicleModes::TearDown();
    }
    void AddBox(const KoVector3& centre, const KoVector3& half)
    {
        KoMatrix44 at = KoMatrix44Constants::g_IDENTITY;
        at.SetTranslation(centre);
        m_track->Attach(new EmCollShapeBox(half), &m_ground, &m_world, at);
    }
    // The kart with its axles `height` over the ground, falling at `fall`.
    Vehicle& Over(float height, float fall)
    {
        Vehicle& v = Make(KoVector3(0.0f, height, 0.0f));
        v.m_eMode = kOnWheels;
        racer->m_vLinearVelocity = KoVector3(0.0f, -fall, 0.0f);
        racer->m_vMyGravity = KoVector3(0.0f, -0.008f, 0.0f);
        v.CalcCoreTransforms();
        v.UpdateWheelPositions();
        return v;
    }

    EmCollisionWorld m_world;
    EmCollisionObjSetup m_ground{Hash("ground")};
    std::unique_ptr<FakeBody> m_track;
};

// The wheel over the hole borrows the ground of the other front wheel and
// touches at its height.
TEST_F(VehicleOnGround, AWheelOverAHoleTakesItsNeighboursGround)
{
    Vehicle& v = Over(kRadius, 0.0f);
    EXPECT_EQ(v.m_uNumWheelsOnGround, 4u);
    EXPECT_TRUE(v.m_bOnGround);
    EXPECT_TRUE(v.m_bVehicleLanded);
    const WheelData_t& fl = v.m_wheel[kWheelFL];
    EXPECT_TRUE(fl.m_bOnGround);
    EXPECT_EQ(fl.m_pSurface, nullptr);
    EXPECT_NEAR(fl.m_vHitGroundPos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(fl.m_vHitGroundPos.x, 0.55f, 1e-5f) << "under its own axle";
    EXPECT_NEAR(fl.m_fSuspensionPos.v, 0.0f, 1e-5f);
    EXPECT_EQ(v.m_fGroundSpeed.v, 1.0f) << "no surface, and its neighbour's: full speed";
    EXPECT_EQ(v.m_fGroundGrip.v, 1.0f);
}

// Landing hard with every wheel pressed past its stop re-seats the body on
// its wheels and stops the fall in that step.
TEST_F(VehicleOnGround, ALandingPastTheStopsOnAllSidesStopsTheFall)
{
    Vehicle& v = Over(kRadius - 0.2f, 3.0f);
    EXPECT_EQ(v.m_uNumWheelsOnGround, 4u);
    EXPECT_GE(v.m_iOnWheelsNeedReposition, 0);
    for (const WheelData_t& wheel : v.m_wheel)
        EXPECT_EQ(wheel.m_fSuspensionPos.v, 0.08f);
    v.ApplyOnWheelsSuspensionForces();
    EXPECT_GT(racer->m_vLinearVelocity.y, 0.0f) << "the fall is over";
    // Within the rotation tables' step.
    EXPECT_NEAR(racer->m_vPosition.y, kRadius - 0.08f, 1e-3f) << "seated at the stops";
}

// The wheel rays refresh their candidates every other cast; on a track they
// re-test their last triangle in between, in an arena they test in full.
TEST_F(VehicleOnGround, InAnArenaEveryWheelCastIsAFullTest)
{
    for (const bool arena : {false, true}) {
        Circuit::ms_bIsArena = arena;
        Vehicle& v = Make();
        for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
            EXPECT_EQ(v.m_wheelRays[i].m_uFullTestInterval, arena ? 1u : 0xFFFFFFFFu);
            EXPECT_EQ(v.m_wheelRays[i].m_uSAPTestInterval, 2u);
            EXPECT_TRUE(v.m_wheelRays[i].IsInBroadPhase());
        }
    }
    Circuit::ms_bIsArena = false;
}

// The car viewer, while it answers the wheel rays, puts the wheels on its
// own ground and surface, whatever the collision world holds.
TEST_F(VehicleOnGround, TheCarViewersGroundAnswersTheWheelRays)
{
    Vehicle::ms_pCarViewerRayTest = [](const KoVector3& top, const KoVector3&, const KoFloatInVec&, KoVector3* point,
                                       KoVector3* normal, uint32_t* surface) {
        *point = KoVector3(top.x, 0.1f, top.z);
        *normal = KoVector3(0.0f, 1.0f, 0.0f);
        *surface = 0x1234u;
        return true;
    };
    Vehicle& v = Over(kRadius + 0.1f, 0.0f);
    Vehicle::ms_pCarViewerRayTest = nullptr;
    EXPECT_EQ(v.m_uNumWheelsOnGround, 4u);
    for (const WheelData_t& wheel : v.m_wheel) {
        EXPECT_TRUE(wheel.m_bOnGround);
        EXPECT_EQ(wheel.m_uSurfaceType, 0x1234u);
        EXPECT_NEAR(wheel.m_vHitGroundPos.y, 0.1f, 1e-6f);
        EXPECT_NEAR(wheel.m_fSuspensionPos.v, 0.0f, 1e-5f);
    }
}

} // namespace
