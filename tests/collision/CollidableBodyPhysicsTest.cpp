/*
 * Steps single bodies by hand and checks how gravity, motion, rotation, sleep and the visibility
 * volume follow from their state. DoPhysicsUpdate applies gravity, moves and turns the body and
 * places its objects; PostPhysicsUpdate then deals with a collision response, counts resting
 * steps, blends gravity and looks up the volume. Flags such as kActive, kAtRest and kCollided
 * decide which of this happens. Gravity settings and the game services are shared by all bodies,
 * so a test that changes them puts them back. A step lasts 0.02 s, which is where most of the
 * expected numbers come from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "../framework/GameTimeScope.h"
#include "CollisionTestCache.h"
#include "FakeBody.h"
#include "collision/body/CollidableBody.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using CB = CollidableBody;

// Stored as x, y, z, w with the sine and cosine of half the angle: 45 degrees gives 0.7071 for
// both.
const KoQuaternion kQuarterTurnAboutZ(KoVector4(0, 0, 0.70710678f, 0.70710678f));

// An awake, active body that moves by itself.
class Physics : public CollisionTest {
protected:
    Physics()
    {
        // An inactive body skips the physics step altogether, and a body at rest isn't moved, so
        // both flags have to be set before a test can see motion.
        m_body->SetFlag(CB::kActive, true);
        m_body->SetFlag(CB::kAtRest, false);
    }
    // One post-physics step after a collision response left the body where
    // it was with velocity v.
    void CollidedStep(const KoVector3& v)
    {
        m_body->m_vLinearVelocity = v;
        // The step clears this flag, so it has to be set again for each call.
        m_body->SetFlag(CB::kCollided, true);
        m_body->PostPhysicsUpdate(0, nullptr);
    }

    GameTimeScope m_time;
    std::unique_ptr<FakeBody> m_body = std::make_unique<FakeBody>();
    EmCollisionObjSetup m_objSetup{0x77};
};

TEST_F(Physics, GravityAddsItsStepBeforeThePositionStep)
{
    m_body->DoPhysicsUpdate();
    // Gravity per frame is 2 * -9.8 / 2500 = -0.00784, and times 50 steps a second that adds
    // -0.392 to the velocity. The position uses the new velocity; with the old one the body would
    // not have moved in the first step.
    EXPECT_NEAR(m_body->m_vLinearVelocity.y, -0.392f, 1e-6f);
    EXPECT_NEAR(m_body->m_vPosition.y, -0.392f * 0.02f, 1e-8f);
    m_body->DoPhysicsUpdate();
    EXPECT_NEAR(m_body->m_vLinearVelocity.y, -0.784f, 1e-6f);

    // The scale is linear: 1 gives -9.8 / 2500 = -0.00392, half of the usual value.
    CB::SetGravity(1.0f);
    EXPECT_NEAR(CB::s_fGravityScalePerFrame.v, -0.00392f, 1e-9f);
    EXPECT_EQ(CB::s_vGravity.y, CB::s_fGravityScalePerFrame.v);
    // The setting is static, so leaving it at 1 would change the numbers of later tests.
    CB::SetGravity(CB::s_fDefaultGravity);
}

TEST_F(Physics, AStillBodyPlacesItsObjectsAndInertiaButDoesNotMove)
{
    // With kAutoMove off the step neither adds gravity nor moves the body, but it still does the
    // rest of its work.
    m_body->SetFlag(CB::kAutoMove, false);
    m_body->SetFlag(CB::kCollided, true);
    EmCollisionObject* o = m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, nullptr);
    m_body->m_qRotation = kQuarterTurnAboutZ;
    m_body->SetPosition(KoVector3(0, 3, 0));
    m_body->m_mBodyInvInertia = KoMatrix33(KoVector3(1, 0, 0), KoVector3(0, 2, 0), KoVector3(0, 0, 3));
    // Read after SetPosition above, so that only a move made by the step itself would show.
    const int moves = m_body->m_positionsSet;
    m_body->DoPhysicsUpdate();
    EXPECT_EQ(m_body->m_positionsSet, moves);
    EXPECT_EQ(m_body->m_vLinearVelocity, KoVector3(0, 0, 0));
    EXPECT_NEAR(o->m_mWorldTransform.GetRowW().y, 3.0f, 1e-6f);
    // A quarter turn about z swaps the x and y axes, so the 2 from the body's y axis appears in
    // the world x row.
    EXPECT_NEAR(m_body->m_mWorldInvInertia.m_vRowX.x, 2.0f, 1e-5f); // turned a quarter about z
    EXPECT_FALSE(m_body->GetFlag(CB::kCollided));

    m_body->SetFlag(CB::kActive, false);
    m_body->SetFlag(CB::kCollided, true);
    m_body->DoPhysicsUpdate();
    EXPECT_TRUE(m_body->GetFlag(CB::kCollided)); // inactive: nothing at all
}

// The physics step keeps the world inertia the step before it worked out
// while the pose stands; every way the pose or the body inertia changes
// must still give what working it out afresh gives.
TEST_F(Physics, TheKeptWorldInertiaFollowsEveryChangeOfPoseOrInertia)
{
    // A quarter turn about z, with x going to y and y to -x, placed at (4, 5, 6). Only the case
    // that takes its pose from a frame uses it; the others accept it to share one signature.
    const KoMatrix44 turnedFrame(KoVector4(0, 1, 0, 0), KoVector4(-1, 0, 0, 0), KoVector4(0, 0, 1, 0),
                                 KoVector4(4, 5, 6, 1));
    const struct {
        const char* name;
        void (*change)(FakeBody&, const KoMatrix44&);
    } kCases[] = {
        {"nothing", [](FakeBody&, const KoMatrix44&) {}},
        {"a move", [](FakeBody& b, const KoMatrix44&) { b.SetPosition(KoVector3(1, 2, 3)); }},
        {"a new rotation",
         [](FakeBody& b, const KoMatrix44&) {
             b.m_qRotation = KoQuaternionConstants::g_IDENTITY;
             // Writing the rotation field directly marks nothing, so the pose has to be flagged as
             // changed by hand or the kept inertia would be taken as still valid.
             b.m_bWorldTransformDirty = true;
         }},
        {"a turn", [](FakeBody& b, const KoMatrix44&) { b.m_vRotationalVelocity = KoVector3(0, 40, 0); }},
        {"a pose taken from a frame", [](FakeBody& b, const KoMatrix44& f) { b.TakeOrthonormalPose(f); }},
        {"a reset",
         [](FakeBody& b, const KoMatrix44&) {
             b.ReInitialiseBody();
             b.SetFlag(CB::kActive, true); // the reset leaves that to the broad phase
         }},
        {"a new body inertia",
         [](FakeBody& b, const KoMatrix44&) {
             b.SetBodyInertia(KoMatrix33(KoVector3(5, 0, 0), KoVector3(0, 7, 0), KoVector3(0, 0, 9)));
         }},
    };
    for (const auto& c : kCases) {
        auto body = std::make_unique<FakeBody>();
        body->SetFlag(CB::kActive, true);
        body->SetFlag(CB::kAtRest, false);
        // Without gravity the pose stands still between the steps unless the case changes it,
        // which lets the "nothing" case exercise the kept value.
        body->SetFlag(CB::kAllowFallUnderGravity, false);
        body->Attach(new EmCollShapeBox(KoVector3(1, 2, 3)), &m_objSetup, nullptr, Translation(0.5f, 0, 0));
        // Three different values on the diagonal make the world matrix depend on the rotation;
        // equal ones would hide a stale result.
        body->m_mBodyInvInertia = KoMatrix33(KoVector3(1, 0, 0), KoVector3(0, 2, 0), KoVector3(0, 0, 3));
        body->m_qRotation = KoQuaternion(KoVector4(0.1f, 0.3f, 0.2f, 0.927f).GetNormalised());
        body->m_bWorldTransformDirty = true;
        // The first step fills the kept inertia; the second, after the change, has to notice
        // whether it still holds.
        body->DoPhysicsUpdate();
        c.change(*body, turnedFrame);
        body->DoPhysicsUpdate();
        // A copy and not a reference, because UpdateInertiaMatrix overwrites the same member. The
        // comparison below is exact, without a tolerance.
        const KoMatrix33 kept = body->m_mWorldInvInertia;
        body->UpdateInertiaMatrix();
        const KoMatrix33& fresh = body->m_mWorldInvInertia;
        EXPECT_EQ(kept.m_vRowX, fresh.m_vRowX) << c.name;
        EXPECT_EQ(kept.m_vRowY, fresh.m_vRowY) << c.name;
        EXPECT_EQ(kept.m_vRowZ, fresh.m_vRowZ) << c.name;
    }
}

TEST_F(Physics, APositionStepNeedsASpeedAboveTheEpsilon)
{
    const float e = std::ldexp(1.0f, -12); // 2 e^2 = 2^-23, the epsilon
    // Powers of two keep the squared length exact, so this speed sits right on the limit. The
    // comparison is strict: equal doesn't move, and a factor of 1.001 on one component is enough
    // to do so.
    m_body->m_vLinearVelocity = KoVector3(e, e, 0);
    m_body->CalcNewPosition();
    EXPECT_EQ(m_body->m_positionsSet, 0);
    m_body->m_vLinearVelocity = KoVector3(e, e * 1.001f, 0);
    m_body->CalcNewPosition();
    EXPECT_EQ(m_body->m_positionsSet, 1);
}

TEST_F(Physics, ABodyWithoutObjectsTurnsAboutTheWorldOrigin)
{
    // Without objects there is no centre of mass to turn about, so the world origin serves and the
    // body circles it at distance 10.
    m_body->SetPosition(KoVector3(10, 0, 0));
    m_body->m_vRotationalVelocity = KoVector3(0, 5, 0); // 0.1 rad in the step
    m_body->CalcNewRotation();
    const KoVector3 p = m_body->m_vPosition;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 10.0f, 1e-4f);
    // A tangent of 0.1 means a sine of 0.1 / sqrt(1.01), about 0.0995, so z comes to about -0.995.
    // The distance from the origin is unchanged.
    EXPECT_NEAR(p.z, -10.0f * 0.1f / std::sqrt(1.01f), 1e-4f); // tan of the turn is 0.1
    const KoMatrix44 r = m_body->m_qRotation.GetAsMatrix();
    // The orientation has made the same turn as the position: the body's x axis still points from
    // the origin to the body.
    EXPECT_VEC3_NEAR(KoVector3(1, 0, 0).MatrixMultiply33(r), p.x / 10, 0, p.z / 10, 1e-5f);
}

TEST_F(Physics, ABodyTurnsAboutTheFirstObjectsCentreOfMass)
{
    auto* shape = new EmCollShapeBox(KoVector3(1, 1, 1));
    shape->m_vLocalCOM = KoVector3(0, 0, 1);
    m_body->Attach(shape, &m_objSetup, nullptr, Translation(2, 0, 0));
    m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, nullptr, Translation(50, 0, 0));
    // The object's place (2, 0, 0) plus the shape's own centre (0, 0, 1). The second object at x =
    // 50 has no part in it.
    EXPECT_VEC3_NEAR(m_body->GetWorldCentreOfMass(), 2, 0, 1, 1e-6f);
    // 50 * 0.02 makes a nominal 1 radian a step, large enough for a position that didn't follow
    // the turn to show at once.
    m_body->m_vRotationalVelocity = KoVector3(0, 50, 0);
    for (int i = 0; i < 7; ++i)
        m_body->CalcNewRotation();
    EXPECT_VEC3_NEAR(m_body->GetWorldCentreOfMass(), 2, 0, 1, 1e-4f);
}

TEST_F(Physics, ASpinningBodyStaysOrthonormal)
{
    m_body->SetFlag(CB::kAllowFallUnderGravity, false);
    m_body->m_vRotationalVelocity = KoVector3(1.5f, -2.0f, 3.0f);
    // The offset puts the centre of mass away from the body's origin, so the position has to be
    // corrected in each step along with the rotation.
    m_body->Attach(new EmCollShapeBox(KoVector3(1, 2, 3)), &m_objSetup, nullptr, Translation(0.5f, 0, 0));
    for (int i = 0; i < 5000; ++i)
        m_body->DoPhysicsUpdate();
    const KoMatrix44& w = m_body->GetWorldTransform();
    const KoVector3 rows[] = {w.GetRowX().AsKoVector3(), w.GetRowY().AsKoVector3(), w.GetRowZ().AsKoVector3()};
    // The nine dot products should form the identity: 1 for a row with itself, 0 for two different
    // rows. Over 5000 steps, small errors in the rotation would add up here if they weren't taken
    // out.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rows[i].DotProduct(rows[j]).v, i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
    const KoVector4& q = m_body->m_qRotation.m_Quat;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_TRUE(m_body->IsPhysicsValid());
}

TEST_F(Physics, AResponseWakesASleepingBodyAndMovesItAgain)
{
    m_body->SetFlag(CB::kAtRest, true);
    m_body->m_fAtRestTime = 0.5f;
    m_body->m_uCollisionReactionsThisFrameFlag = 2; // keeps it from counting the step
    CollidedStep(KoVector3(0, 5, 0));
    EXPECT_FALSE(m_body->GetFlag(CB::kAtRest));
    // The response gave a speed of 5, so the step moves the body by 5 * 0.02 = 0.1. Waking also
    // clears the resting time of 0.5, so the body can't fall asleep again at once.
    EXPECT_NEAR(m_body->m_vPosition.y, 0.1f, 1e-6f);
    EXPECT_EQ(m_body->m_fAtRestTime.v, 0.0f);
    EXPECT_FALSE(m_body->GetFlag(CB::kCollided));
    EXPECT_EQ(m_body->m_completed, 1);
}

TEST_F(Physics, ABodyFallsAsleepOnTheSeventhRestingStep)
{
    for (int step = 1; step <= 7; ++step) {
        // The squared speed 0.01 is below the limit of 1/32. Each such step adds 0.02 s, so six of
        // them, 0.12 s, are not enough and the seventh, 0.14 s, is.
        CollidedStep(KoVector3(0.1f, 0, 0));
        EXPECT_EQ(m_body->GetFlag(CB::kAtRest), step == 7) << step;
    }
    // A step that does not count starts the count again.
    auto other = std::make_unique<FakeBody>();
    other->SetFlag(CB::kActive, true);
    other->SetFlag(CB::kAtRest, false);
    for (int step = 1; step <= 6; ++step) {
        other->m_vLinearVelocity = KoVector3(0.1f, 0, 0);
        other->SetFlag(CB::kCollided, step != 4); // one step without contact
        other->PostPhysicsUpdate(0, nullptr);
    }
    // The gap at step 4 set the time back to zero, so only steps 5 and 6 count: 2 * 0.02.
    EXPECT_NEAR(other->m_fAtRestTime.v, 0.04f, 1e-6f);
    EXPECT_FALSE(other->GetFlag(CB::kAtRest));
}

TEST_F(Physics, SpeedExactlyAtTheThresholdNeitherCountsNorWakes)
{
    // Both squares are 1/64, so the sum is exact in floating point and equality can be tested.
    // Resting needs a speed below the limit and waking one above it, so at the limit the state
    // stays as it is.
    const KoVector3 atThreshold(0.125f, 0.125f, 0); // |v|^2 = 1/32
    CollidedStep(atThreshold);
    EXPECT_EQ(m_body->m_fAtRestTime.v, 0.0f);
    m_body->SetFlag(CB::kAtRest, true);
    m_body->m_vLinearVelocity = atThreshold;
    m_body->PostPhysicsUpdate(0, nullptr);
    EXPECT_TRUE(m_body->GetFlag(CB::kAtRest));
    // The linear speed is still at the limit, so it is the spin that wakes the body.
    m_body->m_vRotationalVelocity = KoVector3(0, 0.2f, 0);
    m_body->PostPhysicsUpdate(0, nullptr);
    EXPECT_FALSE(m_body->GetFlag(CB::kAtRest));
}

TEST_F(Physics, BelowTheFloorEveryCollidedStepCountsAndNothingWakes)
{
    m_body->SetPosition(KoVector3(0, -1001, 0));
    // A speed of 30 would normally rule out resting. Below the floor it is ignored, so a body that
    // has fallen out of the world goes to sleep after the usual seven steps and stays asleep.
    for (int step = 1; step <= 7; ++step)
        CollidedStep(KoVector3(0, -30, 0));
    EXPECT_TRUE(m_body->GetFlag(CB::kAtRest));
    m_body->m_vLinearVelocity = KoVector3(100, 0, 0);
    m_body->PostPhysicsUpdate(0, nullptr);
    EXPECT_TRUE(m_body->GetFlag(CB::kAtRest));
}

TEST_F(Physics, GravityBlendsTowardsTheScaleTheTriggersAsk)
{
    struct Case {
        uint32_t triggers;
        bool doubleAllowed;
        float scale, rate;
    };
    // Each row gives the scale the triggers ask for and the share of the way covered in one step.
    // For 0x81 the target is 12 * -9.8 / 2500 = -0.04704; an eighth of the way there from -0.00784
    // is -0.01274. Trigger 0x1 counts only while double gravity is allowed, whereas 0x2 works
    // without it.
    const Case cases[] = {
        {0x0, true, 2, 0.25f},     {0x1, true, 6, 1.0f / 32}, {0x1, false, 2, 0.25f},
        {0x2, false, 6, 1.0f / 32}, {0x81, true, 12, 0.125f},
    };
    for (const Case& c : cases) {
        auto body = std::make_unique<FakeBody>();
        body->SetFlag(CB::kActive, true);
        body->SetFlag(CB::kAtRest, false);
        body->m_uTriggerFlags = c.triggers;
        CB::ms_bDoubleGravityAllowed = c.doubleAllowed;
        body->PostPhysicsUpdate(0, nullptr);
        const float start = -0.00784f;
        const float target = c.scale * -9.8f / 2500;
        EXPECT_NEAR(body->m_vMyGravity.y, start + (target - start) * c.rate, 1e-7f) << c.triggers;
        // Goes to the target in one go, without the blend.
        body->ForceToTargetGravity();
        EXPECT_NEAR(body->m_vMyGravity.y, target, 1e-7f) << c.triggers;
    }
    // Shared by all bodies, and the last row isn't relied on to leave it true.
    CB::ms_bDoubleGravityAllowed = true;

    m_body->SetFlag(CB::kIsStatic, true); // static bodies keep their gravity
    m_body->m_uTriggerFlags = 0x80;
    m_body->PostPhysicsUpdate(0, nullptr);
    EXPECT_NEAR(m_body->m_vMyGravity.y, -0.00784f, 1e-9f);
}

TEST_F(Physics, ReversedGravityPullsUpAtOnce)
{
    // With false the direction is ignored and gravity keeps its value. With true it turns round at
    // its full size in the call itself, without the blend that PostPhysicsUpdate applies.
    m_body->SetReverseGravityDirection(KoVector3(0, -1, 0), false);
    EXPECT_NEAR(m_body->m_vMyGravity.y, -0.00784f, 1e-9f);
    m_body->SetReverseGravityDirection(KoVector3(0, -1, 0), true);
    EXPECT_NEAR(m_body->m_vMyGravity.y, 0.00784f, 1e-9f);
    m_body->DoPhysicsUpdate();
    EXPECT_GT(m_body->m_vLinearVelocity.y, 0.0f);
}

TEST_F(Physics, ATransformOverrideServesOneComputation)
{
    EmCollisionObject* o = m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, nullptr);
    o->m_mCollisionWorldTransformOverride = Translation(100, 0, 0);
    o->m_bOverrideCollisionWorldTransform = true;
    // Asking for the centre of mass uses the override up, so two calls in a row give different
    // answers.
    EXPECT_VEC3_NEAR(m_body->GetWorldCentreOfMass(), 100, 0, 0, 0);
    EXPECT_FALSE(o->m_bOverrideCollisionWorldTransform);
    EXPECT_VEC3_NEAR(m_body->GetWorldCentreOfMass(), 0, 0, 0, 0);

    KoMatrix44 branch = Translation(0, 7, 0);
    o->m_pBranchAttachmentTransform = &branch;
    o->m_mLocalTransform = Translation(1, 0, 0);
    m_body->DoPhysicsUpdate();
    // The local offset (1, 0, 0) is followed by the branch's (0, 7, 0).
    EXPECT_VEC3_NEAR(o->m_mWorldTransform.GetRowW().AsKoVector3(), 1, 7, 0, 0);
    // The branch matrix is local to this test while the body lives on in the fixture, so the
    // pointer is cleared before the matrix goes.
    o->m_pBranchAttachmentTransform = nullptr;
}

TEST_F(Physics, VisibilityVolumeComesFromTheServices)
{
    struct Volumes : CollisionGameServices {
        int32_t FindItemVolume(const KoVector3& p, int32_t first) const override
        {
            lastPoint = p;
            lastFirst = first;
            // Points with positive x lie in volume 3; elsewhere the search fails with -1, which
            // sends the body on to FindNearestItemVolume.
            return p.x > 0 ? 3 : -1;
        }
        int32_t FindNearestItemVolume(const KoVector3&) const override { return 9; }
        mutable KoVector3 lastPoint;
        mutable int32_t lastFirst = 0;
    } volumes;
    m_body->SetFlag(CB::kAllowFallUnderGravity, false);
    EmCollisionObject* o = m_body->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetup, nullptr,
                                          Translation(0, 0, 4));
    m_body->PostPhysicsUpdate(0, nullptr); // no services: -1, marked red
    EXPECT_EQ(m_body->m_visVolume, -1);
    EXPECT_EQ(o->m_debugColor, 0xFF1F1FFFu);

    CollisionGameServices::Set(&volumes);
    m_body->SetPosition(KoVector3(5, 0, 0));
    // Places the object at the body's new position, from which the look-up then takes its point.
    m_body->DoPhysicsUpdate();
    m_body->PostPhysicsUpdate(0, nullptr);
    EXPECT_EQ(m_body->m_visVolume, 3);
    // The search is handed the body's previous volume to start from, here the -1 of the step
    // without services.
    EXPECT_EQ(volumes.lastFirst, -1);
    EXPECT_VEC3_NEAR(volumes.lastPoint, 5, 0, 4, 1e-6f); // the first object's box centre
    EXPECT_EQ(o->m_debugColor, 0xFFFFFFFFu);
    m_body->PostPhysicsUpdate(0, nullptr); // not dirty: no look-up
    // A second look-up would have passed 3, the volume found above.
    EXPECT_EQ(volumes.lastFirst, -1);

    m_body->SetPosition(KoVector3(-5, 0, 0));
    m_body->DoPhysicsUpdate();
    m_body->PostPhysicsUpdate(0, nullptr);
    EXPECT_EQ(volumes.lastFirst, 3);
    // The search started from 3 and found nothing at negative x, so the nearest volume is used.
    EXPECT_EQ(m_body->m_visVolume, 9);
    // The services object is local to this test, so the shared pointer has to be cleared before it
    // goes.
    CollisionGameServices::Set(nullptr);
}

TEST_F(Physics, AnyNonFiniteComponentMakesThePhysicsInvalid)
{
    EXPECT_TRUE(m_body->IsPhysicsValid());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Position, linear velocity, rotational velocity and rotation take turns, with a different
    // component spoilt in each. A new body for each value keeps one bad number from hiding the
    // next.
    for (int field = 0; field < 4; ++field) {
        for (float bad : {nan, inf}) {
            auto body = std::make_unique<FakeBody>();
            switch (field) {
            case 0: body->m_vPosition.z = bad; break;
            case 1: body->m_vLinearVelocity.x = bad; break;
            case 2: body->m_vRotationalVelocity.y = bad; break;
            default: body->m_qRotation.m_Quat.w = bad; break;
            }
            EXPECT_FALSE(body->IsPhysicsValid()) << field;
        }
    }
}

} // namespace
