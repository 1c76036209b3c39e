// Crates stacked on a flat mesh: each stack stands, falls asleep and stays
// as it was stacked, the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// Ten seconds after their release, tall stacks stand where they were
// stacked and sleep: eight in line, eight with every other crate 0.2 m
// aside, and five each leaning 5 cm further than the one under it.
TEST_F(CrateStack, TallAndLeaningStacksStand)
{
    constexpr int kTenSeconds = 500;
    const struct {
        const char* what;
        int count;
        float offset, lean;
    } stacks[] = {
        {"eight in line", 8, 0.0f, 0.0f}, {"eight staggered", 8, 0.2f, 0.0f}, {"five leaning", 5, 0.0f, 0.05f}};
    for (const auto& stack : stacks) {
        SCOPED_TRACE(stack.what);
        std::vector<CratePlacement> placements = Stack(KoVector3(10.0f, 0.0f, 10.0f), stack.count, stack.offset);
        for (int i = 0; i < stack.count; ++i)
            placements[i].position.x += stack.lean * i;
        const auto run = DropCrates("Plane", placements, kTenSeconds, [](int, auto&) {});
        for (int i = 0; i < stack.count; ++i) {
            const CrateState& s = run.back()[i];
            EXPECT_NEAR(s.position.y, 0.5f + i, 0.02f) << "crate " << i;
            EXPECT_NEAR(s.position.x, placements[i].position.x, 0.05f) << "crate " << i;
            EXPECT_TRUE(s.asleep) << "crate " << i;
        }
    }
}

// A crate dropped from 1 m, 0.25 m off centre, onto a stack of three that
// has gone to sleep: the whole stack wakes in the step the crate strikes
// it, so the blow reaches the ground, and ten seconds later all four stand
// and sleep, the dropped crate on top.
TEST_F(CrateStack, ACrateDroppedOnASleepingStackStaysOnIt)
{
    constexpr int kDrop = 250, kTenSecondsLater = kDrop + 500;
    const KoVector3 at(10.0f, 0.0f, 10.0f);
    std::vector<CratePlacement> placements = Stack(at, 3, 0.0f);
    placements.push_back({KoVector3(3.0f, 0.5f, 3.0f), KoQuaternionConstants::g_IDENTITY}); // parked aside
    const auto run = DropCrates("Plane", placements, kTenSecondsLater, [&](int step, auto& crates) {
        if (step != kDrop)
            return;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(crates[i]->GetFlag(CollidableBody::kAtRest)) << "crate " << i << " of the stack";
        CollidableBody& dropped = *crates[3];
        dropped.SetPosition(KoVector3(at.x + 0.25f, 3.0f + 1.0f + 0.5f, at.z));
        dropped.BuildWorldTransform();
        dropped.UpdateAllEmCollisionObjectWorldTransform();
        dropped.SetFlag(CollidableBody::kAtRest, false);
    });
    int struck = kDrop;
    while (struck < kTenSecondsLater && run[struck][2].asleep)
        ++struck;
    ASSERT_LT(struck, kTenSecondsLater) << "the crate never struck the stack";
    EXPECT_FALSE(run[struck][0].asleep) << "the blow did not reach the bottom crate in the step it struck";
    EXPECT_FALSE(run[struck][1].asleep);
    for (int i = 0; i < 4; ++i) {
        const CrateState& s = run.back()[i];
        EXPECT_NEAR(s.position.y, 0.5f + i, 0.02f) << "crate " << i;
        EXPECT_TRUE(s.asleep) << "crate " << i;
    }
    EXPECT_NEAR(run.back()[3].position.x, at.x + 0.25f, 0.1f);
}

// Crates dropped onto stacks that have gone to sleep, each from its height
// over the stack and this far off its centre: onto three from 1, 1.5, 2 and
// 3 m, onto two from 2 m. Each stays on the stack where it lands, and the
// struck stack and the dropped crate sleep again on their places within 102
// steps (two seconds), the drop onto two within the 82 it took before. The
// ground under a sleeping stack keeps its contacts, so it takes the blow:
// without them the stack sank and turned in the step it was struck, and
// the crates dropped from 1.5 and 3 m slid off.
TEST_F(CrateStack, DroppedCratesStayOnTheStackAndSettle)
{
    constexpr int kDrop = 250, kTenSecondsLater = kDrop + 500;
    const KoVector3 at(10.0f, 0.0f, 10.0f);
    const struct {
        int stack;
        float height, aside;
        int settledBy;
    } drops[] = {{3, 1.0f, 0.25f, 102}, {3, 1.5f, 0.25f, 102}, {3, 2.0f, 0.2f, 102}, {3, 3.0f, 0.2f, 102},
                 {2, 2.0f, 0.2f, 82}};
    for (const auto& drop : drops) {
        SCOPED_TRACE(testing::Message() << drop.height << " m onto " << drop.stack);
        std::vector<CratePlacement> placements = Stack(at, drop.stack, 0.0f);
        placements.push_back({KoVector3(3.0f, 0.5f, 3.0f), KoQuaternionConstants::g_IDENTITY}); // parked aside
        const auto run = DropCrates("Plane", placements, kTenSecondsLater, [&](int step, auto& crates) {
            if (step != kDrop)
                return;
            CollidableBody& dropped = *crates.back();
            dropped.SetPosition(KoVector3(at.x + drop.aside, drop.stack + drop.height + 0.5f, at.z));
            dropped.BuildWorldTransform();
            dropped.UpdateAllEmCollisionObjectWorldTransform();
            dropped.SetFlag(CollidableBody::kAtRest, false);
        });
        int settled = kDrop + 1;
        const auto asleep = [](const std::vector<CrateState>& crates) {
            return std::all_of(crates.begin(), crates.end(), [](const CrateState& c) { return c.asleep; });
        };
        while (settled < kTenSecondsLater && !asleep(run[settled]))
            ++settled;
        EXPECT_LE(settled - kDrop, drop.settledBy);
        for (int i = 0; i <= drop.stack; ++i) {
            EXPECT_NEAR(run.back()[i].position.y, 0.5f + i, 0.02f) << "crate " << i;
            EXPECT_TRUE(run.back()[i].asleep) << "crate " << i;
        }
        const KoVector3& landed = run.back()[drop.stack].position;
        EXPECT_LT(std::hypot(landed.x - (at.x + drop.aside), landed.z - at.z), 0.1f) << "the dropped crate slid";
    }
}

} // namespace
