// Crates stacked on a flat mesh: each stack stands, falls asleep and stays
// as it was stacked, the same on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "CollisionMeshFixture.h"
#include "CrateDrop.h"

namespace {

// Released 1 cm apart, as a person stacking them would.
constexpr float kGap = 0.01f;

class CrateStack : public CollisionMeshTest {
protected:
    CrateStack() : m_file({Payload(Grid("plane.CollisionData", 20))}) {}

    // `count` crates over (10, 10), crate i shifted along x by `offset`
    // when i is odd.
    static std::vector<CratePlacement> Stack(int count, float offset)
    {
        std::vector<CratePlacement> placements;
        for (int i = 0; i < count; ++i)
            placements.push_back({KoVector3(10.0f + (i % 2) * offset, 0.5f + i * (1.0f + kGap), 10.0f),
                                  KoQuaternionConstants::g_IDENTITY});
        return placements;
    }

    GameTimeScope m_time;
    LinkedMeshFile m_file;
};

TEST_F(CrateStack, StacksStandAndSleepWhereTheyWereStacked)
{
    constexpr size_t kAsleepBy = 300, kSteps = 1500;
    constexpr float kHeight = 0.01f; // metres from where each crate was stacked
    constexpr float kAside = 0.02f;
    const struct {
        int count;
        float offset;
    } stacks[] = {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {5, 0.0f}, {2, 0.2f}, {3, 0.2f}, {5, 0.2f}};
    for (const auto& stack : stacks) {
        SCOPED_TRACE(testing::Message() << stack.count << " crates, offset " << stack.offset);
        const std::vector<CratePlacement> placements = Stack(stack.count, stack.offset);
        const auto run = DropCrates("Plane", placements, kSteps, [](int, auto&) {});
        for (size_t step = kAsleepBy; step < run.size(); ++step) {
            for (int i = 0; i < stack.count; ++i) {
                const CrateState& s = run[step][i];
                const KoVector3& at = placements[i].position;
                ASSERT_NEAR(s.position.y, 0.5f + i, kHeight) << "crate " << i << " at step " << step;
                ASSERT_LT(std::hypot(s.position.x - at.x, s.position.z - at.z), kAside)
                    << "crate " << i << " at step " << step;
                ASSERT_TRUE(s.asleep) << "crate " << i << " at step " << step;
                ASSERT_EQ(s.position, run[kAsleepBy][i].position);
                ASSERT_EQ(s.velocity, KoVector3(0, 0, 0));
            }
        }
        EXPECT_TRUE(DropCrates("Plane", placements, kSteps, [](int, auto&) {}) == run);
    }
}

// Knocking the lower crate of a sleeping stack away wakes the crate that
// rested on it, which falls to the ground instead of hanging in the air.
TEST_F(CrateStack, ACrateKnockedFromUnderASleepingOneLetsItFall)
{
    constexpr int kKick = 300, kLandedBy = kKick + 250;
    const auto run = DropCrates("Plane", Stack(2, 0.0f), kLandedBy + 1, [](int step, auto& crates) {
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
