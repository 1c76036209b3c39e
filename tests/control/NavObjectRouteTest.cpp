#include <gtest/gtest.h>

#include <cmath>

#include "../track/NavTestTrack.h"
#include "StraightRoad.h"
#include "control/avoidance/NavObjectRoute.h"
#include "track/nav/NavData.h"

namespace {

using Type = NavObjectRouteNode::eRouteNodeType;

class NavObjectRouteTest : public ::testing::Test {
protected:
    // Track distances here are plain differences.
    void SetUp() override { Viff::NavData::Navigation::SetNavigation(nullptr); }

    // Appends a point `across` metres right of the line at `dist`.
    void Point(Type type, float across, float dist) { route.Append(type, At(across, dist), kRightward, dist); }

    NavObjectRoute route;
};

TEST_F(NavObjectRouteTest, PointsJoinEitherEndAndGoBackToThePoolWhenCleared)
{
    const uint32_t before = NavObjectRouteNode::InUse();
    ASSERT_TRUE(route.Append(NavObjectRouteNode::RACING_LINE, At(0, 10), kRightward, 10.0f));
    ASSERT_TRUE(route.Append(NavObjectRouteNode::NEGATIVE_LEFT, At(3, 14), kRightward, 14.0f));
    ASSERT_TRUE(route.Add(NavObjectRouteNode::RACING_LINE, At(0, 0), kRightward, 0.0f));
    EXPECT_EQ(route.m_iNodeCount, 3);
    EXPECT_FLOAT_EQ(route.m_fTotalLength, 10.0f + 5.0f);
    EXPECT_EQ(route.m_pStart->m_fTrackDist, 0.0f);
    EXPECT_EQ(route.m_pStart->m_pNext->m_fTrackDist, 10.0f);
    EXPECT_EQ(route.m_pEnd->m_eRouteNodeType, NavObjectRouteNode::NEGATIVE_LEFT);
    EXPECT_EQ(route.m_pEnd->m_pNext, nullptr);
    EXPECT_EQ(NavObjectRouteNode::InUse(), before + 3);

    route.m_bSuccess = true;
    route.Clear();
    EXPECT_EQ(route.m_pStart, nullptr);
    EXPECT_EQ(route.m_pEnd, nullptr);
    EXPECT_EQ(route.m_iNodeCount, 0);
    EXPECT_EQ(route.m_fTotalLength, 0.0f);
    EXPECT_TRUE(route.m_bSuccess) << "clearing keeps the outcome";
    EXPECT_EQ(NavObjectRouteNode::InUse(), before);
}

// All routes share 1024 points: a route that asks for more ends at the last
// point it got, and the pool serves again once points come back.
TEST_F(NavObjectRouteTest, AUsedUpPoolEndsTheRouteAtItsLastPoint)
{
    NavObjectRoute other;
    other.Append(NavObjectRouteNode::RACING_LINE, At(0, 0), kRightward, 0.0f);
    const uint32_t free = NavObjectRouteNode::kPoolSize - NavObjectRouteNode::InUse();
    for (uint32_t i = 0; i < free; ++i)
        ASSERT_TRUE(route.Append(NavObjectRouteNode::RACING_LINE, At(0, 1.0f + i), kRightward, 1.0f + i)) << i;
    EXPECT_FALSE(route.Append(NavObjectRouteNode::RACING_LINE, At(0, 5000), kRightward, 5000.0f));
    EXPECT_FALSE(route.Add(NavObjectRouteNode::RACING_LINE, At(0, -1), kRightward, -1.0f));
    EXPECT_EQ(route.m_iNodeCount, static_cast<int>(free));
    EXPECT_EQ(route.m_pEnd->m_fTrackDist, static_cast<float>(free));
    EXPECT_EQ(route.m_pStart->m_fTrackDist, 1.0f);
    EXPECT_EQ(NavObjectRouteNode::HighWaterMark(), NavObjectRouteNode::kPoolSize);

    route.Clear();
    EXPECT_TRUE(route.Append(NavObjectRouteNode::RACING_LINE, At(0, 1), kRightward, 1.0f));
    other.Clear();
    route.Clear();
    EXPECT_EQ(NavObjectRouteNode::InUse(), 0u);
}

TEST_F(NavObjectRouteTest, TheTargetFollowsTheRouteByTrackDistance)
{
    Point(NavObjectRouteNode::RACING_LINE, 0.0f, 10.0f);
    route.Append(NavObjectRouteNode::RACING_LINE, At(4, 20), KoVector3(0.0f, 0.0f, 1.0f), 20.0f);
    Point(NavObjectRouteNode::RACING_LINE, 2.0f, 30.0f);
    const KoVector3 racer = At(0, 0);
    struct Case {
        float wanted;
        KoVector3 target;
        KoVector3 side;
    } cases[] = {
        {5.0f, At(0, 10), kRightward},                                  // before the route: its first point
        {15.0f, At(2, 15), KoVector3(-0.5f, 0.0f, 0.5f)},              // halfway between two points
        {20.0f, At(4, 20), KoVector3(0.0f, 0.0f, 1.0f)},               // on a point
        {27.5f, At(2.5f, 27.5f), KoVector3(-0.75f, 0.0f, 0.25f)},      // three quarters on
        {45.0f, At(2, 30), kRightward},                                 // beyond it: its last point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        KoVector3 side(9.0f, 9.0f, 9.0f);
        ExpectNear(route.GetSteeringTarget(racer, c.wanted, &side), c.target);
        ExpectNear(side, c.side);
        ExpectNear(route.GetSteeringTarget(racer, c.wanted, nullptr), c.target);
    }
}

TEST_F(NavObjectRouteTest, AnEmptyRouteGivesTheRacerItselfAndNoSide)
{
    KoVector3 side(9.0f, 9.0f, 9.0f);
    ExpectNear(route.GetSteeringTarget(At(1, 2), 10.0f, &side), At(1, 2));
    ExpectNear(side, KoVector3(0.0f));
}

// Points and the wanted distance at one track distance: the earlier point,
// where the interpolation would divide 0 by 0.
TEST_F(NavObjectRouteTest, PointsAtTheWantedDistanceGiveTheEarlierOne)
{
    Point(NavObjectRouteNode::RACING_LINE, 0.0f, 10.0f);
    Point(NavObjectRouteNode::RACING_LINE, -1.0f, 20.0f);
    Point(NavObjectRouteNode::RACING_LINE, 3.0f, 20.0f);
    Point(NavObjectRouteNode::RACING_LINE, 0.0f, 30.0f);
    const KoVector3 target = route.GetSteeringTarget(At(0, 0), 20.0f, nullptr);
    EXPECT_TRUE(std::isfinite(target.x));
    ExpectNear(target, At(-1, 20));
}

// The route passes an obstacle on its left at 20 m (the obstacle lies to the
// right of that point): a target further right than that edge, as the racer
// sees it, would cut the obstacle, so the racer steers 20 m towards the edge.
TEST_F(NavObjectRouteTest, ATargetThatWouldCutAnObstacleEdgeIsPulledToTheEdge)
{
    Point(NavObjectRouteNode::RACING_LINE, 0.0f, 0.0f);
    Point(NavObjectRouteNode::NEGATIVE_LEFT, -2.0f, 20.0f);
    Point(NavObjectRouteNode::RACING_LINE, 4.0f, 40.0f);
    const KoVector3 racer = At(0, 0);
    KoVector3 towardsEdge = At(-2, 20) - racer;
    towardsEdge.Normalise();
    const KoVector3 pulled = racer + towardsEdge * KoFloatInVec(20.0f);

    ExpectNear(route.GetSteeringTarget(racer, 35.0f, nullptr), pulled);
    {
        SCOPED_TRACE("beyond the last point too");
        ExpectNear(route.GetSteeringTarget(racer, 60.0f, nullptr), pulled);
    }
    SCOPED_TRACE("short of the edge: none recorded yet");
    ExpectNear(route.GetSteeringTarget(racer, 10.0f, nullptr), At(-1, 10));
}

TEST_F(NavObjectRouteTest, ATargetOnTheOpenSideOfAnEdgeStands)
{
    Point(NavObjectRouteNode::RACING_LINE, 0.0f, 0.0f);
    Point(NavObjectRouteNode::NEGATIVE_RIGHT, 2.0f, 20.0f); // the obstacle lies to its left
    Point(NavObjectRouteNode::RACING_LINE, 8.0f, 40.0f);
    ExpectNear(route.GetSteeringTarget(At(0, 0), 30.0f, nullptr), At(5, 30));
}

} // namespace
