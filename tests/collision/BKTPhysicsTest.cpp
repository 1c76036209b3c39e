#include "collision/body/BKTPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../framework/GameTimeScope.h"
#include "../framework/TTYCapture.h"
#include "CollisionWorldFixture.h"
#include "foundation/VornHash.h"

namespace {

using CB = CollidableBody;
using P = EmCollisionPoint;

// A above B, one contact between them written by hand: A's underside point
// (x, 0.95, 0) 0.05 inside B's top at (x, 1, 0), impulse normal up.
class Solver : public CollisionWorldTest {
protected:
    Solver()
    {
        m_record->m_fMass = 1000.0f;
        m_b = AddBox(KoVector3(0, 0, 0), 0x8);
        m_a = AddBox(KoVector3(0, 1.9f, 0), 0x4);
        for (FakeBody* body : {m_a, m_b}) {
            body->m_pSetupObject = m_record.get();
            body->StartLogic();
        }
        m_result = m_world.FindResult(ObjectOf(m_a), ObjectOf(m_b), nullptr);
    }
    P* Touch(float x, float depth = 0.05f)
    {
        return m_result->AddNewPoint(ObjectOf(m_b), KoVector3(0, 1, 0), KoVector3(x, 1 - depth, 0), KoVector3(x, 1, 0),
                                     depth);
    }
    void Solve() { BKTPhysics::SolveConstraints(&m_world.GetResults()); }
    // `body` moving at `velocity`, moved by it this step as its physics
    // update moves it: the contact is found where the move took it.
    static void Moving(FakeBody* body, const KoVector3& velocity)
    {
        body->m_vLinearVelocity = velocity;
        body->CalcNewPosition();
    }

    GameTimeScope m_time;
    std::unique_ptr<CollidableBodySetup> m_record = std::make_unique<CollidableBodySetup>(Hash("Crate"));
    FakeBody* m_a;
    FakeBody* m_b;
    EmCollisionResult* m_result;
};

// The overlap counts where the bodies start again: the contact was found
// where the step's move took A (0.05 deep), and A comes back 1 m/s x 0.02 s
// from there, so 0.03 deep.
TEST_F(Solver, AFallingBoxIsStoppedAndPushedOutByThePoseAlone)
{
    Moving(m_a, KoVector3(0, -1, 0));
    P* point = Touch(0);
    Solve();
    EXPECT_TRUE(m_a->GetFlag(CB::kCollided));
    EXPECT_TRUE(m_b->GetFlag(CB::kCollided));
    // The velocities take the bounce alone: restitution 0.25 x 0.25 of the
    // 1 m/s approach, shared by equal masses.
    EXPECT_NEAR(m_a->m_vLinearVelocity.y - m_b->m_vLinearVelocity.y, 0.0625f, 1e-4f);
    EXPECT_NEAR(m_a->m_vLinearVelocity.y + m_b->m_vLinearVelocity.y, -1.0f, 1e-4f); // momentum kept
    // The push velocities correct 0.4 of the 0.03 overlap in this step.
    EXPECT_NEAR(m_a->m_vPushLinearVelocity.y - m_b->m_vPushLinearVelocity.y, 0.4f * 0.03f / 0.02f, 1e-4f);
    EXPECT_NEAR(m_a->m_vPushLinearVelocity.y + m_b->m_vPushLinearVelocity.y, 0.0f, 1e-4f);
    EXPECT_GT(point->m_normal.m_fAccumulatedImpulse.v, 0.0f);
    EXPECT_NEAR(point->m_fLife, 0.02f, 1e-7f);

    // The post-physics step moves each body from its old pose by both, and
    // keeps only the velocity.
    const KoVector3 velocityA = m_a->m_vLinearVelocity;
    const KoVector3 moveA = (velocityA + m_a->m_vPushLinearVelocity) * 0.02f;
    m_a->PostPhysicsUpdate(0, nullptr);
    EXPECT_VEC3_NEAR(m_a->m_vPosition, moveA.x, 1.9f + moveA.y, moveA.z, 1e-6f);
    EXPECT_EQ(m_a->m_vLinearVelocity, velocityA);
    EXPECT_EQ(m_a->m_vPushLinearVelocity, KoVector3(0, 0, 0));
    EXPECT_EQ(m_a->m_vPushRotationalVelocity, KoVector3(0, 0, 0));
}

// A contact found 0.05 deep after a 3 m/s fall of 0.06 began 1 cm apart:
// the step closes the gap and stops A on B's top, and no speed is left
// that would carry it on or off.
TEST_F(Solver, AGapTheStepClosedIsClosedByThePose)
{
    m_record->m_fRestitution = 0.0f;
    m_b->SetFlag(CB::kIsStatic, true);
    Moving(m_a, KoVector3(0, -3, 0));
    Touch(0);
    Solve();
    EXPECT_NEAR(m_a->m_vLinearVelocity.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m_a->m_vPushLinearVelocity.y, -0.01f / 0.02f, 1e-4f);
    m_a->PostPhysicsUpdate(0, nullptr);
    EXPECT_NEAR(m_a->m_vPosition.y, 1.89f, 1e-5f);

    // With a bounce the pose also takes back the stretch the bounce would
    // have carried A up from B's top: it leaves from there at the bounce.
    m_record->m_fRestitution = 1.0f;
    Place(m_a, KoVector3(0, 1.9f, 0));
    m_a->StartLogic();
    Moving(m_a, KoVector3(0, -3, 0));
    m_result->m_uValidPoints = 0;
    Touch(0);
    Solve();
    EXPECT_NEAR(m_a->m_vLinearVelocity.y, 3.0f, 1e-3f);
    m_a->PostPhysicsUpdate(0, nullptr);
    // 1 cm down to B, then 3 m/s up for the 0.02 - 0.01 / 3 s left.
    EXPECT_NEAR(m_a->m_vPosition.y, 1.89f + 3.0f * (0.02f - 0.01f / 3.0f), 1e-4f);
}

// A body set down into a contact by a move that placed it (a special
// move's rails, a respot) did not travel the velocity or the spin it keeps:
// the overlap counts as found, 0.05, and the pose pushes the point out by
// 0.4 of it this step, never further in.
TEST_F(Solver, ABodyPlacedIntoAContactIsPushedOutByTheOverlapFound)
{
    m_record->m_fRestitution = 0.0f;
    m_b->SetFlag(CB::kIsStatic, true);
    const struct {
        const char* what;
        float x;
        KoVector3 velocity, spin;
    } cases[] = {
        {"falling fast", 0.0f, KoVector3(0, -6, 0), KoVector3(0, 0, 0)},
        {"its corner spinning down", 0.5f, KoVector3(0, 0, 0), KoVector3(0, 0, -10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(m_a, KoVector3(0, 1.9f, 0));
        m_a->StartLogic();
        m_a->m_vLinearVelocity = c.velocity;
        m_a->m_vRotationalVelocity = c.spin;
        m_result->m_uValidPoints = 0;
        const P* point = Touch(c.x);
        Solve();
        EXPECT_NEAR(m_a->CalcPushVelocityPerSecondAtRelPos(point->m_vRelOnA).y, 0.4f * 0.05f / 0.02f, 1e-3f);
        m_a->PostPhysicsUpdate(0, nullptr);
    }
}

TEST_F(Solver, PointsApartChangeNothingButTheirAge)
{
    m_a->m_vLinearVelocity = KoVector3(0, -3, 0);
    P* point = Touch(0, -0.01f);
    EXPECT_LT(point->m_fPenetration, 0.0f);
    Solve();
    EXPECT_EQ(m_a->m_vLinearVelocity, KoVector3(0, -3, 0));
    EXPECT_FALSE(m_a->GetFlag(CB::kCollided));
    EXPECT_NEAR(point->m_fLife, 0.02f, 1e-7f);
}

TEST_F(Solver, AStaticSideNeverMoves)
{
    m_b->SetFlag(CB::kIsStatic, true);
    Moving(m_a, KoVector3(0, -1, 0));
    P* point = Touch(0);
    Solve();
    EXPECT_FALSE(point->GetFlag(P::kReactionForB));
    EXPECT_TRUE(point->GetFlag(P::kReactionForA));
    EXPECT_EQ(m_b->m_vLinearVelocity, KoVector3(0, 0, 0));
    EXPECT_EQ(m_b->m_vPushLinearVelocity, KoVector3(0, 0, 0));
    EXPECT_FALSE(m_b->GetFlag(CB::kCollided));
    EXPECT_NEAR(m_a->m_vLinearVelocity.y, 0.0625f, 1e-4f);
    EXPECT_NEAR(m_a->m_vPushLinearVelocity.y, 0.4f * 0.03f / 0.02f, 1e-4f);
}

// Each side's velocities and push velocities change by its own inverse
// mass: with B four times as heavy, the momentum A loses B gains; with a
// mass that cannot be used B takes no linear change at all and the body
// is reported once.
TEST_F(Solver, EachSideTakesItsOwnInverseMass)
{
    for (float massB : {4000.0f, 0.0f}) {
        SCOPED_TRACE(massB);
        auto recordB = std::make_unique<CollidableBodySetup>(Hash("Heavy"));
        recordB->m_fMass = massB;
        Place(m_a, KoVector3(0, 1.9f, 0));
        Place(m_b, KoVector3(0, 0, 0));
        m_b->m_pSetupObject = recordB.get();
        for (FakeBody* body : {m_a, m_b}) {
            body->StartLogic();
            body->SetFlag(CB::kCollided, false);
            body->m_vLinearVelocity = KoVector3(0, 0, 0);
            body->m_vRotationalVelocity = KoVector3(0, 0, 0);
        }
        m_a->m_vLinearVelocity = KoVector3(0, -1, 0);
        m_result->m_uValidPoints = 0;
        Touch(0);
        TTYCapture tty(tty::kGame);
        Solve();
        const float changeA = m_a->m_vLinearVelocity.y + 1.0f;
        ASSERT_GT(changeA, 0.5f);
        ASSERT_GT(m_a->m_vPushLinearVelocity.y, 0.0f);
        if (massB > 0.0f) {
            EXPECT_NEAR(m_b->m_vLinearVelocity.y * massB, -changeA * 1000.0f, 1e-3f * massB);
            EXPECT_NEAR(m_b->m_vPushLinearVelocity.y * massB, -m_a->m_vPushLinearVelocity.y * 1000.0f,
                        1e-3f * massB);
            EXPECT_EQ(CountOf(tty.Take(), "has no usable mass"), 0);
        } else {
            EXPECT_EQ(m_b->m_vLinearVelocity, KoVector3(0, 0, 0));
            EXPECT_EQ(m_b->m_vPushLinearVelocity, KoVector3(0, 0, 0));
            EXPECT_EQ(CountOf(tty.Take(), "has no usable mass"), 1);
        }
        m_b->m_pSetupObject = m_record.get();
    }
}

TEST_F(Solver, ABounceFasterThanThePenetrationTakesNoCorrection)
{
    m_record->m_fRestitution = 1.0f;
    m_b->SetFlag(CB::kIsStatic, true);
    Moving(m_a, KoVector3(0, -2, 0));
    P* point = Touch(0, 0.05f); // 0.01 deep at the start: 0.5 m/s against a 2 m/s bounce
    Solve();
    EXPECT_EQ(point->m_fPenetrationImp, 0.0f);
    EXPECT_NEAR(point->m_fRestitutionImp, 2.0f, 1e-5f);
    EXPECT_NEAR(m_a->m_vLinearVelocity.y, 2.0f, 1e-3f);
    EXPECT_EQ(m_a->m_vPushLinearVelocity, KoVector3(0, 0, 0));

    point->SetFlag(P::kIgnorePenError, true);
    m_a->m_vLinearVelocity = KoVector3(0, -0.1f, 0);
    m_a->SetFlag(CB::kCollided, false);
    BKTPhysics::SolveSetup(m_result);
    EXPECT_EQ(point->m_fPenetrationImp, 0.0f);
}

TEST_F(Solver, FrictionNeedsANormalImpulse)
{
    m_record->m_fRestitution = 0.0f;
    m_b->SetFlag(CB::kIsStatic, true);
    m_a->m_vLinearVelocity = KoVector3(2, 1, 0); // sliding and leaving
    P* first = Touch(-0.5f);
    P* second = Touch(0.5f);
    first->SetFlag(P::kIgnorePenError, true);
    second->SetFlag(P::kIgnorePenError, true);
    Solve();
    EXPECT_EQ(first->m_normal.m_fAccumulatedImpulse.v, 0.0f);
    EXPECT_EQ(m_a->m_vLinearVelocity, KoVector3(2, 1, 0));
    EXPECT_EQ(m_a->m_vRotationalVelocity, KoVector3(0, 0, 0));
    EXPECT_VEC3_NEAR(first->m_tangent.m_vDir, 1, 0, 0, 1e-6f); // along the sliding
}

// Friction answers the whole slip of a non-racer contact: a body sliding on
// a floor is slowed (and turned) until its contact point stops sliding,
// within the Coulomb limit.
TEST_F(Solver, ASlidingBodyIsSlowed)
{
    m_record->m_fRestitution = 0.0f;
    m_b->SetFlag(CB::kIsStatic, true);
    m_a->m_vLinearVelocity = KoVector3(2, -1, 0);
    P* point = Touch(0);
    Solve();
    const float normal = point->m_normal.m_fAccumulatedImpulse.v;
    ASSERT_GT(normal, 0.0f);
    EXPECT_LT(m_a->m_vLinearVelocity.x, 2.0f);
    EXPECT_NEAR(m_a->CalcVelocityPerSecondAtRelPos(point->m_vRelOnA).x, 0.0f, 1e-3f);
    EXPECT_LE(-point->m_tangent.m_fAccumulatedImpulse.v, 0.25f * normal);
    EXPECT_LT(point->m_tangent.m_fAccumulatedImpulse.v, 0.0f);
}

TEST_F(Solver, WithoutSlidingTheFrictionDirectionsAreTheFixedPair)
{
    struct Case {
        KoVector3 n, tangent, binormal;
    };
    const float r = 0.70710678f;
    const Case cases[] = {
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{0, r, r}, {-1, 0, 0}, {0, -r, r}}, // |n.z| not above sqrt(0.5)
    };
    for (const Case& c : cases) {
        P* point = Touch(0);
        point->m_normal.m_vDir = c.n;
        m_a->SetFlag(CB::kCollided, false);
        BKTPhysics::SolveSetup(m_result);
        EXPECT_VEC3_NEAR(point->m_tangent.m_vDir, c.tangent.x, c.tangent.y, c.tangent.z, 1e-5f);
        EXPECT_VEC3_NEAR(point->m_binormal.m_vDir, c.binormal.x, c.binormal.y, c.binormal.z, 1e-5f);
        EXPECT_NEAR(point->m_tangent.m_vDir.DotProduct(c.n).v, 0.0f, 1e-6f);
        EXPECT_NEAR(point->m_binormal.m_vDir.DotProduct(point->m_tangent.m_vDir).v, 0.0f, 1e-6f);
        EXPECT_NEAR(point->m_binormal.m_vDir.GetLengthSquared().v, 1.0f, 1e-5f);
        m_result->m_uValidPoints = 0;
    }
}

// One normal pass: the spin per unit of linear change is 0.5 s m Iw^-1 for a
// contact 0.5 m beside A's centre, so it shows the angular scale s.
TEST_F(Solver, RacersTakeLessSpinTheMoreTheirMomentaDiffer)
{
    struct Case {
        uint32_t typeA, typeB;
        float approach; // A's speed towards B, m/s; B is still
        float scale;
    };
    const Case cases[] = {
        {0x4, 0x8, 6.4f, 1.0f},    // no racer
        {0x2, 0x8, 6.4f, 0.125f},  // one racer
        {0x2, 0x2, 6.4f, 1.0f},    // racers 128 apart: 6.4 m/s x 0.02 s x 1000 kg
        {0x2, 0x2, 12.8f, 0.5625f}, // 256 apart: halfway, 1 - 0.875 / 2
        {0x2, 0x2, 19.2f, 0.125f}, // 384 apart
    };
    for (const Case& c : cases) {
        ObjectOf(m_a)->m_pSetupObj->m_uPhysObjectType = c.typeA;
        ObjectOf(m_b)->m_pSetupObj->m_uPhysObjectType = c.typeB;
        for (FakeBody* body : {m_a, m_b}) {
            body->m_mBodyInvInertia = KoMatrix33(KoVector3(1e-4f, 0, 0), KoVector3(0, 1e-4f, 0), KoVector3(0, 0, 1e-4f));
            body->m_vLinearVelocity = KoVector3(0, 0, 0);
            body->m_vRotationalVelocity = KoVector3(0, 0, 0);
            body->SetFlag(CB::kCollided, false);
        }
        m_a->m_vLinearVelocity = KoVector3(0, -c.approach, 0);
        m_result->m_uValidPoints = 0;
        Touch(0.5f);
        BKTPhysics::SolveSetup(m_result);
        BKTPhysics::SolveNormal(m_result);
        const float linear = m_a->m_vLinearVelocity.y + c.approach;
        const float spin = m_a->m_vRotationalVelocity.z;
        ASSERT_GT(linear, 0.0f);
        EXPECT_NEAR(spin / linear / (0.5f * 1000.0f * 1e-4f), c.scale, 1e-3f) << c.typeA << " " << c.approach;
    }
}

// Racer contacts rub along the direction nearer the racer's up axis only,
// and not at all for a racer in the air that is falling.
TEST_F(Solver, RacersInTheAirRubOnlyWhileRising)
{
    struct Frames : CollisionGameServices {
        bool GetRacerFrame(const CollidableBody*, KoVector3& up, bool& onGround) const override
        {
            up = KoVector3(1, 0, 0);
            onGround = grounded;
            return true;
        }
        bool grounded = false;
    } frames;
    CollisionGameServices::Set(&frames);
    ObjectOf(m_a)->m_pSetupObj->m_uPhysObjectType = 0x2;
    m_b->SetFlag(CB::kIsStatic, true);
    struct Case {
        float vy;
        bool grounded;
        float coefficient;
    };
    const Case cases[] = {{-2, false, 0.0f}, {2, false, 0.125f}, {-2, true, 0.125f}};
    for (const Case& c : cases) {
        frames.grounded = c.grounded;
        m_result->m_uValidPoints = 0;
        P* point = Touch(0);
        m_a->m_vLinearVelocity = KoVector3(3, c.vy, 0); // sliding along x
        m_a->SetFlag(CB::kCollided, false);
        BKTPhysics::SolveSetup(m_result);
        point->m_normal.m_fAccumulatedImpulse = 100.0f;
        BKTPhysics::SolveFriction(m_result);
        // The tangent is along x, the racer's up axis: it takes the friction.
        EXPECT_NEAR(point->m_fTangentFriction.v, c.coefficient, 1e-6f) << c.vy << c.grounded;
        EXPECT_EQ(point->m_fBinormalFriction.v, 0.0f);
        if (c.coefficient == 0.0f)
            EXPECT_EQ(m_a->m_vLinearVelocity.x, 3.0f);
        else
            EXPECT_NEAR(m_a->m_vLinearVelocity.x, 3.0f - 3.0f * c.coefficient, 1e-5f); // damped directly
    }
}

// A grounded racer sliding on the road keeps about half its slide through
// a step: the slide is damped by the friction's eighth in five of the
// solver's iterations. Damped in all of them, a kart rubbing the road on a
// slope lost its whole slide each step and stood there.
TEST_F(Solver, AGroundedRacersSlideIsDampedInFiveIterations)
{
    struct Frames : CollisionGameServices {
        bool GetRacerFrame(const CollidableBody*, KoVector3& up, bool& onGround) const override
        {
            up = KoVector3(1, 0, 0);
            onGround = true;
            return true;
        }
    } frames;
    CollisionGameServices::Set(&frames);
    ObjectOf(m_a)->m_pSetupObj->m_uPhysObjectType = 0x2;
    m_b->SetFlag(CB::kIsStatic, true);
    m_result->m_uValidPoints = 0;
    Touch(0);
    m_a->m_vLinearVelocity = KoVector3(3, -2, 0); // sliding along x into B
    Solve();
    EXPECT_NEAR(m_a->m_vLinearVelocity.x, 3.0f * std::pow(0.875f, 5.0f), 1e-4f);
}

// Between two racers every point of the contact takes both racers' frames:
// the ground and the rise each cut the friction, and the friction runs
// along the direction nearer the sum of their up axes.
TEST_F(Solver, RacerContactsTakeBothRacersFramesAtEveryPoint)
{
    struct Frames : CollisionGameServices {
        bool GetRacerFrame(const CollidableBody* racer, KoVector3& up, bool& onGround) const override
        {
            const bool isA = racer == a;
            up = isA ? KoVector3(1, 0, 0) : KoVector3(0, 0, 2);
            onGround = isA;
            return true;
        }
        const CollidableBody* a = nullptr;
    } frames;
    frames.a = m_a;
    CollisionGameServices::Set(&frames);
    for (FakeBody* body : {m_a, m_b})
        ObjectOf(body)->m_pSetupObj->m_uPhysObjectType = 0x2;
    m_b->SetFlag(CB::kIsStatic, true);
    m_b->m_vLinearVelocity = KoVector3(0, 1, 0); // B in the air, rising
    m_result->m_uValidPoints = 0;
    P* points[] = {Touch(-0.5f), Touch(0.5f)};
    m_a->m_vLinearVelocity = KoVector3(3, 0, 0);
    BKTPhysics::SolveSetup(m_result);
    for (P* point : points)
        point->m_normal.m_fAccumulatedImpulse = 100.0f;
    BKTPhysics::SolveFriction(m_result);
    for (const P* point : points) {
        // Along x the tangent, along z the binormal: B's longer up axis wins.
        EXPECT_EQ(point->m_fTangentFriction.v, 0.0f);
        EXPECT_EQ(point->m_fBinormalFriction.v, 0.5f * 0.25f * 0.25f);
    }
}

} // namespace
