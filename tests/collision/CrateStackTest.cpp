// Crates stacked on a flat mesh: each stack stands, falls asleep and stays
// as it was stacked, the same on every run.
#include <gtest/gtest.h>

#include "../framework/GameTimeScope.h"
#include "CollisionMeshFixture.h"
#include "CrateDrop.h"

namespace {

class CrateStack : public CollisionMeshTest {
protected:
    CrateStack() : m_file({Payload(Grid("plane.CollisionData", 20))}) {}

    GameTimeScope m_time;
    LinkedMeshFile m_file;
};

TEST_F(CrateStack, StacksStandAndSleepWhereTheyWereStacked)
{
    ExpectStacksStand("Plane", KoVector3(10.0f, 0.0f, 10.0f));
}

// Knocking the lower crate of a sleeping stack away wakes the crate that
// rested on it, which falls to the ground instead of hanging in the air.
TEST_F(CrateStack, ACrateKnockedFromUnderASleepingOneLetsItFall)
{
    constexpr int kKick = 300, kLandedBy = kKick + 250;
    const auto run = DropCrates("Plane", Stack(KoVector3(10.0f, 0.0f, 10.0f), 2, 0.0f), kLandedBy + 1, [](int step, auto& crates) {
        if (step != kKick)
            return;
        CollidableBody& lower = *crates[0];
        ASSERT_TRUE(lower.GetFlag(CollidableBody::kAtRest));
        ASSERT_TRUE(crates[1]->GetFlag(CollidableBody::kAtRest));
        lower.SetFlag(CollidableBody::kAtRest, false);
        lower.m_vLinearVelocity = KoVector3(6, 0, 0);
    });
    const CrateState& upper = run[kLandedBy][1];
    EXPECT_NEAR(upper.position.y, 0.5f, 0.05f) << "the upper crate did not come down";
    EXPECT_TRUE(upper.asleep);
    EXPECT_GT(upper.lowest, -0.05f);
}

} // namespace
