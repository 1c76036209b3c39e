#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../collision/FakeBody.h"
#include "VehicleFixture.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

constexpr float kTrafficWheel = 0.28f;
constexpr float kRest = 0.1f;
constexpr float kTop = 1.0f; // metres a step
constexpr float kSlow = 0.05f;

// A traffic car with a kart's wheels over a flat ground box whose top is
// at y = 0, driven by its pedals.
class VehicleTraffic : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        GiveKartWheels(kTrafficWheel);
        setup->m_bVehicleModesAvailable[kAsTraffic] = true;
        setup->m_eVehicleIdleMode = kAsTraffic;
        VehicleAsTrafficParams& t = setup->m_VehicleAsTrafficParams;
        t.fMaxSpeed = kTop;
        t.fAcceleration = 0.1f;
        t.fAtRestOffset = kRest;
        t.fNeutralSlowDown = kSlow;

        g_pCollisionWorld = &m_world;
        m_ground.m_uPhysObjectType = 0x1;
        m_track = std::make_unique<FakeBody>(kTypeCircuit);
        m_track->SetFlag(CollidableBody::kIsStatic, true);
        KoMatrix44 at = KoMatrix44Constants::g_IDENTITY;
        at.SetTranslation(KoVector3(0.0f, -1.0f, 0.0f));
        m_track->Attach(new EmCollShapeBox(KoVector3(50.0f, 1.0f, 50.0f)), &m_ground, &m_world, at);
        m_track->SetIsActive(true);
    }
    void TearDown() override
    {
        delete vehicle;
        vehicle = nullptr;
        m_track.reset();
        g_pCollisionWorld = nullptr;
        VehicleFixture::TearDown();
    }
    // On the ground at its ride height, facing +Z.
    Vehicle& Parked()
    {
        Vehicle& v = Make(KoVector3(0.0f, kTrafficWheel + kRest, 0.0f));
        racer->SetIsActive(true);
        v.m_bOnGround = true;
        v.CalcCoreTransforms();
        return v;
    }
    float ForwardSpeed() const { return racer->m_vLinearVelocity.z * kStep; }
    // The per-step forward speed after each of `n` velocity steps.
    std::vector<float> Speeds(int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            vehicle->UpdateAsTrafficVelocity();
            out.push_back(ForwardSpeed());
        }
        return out;
    }

    EmCollisionWorld m_world;
    EmCollisionObjSetup m_ground{Hash("ground")};
    std::unique_ptr<FakeBody> m_track;
};

// Full accelerator from rest gains a tenth of the cap a step and settles
// one gain short of it; braking backs up to a quarter of the cap; with both
// pedals released the car rolls back to rest and stays there.
TEST_F(VehicleTraffic, PedalsFollowTheAccelerateBrakeAndCoastRules)
{
    Parked();
    racer->m_fAccelerator = 1.0f;
    const std::vector<float> up = Speeds(12);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(up[i], 0.1f * (i + 1), 1e-5f) << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_NEAR(up[i], 0.9f * kTop, 1e-5f) << "levels off below the cap, step " << i;

    Parked();
    racer->m_fAccelerator = 0.0f;
    racer->m_fBrake = 1.0f;
    const std::vector<float> back = Speeds(8);
    EXPECT_NEAR(back[0], -kSlow, 1e-5f);
    EXPECT_NEAR(back[7], -0.25f * kTop, 1e-5f) << "reverses to a quarter of the cap";
    racer->m_fBrake = 0.0f;
    const std::vector<float> rolled = Speeds(8);
    EXPECT_NEAR(rolled[0], -0.2f, 1e-5f);
    EXPECT_EQ(rolled[7], 0.0f) << "back at rest";
}

// At rest a car creeps nowhere: per-step motion below a millionth of a
// metre is cut along the ground, the fall is left alone.
TEST_F(VehicleTraffic, AStandingCarKeepsNoCreep)
{
    Parked();
    racer->m_vLinearVelocity = KoVector3(4e-7f, -1e-6f, -4e-7f) / kStep;
    vehicle->UpdateAsTrafficVelocity();
    EXPECT_EQ(racer->m_vLinearVelocity.x, 0.0f);
    EXPECT_EQ(racer->m_vLinearVelocity.z, 0.0f);
    EXPECT_NE(racer->m_vLinearVelocity.y, 0.0f);
}

// The ray keeps a car at its ride height on the ground; a dying car's ray
// reaches only a tenth of a metre past the ride height, a live car's 4 m.
TEST_F(VehicleTraffic, TheGroundRayHoldsTheRideHeightAndADyingCarLooksOnlyJustBelow)
{
    struct Case {
        float drop; // how far the car starts above its ride height
        bool dying;
        bool found;
    } cases[] = {{0.0f, false, true}, {0.05f, true, true}, {0.2f, true, false}, {3.0f, false, true}, {4.5f, false, false}};
    for (const Case& c : cases) {
        Vehicle& v = Make(KoVector3(0.0f, kTrafficWheel + kRest + c.drop, 0.0f));
        racer->SetIsActive(true);
        v.m_bDying = c.dying;
        v.UpdateAsTrafficPosition();
        EXPECT_EQ(v.m_bOnGround, c.found) << c.drop << (c.dying ? " dying" : "");
        if (c.found) {
            EXPECT_NEAR(racer->m_vPosition.y, kTrafficWheel + kRest, 1e-4f) << c.drop;
        }
    }
}

// A hit car spins on screen only: the drawn rotation turns, the body and
// its travel frame keep their heading. Dying with the collision timer run
// out switches it off; a reset brings it back, visible and driving.
TEST_F(VehicleTraffic, TheDeathSpinIsDrawnOnlyAndADyingCarSwitchesOffUntilReset)
{
    Vehicle& v = Parked();
    v.StartAsTrafficDeathSequence();
    EXPECT_EQ(std::fabs(v.m_fDeathSpinSpeed.v), 0.25f);

    v.m_bDying = true;
    racer->m_eState = RacerBody::kRacer_Active;
    racer->m_fCollisionTimer = 0.5f;
    Steps(4);
    EXPECT_NEAR(v.m_fDeathSpinAngle.v, 4.0f * v.m_fDeathSpinSpeed.v, 1e-6f);
    EXPECT_EQ(racer->m_eState, RacerBody::kRacer_Active) << "the timer still runs";
    EXPECT_TRUE(racer->GetFlag(CollidableBody::kActive));

    KoVector3 position;
    KoQuaternion drawn;
    v.CalcTransformsForModels(position, drawn);
    const KoVector3 drawnForward = drawn.GetAsMatrix().GetRowZ().AsKoVector3();
    const KoVector3 bodyForward = racer->GetWorldTransform().GetRowZ().AsKoVector3();
    EXPECT_NEAR(drawnForward.DotProduct(bodyForward).v, std::cos(v.m_fDeathSpinAngle.v), 2e-3f);
    EXPECT_NEAR(v.m_mTravelTransform.GetRowZ().AsKoVector3().DotProduct(bodyForward).v, 1.0f, 1e-4f);

    racer->m_fCollisionTimer = 0.0f;
    Steps(1);
    EXPECT_EQ(racer->m_eState, RacerBody::kRacer_Idle);
    EXPECT_FALSE(racer->GetFlag(CollidableBody::kActive));

    racer->SetFlag(CollidableBody::kVisible, false);
    v.Reset();
    EXPECT_FALSE(v.m_bDying);
    EXPECT_EQ(v.m_fDeathSpinSpeed.v, 0.0f);
    EXPECT_EQ(v.m_fDeathSpinAngle.v, 0.0f);
    EXPECT_TRUE(racer->GetFlag(CollidableBody::kVisible));
}

// Both spin directions come up.
TEST_F(VehicleTraffic, TheSpinDirectionIsDrawn)
{
    Vehicle& v = Parked();
    RandDraw.initRandMT(1u);
    bool left = false, right = false;
    for (int i = 0; i < 32; ++i) {
        v.StartAsTrafficDeathSequence();
        left |= v.m_fDeathSpinSpeed > 0.0f;
        right |= v.m_fDeathSpinSpeed < 0.0f;
    }
    EXPECT_TRUE(left && right);
}

} // namespace
