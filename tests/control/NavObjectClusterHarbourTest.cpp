#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "NavBuilder.h"
#include "NavClusterFixture.h"
#include "SampleContent.h"
#include "TrackSource.h"

namespace {

// The sample disc's harbour navigation, built from its description as the
// disc builder builds it (the other chunks of the track file are not needed).
NavModel HarbourNavigation()
{
    TrackSource source;
    CentreLine road;
    NavModel model;
    std::string error;
    EXPECT_TRUE(source.Parse(ReadContent("tracks/harbour/harbour.track"), &error) && road.Build(source, &error) &&
                BuildNavModel(source, road, &model, &error))
        << error;
    return model;
}

struct RoutePoint {
    NavObjectRouteNode::eRouteNodeType type;
    float x, y, z, dist;
    bool operator==(const RoutePoint&) const = default;
};

std::vector<RoutePoint> PointsOf(const NavObjectRoute& route)
{
    std::vector<RoutePoint> points;
    for (const NavObjectRouteNode* n = route.m_pStart; n != nullptr; n = n->m_pNext)
        points.push_back({n->m_eRouteNodeType, n->m_vPos.x, n->m_vPos.y, n->m_vPos.z, n->m_fTrackDist});
    return points;
}

// A racer on the harbour's first grid place, driving along the south quay at
// 30 m/s on its racing line (so it gathers 75 m ahead), plans round what
// lies ahead.
class NavObjectClusterHarbourTest : public NavClusterTest {
protected:
    static constexpr float kSpeed = 30.0f;

    void SetUp() override
    {
        Load(HarbourNavigation());
        const NavTrackMarker* grid = nav->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        start = grid->m_fTrackDist;
        PlaceViewer(start, kSpeed);
        ASSERT_NE(viewer->GetCurrentSeg(), nullptr);
    }

    // How far `point` lies from `object`'s place across the road.
    float Clearance(const KoVector3& point, const NavRacingLineLocation& object) const
    {
        KoVector3 leftward;
        object.GetTrackSide(&leftward);
        return std::fabs((point - object.m_vWorldPos).DotProduct(leftward).v);
    }
    // How far from `object`, across the road, the racer's line towards
    // `target` passes it.
    float PassesAt(const KoVector3& target, const NavRacingLineLocation& object) const
    {
        KoVector3 along;
        object.GetTrackDir(&along);
        const KoVector3 racer = viewer->GetWorldPos();
        const KoVector3 heading = target - racer;
        const float reach = (object.m_vWorldPos - racer).DotProduct(along).v / heading.DotProduct(along).v;
        return Clearance(racer + heading * KoFloatInVec(reach), object);
    }
    // Whatever distance ahead the racer steers for, up to 100 m past the
    // object, it heads no nearer the object than `clearance`.
    void ExpectSteersClear(const NavRacingLineLocation& object, float clearance) const
    {
        for (float wanted = 5.0f; wanted <= 160.0f; wanted += 5.0f) {
            const float t = Navigation::AddTrackDist(viewer->GetTrackDist(), wanted);
            const KoVector3 target = cluster.m_Route.GetSteeringTarget(viewer->GetWorldPos(), t, nullptr);
            EXPECT_GE(PassesAt(target, object), clearance - 0.05f) << "steering " << wanted << " m ahead";
        }
    }
    // The route's edge points: each passes an obstacle on one side.
    std::vector<const NavObjectRouteNode*> Edges() const
    {
        std::vector<const NavObjectRouteNode*> edges;
        for (const NavObjectRouteNode* n = cluster.m_Route.m_pStart; n != nullptr; n = n->m_pNext)
            if (n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_LEFT ||
                n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_RIGHT)
                edges.push_back(n);
        return edges;
    }

    float start = 0.0f;
};

TEST_F(NavObjectClusterHarbourTest, TheRouteStepsRoundAStandingObstacle)
{
    NavRacingLineTracker* crate = Object(60.0f, 0.5f, 0x141, NAVOBJ_SOLID_OBJECT, 2.0f);
    cluster.OnUpdate(viewer, kSpeed, nullptr);
    ASSERT_TRUE(cluster.m_Route.m_bSuccess);
    const std::vector<const NavObjectRouteNode*> edges = Edges();
    ASSERT_EQ(edges.size(), 1u);
    const NavRacingLineLocation& at = crate->m_locationCurrent;
    // Its radius and the racer's own: 5 m either side of the crate.
    EXPECT_NEAR(Clearance(edges[0]->m_vPos, at), 5.0f, 0.01f);
    EXPECT_NEAR(edges[0]->m_fTrackDist, crate->GetTrackDist(), 0.01f);
    ExpectSteersClear(at, 2.0f + 3.0f);
    // The route runs from the racer on along the track to its goal.
    EXPECT_NEAR(cluster.m_Route.m_pStart->m_vPos.x, viewer->GetWorldPos().x, 1e-3f);
    float last = cluster.m_Route.m_pStart->m_fTrackDist;
    for (const NavObjectRouteNode* n = cluster.m_Route.m_pStart->m_pNext; n != nullptr; n = n->m_pNext) {
        EXPECT_GT(Navigation::GetTrackDistTo(last, n->m_fTrackDist), 0.0f);
        last = n->m_fTrackDist;
    }
    EXPECT_GT(Navigation::GetTrackDistTo(start, last), 200.0f);

    crate->RemoveFromRacingLine();
    cluster.OnUpdate(viewer, kSpeed, nullptr);
    EXPECT_TRUE(cluster.m_Route.m_bSuccess);
    EXPECT_TRUE(Edges().empty());
    for (const NavObjectRouteNode* n = cluster.m_Route.m_pStart; n != nullptr; n = n->m_pNext)
        EXPECT_EQ(n->m_eRouteNodeType, NavObjectRouteNode::RACING_LINE);
}

// Two racers ahead on the line: Marla, 60 m on at 5 m/s, will be met (in
// 2.4 s, so she is expected 6 m further: half of that time on) and
// is driven round; Blaze, 30 m on at 40 m/s, draws away and is no obstacle.
TEST_F(NavObjectClusterHarbourTest, TheRouteStepsRoundASlowerRacerAhead)
{
    NavRacingLineTracker* marla = OtherRacer(1, 60.0f, 5.0f);
    OtherRacer(2, 30.0f, 40.0f);
    cluster.OnUpdate(viewer, kSpeed, nullptr);
    ASSERT_TRUE(cluster.m_Route.m_bSuccess);
    const std::vector<const NavObjectRouteNode*> edges = Edges();
    ASSERT_EQ(edges.size(), 1u);
    const float expected = Navigation::AddTrackDist(marla->GetTrackDist(), 6.0f);
    EXPECT_NEAR(edges[0]->m_fTrackDist, expected, 0.3f);
    NavRacingLineLocation there;
    marla->GetPointDownRacingLine(6.0f, &there, nullptr, nullptr, false);
    EXPECT_NEAR(Clearance(edges[0]->m_vPos, there), 6.0f, 0.3f);
    ExpectSteersClear(there, 3.0f + 3.0f - 0.3f);
}

// Weapons on the quay that each racer decides to heed or ignore by a draw
// of the gameplay generator: the same seed plans the same routes.
TEST_F(NavObjectClusterHarbourTest, TheSameSeedPlansTheSameRoutes)
{
    auto run = [this](uint32_t seed) {
        m_trackers.clear();
        items.launchers.clear();
        PlaceViewer(start, kSpeed);
        RandGame.initRandMT(seed);
        const struct {
            float ahead, across;
        } mines[] = {{35.0f, 0.4f}, {45.0f, 0.65f}, {55.0f, 0.35f}, {65.0f, 0.55f}, {72.0f, 0.5f}};
        int n = 0;
        for (const auto& m : mines) {
            NavRacingLineTracker* mine = Object(m.ahead, m.across, 0x121, NAVOBJ_WEAPON, 1.0f);
            mine->m_pItem = FakeItem(n++);
            mine->m_NavObjectInfo.m_fIgnoreChance = 0.5f;
        }
        std::vector<std::vector<RoutePoint>> routes;
        int ignored = 0;
        for (int pass = 0; pass < 3; ++pass) {
            ++GameTime::ms_uiLogicFrameCount;
            cluster.OnUpdate(viewer, kSpeed, nullptr);
            routes.push_back(PointsOf(cluster.m_Route));
        }
        for (const auto& t : m_trackers)
            ignored += t->m_aeIgnore[0] == NavRacingLineTracker::IGNORING;
        return std::make_pair(routes, ignored);
    };
    const auto first = run(11);
    const auto again = run(11);
    EXPECT_EQ(first.first, again.first);
    EXPECT_EQ(first.second, again.second);
    // The draws decided something: some mines are ignored, some heeded.
    int differing = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed)
        differing += run(seed).second != first.second;
    EXPECT_GT(differing, 0);
}

} // namespace
