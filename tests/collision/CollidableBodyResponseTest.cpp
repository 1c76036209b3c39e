/*
 * Works out by hand how a collidable body's velocity, spin and pose should change under impulses,
 * torques and a collision, and holds the body to those figures. The tests call the body directly,
 * with no world or solver behind it. Mass is read from the set-up record that the fixture owns,
 * while inertia is kept on the body as two inverse matrices: one in body space, set by
 * SetBodyInertia, and one that UpdateInertiaMatrix turns to the current pose. A test that changes
 * the pose therefore has to mark the transform dirty and update before it relies on the world
 * matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "../framework/GameTimeScope.h"
#include "../framework/TTYCapture.h"
#include "CollisionTestCache.h"
#include "FakeBody.h"
#include "collision/body/CollidableBody.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using CB = CollidableBody;

const KoQuaternion kQuarterTurnZ(KoVector4(0, 0, 0.70710678f, 0.70710678f));

// A body of mass 100 from its record, identity inertia.
class Response : public CollisionTest {
protected:
    Response()
    {
        m_setup->m_fMass = 100.0f;
        m_body->m_pSetupObject = m_setup.get();
        // A new body starts inactive and at rest. The flag is set directly, not through
        // SetIsActive, as there are no collision objects here to enter in a broad phase.
        m_body->SetFlag(CB::kActive, true);
        m_body->SetFlag(CB::kAtRest, false);
    }

    GameTimeScope m_time;
    // Declared before the body, so it is destroyed after it: the body holds only a raw pointer to
    // this record.
    std::unique_ptr<CollidableBodySetup> m_setup = std::make_unique<CollidableBodySetup>(Hash("Crate"));
    std::unique_ptr<FakeBody> m_body = std::make_unique<FakeBody>();
};

// The figures rest on a mass of 100 and a step of 0.02 s. The gameplay call adds 10 / 100 / 0.02 =
// 5 and the solver call 10 / 100 = 0.1. Neither has a lever, so the spin stays zero.
TEST_F(Response, GameplayImpulsesDivideByTheStepAndSolverImpulsesDoNot)
{
    m_body->ApplyBodyWorldImpulse(KoVector3(0, 10, 0), KoVector3(0, 0, 0), 0);
    EXPECT_NEAR(m_body->m_vLinearVelocity.y, 5.0f, 1e-5f);
    m_body->ApplyBodyWorldImpulseForCollision(KoVector3(0, 10, 0), KoVector3(0, 0, 0), 0, 1.0f,
                                              m_body->GetInverseMass());
    EXPECT_NEAR(m_body->m_vLinearVelocity.y, 5.1f, 1e-5f);
    EXPECT_EQ(m_body->m_vRotationalVelocity, KoVector3(0, 0, 0));

    // Off the centre: (r x J) times the world inverse inertia, scaled.
    m_body->ApplyBodyWorldImpulseForCollision(KoVector3(0, 10, 0), KoVector3(1, 0, 0), 1, 0.5f,
                                              m_body->GetInverseMass());
    EXPECT_NEAR(m_body->m_vLinearVelocity.y, 5.1f, 1e-5f); // skipLinear
    // (1, 0, 0) x (0, 10, 0) = (0, 0, 10), halved by the scale of 0.5; the identity inertia
    // changes nothing.
    EXPECT_VEC3_NEAR(m_body->m_vRotationalVelocity, 0, 0, 5, 1e-6f);
    // Only the linear part of a gameplay impulse is divided by the step. Here (0, 2, 0) x (0, 0,
    // 1) = (2, 0, 0) arrives as 2, where a division by 0.02 would give 100. The 5 about z is left
    // from the call before.
    m_body->ApplyBodyWorldImpulse(KoVector3(0, 0, 1), KoVector3(0, 2, 0), 0);
    EXPECT_VEC3_NEAR(m_body->m_vRotationalVelocity, 2, 0, 5, 1e-6f);
}

// The limit of 12 applies to each component by itself and keeps its sign, so the direction of the
// spin can change. A zero impulse is enough to trigger it, since the clamp works on the resulting
// spin and not on what the impulse added.
TEST_F(Response, CollisionImpulsesClampTheWholeSpin)
{
    m_body->m_vRotationalVelocity = KoVector3(20, 0, -15);
    m_body->ApplyBodyWorldImpulseForCollision(KoVector3(0, 0, 0), KoVector3(0, 0, 0), 0, 1.0f,
                                              m_body->GetInverseMass());
    EXPECT_EQ(m_body->m_vRotationalVelocity, KoVector3(12, 0, -12));
    m_body->m_vRotationalVelocity = KoVector3(20, 0, -15);
    m_body->ApplyBodyWorldImpulse(KoVector3(0, 0, 0), KoVector3(0, 0, 0), 0);
    EXPECT_EQ(m_body->m_vRotationalVelocity, KoVector3(20, 0, -15)); // gameplay impulses do not clamp
}

TEST_F(Response, TorqueImpulsesTurnOnly)
{
    m_body->ApplyBodyTorqueImpulse(KoVector3(0, 3, 0), KoVector3(0, 2, 0)); // parallel
    EXPECT_EQ(m_body->m_vRotationalVelocity, KoVector3(0, 0, 0));
    // The impulse comes first and the lever second, but the product is lever x impulse: (1, 0, 0)
    // x (0, 3, 0) = (0, 0, 3). As with the spin part of a gameplay impulse, the step plays no
    // part.
    m_body->ApplyBodyTorqueImpulse(KoVector3(0, 3, 0), KoVector3(1, 0, 0));
    EXPECT_VEC3_NEAR(m_body->m_vRotationalVelocity, 0, 0, 3, 1e-6f);
    EXPECT_EQ(m_body->m_vLinearVelocity, KoVector3(0, 0, 0));
}

TEST_F(Response, StaticBodiesIgnoreEveryImpulse)
{
    m_body->SetFlag(CB::kIsStatic, true);
    // A spin above the limit of 12 shows that the collision call leaves a static body before its
    // clamp, not just before adding the impulse.
    m_body->m_vRotationalVelocity = KoVector3(20, 0, 0);
    m_body->ApplyBodyWorldImpulse(KoVector3(0, 10, 0), KoVector3(1, 0, 0), 0);
    m_body->ApplyBodyTorqueImpulse(KoVector3(0, 10, 0), KoVector3(1, 0, 0));
    m_body->ApplyBodyWorldImpulseForCollision(KoVector3(0, 10, 0), KoVector3(1, 0, 0), 0, 1.0f,
                                              m_body->GetInverseMass());
    EXPECT_EQ(m_body->m_vLinearVelocity, KoVector3(0, 0, 0));
    EXPECT_EQ(m_body->m_vRotationalVelocity, KoVector3(20, 0, 0));
}

TEST_F(Response, VelocityAtAPointAndTheImpulseDenominator)
{
    m_body->m_vLinearVelocity = KoVector3(1, 0, 0);
    m_body->m_vRotationalVelocity = KoVector3(0, 0, 2);
    // Velocity at a point is v + w x r: (0, 0, 2) x (0, 1, 0) = (-2, 0, 0), plus (1, 0, 0), gives
    // -1 along x.
    EXPECT_VEC3_NEAR(m_body->CalcVelocityPerSecondAtRelPos(KoVector3(0, 1, 0)), -1, 0, 0, 1e-6f);
    // With no lever the denominator is the inverse mass alone, 1 / 100, whichever way the unit
    // normal points.
    EXPECT_NEAR(m_body->CalcImpulseDenominator(KoVector3(0, 0, 0), KoVector3(0, 1, 0)).v, 0.01f, 1e-8f);
    EXPECT_NEAR(m_body->CalcImpulseDenominator(KoVector3(0, 0, 0), KoVector3(0.6f, 0.8f, 0)).v, 0.01f, 1e-8f);
    // A lever of 2 at right angles with unit inverse inertia adds 2^2.
    EXPECT_NEAR(m_body->CalcImpulseDenominator(KoVector3(2, 0, 0), KoVector3(0, 1, 0)).v, 4.01f, 1e-5f);
}

TEST_F(Response, WorldInertiaTurnsWithTheBody)
{
    m_body->UpdateInertiaMatrix();
    EXPECT_EQ(m_body->m_mWorldInvInertia.m_vRowX, KoVector3(1, 0, 0));
    EXPECT_EQ(m_body->m_mWorldInvInertia.m_vRowY, KoVector3(0, 1, 0));
    EXPECT_EQ(m_body->m_mWorldInvInertia.m_vRowZ, KoVector3(0, 0, 1));

    m_body->SetBodyInertia(KoMatrix33(KoVector3(1, 0, 0), KoVector3(0, 0.5f, 0), KoVector3(0, 0, 0.25f)));
    // SetBodyInertia takes the inertia and stores its inverse, so the diagonal 1, 0.5, 0.25
    // becomes 1, 2, 4.
    EXPECT_VEC3_NEAR(m_body->m_mBodyInvInertia.m_vRowY, 0, 2, 0, 1e-6f);
    m_body->m_qRotation = kQuarterTurnZ;
    m_body->SetPosition(m_body->m_vPosition); // marks the transform dirty
    m_body->UpdateInertiaMatrix();
    // A quarter turn about z swaps the body's x and y axes in the world, so the inverse diagonal
    // 1, 2, 4 reads 2, 1, 4. The z entry lies on the turning axis and stays.
    EXPECT_VEC3_NEAR(m_body->m_mWorldInvInertia.m_vRowX, 2, 0, 0, 1e-5f);
    EXPECT_VEC3_NEAR(m_body->m_mWorldInvInertia.m_vRowY, 0, 1, 0, 1e-5f);
    EXPECT_VEC3_NEAR(m_body->m_mWorldInvInertia.m_vRowZ, 0, 0, 4, 1e-5f);
}

// The world inverse inertia and a torque's turn are the matrix products'
// own bits, every float of the matrix (its pads too) included: an oblique
// pose and a lopsided inertia make any other order or grouping round
// differently.
TEST_F(Response, WorldInertiaAndTorqueTurnsAreTheMatrixProductsBits)
{
    m_body->SetBodyInertia(KoMatrix33(KoVector3(3, 0.25f, -0.5f), KoVector3(0.25f, 0.7f, 0.1f),
                                      KoVector3(-0.5f, 0.1f, 1.9f)));
    for (const float angle : {0.4f, 1.7f, -2.9f}) {
        SCOPED_TRACE(angle);
        KoVector4 q(0.3f * std::sin(angle), -0.6f * std::sin(angle), 0.5f * std::sin(angle), std::cos(angle));
        q.Normalise();
        m_body->m_qRotation = KoQuaternion(q);
        m_body->SetPosition(KoVector3(12.5f, -3.25f, 700.0f));
        m_body->UpdateInertiaMatrix();
        const KoMatrix33 r = m_body->GetWorldTransform().AsKoMatrix33();
        // Vectors are rows here, so the product reads from left to right: world to body by the
        // transpose, the body's inverse inertia, then back to world. Regrouping it may be equal on
        // paper and still fail the byte comparison.
        const KoMatrix33 expected = r.GetTranspose() * m_body->m_mBodyInvInertia * r;
        EXPECT_EQ(std::memcmp(&m_body->m_mWorldInvInertia, &expected, sizeof(KoMatrix33)), 0);

        // Starting from a non-zero spin brings the final addition, with its own rounding, into the
        // comparison as well.
        m_body->m_vRotationalVelocity = KoVector3(0.3f, -1.1f, 2.0f);
        const KoVector3 impulse(0.7f, -40.0f, 13.0f);
        const KoVector3 relPos(1.3f, 0.2f, -0.9f);
        const KoVector3 turned =
            m_body->m_vRotationalVelocity + relPos.CrossProduct(impulse).MatrixMultiply(m_body->m_mWorldInvInertia);
        m_body->ApplyBodyTorqueImpulse(impulse, relPos);
        EXPECT_EQ(std::memcmp(&m_body->m_vRotationalVelocity, &turned, sizeof(KoVector3)), 0);
    }
}

TEST_F(Response, APreparedBodyGoesBackToItsOldPoseOncePerStep)
{
    m_body->StartLogic();
    m_body->m_vLinearVelocity = KoVector3(0, -5, 0);
    m_body->SetFlag(CB::kAllowFallUnderGravity, false);
    m_body->DoPhysicsUpdate();
    // One step of 0.02 s at -5 moves the body by -0.1. Gravity was turned off so that nothing else
    // adds to the fall.
    EXPECT_NEAR(m_body->m_vPosition.y, -0.1f, 1e-6f);
    m_body->PrepareForCollisionResponse();
    EXPECT_TRUE(m_body->GetFlag(CB::kCollided));
    EXPECT_EQ(m_body->m_vPosition, KoVector3(0, 0, 0));
    // The world transform has to follow the restored position; otherwise later reads would still
    // see the body at -0.1.
    EXPECT_EQ(m_body->GetWorldTransform().GetRowW().y, 0.0f);
    EXPECT_EQ(m_body->m_vLinearVelocityBeforeCollision, KoVector3(0, -5, 0));

    // Velocity and position are changed by hand so that a second restore, or a second saving of
    // the velocity, would show.
    m_body->m_vLinearVelocity = KoVector3(0, 1, 0);
    m_body->m_vPosition = KoVector3(0, 3, 0);
    m_body->PrepareForCollisionResponse(); // second call in the step: nothing
    EXPECT_EQ(m_body->m_vPosition, KoVector3(0, 3, 0));
    EXPECT_EQ(m_body->m_vLinearVelocityBeforeCollision, KoVector3(0, -5, 0));

    auto held = std::make_unique<FakeBody>();
    // The old position is set apart from the current one, so a body held at rest would visibly
    // jump from 9 to 0 if it were prepared like a moving one.
    held->SetPosition(KoVector3(0, 9, 0));
    held->ForceToRest();
    held->m_vOldPosition = KoVector3(0, 0, 0);
    held->PrepareForCollisionResponse();
    EXPECT_FALSE(held->GetFlag(CB::kCollided));
    EXPECT_EQ(held->m_vPosition, KoVector3(0, 9, 0));
}

TEST_F(Response, AMassThatCannotBeUsedGivesNoLinearResponseAndOneLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float mass : {0.0f, -5.0f, nan, inf}) {
        m_setup->m_fMass = mass;
        // A fresh body for each mass starts with zero velocity. It also shows that the warning is
        // limited per body and not once for the whole run, because each of the four masses must
        // produce its own line.
        auto body = std::make_unique<FakeBody>();
        body->m_pSetupObject = m_setup.get();
        TTYCapture tty(tty::kGame);
        body->ApplyBodyWorldImpulse(KoVector3(0, 10, 0), KoVector3(0, 0, 0), 0);
        body->ApplyBodyWorldImpulseForCollision(KoVector3(0, 10, 0), KoVector3(1, 0, 0), 0, 1.0f,
                                                body->GetInverseMass());
        EXPECT_EQ(body->m_vLinearVelocity, KoVector3(0, 0, 0)) << mass;
        // An unusable mass counts as an inverse mass of zero, which stops only the linear part.
        // The inertia is still good, so the lever gives (1, 0, 0) x (0, 10, 0) = (0, 0, 10) in
        // full.
        EXPECT_VEC3_NEAR(body->m_vRotationalVelocity, 0, 0, 10, 1e-6f);
        EXPECT_EQ(body->CalcImpulseDenominator(KoVector3(0, 0, 0), KoVector3(0, 1, 0)).v, 0.0f);
        EXPECT_EQ(CountOf(tty.Take(), "has no usable mass"), 1) << mass;
    }
    auto noRecord = std::make_unique<FakeBody>();
    EXPECT_EQ(noRecord->GetInverseMass().v, 0.0f);
    // A set-up record that is not a collidable body's gives no mass either.
    struct PlainSetup : BaseSetup {};
    auto plain = std::make_unique<PlainSetup>();
    noRecord->m_pSetupObject = plain.get();
    EXPECT_EQ(noRecord->GetInverseMass().v, 0.0f);
}

TEST_F(Response, ASingularInertiaGivesNoAngularResponse)
{
    TTYCapture tty(tty::kGame);
    // The second row is twice the first, so the determinant is zero and no inverse exists. Both
    // inverse matrices become zero at once, without a call to UpdateInertiaMatrix, and a zero
    // matrix turns any torque into no spin.
    m_body->SetBodyInertia(KoMatrix33(KoVector3(1, 0, 0), KoVector3(2, 0, 0), KoVector3(0, 0, 1)));
    EXPECT_EQ(m_body->m_mBodyInvInertia.m_vRowX, KoVector3(0, 0, 0));
    EXPECT_EQ(m_body->m_mWorldInvInertia.m_vRowZ, KoVector3(0, 0, 0));
    m_body->ApplyBodyWorldImpulseForCollision(KoVector3(0, 10, 0), KoVector3(1, 0, 0), 0, 1.0f,
                                              m_body->GetInverseMass());
    EXPECT_EQ(m_body->m_vRotationalVelocity, KoVector3(0, 0, 0));
    // Mass and inertia fail independently: the linear part still gets 10 / 100.
    EXPECT_NEAR(m_body->m_vLinearVelocity.y, 0.1f, 1e-6f);
    EXPECT_EQ(CountOf(tty.Take(), "singular inertia"), 1);
}

} // namespace
