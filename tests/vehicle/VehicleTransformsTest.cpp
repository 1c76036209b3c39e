/*
 * Checks the poses a vehicle works out from its racer's body: the travel frame, the direction its
 * wheels push in, where its models are drawn, the blend between physics steps and the drawn
 * suspension of each wheel. The tests take a vehicle from the fixture's Make, write the fields of
 * the vehicle and racer by hand, run the step under test and read back the fields it left. Values
 * that belong to the setup are written before Make. Exact comparison is kept for values that are
 * copied or clamped, and a tolerance covers most of those that are calculated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VehicleFixture.h"

namespace {

class VehicleTransforms : public VehicleFixture {};

// The length of the difference puts one tolerance on all three components together.
float Distance(const KoVector3& a, const KoVector3& b) { return (a - b).GetLength().v; }

// The travel frame stands on the body's up axis and the racer's travel
// direction; the drift travels along whichever the vehicle is doing.
TEST_F(VehicleTransforms, TheDriftTravelDirectionFollowsWhatTheVehicleIsDoing)
{
    // Half a radian of yaw keeps the body's forward row apart from the travel direction, which
    // lies about 0.64 rad off +Z, so a case cannot pass with the wrong one of the two.
    KoQuaternion turned;
    turned.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), 0.5f);
    // Already of unit length (0.36 + 0.64 = 1) and level, so it can come back unchanged as the
    // frame's forward row.
    const KoVector3 travel = KoVector3(0.6f, 0.0f, 0.8f);
    // A drift state counts only on the ground, where the collision helper also makes the velocity
    // win over the body's forward. In the air the velocity decides while it is large enough: (0,
    // -2, 0) gives (0, -1, 0), but at a speed of 0.05 the body's forward is used instead.
    struct Case {
        const char* what;
        bool onGround, drifting, collisionHelper;
        KoVector3 velocity;
        int expected; // 0 travel, 1 body forward, 2 velocity
    } const cases[] = {
        {"drifting on the ground", true, true, false, {0.0f, 0.0f, 0.0f}, 0},
        {"on the ground", true, false, false, {3.0f, 0.0f, 0.0f}, 1},
        {"recovering from a hit", true, false, true, {3.0f, 0.0f, 0.0f}, 2},
        {"flying", false, true, false, {0.0f, -2.0f, 0.0f}, 2},
        {"flying slowly", false, false, false, {0.0f, 0.05f, 0.0f}, 1},
    };
    for (const Case& c : cases) {
        Vehicle& v = Make(KoVector3(1.0f, 2.0f, 3.0f), turned);
        v.m_eMode = kNotUsed; // a mode without frames of its own: the body's
        racer->m_vTravelDirection = travel;
        racer->m_vTravelVelocity = c.velocity;
        racer->collisionHelper = c.collisionHelper;
        v.m_bOnGround = c.onGround;
        // Any drift state that tells itself apart from kNoDrift would do here; the wheel force
        // test below uses 1 for the same purpose.
        v.m_eDriftState = c.drifting ? static_cast<DriftState_t>(2) : kNoDrift;
        v.CalcCoreTransforms();
        const KoMatrix44& world = racer->GetWorldTransform();
        EXPECT_EQ(v.m_mTravelTransform.GetRowZ().AsKoVector3(), travel) << c.what;
        EXPECT_EQ(v.m_mTravelTransform.GetRowW().AsKoVector3(), KoVector3(1.0f, 2.0f, 3.0f));
        // The side row is up cross forward, in that order; swapped, the frame would be mirrored.
        // With up (0, 1, 0) and travel (0.6, 0, 0.8) it is (0.8, 0, -0.6).
        EXPECT_NEAR(Distance(v.m_mTravelTransform.GetRowX().AsKoVector3(),
                             world.GetRowY().AsKoVector3().CrossProduct(travel)), 0.0f, 1e-6f);
        // Indexed by Case::expected. The drifting case has no velocity, so its third entry is
        // built but not compared.
        const KoVector3 expected[] = {travel, world.GetRowZ().AsKoVector3(), c.velocity.GetNormalised()};
        EXPECT_NEAR(Distance(v.m_vDriftTravelDir, expected[c.expected]), 0.0f, 1e-6f) << c.what;
    }
}

// One vehicle gains a condition at a time, and each overrides the one before: body forward in the
// air, the racer's travel direction on the ground, the drift direction once a drift state is set.
TEST_F(VehicleTransforms, WheelForcesFollowTheDriftTheTravelOrTheBody)
{
    KoQuaternion turned;
    turned.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), 0.5f);
    Vehicle& v = Make(KoVector3(0.0f, 0.0f, 0.0f), turned);
    v.m_eMode = kNotUsed; // a mode without frames of its own: the body's
    racer->m_vTravelDirection = KoVector3(1.0f, 0.0f, 0.0f);
    v.CalcCoreTransforms();
    const KoVector3 bodyForward = racer->GetWorldTransform().GetRowZ().AsKoVector3();
    EXPECT_EQ(v.CalculateWheelForceDirection(), bodyForward) << "in the air";
    v.m_bOnGround = true;
    EXPECT_EQ(v.CalculateWheelForceDirection(), KoVector3(1.0f, 0.0f, 0.0f));
    v.m_eDriftState = static_cast<DriftState_t>(1);
    // Written after CalcCoreTransforms, which works out this field itself. It points away from
    // both the body and the travel direction, so only the drift can give this answer.
    v.m_vDriftTravelDir = KoVector3(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(v.CalculateWheelForceDirection(), KoVector3(0.0f, 0.0f, -1.0f));
}

// Models drawn without suspension sink onto the road over a quarter of a
// second, and rise back as slowly.
TEST_F(VehicleTransforms, TheModelsLoseTheirSuspensionOverAQuarterSecond)
{
    Vehicle& v = Make(KoVector3(0.0f, 1.0f, 0.0f));
    // A single wheel at -0.2 lowers the models by the full 0.2 in the end, not by a quarter of it.
    v.m_wheel[kWheelFL].m_fSuspensionPos = -0.2f;
    racer->suspensionForModels = false;
    KoVector3 position;
    KoQuaternion rotation;
    v.CalcTransformsForModels(position, rotation);
    // One call moves the share by a 0.02 s step over 0.25 s, which is 0.08, so the height drops by
    // 0.2 * 0.08 = 0.016 to 0.984.
    EXPECT_FLOAT_EQ(v.m_fRemoveSuspensionForModels.v, 0.08f);
    EXPECT_FLOAT_EQ(position.y, 1.0f - 0.2f * 0.08f);
    // The share is full after 13 calls (12.5 rounded up). The rest show that it is clamped at
    // exactly 1 instead of running on to 1.68.
    for (int i = 0; i < 20; ++i)
        v.CalcTransformsForModels(position, rotation);
    EXPECT_EQ(v.m_fRemoveSuspensionForModels.v, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 0.8f);
    racer->suspensionForModels = true;
    v.CalcTransformsForModels(position, rotation);
    EXPECT_FLOAT_EQ(v.m_fRemoveSuspensionForModels.v, 0.92f);
    // From 0.92 the way back takes 12 calls; the others check the clamp at 0, where the models
    // stand exactly on the body's position again.
    for (int i = 0; i < 20; ++i)
        v.CalcTransformsForModels(position, rotation);
    EXPECT_EQ(v.m_fRemoveSuspensionForModels.v, 0.0f);
    EXPECT_EQ(position, KoVector3(0.0f, 1.0f, 0.0f));
}

// The flight height is added to the body's own, 1 + 1.5 = 2.5. The body is not turned, so the
// drawn rotation is the roll alone, and a turn about Z has only z and w to compare.
TEST_F(VehicleTransforms, InTheAirTheModelsFlyAboveTheGroundAndRoll)
{
    Vehicle& v = Make(KoVector3(0.0f, 1.0f, 0.0f));
    v.m_eMode = kInAir;
    v.m_fCurrentFlightHeight = 1.5f;
    v.m_fPlaneRoll = 0.4f;
    KoVector3 position;
    KoQuaternion rotation;
    v.CalcTransformsForModels(position, rotation);
    EXPECT_FLOAT_EQ(position.y, 2.5f);
    KoQuaternion roll;
    roll.CreateRotation(KoVector3(0.0f, 0.0f, 1.0f), 0.4f);
    EXPECT_EQ(rotation.GetAsVector4().z, roll.GetAsVector4().z);
    EXPECT_EQ(rotation.GetAsVector4().w, roll.GetAsVector4().w);
}

// Drawn between physics steps, the racer stands at the blend of its last two
// poses.
TEST_F(VehicleTransforms, TheRenderedTransformBlendsTheLastTwoPhysicsSteps)
{
    Vehicle& v = Make();
    KoQuaternion quarterTurn;
    quarterTurn.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), 1.5707964f);
    racer->m_vPositionForModels = KoVector3(2.0f, 0.0f, 0.0f);
    racer->m_qRotationForModels = KoQuaternionConstants::g_IDENTITY;
    racer->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 10.0f);
    // Two updates are needed to fill both ends of the blend: the second one moves the pose taken
    // here into the old slot and takes the new one.
    v.PostPhysicsUpdate();
    racer->m_vPositionForModels = KoVector3(4.0f, 2.0f, 0.0f);
    racer->m_qRotationForModels = quarterTurn;
    v.PostPhysicsUpdate();
    EXPECT_EQ(v.m_vDebugOldRacerPosition, KoVector3(2.0f, 0.0f, 0.0f));
    // 10 m/s over a step of 0.02 s is 0.2 m.
    EXPECT_FLOAT_EQ(v.m_vDebugRacerVelocity.z, 0.2f) << "per step";
    EXPECT_FLOAT_EQ(racer->m_vScaledLinearVelocity.z, 0.2f);

    // Halfway between (2, 0, 0) and (4, 2, 0) is (3, 1, 0), and half of a quarter turn is an
    // eighth. The rotation is given a wider tolerance than the position, which must match exactly.
    v.PostPrepareForRendering(0, 0.5f);
    KoQuaternion eighthTurn;
    eighthTurn.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), 0.7853982f);
    const KoMatrix44 expected = eighthTurn.GetAsMatrix();
    const KoMatrix44& m = v.m_mDebugInterpolatedRacerWorldTransform;
    EXPECT_LT(Distance(m.GetRowX().AsKoVector3(), expected.GetRowX().AsKoVector3()), 2e-3f);
    EXPECT_LT(Distance(m.GetRowZ().AsKoVector3(), expected.GetRowZ().AsKoVector3()), 2e-3f);
    EXPECT_EQ(m.GetRowW(), KoVector4(3.0f, 1.0f, 0.0f, 1.0f));
    // A blend of 0 is the older pose. The reference m still names the vehicle's matrix, so it
    // shows the new result without being fetched again.
    v.PostPrepareForRendering(0, 0.0f);
    EXPECT_EQ(m.GetRowW(), KoVector4(2.0f, 0.0f, 0.0f, 1.0f));
}

// --- the wheeled modes' common steps ------------------------------------------------

TEST_F(VehicleTransforms, TheWheeledModesResetPutsEachWheelOnItsAxle)
{
    // All four differ, so a wheel given another's axle fails. The order must be that of
    // VehicleWheel_t, as each wheel's type is checked against its index.
    const KoVector3 axles[] = {{0.7f, 0.1f, 1.2f}, {0.7f, 0.1f, -1.0f}, {-0.7f, 0.1f, 1.2f}, {-0.7f, 0.1f, -1.0f}};
    for (int i = 0; i < 4; ++i)
        setup->m_VehicleOnWheelsParams.vAxlePosition[i] = axles[i];
    Vehicle& v = Make();
    // Every field checked after the reset first gets a value the reset must change, so one that is
    // skipped shows up. This one goes back to -1, the others to 0.
    v.m_iOnWheelsNeedReposition = 2;
    v.m_fOnWheelsFakePitch = 0.3f;
    v.m_fAntirollBar = 1.0f;
    v.m_uNumWheelsOnGround = 4;
    for (WheelData_t& wheel : v.m_wheel) {
        wheel.m_fSuspensionPos = -0.1f;
        wheel.m_fSuspensionSpeed = 2.0f;
        wheel.m_fRoll = 5.0f;
    }
    v.InitialiseWheeledModes();
    EXPECT_EQ(v.m_iOnWheelsNeedReposition, -1);
    EXPECT_EQ(v.m_fOnWheelsFakePitch.v, 0.0f);
    EXPECT_EQ(v.m_fAntirollBar.v, 0.0f);
    EXPECT_EQ(v.m_uNumWheelsOnGround, 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v.m_wheel[i].m_eType, static_cast<VehicleWheel_t>(i));
        EXPECT_EQ(v.m_wheel[i].m_vPosition, axles[i]);
        EXPECT_EQ(v.m_wheel[i].m_fSuspensionPos.v, 0.0f);
        EXPECT_EQ(v.m_wheel[i].m_fSuspensionSpeed.v, 0.0f);
        EXPECT_EQ(v.m_wheel[i].m_fRoll.v, 0.0f);
    }
}

// Wheels 0 and 2 are the front pair, 1 and 3 the rear.
TEST_F(VehicleTransforms, PairsOfWheelsDrawnAsOneShareTheLargerSuspension)
{
    // Larger means by sign, not by size: the front pair shares 0.3 out of 0.1 and 0.3, the rear
    // pair -0.05 out of -0.2 and -0.05. A motorbike shares both pairs, an ATV only the rear, a car
    // and a trike neither. The result is then scaled by one minus the removed share, so a
    // motorbike at 0.5 draws 0.3 * 0.5 = 0.15 in front.
    const float physics[4] = {0.1f, -0.2f, 0.3f, -0.05f};
    struct Case {
        OnWheels_t layout;
        float remove;
        float drawn[4];
    } const cases[] = {
        {kCar, 0.0f, {0.1f, -0.2f, 0.3f, -0.05f}},
        {kTrike, 0.0f, {0.1f, -0.2f, 0.3f, -0.05f}},
        {kMotorbike, 0.0f, {0.3f, -0.05f, 0.3f, -0.05f}},
        {kATV, 0.0f, {0.1f, -0.05f, 0.3f, -0.05f}},
        {kMotorbike, 0.5f, {0.15f, -0.025f, 0.15f, -0.025f}},
        {kCar, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        setup->m_VehicleOnWheelsParams.eType = c.layout;
        Vehicle& v = Make();
        v.m_fRemoveSuspensionForModels = c.remove;
        for (int i = 0; i < 4; ++i) {
            v.m_wheel[i].m_fSuspensionPos = physics[i];
            // A marker that no case draws; finding it in the old slot afterwards proves that the
            // last drawn value was moved there before being replaced.
            v.m_wheel[i].m_fRenderSuspensionPos = 9.0f;
            v.m_wheel[i].m_vHitGroundPos = KoVector3(static_cast<float>(i), 0.0f, 0.0f);
        }
        v.PostPhysicsUpdate();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v.m_wheel[i].m_fRenderSuspensionPos.v, c.drawn[i]) << c.layout << " " << c.remove << " " << i;
            EXPECT_EQ(v.m_wheel[i].m_fRenderOldSuspensionPos.v, 9.0f);
            EXPECT_EQ(v.m_wheel[i].m_fSuspensionPos.v, physics[i]) << "the physics keep their own";
            EXPECT_EQ(v.m_wheel[i].m_vDebugHitGroundPos.x, static_cast<float>(i));
        }
    }
}

// The physics value of 0.3 must not reach the drawn one when the mode is kNotUsed.
TEST_F(VehicleTransforms, AnUnusedModeDrawsNoSuspension)
{
    Vehicle& v = Make();
    v.m_eMode = kNotUsed;
    v.m_wheel[0].m_fSuspensionPos = 0.3f;
    v.PostPhysicsUpdate();
    EXPECT_EQ(v.m_wheel[0].m_fRenderSuspensionPos.v, 0.0f);
}

} // namespace

// Before the body moves the speed limiter reads the travel frame's up and
// along rows; made alone they must be those of the whole frame, including
// where the ground gives no frame or the drift points straight up.
TEST_F(VehicleTransforms, TheTravelRowsBeforeTheMoveAreThoseOfTheWholeFrame)
{
    // The axis is tilted and made unit length, so the body's up is not the world's and a row taken
    // from the wrong source differs.
    KoQuaternion turned;
    turned.CreateRotation(KoVector3(0.3f, 1.0f, 0.2f).GetNormalised(), 0.7f);
    const float nan = std::nanf("");
    // The hard cases leave a frame without a direction: a drift of (0, 2, 0) along a normal of (0,
    // 1, 0) has a cross product of zero, a zero normal cannot be normalised, and a NaN spreads
    // through whatever is calculated from it.
    struct Case {
        const char* what;
        bool onGround;
        KoVector3 normal, drift;
    } const cases[] = {
        {"on a bank, drifting", true, {0.2f, 0.9f, -0.3f}, {0.6f, 0.1f, 0.8f}},
        {"drift along the normal", true, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
        {"no ground normal", true, {0.0f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.8f}},
        {"a broken ground normal", true, {nan, 1.0f, 0.0f}, {0.6f, 0.0f, 0.8f}},
        {"in the air", false, {0.2f, 0.9f, -0.3f}, {0.6f, 0.1f, 0.8f}},
    };
    for (const Case& c : cases) {
        GiveKartWheels(0.2f);
        Vehicle& v = Make(KoVector3(1.0f, 2.0f, 3.0f), turned);
        v.m_eMode = kOnWheels;
        v.m_bOnGround = c.onGround;
        v.m_vGroundNormal = c.normal;
        v.m_vDriftTravelDir = c.drift;
        // Uneven suspension (0, 0.02, 0.04 and so on) keeps the wheels from standing level with
        // each other.
        for (uint32_t i = 0; i < kMaxNumWheels; ++i)
            v.m_wheel[i].m_fSuspensionPos = 0.02f * static_cast<float>(i);
        v.CalcOnWheelsCoreTransforms();
        // Copies, not references, because both matrices are overwritten before the comparison.
        const KoMatrix44 base = v.m_mBaseTransform;
        const KoMatrix44 travel = v.m_mTravelTransform;
        // Without this the rows left by the full calculation would pass even if
        // CalcOnWheelsTravelRows wrote nothing.
        v.m_mBaseTransform = KoMatrix44Constants::g_IDENTITY;
        v.m_mTravelTransform = KoMatrix44Constants::g_IDENTITY;
        v.CalcOnWheelsTravelRows();
        // Exact equality: the short way must give the same floats as the full one, or the limiter
        // would work on a slightly different frame.
        EXPECT_EQ(v.m_mTravelTransform.GetRowY().AsKoVector3(), travel.GetRowY().AsKoVector3()) << c.what;
        EXPECT_EQ(v.m_mTravelTransform.GetRowZ().AsKoVector3(), travel.GetRowZ().AsKoVector3()) << c.what;
        // On the ground only the two rows above are promised; position and base frame are compared
        // in the air alone.
        if (!c.onGround) {
            // The whole frame, as nothing in the air is left for later.
            EXPECT_EQ(v.m_mTravelTransform.GetRowW().AsKoVector3(), travel.GetRowW().AsKoVector3()) << c.what;
            EXPECT_EQ(v.m_mBaseTransform.GetRowY().AsKoVector3(), base.GetRowY().AsKoVector3()) << c.what;
        }
    }
}
