#include "camera/cameras/RacerCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "../collision/FakeBody.h"
#include "CameraForest.h"
#include "ChaseFixture.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/maths/KoMathsConstants.h"
#include "objects/BKTDynamicObject.h"
#include "resources/setup/CollidableBodySetup.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerEvent.h"
#include "track/triggers/TriggerManager.h"
#include "track/triggers/TriggerPlane.h"

namespace {

constexpr float kAngle = 8.75f * kPi / 180.0f; // the set-up's camera angle

float Along(const KoVector3& v, const KoVector3& axis) { return v.DotProduct(axis).v; }

TEST_F(ChaseCameraTest, TheCameraStandsBehindAndAboveTheRacerLookingAtIt)
{
    Place(KoVector3(10.0f, 2.0f, 20.0f), kHalfPi); // facing +x
    Params().vTargetOffset = KoVector3(0.0f, 1.0f, 0.0f);
    Follow();
    const KoVector3 racerAt(10.0f, 2.0f, 20.0f);
    const KoVector3 offset = camera.m_Position - racerAt;
    EXPECT_NEAR(Along(offset, Forward()), -5.0f * std::cos(kAngle), 1e-4f);
    EXPECT_NEAR(Along(offset, Up()), 1.0f + 5.0f * std::sin(kAngle), 1e-4f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    const KoVector3 target = camera.m_Target - racerAt;
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 1.0f, 1e-4f);
    EXPECT_NEAR(target.z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.m_fFov, 1.0f);
}

TEST_F(ChaseCameraTest, TwoPlayersNarrowTheViewAndStandFartherBack)
{
    // Two views a screen wide and half a screen high: 0.75 of the field of
    // view, and half the lost width made up in distance.
    const float k = std::tan(0.5f) / std::tan(0.375f);
    struct Case {
        uint32_t players;
        float fov;
        float distance;
    };
    const Case cases[] = {
        {0, 1.0f, 5.0f}, {1, 1.0f, 5.0f}, {2, 0.75f, (1.0f + 0.5f * (k - 1.0f)) * 5.0f}, {3, 1.0f, 5.0f},
        {4, 1.0f, 5.0f}, {7, 1.0f, 5.0f},
    };
    for (const Case& c : cases) {
        BKTCameraManager::ms_uNumPlayers = c.players;
        camera.Reset();
        Follow();
        EXPECT_FLOAT_EQ(camera.m_race_fov, c.fov) << c.players;
        EXPECT_NEAR(camera.m_CameraSet.m_distance.v, c.distance, 1e-4f) << c.players;
        const float back = -Along(camera.m_Position, Forward());
        if (c.players == 2) {
            EXPECT_GT(back, 5.0f * std::cos(kAngle) + 0.1f);
        } else {
            EXPECT_NEAR(back, 5.0f * std::cos(kAngle), 1e-4f) << c.players;
        }
    }
}

// "Get current camera params" reads the first view's camera; with "Use debug
// values" every chase camera takes its field of view, elevation and look-at
// offset from the developer's values instead: 57 degrees, 8.2 degrees and
// (0, 1.5, 1.5) until the developer changes them.
TEST_F(ChaseCameraTest, DebugValuesFrameTheCameraAndGetCurrentParamsFillsThem)
{
    Params().fFov = 1.2f;
    Params().fAngle = 20.0f;
    Params().vTargetOffset = KoVector3(0.0f, 1.0f, 0.5f);
    RacerCamera& first = *BKTCameraManager::ms_pRacerCameras[0];
    first.SetTarget(racer.get());
    RacerCamera::GetCurrentParams(nullptr);
    first.SetTarget(nullptr);
    EXPECT_NEAR(RacerCamera::g_fMinFOVAngle, 1.2f * 180.0f / kPi, 1e-3f);
    EXPECT_FLOAT_EQ(RacerCamera::g_fMinElevation, 20.0f);
    EXPECT_FLOAT_EQ(RacerCamera::g_fMinDistance, 5.0f);
    EXPECT_FLOAT_EQ(RacerCamera::g_fTargetY, 1.0f);
    EXPECT_FLOAT_EQ(RacerCamera::g_fTargetZ, 0.5f);
    EXPECT_FLOAT_EQ(RacerCamera::g_fSpringStiffness, 1.0f);

    // The values as the program starts with them.
    RacerCamera::g_fMinFOVAngle = 57.0f;
    RacerCamera::g_fMinElevation = 8.2f;
    RacerCamera::g_fTargetX = 0.0f;
    RacerCamera::g_fTargetY = 1.5f;
    RacerCamera::g_fTargetZ = 1.5f;
    RacerCamera::g_bUseDebugValues = true;
    Follow();
    RacerCamera::g_bUseDebugValues = false;
    EXPECT_NEAR(camera.m_fFov, 57.0f * kPi / 180.0f, 1e-6f);
    EXPECT_NEAR(camera.m_CameraSet.m_elevation.v, 8.2f * kPi / 180.0f, 1e-6f);
    const KoVector3 lookAt = camera.m_CameraSet.m_lookAtUS;
    EXPECT_FLOAT_EQ(lookAt.x, 0.0f);
    EXPECT_FLOAT_EQ(lookAt.y, 1.5f);
    EXPECT_FLOAT_EQ(lookAt.z, 1.5f);
    EXPECT_NEAR(camera.m_Position.y, 1.5f + 5.0f * std::sin(8.2f * kPi / 180.0f), 1e-4f);

    // Without them the set-up frames the racer again.
    Follow();
    EXPECT_FLOAT_EQ(camera.m_fFov, 1.2f);
    EXPECT_FLOAT_EQ(camera.m_CameraSet.m_lookAtUS.y, 1.0f);
}

TEST_F(ChaseCameraTest, LookingBackJumpsToTheOtherSideAndAskingAgainLooksForward)
{
    Follow();
    camera.ToggleLookDirection(RacerCamera::kLookBack, true);
    camera.Update(0);
    EXPECT_EQ(camera.m_uLookDirection, RacerCamera::kLookBack);
    EXPECT_NEAR(Along(camera.m_Position, Forward()), 5.0f * std::cos(kAngle), 1e-4f) << "at once, ahead of it";
    camera.ToggleLookDirection(RacerCamera::kLookBack, true);
    EXPECT_EQ(camera.m_uLookDirection, RacerCamera::kLookForward);

    // A special move holding the view keeps its direction.
    camera.ToggleLookDirection(RacerCamera::kLookBack, true);
    camera.m_bSuspendViewControl = true;
    camera.ToggleLookDirection(RacerCamera::kLookForward, true);
    EXPECT_EQ(camera.m_uLookDirection, RacerCamera::kLookBack);
}

// A wall standing across the road behind the racer, `distance` metres
// back, which only the camera's wall probe sees.
class ChaseCameraWall : public ChaseCameraTest {
protected:
    ChaseCameraWall() : wallSetup(1)
    {
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        wallSetup.m_uPhysObjectType = 0x800;
        g_pCollisionWorld = &world;
    }
    ~ChaseCameraWall() override
    {
        g_pCollisionWorld = nullptr;
        delete wall;
    }
    void Build(float distance)
    {
        wall = new FakeBody(kTypeCircuit);
        wall->SetFlag(CollidableBody::kAutoMove, false);
        wall->SetPosition(KoVector3(0.0f, 1.0f, -distance - 0.1f));
        wall->Attach(new EmCollShapeBox(KoVector3(20.0f, 5.0f, 0.1f)), &wallSetup, &world);
        wall->SetIsActive(true);
    }

    // Frames the racer, then steps with the wall in place: the wanted
    // distance is `wanted`, and the camera closes in on it without ever
    // coming nearer than half its 5 m.
    void ExpectWantedDistance(float wanted)
    {
        Follow();
        camera.Update(0);
        EXPECT_NEAR(camera.m_TargetDistances[0], wanted, 1e-3f);
        float previous = camera.m_CameraSet.m_distance.v;
        EXPECT_LT(previous, 5.0f);
        for (int i = 0; i < 100; ++i) {
            camera.Update(0);
            const float d = camera.m_CameraSet.m_distance.v;
            EXPECT_LE(d, previous + 1e-6f);
            EXPECT_GE(d, 2.5f);
            previous = d;
        }
        EXPECT_NEAR(previous, wanted, 0.01f);
    }

    EmCollisionObjSetup wallSetup;
    EmCollisionWorld world;
    FakeBody* wall = nullptr;
};

TEST_F(ChaseCameraWall, AWallShortensTheWantedDistanceToTheHit)
{
    Build(3.5f);
    ExpectWantedDistance(3.5f);
}

TEST_F(ChaseCameraWall, AWallCloserThanHalfTheDistanceHoldsTheCameraAtHalf)
{
    Build(1.5f);
    ExpectWantedDistance(2.5f);
}

// A step's two settings passes share one run of the probes: it casts the
// rays once (the wall's hit ends the probe after one ray, a clear view takes
// two), and frames the camera exactly as two passes that each probe.
TEST_F(ChaseCameraWall, AStepProbesOnceAndFramesAsTwoProbingPasses)
{
    for (const float distance : {3.5f, 30.0f}) {
        SCOPED_TRACE(distance);
        Build(distance);
        RacerCamera stepped, probingTwice;
        for (RacerCamera* c : {&stepped, &probingTwice}) {
            c->SetTarget(racer.get());
            c->Update(0);
        }
        const uint32_t before = world.GetNumRayCasts();
        stepped.Update(0);
        EXPECT_EQ(world.GetNumRayCasts() - before, distance < 5.0f ? 1u : 2u);
        probingTwice.UpdateCameraSettings(false);
        probingTwice.UpdateCameraSettings(false);
        EXPECT_EQ(probingTwice.m_CameraSet.m_distance.v, stepped.m_CameraSet.m_distance.v);
        for (uint32_t i = 0; i < RacerCamera::kNumTargetDistances; ++i)
            EXPECT_EQ(probingTwice.m_TargetDistances[i], stepped.m_TargetDistances[i]) << i;
        for (RacerCamera* c : {&stepped, &probingTwice})
            c->SetTarget(nullptr);
        delete wall;
        wall = nullptr;
    }
}

TEST_F(ChaseCameraTest, TheIntroOrbitStartsOneUnitLowOnTheOrbitAndEndsOnTheChasePosition)
{
    Follow();
    camera.Update(0);
    const KoVector3 chase = camera.m_Position, target = camera.m_Target;
    const float radius = (chase - target).GetLength().v;

    // From in front of the racer (a quarter turn round from its side).
    camera.StartCameraIntroEffect(kHalfPi, 0.0f, 1.0f, false);
    camera.UpdateIntroCameraEffect(0.0f);
    camera.Update(0);
    EXPECT_NEAR((camera.m_Position - target).GetLength().v, radius, 1e-3f);
    EXPECT_NEAR(Along(camera.m_Position - target, Forward()), radius, 1e-3f);
    EXPECT_NEAR(camera.m_Target.y, target.y - 1.0f, 1e-5f);

    camera.UpdateIntroCameraEffect(1.0f);
    camera.Update(0);
    EXPECT_NEAR((camera.m_Position - chase).GetLength().v, 0.0f, 1e-5f);
    // The orbit gives the chase target back; the target's inertia closes
    // half of the last step's unit.
    EXPECT_NEAR(camera.m_Target.y, target.y - 0.5f, 1e-5f);
    EXPECT_EQ(camera.m_fIntroRotationDuration, 0.0f) << "over";
}

// A defeated boss: the camera leaves the racer and circles the robot's
// "Pelvis" from where it stood, easing out to 64 m and rising while it
// turns, its aim easing onto the pelvis; dropping the robot goes back to
// the chase.
TEST_F(ChaseCameraTest, ARobotTargetIsCircledFromWhereTheCameraStood)
{
    model::Tree tree;
    tree.branches.push_back({.name = "robot"});
    tree.branches.push_back({.name = "Pelvis", .parent = 0, .translation = {0, 1.5f, 0}});
    model::Forest forest;
    forest.trees.push_back(tree);
    LinkedForests linked({{"robot", forest}});
    ASSERT_TRUE(linked.linked);
    std::unique_ptr<BKTDynamicObject> robot(
        BKTDynamicObject::CreateObject(g_forestManager.FindForest(Hash("robot"), 0u)->m_pForest.get(), Hash("robot"),
                                       "robot"));
    ASSERT_NE(robot, nullptr);
    robot->UpdatePosition(KoVector3(20.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY, true);
    robot->Update(true);
    robot->PrepareForRendering(1.0f, 0);
    const KoVector3 pelvis(20.0f, 1.5f, 0.0f);
    ASSERT_NEAR((robot->GetWorldMatrixPtrByName(Hash("Pelvis"))->GetRowW().AsKoVector3() - pelvis).GetLength().v,
                0.0f, 1e-5f);

    Follow();
    const KoVector3 chasing = camera.m_Position;
    camera.SetRobotTarget(robot.get());
    camera.Update(0);
    const KoVector3 start = chasing - pelvis;
    EXPECT_NEAR(camera.m_fRobotY, std::atan2(start.x, start.z) + 0.005f, 1e-4f) << "the orbit starts behind";
    EXPECT_NEAR(camera.m_fRobotDist, start.GetLength().v + (64.0f - start.GetLength().v) * 0.0625f, 1e-3f);
    for (int step = 0; step < 400; ++step)
        camera.Update(0);
    EXPECT_NEAR(camera.m_fRobotDist, 64.0f, 0.01f);
    EXPECT_LT((camera.m_Target - pelvis).GetLength().v, 1e-3f);
    const KoVector3 off = camera.m_Position - pelvis;
    EXPECT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), 64.0f * std::cos(camera.m_fRobotX), 8.0f);
    EXPECT_GT(camera.m_Position.y, pelvis.y) << "above the robot";

    camera.SetRobotTarget(nullptr);
    for (int step = 0; step < 20; ++step)
        camera.Update(0);
    EXPECT_LT((camera.m_Target - racer->m_vPosition).GetLength().v, 5.0f) << "back on the racer";
}

// The orbit's pitch keeps turning, so the orbit would pass under the robot
// as it starts and again once it has gone over the top: the camera never
// goes lower than the robot's centre (nor than it stood when the orbit
// began), so it never films from under the ground or the sea.
TEST_F(ChaseCameraTest, TheRobotOrbitNeverDipsUnderTheRobot)
{
    model::Tree tree;
    tree.branches.push_back({.name = "robot"});
    tree.branches.push_back({.name = "Pelvis", .parent = 0, .translation = {0, 1.5f, 0}});
    model::Forest forest;
    forest.trees.push_back(tree);
    LinkedForests linked({{"robot", forest}});
    ASSERT_TRUE(linked.linked);
    std::unique_ptr<BKTDynamicObject> robot(
        BKTDynamicObject::CreateObject(g_forestManager.FindForest(Hash("robot"), 0u)->m_pForest.get(), Hash("robot"),
                                       "robot"));
    ASSERT_NE(robot, nullptr);
    robot->UpdatePosition(KoVector3(20.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY, true);
    robot->Update(true);
    robot->PrepareForRendering(1.0f, 0);

    Follow();
    const float floor = std::min(camera.m_Position.y, 1.5f);
    camera.SetRobotTarget(robot.get());
    float highest = camera.m_Position.y;
    for (int step = 0; step < 1600; ++step) { // the pitch turns through 4 radians
        camera.Update(0);
        ASSERT_GE(camera.m_Position.y, floor - 1e-4f) << "step " << step;
        highest = std::max(highest, camera.m_Position.y);
    }
    EXPECT_GT(highest, 20.0f) << "over the top";
    camera.SetRobotTarget(nullptr);
}

// The developer pull-out, with the racers' switch on: holding the input
// draws the camera back to three times its distance from the target; let
// go, the pull eases back by a twentieth of what is left each step; with
// the switch off the input does nothing.
TEST_F(ChaseCameraTest, TheDeveloperPullOutDrawsTheCameraBackWhileHeld)
{
    static bool held = false;
    RacerCamera::ms_pPullOutHeld = [] { return held; };
    Follow();
    const auto distance = [this] { return (camera.m_Position - camera.m_Target).GetLength().v; };
    const float chase = distance();
    held = true;
    for (int step = 0; step < 50; ++step)
        camera.Update(0);
    EXPECT_NEAR(distance(), chase, 1e-3f) << "the switch is off";

    Racer::g_bParticleTestButtonActive = true;
    for (int step = 0; step < 60; ++step)
        camera.Update(0);
    EXPECT_NEAR(RacerCamera::ms_fPullOutScale, 3.0f, 1e-5f);
    EXPECT_NEAR(distance(), 3.0f * chase, 0.05f);
    held = false;
    camera.Update(0);
    EXPECT_NEAR(RacerCamera::ms_fPullOutScale, 1.0f + 2.0f * 0.95f, 1e-5f);

    Racer::g_bParticleTestButtonActive = false;
    RacerCamera::ms_fPullOutScale = 1.0f;
    RacerCamera::ms_pPullOutHeld = nullptr;
}

TEST_F(ChaseCameraTest, ARollToAFullTurnEndsAtNoRoll)
{
    Follow();
    struct Case {
        float target;
        float end;
    };
    for (const Case c : {Case{kTwoPi, 0.0f}, Case{-kTwoPi, 0.0f}, Case{6.2822f, 6.2822f - kTwoPi}, Case{3.0f, 3.0f},
                         Case{6.28f, 6.28f}}) {
        camera.m_fRotationCurrent = 0.0f;
        camera.SetRotation(c.target, 0.1f);
        camera.Update(0);
        camera.Update(0);
        const float e = 0.5f * (1.0f - std::cos(kPi * 0.4f)); // two steps of five
        EXPECT_NEAR(camera.m_fRotationCurrent, c.target * e, 2e-3f * std::fabs(c.target)) << c.target;
        for (int i = 0; i < 5; ++i)
            camera.Update(0);
        EXPECT_NEAR(camera.m_fRotationCurrent, c.end, 1e-5f) << c.target;
        EXPECT_EQ(camera.m_fRotationDuration, 0.0f) << c.target;
    }
}

TEST_F(ChaseCameraTest, InTheAirTheCameraTiltsAFifthOfTheFallAlongGravityAndNeverClimbing)
{
    Follow();
    vehicle->m_bOnGround = false;
    vehicle->m_fPredictedTimeToLand = 1.0f;
    racer->m_vMyGravity = KoVector3(0.0f, -0.4f, 0.0f);
    racer->m_vScaledLinearVelocity = KoVector3(1.0f, 2.0f, 3.0f);
    struct Case {
        KoVector3 velocity;
        float tilt;
    };
    const Case cases[] = {
        {KoVector3(0.0f, -10.0f, 0.0f), 0.2f},
        {KoVector3(10.0f * std::sin(kPi / 3.0f), -10.0f * std::cos(kPi / 3.0f), 0.0f), 0.1f},
        {KoVector3(0.0f, 10.0f, 0.0f), 0.0f},
        {KoVector3(10.0f, 0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        racer->m_vLinearVelocity = c.velocity;
        camera.m_bUseInterpolation = false;
        camera.CalculateVerticalAngleChange();
        EXPECT_NEAR(camera.m_fCurrentPredictiveAngle.v, c.tilt, 1e-5f) << c.velocity.x << "," << c.velocity.y;
    }
    // The camera only reads the racer's motion.
    EXPECT_EQ(racer->m_vScaledLinearVelocity, KoVector3(1.0f, 2.0f, 3.0f));
    // Smoothed, half the difference a step.
    racer->m_vLinearVelocity = KoVector3(0.0f, -10.0f, 0.0f);
    camera.m_bUseInterpolation = true;
    camera.m_fCurrentPredictiveAngle = 0.0f;
    camera.CalculateVerticalAngleChange();
    EXPECT_NEAR(camera.m_fCurrentPredictiveAngle.v, 0.1f, 1e-5f);
    // Driving the wrong way, the camera does not tilt.
    racer->m_bWrongWay = true;
    camera.m_bUseInterpolation = false;
    camera.CalculateVerticalAngleChange();
    EXPECT_EQ(camera.m_fCurrentPredictiveAngle.v, 0.0f);
}

TEST_F(ChaseCameraTest, TheRacersLeansRollTheViewOnlyWhileLookingForward)
{
    racer->m_fSteeringLean = 0.1f;
    racer->m_fCollisionLean = 0.05f;
    racer->m_fDriftLean = 0.05f;
    Follow();
    const KoVector3 up = camera.m_chaseMatrix.GetRowY().AsKoVector3();
    EXPECT_NEAR(up.x, -std::sin(0.2f), 1e-3f);
    EXPECT_NEAR(up.y, std::cos(0.2f), 1e-3f);
    EXPECT_NEAR(up.z, 0.0f, 1e-6f);

    camera.ToggleLookDirection(RacerCamera::kLookBack, true);
    camera.Update(0);
    EXPECT_EQ(camera.m_chaseMatrix.GetRowY().AsKoVector3(), KoVector3(0.0f, 1.0f, 0.0f));
}

TEST_F(ChaseCameraTest, TheSpringLoosensAsTheRacerSpeedsUp)
{
    Params().fSpringResponce = 0.5f;
    // The racer moves 1 m on: the chase frame follows it by a tenth and the
    // base point 0.95 of the rest, so the wanted position moves 0.955 m.
    const float wantedMove = 0.1f + 0.9f * 0.95f;
    struct Case {
        float averageDV; // the racer's average change of speed
        float share;     // of the wanted move the camera makes in one step
    };
    // Slowing down (below a half) stiffens it.
    const Case cases[] = {{0.5f, 1.0f}, {0.0f, 1.25f}, {1.5f, 0.5f}, {5.0f, 0.0f}};
    for (const Case& c : cases) {
        racer->m_fCurrentAverageDV = c.averageDV;
        Place(KoVector3(0.0f, 0.0f, 0.0f), 0.0f);
        camera.Reset();
        Follow();
        camera.Update(0);
        const float start = camera.m_Position.z;
        Place(KoVector3(0.0f, 0.0f, 1.0f), 0.0f);
        camera.Update(0);
        EXPECT_NEAR(camera.m_Position.z - start, c.share * wantedMove, 1e-4f) << c.averageDV;
    }
}

TEST_F(ChaseCameraTest, ANonFinitePoseResetsTheCameraAndItsFrame)
{
    Follow();
    camera.m_Position = KoVector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    camera.Update(0);
    EXPECT_EQ(camera.m_vOldPosition, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera.m_Position, KoVector3(0.0f, 0.0f, 0.0f));
    // The next step frames the racer again from the reset frame.
    camera.Update(0);
    EXPECT_TRUE(std::isfinite(camera.m_Position.x));
    EXPECT_LT(Along(camera.m_Position, Forward()), 0.0f);
}

// A racer whose position is no number leaves both the camera and the point
// it looks at finite; once the racer is placed again, it is framed again.
TEST_F(ChaseCameraTest, ARacerAtNoFinitePositionLeavesTheViewFinite)
{
    Follow();
    camera.Update(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Place(KoVector3(nan, nan, nan), 0.0f);
    for (int i = 0; i < 3; ++i) {
        camera.Update(0);
        for (const KoVector3& v : {camera.m_Position, camera.m_Target, camera.m_vOldTarget})
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    }
    Place(KoVector3(0.0f, 0.0f, 0.0f), 0.0f);
    camera.Update(0);
    camera.Update(0);
    EXPECT_TRUE(std::isfinite(camera.m_Target.x));
    EXPECT_LT(Along(camera.m_Position, Forward()), 0.0f);
}

TEST_F(ChaseCameraTest, ARespotFreezesTheCameraOverTwentySteps)
{
    Follow();
    camera.m_iFreeze = 0;
    for (int i = 1; i <= 25; ++i) {
        Place(KoVector3(0.0f, 0.0f, static_cast<float>(i)), 0.0f);
        const KoVector3 before = camera.m_Position;
        camera.Update(0);
        const float moved = camera.m_Position.z - before.z;
        if (i < 20) {
            EXPECT_GT(moved, 0.0f) << i;
        } else {
            EXPECT_EQ(moved, 0.0f) << i;
        }
    }
    camera.m_iFreeze = -1;
    const KoVector3 frozen = camera.m_Position;
    camera.Update(0);
    EXPECT_GT(camera.m_Position.z, frozen.z) << "free again";
}

// While another camera films its view (a special move's cut-scene) the
// chase camera is not stepped; handed back, it starts at its racer, now
// 40 m on, instead of sweeping there through the scenery on its spring,
// and from then on follows on its spring again.
TEST_F(ChaseCameraTest, HandedBackToItsViewTheCameraStartsAtItsRacer)
{
    Params().fSpringStiffness = 0.4f;
    Follow();
    GameTime::UpdateLogic();
    camera.Update(0);
    const float behind = Along(camera.m_Position - racer->m_vPosition, Forward());
    for (int step = 0; step < 50; ++step)
        GameTime::UpdateLogic();
    Place(KoVector3(0.0f, 0.0f, 40.0f), 0.0f);
    GameTime::UpdateLogic();
    camera.Update(0);
    EXPECT_NEAR(Along(camera.m_Position - racer->m_vPosition, Forward()), behind, 0.5f);
    Place(KoVector3(0.0f, 0.0f, 50.0f), 0.0f);
    GameTime::UpdateLogic();
    camera.Update(0);
    EXPECT_LT(Along(camera.m_Position - racer->m_vPosition, Forward()), behind - 3.0f) << "lagging on its spring";
}

// The race's triggers as the track asks for them.
class RaceTriggers : public TrackGameServices {
public:
    RaceTriggers() { Set(this); }
    ~RaceTriggers() override { Set(nullptr); }
    TriggerManager* GetTriggerManager() override { return &manager; }

    // An active gate across the road at z = `z`, 20 m wide and 10 m high,
    // with a sticky-track event that sets the tilt `enable`, then an event
    // of another kind with the opposite flag.
    void AddStickyGate(float z, bool enable)
    {
        auto* gate = new TriggerPlane;
        gate->m_Vertices[0] = KoVector3(-10.0f, 0.0f, z);
        gate->m_Vertices[1] = KoVector3(10.0f, 0.0f, z);
        gate->m_Vertices[2] = KoVector3(10.0f, 10.0f, z);
        gate->m_Vertices[3] = KoVector3(-10.0f, 10.0f, z);
        gate->m_Normal = KoVector3(0.0f, 0.0f, 1.0f);
        auto* sticky = static_cast<TriggerEventStickyTrack*>(
            TriggerManager::CreateTriggerEvent(TriggerEventStickyTrack::kType));
        sticky->m_bEnable = enable;
        gate->AddEvent(sticky);
        auto* other = static_cast<TriggerEventDoubleGravity*>(
            TriggerManager::CreateTriggerEvent(TriggerEventDoubleGravity::kType));
        other->m_bEnable = !enable;
        gate->AddEvent(other);
        manager.AddTrigger(gate);
        TriggerManager::ActivateTrigger(gate, true);
    }

    TriggerManager manager;
};

TEST_F(ChaseCameraTest, StickyTrackTriggersTheCameraPassesSwitchItsSlopeTilt)
{
    RaceTriggers race;
    race.AddStickyGate(-4.0f, false);
    race.AddStickyGate(-2.0f, true);
    Follow(); // about 4.9 m behind the racer, before both gates
    EXPECT_TRUE(camera.m_bVaryElevation);
    Place(KoVector3(0.0f, 0.0f, 1.5f), 0.0f);
    camera.Update(0);
    ASSERT_GT(camera.m_Position.z, -4.0f);
    ASSERT_LT(camera.m_Position.z, -2.0f);
    EXPECT_FALSE(camera.m_bVaryElevation);
    Place(KoVector3(0.0f, 0.0f, 3.5f), 0.0f);
    camera.Update(0);
    ASSERT_GT(camera.m_Position.z, -2.0f);
    EXPECT_TRUE(camera.m_bVaryElevation);
}

} // namespace
