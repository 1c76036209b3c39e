/*
 * Checks how a world position becomes a place on a racing line, held as a segment plus fractions
 * across the road and through the segment, and how that place answers questions about the road. A
 * typical test puts a location on the ring built by SetUp, lets a search or WorldToLocal work out
 * the fractions, and compares the result with points that OnRoad blends from the same links. Tests
 * that change waypoint flags build another navigation and must take nav and line from it again,
 * since the helpers read those two pointers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "NavTestTrack.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// A ring of 40 segments, radius 100 m, road 10 m wide, on the current
// navigation; locations start on racing line 0.
class NavRacingLineLocationTest : public ::testing::Test {
protected:
    // Assigning m_nav destroys the previous navigation, so nav and line are taken again from the
    // new one. ASSERT_NE leaves just this function, but when SetUp made the call gtest then skips
    // the test body.
    void Load(const std::string& description)
    {
        m_nav = std::make_unique<TestNav>(ModelOf(description));
        nav = m_nav->FixUp();
        ASSERT_NE(nav, nullptr);
        line = &nav->m_aRacingLines.get()[0];
    }
    void SetUp() override { Load(RingTrack(40, 100.0f)); }

    NavWaypoint& Waypoint(int i) { return nav->m_aWaypoints.get()[i]; }
    const NavWaypointLink& Link(int s) { return *line->m_aSegments.get()[s].m_pLink; }
    // The point `across` of the way over segment s's road, `through` along it.
    KoVector3 OnRoad(int s, float across, float through)
    {
        const NavWaypointLink& a = Link(s);
        const NavWaypointLink& b = Link(line->GetNext(s));
        const KoVector3 left = a.m_vLeft.Get() * KoFloatInVec(1.0f - through) + b.m_vLeft.Get() * KoFloatInVec(through);
        const KoVector3 right =
            a.m_vRight.Get() * KoFloatInVec(1.0f - through) + b.m_vRight.Get() * KoFloatInVec(through);
        return left + (right - left) * KoFloatInVec(across);
    }
    // Fills in the line, segment and position alone. The fractions and m_pLink are not worked out
    // here, so a test runs UpdatePositionInternal or WorldToLocal before reading them.
    NavRacingLineLocation At(int s, const KoVector3& pos)
    {
        NavRacingLineLocation l;
        l.m_pRacingLine = line;
        l.m_uiSeg = static_cast<uint32_t>(s);
        l.m_vWorldPos = pos;
        return l;
    }

    std::unique_ptr<TestNav> m_nav;
    Navigation* nav = nullptr;
    NavRacingLine* line = nullptr;
};

TEST_F(NavRacingLineLocationTest, APositionOnAStartPlaneBelongsToThatPlanesSegment)
{
    // Waypoint 7 lies on the plane where segment 6 ends and 7 starts, so both accept it. bestSq
    // and best carry over from call to call, and 7 must hold them at the end; segment 8 starts a
    // whole segment further on and refuses.
    const KoVector3 pos = Waypoint(7).m_vPos.Get();
    float bestSq = 1e30f;
    int best = -1;
    EXPECT_TRUE(NavRacingLineLocation::CheckForBest(pos, line, 6, bestSq, best)) << "on segment 6's end plane too";
    EXPECT_TRUE(NavRacingLineLocation::CheckForBest(pos, line, 7, bestSq, best));
    EXPECT_EQ(best, 7);
    EXPECT_EQ(bestSq, 0.0f);
    EXPECT_FALSE(NavRacingLineLocation::CheckForBest(pos, line, 8, bestSq, best));

    NavRacingLineLocation l = At(6, pos);
    ASSERT_TRUE(l.UpdatePositionInternal(10.0f, 5, -1, false));
    EXPECT_EQ(l.m_uiSeg, 7u);
    EXPECT_NEAR(l.m_fThroughSeg, 0.0f, 1e-5f);
    EXPECT_NEAR(l.m_fAcrossSeg, 0.5f, 1e-4f);
    EXPECT_EQ(l.m_pLink, &Link(7));
}

TEST_F(NavRacingLineLocationTest, OffTheRoadTheNearestCandidateStillPlacesTheLocation)
{
    const KoVector3 inside = OnRoad(12, 0.5f, 0.5f);
    const KoVector3 edge = OnRoad(12, 1.0f, 0.5f);
    // From inside to the edge is 5 m, so one more metre makes 6 m from the middle: 0.5 + 6 / 10 =
    // 1.1 across.
    const KoVector3 outside = edge + (edge - inside).GetNormalised(); // 1 m past the right edge
    NavRacingLineLocation l = At(12, outside);
    ASSERT_TRUE(l.UpdatePositionInternal(10.0f, 5, -1, true));
    EXPECT_EQ(l.m_uiSeg, 12u);
    EXPECT_NEAR(l.m_fAcrossSeg, 1.1f, 2e-3f);
    EXPECT_NEAR(l.m_fThroughSeg, 0.5f, 2e-3f);

    NavRacingLineLocation high = At(12, inside + KoVector3(0.0f, 12.0f, 0.0f)); // above the height range
    ASSERT_TRUE(high.UpdatePositionInternal(10.0f, 5, -1, true));
    EXPECT_EQ(high.m_uiSeg, 12u);
}

TEST_F(NavRacingLineLocationTest, ALimitedSearchReachesOutwardsInTurn)
{
    struct Case {
        int start, limit, target;
        bool found;
    };
    // The limit counts the segments tried, the current one included, in the order 0, +1, -1, +2,
    // -2. From 5 with limit 5 that is 5, 6, 4, 7, 3, so 8 and 2 are missed. From 0 with limit 4 it
    // is 0, 1, 39, 2, which crosses the lap start to 39 but misses 38 and 3.
    const Case cases[] = {
        {5, 5, 5, true},  {5, 5, 6, true},  {5, 5, 4, true},   {5, 5, 7, true},  {5, 5, 3, true},
        {5, 5, 8, false}, {5, 5, 2, false}, {0, 4, 39, true},  {0, 4, 2, true},  {0, 4, 38, false},
        {0, 4, 3, false}, {0, 40, 20, true}, {0, NavRacingLineLocation::kUnboundedSearch, 21, true},
    };
    for (const Case& c : cases) {
        NavRacingLineLocation l = At(c.start, OnRoad(c.target, 0.3f, 0.4f));
        const NavRacingLineLocation before = l;
        EXPECT_EQ(l.UpdatePositionInternal(10.0f, c.limit, -1, true), c.found) << c.start << " -> " << c.target;
        EXPECT_EQ(l.m_uiSeg, static_cast<uint32_t>(c.found ? c.target : c.start)) << c.start << " -> " << c.target;
        if (!c.found) {
            EXPECT_EQ(l.m_fAcrossSeg, before.m_fAcrossSeg) << "a failed search changes nothing";
        }
    }

    // The count and its limit are static and outlive the test, so the limit is put back at the
    // end. The count starts from zero so that the first call below is the one allowed.
    const int limit = NavRacingLineLocation::ms_iBigSearchRequestLimit;
    NavRacingLineLocation::ms_iBigSearchRequests = 0;
    NavRacingLineLocation::ms_iBigSearchRequestLimit = 1;
    NavRacingLineLocation l = At(0, OnRoad(20, 0.5f, 0.5f));
    EXPECT_TRUE(l.UpdatePositionInternal(10.0f, NavRacingLineLocation::kUnboundedSearch, -1, true));
    // The first call already left l on segment 20, yet the same call is refused: what counts is
    // the number of unbounded requests, not how far this one has to go.
    EXPECT_FALSE(l.UpdatePositionInternal(10.0f, NavRacingLineLocation::kUnboundedSearch, -1, true))
        << "the frame's big searches are spent";
    NavRacingLineLocation::ClearBigSearchRequestCount();
    EXPECT_TRUE(l.UpdatePositionInternal(10.0f, NavRacingLineLocation::kUnboundedSearch, -1, true));
    NavRacingLineLocation::ms_iBigSearchRequestLimit = limit;
}

TEST_F(NavRacingLineLocationTest, TrackDistanceRunsToTheLapOnTheLastLink)
{
    // The 40 equal links each take a fortieth of the lap, so 0.999 through segment 39 is (39 +
    // 0.999) / 40 = 1 - 0.001 / 40 of it, and a quarter through segment 0 is 0.25 / 40 = 1 / 160.
    // On the last link the distance must climb to the full lap, not fall back to waypoint 0's
    // zero.
    const float lap = nav->m_fTotalTrackDist;
    NavRacingLineLocation l = At(39, OnRoad(39, 0.5f, 0.999f));
    l.WorldToLocal(l.m_vWorldPos);
    EXPECT_NEAR(l.GetTrackDist(), lap * (1.0f - 0.001f / 40.0f), 0.01f);
    NavRacingLineLocation first = At(0, OnRoad(0, 0.5f, 0.25f));
    first.WorldToLocal(first.m_vWorldPos);
    EXPECT_NEAR(first.GetTrackDist(), lap / 160.0f, 0.01f);
    EXPECT_NEAR(first.GetTrackWidth(), 10.0f, 1e-3f);
    EXPECT_EQ(NavRacingLineLocation().GetTrackDist(), 0.0f);
}

TEST_F(NavRacingLineLocationTest, SidewaysMovesStopAtTheRacingLimits)
{
    NavRacingLineLocation l = At(3, OnRoad(3, 0.5f, 0.0f));
    l.WorldToLocal(l.m_vWorldPos);
    float offset = 4.5f; // would reach 0.95 of the 10 m road; the limit is 0.1 from either edge
    l.AdjustAcrossSeg(&offset);
    EXPECT_NEAR(l.m_fAcrossSeg, 0.9f, 1e-5f);
    EXPECT_NEAR(offset, 4.0f, 1e-3f) << "less the 0.05 of the width past the limit";
    ExpectNear(l.m_vWorldPos, OnRoad(3, 0.9f, 0.0f));
    // The offset is both input and result: the caller reads back how far the location really
    // moved. This move starts from the 0.9 left above, and 0.9 - 2 / 10 = 0.7 is inside the
    // limits, so the offset comes back as it was.
    offset = -2.0f;
    l.AdjustAcrossSeg(&offset);
    EXPECT_NEAR(l.m_fAcrossSeg, 0.7f, 1e-5f);
    EXPECT_NEAR(offset, -2.0f, 1e-5f);
}

TEST_F(NavRacingLineLocationTest, RespotsMoveToWhereRespottingIsAllowed)
{
    NavModel m = ModelOf(RingTrack(40, 100.0f));
    for (int i : {10, 11})
        m.waypoints[i].flags = WAYPOINT_NO_RESPOT;
    m.waypoints[12].flags = WAYPOINT_RESPOT_FORWARDS | WAYPOINT_STICKY;
    m_nav = std::make_unique<TestNav>(m);
    nav = m_nav->FixUp();
    line = &nav->m_aRacingLines.get()[0];

    NavRacingLineLocation l = At(10, OnRoad(10, 0.2f, 0.6f));
    l.WorldToLocal(l.m_vWorldPos);
    EXPECT_FALSE(l.IsRespottingAllowed());
    // Forward skips 10 and 11 and takes the very start of 12, in mid road. Backward takes the far
    // end of 9, at 0.99 so that the place still belongs to that segment.
    NavRacingLineLocation forward, backward;
    l.GetForwardRespotPosition(&forward);
    EXPECT_EQ(forward.m_uiSeg, 12u);
    EXPECT_EQ(forward.m_fThroughSeg, 0.0f);
    EXPECT_EQ(forward.m_fAcrossSeg, 0.5f);
    EXPECT_EQ(forward.m_pLink, &Link(12));
    EXPECT_TRUE(forward.ShouldRespotForwards());
    EXPECT_TRUE(forward.IsOnStickyTrack());
    l.GetBackwardRespotPosition(&backward);
    EXPECT_EQ(backward.m_uiSeg, 9u);
    EXPECT_EQ(backward.m_fThroughSeg, 0.99f);

    NavRacingLineLocation allowed = At(5, OnRoad(5, 0.2f, 0.6f));
    allowed.WorldToLocal(allowed.m_vWorldPos);
    allowed.GetForwardRespotPosition(&forward);
    EXPECT_EQ(forward.m_uiSeg, 5u);
    EXPECT_NEAR(forward.m_fThroughSeg, 0.6f, 1e-4f) << "respotting allowed: only to the middle";

    for (NavModel::Waypoint& wp : m.waypoints)
        wp.flags = WAYPOINT_NO_RESPOT;
    // With every waypoint refusing, the search still has to end. This navigation is a local that
    // dies with the test body, so nav and line must not be used after it.
    TestNav nowhere(m);
    nav = nowhere.FixUp();
    line = &nav->m_aRacingLines.get()[0];
    NavRacingLineLocation stuck = At(4, OnRoad(4, 0.2f, 0.6f));
    stuck.WorldToLocal(stuck.m_vWorldPos);
    stuck.GetForwardRespotPosition(&forward);
    EXPECT_EQ(forward.m_uiSeg, 4u) << "one pass, then the start";
    EXPECT_NEAR(forward.m_fThroughSeg, 0.6f, 1e-4f);
}

TEST_F(NavRacingLineLocationTest, PointsDownTheRacingLine)
{
    NavRacingLineLocation l = At(2, OnRoad(2, 0.5f, 0.0f));
    l.WorldToLocal(l.m_vWorldPos);
    const float segment = line->m_aSegments.get()[2].m_fRacingLineLength;
    const float lap = line->m_fTotalLength;
    // The ring's segments are equally long, so two lengths on from the start of 2 is the start of
    // 4. Three laps and one segment come to 3, with a wider tolerance for rounding over the long
    // distance, and NaN gives the same point as 0.
    ExpectNear(l.GetPointDownRacingLine(0.0f, nullptr, nullptr), line->m_aSegments.get()[2].m_vRacingLine.Get());
    ExpectNear(l.GetPointDownRacingLine(2.0f * segment, nullptr, nullptr), line->m_aSegments.get()[4].m_vRacingLine.Get());
    ExpectNear(l.GetPointDownRacingLine(3.0f * lap + segment, nullptr, nullptr),
               line->m_aSegments.get()[3].m_vRacingLine.Get(), 0.05f);
    ExpectNear(l.GetPointDownRacingLine(std::nanf(""), nullptr, nullptr), line->m_aSegments.get()[2].m_vRacingLine.Get());

    NavRacingLineLocation on, out;
    float offset = 0.0f;
    // The call without an offset finds the racing line's own fraction across, against which the 1
    // m shift, a tenth of the road, is measured. From the start of 2, one and a half segments end
    // halfway through 3.
    l.GetPointDownRacingLine(segment * 1.5f, &on, &offset);
    offset = 1.0f;
    const KoVector3 moved = l.GetPointDownRacingLine(segment * 1.5f, &out, &offset);
    EXPECT_EQ(out.m_uiSeg, 3u);
    EXPECT_NEAR(out.m_fThroughSeg, 0.5f, 0.02f);
    EXPECT_NEAR(out.m_fAcrossSeg, on.m_fAcrossSeg + 1.0f / out.GetTrackWidth(), 1e-3f) << "1 m right of the line";
    EXPECT_EQ(offset, 1.0f);
    ExpectNear(moved, out.m_vWorldPos);

    NavRacingLineLocation none;
    // The 9, and the racing line left by the call before, show that an empty location clears the
    // output instead of leaving it alone.
    out.m_uiSeg = 9;
    EXPECT_EQ(none.GetPointDownRacingLine(5.0f, &out, &offset), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.m_pRacingLine, nullptr);
    EXPECT_EQ(out.m_uiSeg, 0u);
}

// The lap summed in segment order, exactly, whenever the limit reaches it;
// below the lap a part of the sum already above the limit.
TEST_F(NavRacingLineLocationTest, TheLapUpToALimit)
{
    // Float sums depend on the order of adding, so the segments are added in line order to allow
    // the exact comparison below.
    float lap = 0.0f;
    for (int s = 0; s < line->m_iSegments; ++s)
        lap += line->m_aSegments.get()[s].m_fRacingLineLength;
    for (const float limit : {lap, 2.0f * lap, std::numeric_limits<float>::infinity(), std::nanf("")})
        EXPECT_EQ(line->GetLengthUpTo(limit), lap) << limit;
    // The last limit is the largest float below the lap; a part above it and not above the lap can
    // only be the lap itself.
    for (const float limit : {-1.0f, 0.0f, 0.5f * lap, std::nextafter(lap, 0.0f)}) {
        const float part = line->GetLengthUpTo(limit);
        EXPECT_GT(part, limit);
        EXPECT_LE(part, lap);
    }
}

TEST_F(NavRacingLineLocationTest, TheRoadFrameAndSurface)
{
    NavRacingLineLocation l = At(0, OnRoad(0, 0.25f, 0.5f));
    l.WorldToLocal(l.m_vWorldPos);
    KoVector3 dir(9.0f, 9.0f, 9.0f), up = dir, side = dir;
    l.GetTrackDir(&dir);
    l.GetTrackUp(&up);
    l.GetTrackSide(&side);
    const KoVector3 along = (Link(0).m_vFromToNormal.Get() + Link(1).m_vFromToNormal.Get()).GetNormalised();
    ExpectNear(dir, along);
    ExpectNear(up, KoVector3(0.0f, 1.0f, 0.0f));
    ExpectNear(side, up.CrossProduct(dir), 1e-3f);
    // The ring is centred on the origin, so a waypoint's position doubles as the outward direction
    // there.
    EXPECT_GT(side.DotProduct(Waypoint(0).m_vPos.Get()).v, 0.0f) << "left is the ring's outside";

    KoMatrix44 m;
    l.GetMatrixOnSurface(&m);
    EXPECT_NEAR(m.GetRowY().y, 1.0f, 1e-3f);
    EXPECT_NEAR(m.GetRowW().x, l.GetWorldPosInTrackSpace().x, 1e-3f);
    EXPECT_EQ(m.GetRowW().w, 1.0f);
    KoVector3 normal;
    ExpectNear(l.GetPositionOnRacinglineSurface(0.25f, &normal), l.GetWorldPosInTrackSpace(), 0.05f);
    ExpectNear(normal, KoVector3(0.0f, 1.0f, 0.0f));
    ExpectNear(l.GetPointOnCrossSection(0.25f, nullptr), l.GetWorldPosInTrackSpace(), 0.05f);
    NavRacingLineLocation moved = l;
    // The position is wiped, so LocalToWorldSurface has to rebuild it from the segment and the
    // fractions.
    moved.m_vWorldPos = KoVector3(0.0f, 0.0f, 0.0f);
    moved.LocalToWorldSurface();
    ExpectNear(moved.m_vWorldPos, l.GetWorldPosInTrackSpace(), 0.05f);

    NavRacingLineLocation none;
    none.GetTrackDir(&dir);
    ExpectNear(dir, along); // no racing line leaves the output
    none.GetMatrixOnSurface(&m);
    EXPECT_EQ(m.GetRowX().x, 1.0f);
    EXPECT_EQ(none.GetSurfaceFlags(), 0u);
    EXPECT_TRUE(none.IsRespottingAllowed());
    EXPECT_FALSE(none.IsBoostAllowed());
    EXPECT_EQ(none.GetWaypoint(), nullptr);
}

TEST_F(NavRacingLineLocationTest, LandingEstimatesLookAheadForTheRoadBelowTheFlight)
{
    NavModel m = ModelOf(RingTrack(40, 100.0f));
    m.waypoints[3].flags = WAYPOINT_NO_LANDING;
    m_nav = std::make_unique<TestNav>(m);
    nav = m_nav->FixUp();
    line = &nav->m_aRacingLines.get()[0];
    NavRacingLineLocation l = At(1, OnRoad(1, 0.5f, 0.0f) + KoVector3(0.0f, 10.0f, 0.0f));
    l.WorldToLocal(l.m_vWorldPos);
    const KoVector3 fall(0.0f, -20.0f, 0.0f); // 10 m down takes one second
    const float step = (Waypoint(2).m_vPos.Get() - Waypoint(1).m_vPos.Get()).GetLength().v;
    const float speed = step * 1.2f; // waypoint 2 after 0.83 s, waypoint 3 after 1.67 s (no landing there)
    KoVector3 velocity = (Waypoint(2).m_vPos.Get() - Waypoint(1).m_vPos.Get()).GetNormalised() * KoFloatInVec(speed);
    // The 10 m drop takes sqrt(2 * 10 / 20) = 1 s. At waypoint 2, after 0.83 s, the flight is
    // still above the road; waypoint 3 refuses landings; waypoint 4 follows after about 3 / 1.2 =
    // 2.5 s, within the bounds below.
    const float t = l.EstimateTimeToLanding(velocity, fall);
    EXPECT_GT(t, 2.0f);
    EXPECT_LT(t, 2.6f) << "waypoint 4";
    EXPECT_EQ(l.EstimateTimeToLanding(KoVector3(0.0f, -3.0f, 0.0f), fall), 0.0f) << "no horizontal speed";
    EXPECT_EQ(l.EstimateTimeToLanding(velocity, KoVector3(0.0f, 0.0f, 0.0f)), 0.0f) << "never comes down";
}

TEST_F(NavRacingLineLocationTest, ZonesJumpsAndLightingFromTheSegmentsStart)
{
    NavModel m = ModelOf(RingTrack(40, 100.0f, "marker JUMP_START at=9"));
    m.fogSettings = {0, Hash("Mist"), 0, 0};
    // Slot 1 is Mist in the settings, and here it is full at 255. Segment 5 runs from no fog up to
    // this waypoint, so a quarter of the way through gives 0.25, while Haze has no slot and gives
    // 0.
    m.waypoints[6].fog = {0, 255, 0, 0};
    m.waypoints[6].flags = WAYPOINT_NO_BOOST | WAYPOINT_DOUBLE_GRAVITY;
    m_nav = std::make_unique<TestNav>(m);
    nav = m_nav->FixUp();
    line = &nav->m_aRacingLines.get()[0];
    NavRacingLineLocation l = At(5, OnRoad(5, 0.5f, 0.25f));
    l.WorldToLocal(l.m_vWorldPos);
    EXPECT_NEAR(l.GetFogLevel(Hash("Mist")), 0.25f, 1e-3f);
    EXPECT_EQ(l.GetFogLevel(Hash("Haze")), 0.0f);
    EXPECT_TRUE(l.IsBoostAllowed());
    const float segment = line->m_aSegments.get()[5].m_fRacingLineLength;
    // From 5.25 the jump at 9 is 3.75 segments ahead, between the two ranges tried.
    EXPECT_FALSE(l.IsJumpWithinRange(3.5f * segment));
    EXPECT_TRUE(l.IsJumpWithinRange(4.5f * segment));
    // Only the segment number changes, without a new WorldToLocal. Boosting was allowed on segment
    // 5 although it ends at waypoint 6, as a segment takes its flags from the waypoint it starts
    // at.
    l.m_uiSeg = 6;
    EXPECT_FALSE(l.IsBoostAllowed());
    EXPECT_TRUE(l.IsOnDoubleGravity());
    EXPECT_EQ(l.GetWaypoint(), &Waypoint(6));
    EXPECT_TRUE(l.IsWaypointOnRacingLine(&Waypoint(30)));
    EXPECT_EQ(l.FindRacingLineRef(line)->m_iSegIndex, 6);
}

} // namespace
