#include <gtest/gtest.h>

#include "RacerFixture.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "framework/GameTime.h"
#include "racer/services/RacerRaceServices.h"

namespace {

// Two racers on their wheels whose hulls touch along `normal`, the contact
// answered as the collision world asks: the first racer, then the second.
class RacerContact : public RacerTest {
protected:
    RacerContact() : a(Make(0)), b(Make(1))
    {
        a.m_pVehicle->m_bOnGround = true;
        b.m_pVehicle->m_bOnGround = true;
        a.m_pVehicle->m_vGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
        b.m_pVehicle->m_vGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
        a.m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
        b.m_vPosition = KoVector3(1.0f, 0.0f, 0.0f);
        setup->m_fMass = 100.0f;
    }
    // Each racer's answer, as the world would ask in turn.
    std::pair<uint32_t, uint32_t> Touch(const KoVector3& normal)
    {
        EmCollisionResult result;
        result.m_uValidPoints = 1;
        result.m_points[0].m_vRawNormal = KoVector4(normal.x, normal.y, normal.z, 0.0f);
        EmCollisionObject* hullA = a.m_EmCollisionObjectList.GetFirst();
        EmCollisionObject* hullB = b.m_EmCollisionObjectList.GetFirst();
        const KoVector3 none(0.0f, 0.0f, 0.0f);
        const uint32_t answerA = a.CollisionDetected(hullA, hullB, none, none, result);
        const uint32_t answerB = b.CollisionDetected(hullB, hullA, none, none, result);
        return {answerA, answerB};
    }
    static bool Affected(uint32_t answer) { return (answer & Racer::kLeaveMeOut) == 0; }
    // A jolt boost as a network copy reports it.
    static void Jolt(Racer& r)
    {
        r.m_bPerformingNetCollision = true;
        r.m_bNetCollJoltBoosting = true;
    }

    Racer& a;
    Racer& b;
};

// A racer ghosting after a respot takes no part in a racer contact; the one
// touching it is not pushed either, and the ghost's time-out is held for the
// step so it cannot end inside the other.
TEST_F(RacerContact, AProtectedRacerPassesThroughAndItsTimeOutHolds)
{
    a.SetRacerCollisionsTimeout(1.0f);
    const float before = a.m_fRacerCollisionsTimeout;
    const auto [answerA, answerB] = Touch(KoVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(answerA, Racer::kLeaveMeOut);
    EXPECT_FALSE(Affected(answerB));
    EXPECT_FLOAT_EQ(a.m_fRacerCollisionsTimeout, before + GameTime::ms_fLogicTime.v);
    EXPECT_EQ(a.m_pLastRacerHit, nullptr) << "no bookkeeping for a ghost";
    EXPECT_EQ(Queued(MSG_RACER_COLLISION, &a), 0);
}

// Who is pushed when one, both or neither is jolt boosting on the ground;
// every real contact tells both racers who hit them.
TEST_F(RacerContact, JoltBoostingRacersPushWithoutBeingPushed)
{
    const struct {
        bool joltA, joltB, affectedA, affectedB;
    } cases[] = {
        {false, false, true, true},
        {true, true, true, true},
        {true, false, false, true},
        {false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "jolt A " << c.joltA << ", jolt B " << c.joltB);
        for (Racer* r : {&a, &b})
            r->m_bPerformingNetCollision = r->m_bNetCollJoltBoosting = false;
        if (c.joltA)
            Jolt(a);
        if (c.joltB)
            Jolt(b);
        const auto [answerA, answerB] = Touch(KoVector3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(Affected(answerA), c.affectedA);
        EXPECT_EQ(Affected(answerB), c.affectedB);
        EXPECT_EQ(a.m_pLastRacerHit, &b);
        EXPECT_EQ(b.m_pLastRacerHit, &a);
    }
    EXPECT_EQ(Queued(MSG_RACER_COLLISION, &a), 4);
    EXPECT_EQ(Queued(MSG_RACER_COLLISION, &b), 4);
}

// A strong racer with a hard invulnerability bit knocks the other into a
// large impact; a traffic car hit dies out of the way for 2 s and gives the
// racer a large impact.
TEST_F(RacerContact, HardRacersAndTrafficCauseLargeImpacts)
{
    a.m_uInvulnerabilityFlags = 0x2;
    Touch(KoVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.m_pLargeImpactRacer, &a);
    EXPECT_EQ(a.m_pLargeImpactRacer, nullptr);

    a.m_uInvulnerabilityFlags = 0;
    b.m_pLargeImpactRacer = nullptr;
    b.m_bIsTraffic = true;
    const auto [answerA, answerB] = Touch(KoVector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Affected(answerA));
    EXPECT_EQ(a.m_pLargeImpactRacer, &b);
    EXPECT_FLOAT_EQ(b.m_fRacerCollisionsTimeout, 2.0f);
    (void)answerB;
}

// Landing on a grounded racer flattens it once, for the set-up's flatten
// time; a second landing while it lies flat changes nothing. A blow from
// the side (normal not up) flattens no one.
TEST_F(RacerContact, ALandingFlattensAGroundedRacerOnce)
{
    a.m_pVehicle->m_bOnGround = false;
    Touch(KoVector3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(b.m_bLargeCollision) << "from the side";

    const auto [answerA, answerB] = Touch(KoVector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(Affected(answerA));
    EXPECT_FALSE(Affected(answerB));
    EXPECT_EQ(b.m_eLargeCollision, RacerBody::kLargeCollFlatten);
    EXPECT_EQ(b.m_eCollisionType, RacerBody::kFlatten);
    EXPECT_FLOAT_EQ(b.m_fCollisionTimer.v, setup->m_VehicleParams.fCollisionFlattenTime.v);
    EXPECT_NE(b.m_uInvulnerabilityFlags & Racer::kFlattened, 0u);
    EXPECT_FLOAT_EQ(b.m_fRacerCollisionsTimeout, Racer::kFlattenGhostTime);

    b.m_fCollisionTimer = 0.2f;
    const uint32_t flags = b.m_uInvulnerabilityFlags;
    Touch(KoVector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(b.m_fCollisionTimer.v, 0.2f) << "not flattened again";
    EXPECT_EQ(b.m_uInvulnerabilityFlags, flags);
}

// The momentum difference along the contact normal decides the shunt: the
// faster racer into the other is shunted back, heavily past 512.
TEST_F(RacerContact, MomentumDifferenceSetsTheShuntSeverity)
{
    const struct {
        float d;
        Racer::ShuntCollSeverity_t a, b;
    } cases[] = {
        {600.0f, Racer::kShuntCollSeverity_Heavy, Racer::kShuntCollSeverity_Unknown},
        {200.0f, Racer::kShuntCollSeverity_Med, Racer::kShuntCollSeverity_Unknown},
        {100.0f, Racer::kShuntCollSeverity_Unknown, Racer::kShuntCollSeverity_Unknown},
        {-600.0f, Racer::kShuntCollSeverity_Unknown, Racer::kShuntCollSeverity_Heavy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        a.m_eImpactShuntRequest = b.m_eImpactShuntRequest = Racer::kShuntCollSeverity_Unknown;
        // d = mass x (per-step speed of A along the normal), B at rest.
        a.m_vLinearVelocity = KoVector3(c.d / 100.0f / GameTime::ms_fLogicTime.v, 0.0f, 0.0f);
        Touch(KoVector3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(a.m_eImpactShuntRequest, c.a);
        EXPECT_EQ(b.m_eImpactShuntRequest, c.b);
    }
}

} // namespace
