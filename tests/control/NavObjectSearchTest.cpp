#include <gtest/gtest.h>

#include <vector>

#include "StraightRoad.h"
#include "control/avoidance/NavObjectRoute.h"
#include "control/avoidance/NavObjectSearch.h"
#include "control/avoidance/NavObjectSearchSlice.h"
#include "track/nav/NavData.h"

namespace {

using Choice = NavObjectSearchNode::NavChoice;

// The road is 10 m wide.
constexpr float kHalfWidth = 5.0f;

class NavObjectSearchTest : public ::testing::Test {
protected:
    // Track distances here are plain differences.
    void SetUp() override { Viff::NavData::Navigation::SetNavigation(nullptr); }
    void TearDown() override
    {
        route.Clear();
        NavObjectSearchSlice::FreeAll();
        NavObjectSearchNode::FreeAll();
    }

    // A racing-line slice at `dist`, the line `across` right of the centre.
    NavObjectSearchSlice* Line(float dist, float across = 0.0f)
    {
        NavObjectSearchSlice* s = Append(dist);
        s->m_eSliceType = RACINGLINE;
        s->m_uiFlags = NavObjectSearchSlice::kMiddleUsable;
        s->m_vMiddle = At(across, dist);
        s->m_vLimitLeft = At(-kHalfWidth, dist);
        s->m_vLimitRight = At(kHalfWidth, dist);
        return s;
    }
    // An obstacle at `dist` passed at `left` or `right` (across).
    NavObjectSearchSlice* Obstacle(float dist, float left, float right)
    {
        NavObjectSearchSlice* s = Append(dist);
        s->m_eSliceType = NEGATIVE;
        s->m_uiFlags = NavObjectSearchSlice::kLeftUsable | NavObjectSearchSlice::kRightUsable;
        s->m_vLeft = At(left, dist);
        s->m_vRight = At(right, dist);
        ++objects;
        return s;
    }
    // Racing-line slices every 10 m from `from` to `to`.
    void Lines(float from, float to)
    {
        for (float d = from; d <= to; d += 10.0f)
            Line(d);
    }
    void Plan()
    {
        NavObjectSearch search;
        search.m_vStart = first->m_vMiddle;
        search.m_vGoal = last->GetGoalPoint();
        search.GenerateRoute(&route, first, last, objects);
    }
    struct Point {
        NavObjectRouteNode::eRouteNodeType type;
        float across;
        float dist;
        bool operator==(const Point&) const = default;
    };
    std::vector<Point> Points() const
    {
        std::vector<Point> points;
        for (const NavObjectRouteNode* n = route.m_pStart; n != nullptr; n = n->m_pNext)
            points.push_back({n->m_eRouteNodeType, -n->m_vPos.x, n->m_fTrackDist});
        return points;
    }
    std::vector<Point> RacingLinePoints() const
    {
        std::vector<Point> points;
        for (const NavObjectSearchSlice* s = first; s != nullptr; s = s->m_pNext)
            if (s->m_eSliceType == RACINGLINE)
                points.push_back({NavObjectRouteNode::RACING_LINE, -s->m_vMiddle.x, s->m_fTrackDist});
        return points;
    }

    NavObjectSearchSlice* first = nullptr;
    NavObjectSearchSlice* last = nullptr;
    int objects = 0;
    NavObjectRoute route;

private:
    NavObjectSearchSlice* Append(float dist)
    {
        NavObjectSearchSlice* s = NavObjectSearchSlice::Allocate();
        s->m_fTrackDist = dist;
        s->m_vLeftToRightNormal = KoVector3(-1.0f, 0.0f, 0.0f);
        s->m_vUp = KoVector3(0.0f, 1.0f, 0.0f);
        s->m_pPrev = last;
        (last != nullptr ? last->m_pNext : first) = s;
        last = s;
        return s;
    }
};

void ExhaustNodes(uint32_t leave)
{
    while (NavObjectSearchNode::InUse() < NavObjectSearchNode::kPoolSize - leave)
        NavObjectSearchNode::Allocate();
}

// With nothing to avoid there is no search (it could not even run: every
// node is taken) and the route runs through every slice's middle.
TEST_F(NavObjectSearchTest, WithoutObstaclesTheRouteIsEveryMiddle)
{
    Line(0.0f);
    Line(20.0f, 4.0f);
    Line(40.0f, -4.0f);
    ExhaustNodes(0);
    Plan();
    EXPECT_TRUE(route.m_bSuccess);
    EXPECT_EQ(Points(), RacingLinePoints());
    EXPECT_EQ(NavObjectSearchNode::InUse(), 0u) << "nodes are released";
}

// An obstacle just left of the line at 45 m blocks the racing line; the
// route passes it on the right, where there is room, and rejoins the line
// at the goal (from an obstacle no nearer than 100 m unless at the goal).
TEST_F(NavObjectSearchTest, AnObstacleIsPassedOnTheSideWithRoom)
{
    Lines(0.0f, 40.0f);
    Obstacle(45.0f, -4.5f, 1.0f);
    Lines(50.0f, 100.0f);
    Plan();
    EXPECT_TRUE(route.m_bSuccess);
    const std::vector<Point> points = Points();
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front(), (Point{NavObjectRouteNode::RACING_LINE, 0.0f, 0.0f}));
    EXPECT_EQ(points.back(), (Point{NavObjectRouteNode::RACING_LINE, 0.0f, 100.0f}));
    int passes = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(points[i].dist, points[i - 1].dist) << i;
        }
        EXPECT_NE(points[i].type, NavObjectRouteNode::NEGATIVE_LEFT) << i;
        if (points[i].type == NavObjectRouteNode::NEGATIVE_RIGHT) {
            EXPECT_EQ(points[i], (Point{NavObjectRouteNode::NEGATIVE_RIGHT, 1.0f, 45.0f}));
            ++passes;
        }
    }
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(NavObjectSearchNode::InUse(), 0u);
}

// An obstacle wider than the road: every way round it leaves the road.
TEST_F(NavObjectSearchTest, AGoalOutOfReachLeavesTheRacingLine)
{
    Lines(0.0f, 20.0f);
    Obstacle(25.0f, -8.0f, 8.0f);
    Lines(30.0f, 100.0f);
    route.m_bSuccess = true;
    Plan();
    EXPECT_FALSE(route.m_bSuccess);
    EXPECT_EQ(Points(), RacingLinePoints());
    EXPECT_EQ(NavObjectSearchNode::InUse(), 0u);
}

// Nothing stands between the racer and the goal; an obstacle to the side
// gives another way. The goal is taken straight from the start only while
// it lies less than 50 m ahead.
TEST_F(NavObjectSearchTest, TheGoalIsNeverTakenFrom50MetresOrMoreBehindIt)
{
    for (const float goal : {49.5f, 50.0f}) {
        SCOPED_TRACE(goal);
        first = last = nullptr;
        objects = 0;
        NavObjectSearchSlice::FreeAll();
        Line(0.0f);
        Obstacle(25.0f, 3.0f, 4.0f);
        Line(goal);
        Plan();
        EXPECT_TRUE(route.m_bSuccess);
        std::vector<Point> expected = {{NavObjectRouteNode::RACING_LINE, 0.0f, 0.0f}};
        if (goal >= 50.0f)
            expected.push_back({NavObjectRouteNode::NEGATIVE_LEFT, 3.0f, 25.0f});
        expected.push_back({NavObjectRouteNode::RACING_LINE, 0.0f, goal});
        EXPECT_EQ(Points(), expected);
    }
}

// From an obstacle's left edge the path may not turn further left, from its
// right edge not further right (measured across the track of the slice
// before): it goes round the obstacle, not back across its front.
TEST_F(NavObjectSearchTest, AnEdgeIsNotLeftTowardsItsOwnSide)
{
    NavObjectSearchSlice* start = Line(0.0f);
    NavObjectSearchSlice* obstacle = Obstacle(20.0f, -2.0f, 2.0f);
    NavObjectSearchSlice* after = Line(40.0f);
    Line(60.0f);
    const struct {
        Choice edge;
        float towards;
        bool accepted;
    } cases[] = {
        {NavObjectSearchNode::CHOICE_LEFT, -6.0f, false},
        {NavObjectSearchNode::CHOICE_LEFT, 1.0f, true},
        {NavObjectSearchNode::CHOICE_RIGHT, 6.0f, false},
        {NavObjectSearchNode::CHOICE_RIGHT, -1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edge << " towards " << c.towards);
        NavObjectSearch search;
        search.m_vStart = start->m_vMiddle;
        search.m_vGoal = last->m_vMiddle;
        NavObjectSearchNode* root = NavObjectSearchNode::Allocate();
        root->m_pSlice = start;
        root->m_eChoice = NavObjectSearchNode::CHOICE_MIDDLE;
        NavObjectSearchNode* edge = NavObjectSearchNode::Allocate();
        edge->m_pSlice = obstacle;
        edge->m_eChoice = c.edge;
        edge->m_pParent = root;
        EXPECT_EQ(search.AddSucessor(edge, after, NavObjectSearchNode::CHOICE_MIDDLE, At(c.towards, 40.0f)),
                  c.accepted);
        EXPECT_EQ(search.m_Open.Empty(), !c.accepted);
        NavObjectSearchNode::FreeAll();
    }
}

TEST_F(NavObjectSearchTest, EqualCostsLeaveTheQueueInTheOrderTheyCame)
{
    NavObjectSearchOpenQueue queue;
    const float costs[] = {5.0f, 3.0f, 5.0f, 3.0f, 4.0f};
    for (int i = 0; i < 5; ++i) {
        NavObjectSearchNode* node = NavObjectSearchNode::Allocate();
        node->m_fTotalCost = costs[i];
        node->m_fCostToHere = static_cast<float>(i); // its tag
        queue.Push(node);
    }
    std::vector<int> order;
    while (NavObjectSearchNode* node = queue.Pop())
        order.push_back(static_cast<int>(node->m_fCostToHere));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 0, 2}));
    EXPECT_TRUE(queue.Empty());
}

// A search that runs out of nodes has failed: the racer keeps to its line.
TEST_F(NavObjectSearchTest, ASearchOutOfNodesEndsOnTheRacingLine)
{
    Lines(0.0f, 40.0f);
    Obstacle(45.0f, -4.5f, 1.0f);
    Lines(50.0f, 100.0f);
    Plan();
    ASSERT_TRUE(route.m_bSuccess) << "found with the whole pool";
    ExhaustNodes(2);
    Plan();
    EXPECT_FALSE(route.m_bSuccess);
    EXPECT_EQ(Points(), RacingLinePoints());
    EXPECT_EQ(NavObjectSearchNode::InUse(), 0u);
}

} // namespace
