/*
 * Checks the questions the game asks of a loaded navigation: lap distances, racing line walks,
 * markers, jump arcs, surface points, waypoint searches, lighting levels and traffic. Most tests
 * edit a NavModel first, then pass it to Load, which builds and fixes up the blob, and compare
 * answers with the blob's own records by address or with numbers worked out by hand. Some of the
 * state is static (the current navigation, the grid group text, the search budget), so tests that
 * change it put it back or rely on the next fix-up or frame update to do so.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "NavTestTrack.h"
#include "foundation/VornHash.h"

namespace {

// The corners of a 50 m square, in order, so waypoint i is point i. Tests add marker, traffic or
// spawn lines after it, which is why it ends in a newline.
const std::string kSquare = "track square\n"
                            "point 0 0 0 width=10\n"
                            "point 50 0 0\n"
                            "point 50 0 50\n"
                            "point 0 0 50\n";

// A fixed-up blob of a model, current while the test runs.
class NavQueriesTest : public ::testing::Test {
protected:
    // Edits to the model must come before this call, as the tests read the built blob afterwards.
    // It returns void because ASSERT_NE may only be used in a function that does.
    void Load(const NavModel& model)
    {
        m_nav = std::make_unique<TestNav>(model);
        nav = m_nav->FixUp();
        ASSERT_NE(nav, nullptr);
    }
    NavWaypoint& Waypoint(int i) { return nav->m_aWaypoints.get()[i]; }
    // The first link that leaves waypoint i; these helpers check no bounds, so i must exist in the
    // model.
    NavWaypointLink& Link(int i) { return Waypoint(i).m_pFromLinks.get()[0]; }
    NavRacingLine& Line(int i) { return nav->m_aRacingLines.get()[i]; }
    NavTrackMarker& Marker(int i) { return nav->m_aTrackMarkers.get()[i]; }

    std::unique_ptr<TestNav> m_nav;
    Navigation* nav = nullptr;
};

// With a lap of 1000, GetTrackDistTo gives the shorter way round with its sign, and AddTrackDist
// gives a place on the lap. From 990 to 10 is 20 ahead, not 980 back; 2510 loses three laps to
// become -490. Exactly half a lap stays positive, and a sum of exactly one lap stays 1000 rather
// than turning to 0.
TEST_F(NavQueriesTest, TrackDistanceWrapsOnTheLap)
{
    NavModel m = ModelOf(kSquare);
    m.lap = 1000.0f;
    Load(m);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float (*op)(float, float);
        float a, b, expected;
    };
    const Case cases[] = {
        {Navigation::GetTrackDistTo, 990.0f, 10.0f, 20.0f},   {Navigation::GetTrackDistTo, 10.0f, 990.0f, -20.0f},
        {Navigation::GetTrackDistTo, 0.0f, 500.0f, 500.0f},   {Navigation::GetTrackDistTo, 0.0f, 2510.0f, -490.0f},
        {Navigation::GetTrackDistTo, 0.0f, -2300.0f, -300.0f}, {Navigation::GetTrackDistTo, 0.0f, inf, inf},
        {Navigation::AddTrackDist, 990.0f, 20.0f, 10.0f},     {Navigation::AddTrackDist, 5.0f, -10.0f, 995.0f},
        {Navigation::AddTrackDist, 500.0f, 500.0f, 1000.0f},  {Navigation::AddTrackDist, 0.0f, 3000.0f, 1000.0f},
        {Navigation::AddTrackDist, 0.0f, 25250.0f, 250.0f},   {Navigation::AddTrackDist, 0.0f, -2250.0f, 750.0f},
        {Navigation::AddTrackDist, 0.0f, -1000.0f, 0.0f},     {Navigation::AddTrackDist, 0.0f, -inf, -inf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.a << " " << c.b;
    // NaN equals nothing, itself included, so it can't sit in the table above.
    EXPECT_TRUE(std::isnan(Navigation::GetTrackDistTo(0.0f, std::nanf(""))));
    // -0 compares equal to 0, so the table alone would not notice a negative zero here.
    EXPECT_FALSE(std::signbit(Navigation::AddTrackDist(0.0f, -1000.0f)));
}

TEST_F(NavQueriesTest, WalkingLoopsAndStrips)
{
    NavModel m = ModelOf(RingTrack(5, 40.0f, "line\nline loop=0"));
    Load(m);
    const NavRacingLine& loop = Line(0);
    const NavRacingLine& strip = Line(1);
    // The loop goes from its last segment to its first, while the strip stays where it is at
    // either end.
    EXPECT_EQ(loop.GetNext(4), 0);
    EXPECT_EQ(loop.GetPrev(0), 4);
    EXPECT_EQ(loop.GetNext(2), 3);
    EXPECT_EQ(strip.GetNext(4), 4);
    EXPECT_EQ(strip.GetPrev(0), 0);
    EXPECT_EQ(strip.GetPrev(3), 2);
    EXPECT_EQ(loop.GetSegment(4), &loop.m_aSegments.get()[4]);
    EXPECT_EQ(loop.GetSegment(5), nullptr);
    // The index is unsigned, so -1 arrives as a huge number and is refused by the same upper bound
    // as 5.
    EXPECT_EQ(loop.GetSegment(static_cast<unsigned>(-1)), nullptr);
    EXPECT_EQ(nav->GetRacingLineIndex(&strip), 1);
    // Only the address matters: a pointer to some other record of the blob is no racing line and
    // gives -1.
    EXPECT_EQ(nav->GetRacingLineIndex(reinterpret_cast<const NavRacingLine*>(&Waypoint(0))), -1);
    EXPECT_TRUE(loop.IsWaypointOnRacingLine(&Waypoint(3)));
    EXPECT_FALSE(loop.IsWaypointOnRacingLine(reinterpret_cast<const NavWaypoint*>(&Link(0))));
    // A link may carry several racing lines; the reference found for one of them tells which of
    // that line's segments runs over the link.
    EXPECT_EQ(Link(2).FindRacingLineRef(&strip)->m_iSegIndex, 2);
    EXPECT_EQ(Link(2).FindRacingLineRef(nullptr), nullptr);
}

TEST_F(NavQueriesTest, GridSlotsAndTheGroupOverride)
{
    // Markers are numbered in the order written: 0 is the extra slot of group B, 1 to 3 are
    // ordinary slots and 4 is the podium.
    Load(ModelOf(kSquare + "marker EXTRA_GRID at=0 value=3 text=B\n"
                           "marker GRIDPOSITION at=0 value=3 ahead=1\n"
                           "marker GRIDPOSITION at=0 value=2 ahead=2\n"
                           "marker GRIDPOSITION at=1 value=3 ahead=3\n"
                           "marker PODIUM at=1 value=2\n"));
    EXPECT_EQ(nav->FindGridPosition(3), &Marker(3)) << "the later of two ordinary slots";
    Navigation::OverrideGridPositionGroup("B");
    EXPECT_EQ(nav->FindGridPosition(3), &Marker(0));
    // Group B has no slot 2, so the search falls back to the ordinary one.
    EXPECT_EQ(nav->FindGridPosition(2), &Marker(2));
    Navigation::OverrideGridPositionGroup("b");
    // The group's case counts: "b" matches no extra slot and the ordinary answer returns.
    EXPECT_EQ(nav->FindGridPosition(3), &Marker(3));
    Navigation::OverrideGridPositionGroup("ABCDEFGHIJKLMNOPQRS");
    // Nineteen letters are cut to the fifteen that are kept.
    EXPECT_STREQ(NavTrackMarker::ms_szSeachText, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(nav->FindGridPosition(7), nullptr);

    Navigation::OverrideGridPositionGroup("B");
    TestNav other(ModelOf(kSquare));
    other.FixUp();
    EXPECT_STREQ(NavTrackMarker::ms_szSeachText, "") << "a fix-up ends the override";
    // Fixing up the second track made it the current one, so the first is put back.
    Navigation::SetNavigation(nav);

    // This search takes the first marker of the type in order, whereas FindGridPosition above took
    // the last one that matched.
    EXPECT_EQ(nav->FindTrackMarker(NavTrackMarker::GRIDPOSITION), &Marker(1));
    EXPECT_EQ(nav->FindTrackMarker(NavTrackMarker::PODIUM, 2), &Marker(4));
    EXPECT_EQ(nav->FindTrackMarker(NavTrackMarker::PODIUM, 1), nullptr);
    EXPECT_EQ(nav->FindNextTrackMarker(&Marker(1)), &Marker(2));
    // The search goes on for the same type only, so the podium at index 4 doesn't count as next.
    EXPECT_EQ(nav->FindNextTrackMarker(&Marker(3)), nullptr);
    EXPECT_EQ(nav->CountTrackMarkersOfType(NavTrackMarker::GRIDPOSITION), 3);
    EXPECT_EQ(nav->CountTrackMarkersOfType(NavTrackMarker::JUMP_START), 0);
    EXPECT_EQ(Waypoint(1).FindTrackMarker(NavTrackMarker::PODIUM), &Marker(4));
    EXPECT_EQ(Waypoint(2).FindTrackMarker(NavTrackMarker::PODIUM), nullptr);
}

TEST_F(NavQueriesTest, JumpArcsAndProgressBetweenLinkedMarkers)
{
    // link= names a marker by its index: 0 lands at 1, and 2 lands at 3. The second pair shares
    // one waypoint, which makes a jump of no length.
    NavModel m = ModelOf(kSquare + "marker JUMP_START at=1 link=1\nmarker JUMP_END at=2\n"
                                   "marker JUMP_START at=2 link=3\nmarker JUMP_END at=2\n");
    m.markers[0].pos = {0.0f, 0.0f, 0.0f};
    // The landing is 10 m higher, so x * x + 10 * 10 must come to 84.93 squared.
    const float x = std::sqrt(84.93f * 84.93f - 100.0f); // 84.93 m apart: a flight of one second
    m.markers[1].pos = {x, 10.0f, 0.0f};
    Load(m);
    const NavTrackMarker& start = Marker(0);
    const float g = -9.81f;
    float height = -1.0f, progress = -1.0f;
    // The 3 m to the side makes no difference: only the way along the jump counts.
    EXPECT_TRUE(start.GetFakedJumpArc(KoVector3(0.0f, 0.0f, 3.0f), g, &height, &progress));
    EXPECT_NEAR(height, 0.0f, 1e-4f);
    EXPECT_NEAR(progress, 0.0f, 1e-6f);
    EXPECT_TRUE(start.GetFakedJumpArc(KoVector3(x * 0.5f, 5.0f, 0.0f), g, &height, &progress));
    EXPECT_NEAR(progress, 0.5f, 1e-5f);
    // Gravity is negative, and the climb speed is 10 + 4.905 = 14.905, so that the height is 10 at
    // one second. Half way it is 14.905 * 0.5 - 4.905 * 0.25, about 6.23.
    EXPECT_NEAR(height, (10.0f - 0.5f * g) * 0.5f + 0.5f * g * 0.25f, 1e-3f) << "launched to land after a second";
    // Outside the jump the call returns false but still fills in its results: the height stays at
    // the nearer end's, 10 past the landing and 0 before the start, while the progress is not
    // limited.
    EXPECT_FALSE(start.GetFakedJumpArc(KoVector3(100.0f, 0.0f, 0.0f), g, &height, &progress));
    EXPECT_EQ(height, 10.0f);
    EXPECT_GT(progress, 1.0f);
    EXPECT_FALSE(start.GetFakedJumpArc(KoVector3(-10.0f, 0.0f, 0.0f), g, &height, nullptr));
    EXPECT_EQ(height, 0.0f);

    height = -1.0f;
    // Without a linked landing, or with no distance to it, there is no arc: progress becomes the
    // largest float and height is left alone, which the -1 set just before shows.
    EXPECT_FALSE(Marker(1).GetFakedJumpArc(KoVector3(0.0f, 0.0f, 0.0f), g, &height, &progress)) << "a landing";
    EXPECT_EQ(progress, std::numeric_limits<float>::max());
    EXPECT_FALSE(Marker(2).GetFakedJumpArc(Marker(2).m_vPos.Get(), g, &height, &progress)) << "0 m apart";
    EXPECT_EQ(progress, std::numeric_limits<float>::max());
    EXPECT_EQ(height, -1.0f);

    // A marker with no link gives -1 even when limiting is asked for.
    EXPECT_EQ(Marker(1).GetProgress(KoVector3(0.0f, 0.0f, 0.0f), true), -1.0f);
    // The point is twice the whole way from start to landing, so progress is 2, or 1 when limited.
    EXPECT_NEAR(start.GetProgress(KoVector3(2.0f * x, 20.0f, 0.0f), false), 2.0f, 1e-4f);
    EXPECT_EQ(start.GetProgress(KoVector3(2.0f * x, 20.0f, 0.0f), true), 1.0f);
}

TEST_F(NavQueriesTest, SurfacePointsOfLinksAndRacingLines)
{
    NavModel m = ModelOf("crosssection 5\n" + kSquare);
    // A lone cross-section point can't describe a surface. Its odd value would show up in the
    // results if it were used.
    m.links[1].crossSection = {{9, 9, 9}};
    m.links[2].crossSection[2].y = 1.0f; // a crown in the middle of link 2
    Load(m);

    // Link 0 starts at the corner (0,0,0), its edges across the corner's
    // diagonal.
    KoVector3 normal, side;
    const KoVector3 mid = Link(0).GetPositionOnSurface(0.5f, &normal, &side);
    ExpectNear(mid, KoVector3(0.0f, 0.0f, 0.0f));
    ExpectNear(normal, KoVector3(0.0f, 1.0f, 0.0f));
    ExpectNear(side, (Link(0).m_vRight.Get() - Link(0).m_vLeft.Get()).GetNormalised());

    // One cross-section point: along the straight edge.
    const NavWaypointLink& straight = Link(1);
    const KoVector3 quarter = straight.GetPositionOnSurface(0.25f, &normal, &side);
    ExpectNear(quarter, straight.m_vLeft.Get() + (straight.m_vRight.Get() - straight.m_vLeft.Get()) * KoFloatInVec(0.25f));
    const KoVector3 edge = (straight.m_vRight.Get() - straight.m_vLeft.Get()).GetNormalised();
    ExpectNear(side, edge);
    ExpectNear(normal, edge.CrossProduct(straight.m_Plane.m_vNormal.Get()));

    // The crown: straight pieces for the surface, Catmull-Rom for the cross-section.
    const KoVector3 flatCrown = Link(2).GetPositionOnSurface(0.625f, nullptr, nullptr);
    EXPECT_NEAR(flatCrown.y, 0.5f, 1e-5f);
    KoVector3 curved, up;
    // The last fraction, 0, keeps the result wholly at link 2. The curve bulges above the straight
    // piece: with even spacing, half way is 9/16 of the crown's height.
    Line(0).GetPointOnCrossSection(2, 0.625f, 0.5f, 0.0f, &curved, &up);
    EXPECT_GT(curved.y, 0.5f);
    EXPECT_GT(up.y, 0.8f);
    EXPECT_LT(up.y, 0.95f) << "the up vector leans with the crown";

    // Asking for the directions never moves the point, on either kind of link.
    for (int link : {0, 1, 2})
        for (float across : {-0.5f, 0.0f, 0.3f, 0.625f, 1.0f, 1.5f}) {
            // The fractions below 0 and above 1 are included because the point must agree there
            // too, whatever it is.
            KoVector3 n, s;
            const KoVector3 bare = Link(link).GetPositionOnSurface(across, nullptr, nullptr);
            EXPECT_EQ(bare, Link(link).GetPositionOnSurface(across, &n, nullptr)) << link << " " << across;
            EXPECT_EQ(bare, Link(link).GetPositionOnSurface(across, nullptr, &s)) << link << " " << across;
        }

    // Segment blends, with fractions out of range taken as the middle.
    KoVector3 pos;
    // Half way between the middle of link 0 at the origin and that of link 1 at x = 50.
    Line(0).GetPositionOnSurface(0, 0.5f, 0.5f, 0.5f, &pos, &normal);
    ExpectNear(pos, KoVector3(25.0f, 0.0f, 0.0f));
    ExpectNear(normal, KoVector3(0.0f, 1.0f, 0.0f));
    KoVector3 wild;
    Line(0).GetPositionOnSurface(0, std::nanf(""), 100.0f, -100.0f, &wild, nullptr);
    // All three fractions become 0.5, so the answer is an equal mix of the two links' middles.
    ExpectNear(wild, Link(0).GetPositionOnSurface(0.5f, nullptr, nullptr) * KoFloatInVec(0.5f) +
                         Link(1).GetPositionOnSurface(0.5f, nullptr, nullptr) * KoFloatInVec(0.5f));
    // The square has segments 0 to 3. An index on either side must still write its results, the
    // origin and straight up; pos held another point before.
    for (int seg : {-1, 4}) {
        Line(0).GetPointOnCrossSection(seg, 0.5f, 0.5f, 0.5f, &pos, &normal);
        EXPECT_EQ(pos, KoVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(normal, KoVector3(0.0f, 1.0f, 0.0f));
    }
}

TEST_F(NavQueriesTest, TheRacingLinesAcrossStaysWithinTheLinksLimits)
{
    Load(ModelOf(kSquare));
    const NavRacingLineSeg& seg = Line(0).m_aSegments.get()[0]; // across 0.5 on a 10 m road, limits 0.1 and 0.9
    struct Case {
        float shift, across;
    };
    // The shift is in metres across the 10 m road: 2 adds 0.2, 6 would reach 1.1 and is held at
    // 0.9, and -10 would reach -0.5 and is held at 0.1.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{2.0f, 0.7f}, Case{6.0f, 0.9f}, Case{-10.0f, 0.1f}})
        EXPECT_NEAR(seg.GetRacingLineAcross(&c.shift), c.across, 1e-4f) << c.shift;
    // No shift pointer means no shift.
    EXPECT_NEAR(seg.GetRacingLineAcross(nullptr), 0.5f, 1e-4f);
}

TEST_F(NavQueriesTest, WaypointsByNameAndByPosition)
{
    NavModel m = ModelOf(kSquare);
    m.waypoints[0].name = "waypoint_3_17";
    m.waypoints[1].name = "waypoint_4";
    m.waypoints[2].name = "start";
    m.waypoints[3].name = "waypoint_0_99999999999";
    Load(m);
    struct Case {
        int wp, route, id;
    };
    // A name gives its route, then its number, with -1 for a part that isn't there. A number too
    // large for an int is held at the largest one rather than wrapping.
    for (const Case& c : {Case{0, 3, 17}, Case{1, 4, -1}, Case{2, -1, -1}, Case{3, 0, 2147483647}}) {
        EXPECT_EQ(Waypoint(c.wp).GetRoute(), c.route) << Waypoint(c.wp).m_szName;
        EXPECT_EQ(Waypoint(c.wp).GetWaypointID(), c.id) << Waypoint(c.wp).m_szName;
    }
    EXPECT_EQ(nav->FindWaypoint(3, 17), &Waypoint(0));
    EXPECT_EQ(nav->FindWaypoint(-1, -1), nullptr) << "names without the form match nothing";
    // Waypoint 1 is on route 4 but has no number, and that isn't taken as 0.
    EXPECT_EQ(nav->FindWaypoint(4, 0), nullptr);

    // Update starts a new frame's count of searches, so those made earlier don't eat into the
    // budget of two. The maximum is cleared to measure from here.
    Navigation::Update();
    Navigation::ms_iNearestWaypointSearchRequestMax = 0;
    const int limit = Navigation::ms_iNearestWaypointSearchRequestLimit;
    Navigation::ms_iNearestWaypointSearchRequestLimit = 2;
    EXPECT_EQ(nav->FindClosestWaypoint(KoVector3(45.0f, 3.0f, 52.0f)), &Waypoint(2));
    EXPECT_EQ(nav->FindClosestWaypoint(KoVector3(-5.0f, 0.0f, 40.0f)), &Waypoint(3));
    EXPECT_EQ(nav->FindClosestWaypoint(KoVector3(0.0f, 0.0f, 0.0f)), nullptr) << "the frame's budget is spent";
    // The refused third search doesn't raise the maximum.
    EXPECT_EQ(Navigation::ms_iNearestWaypointSearchRequestMax, 2);
    Navigation::Update();
    // The same question that was refused is answered once a new frame has begun.
    EXPECT_EQ(nav->FindClosestWaypoint(KoVector3(0.0f, 0.0f, 0.0f)), &Waypoint(0));
    // The limit is static and would otherwise stay at 2 for the tests that follow.
    Navigation::ms_iNearestWaypointSearchRequestLimit = limit;
}

TEST_F(NavQueriesTest, LightingLevelsBlendTheNamedSettings)
{
    NavModel m = ModelOf(kSquare);
    // A name's place in this list is also the place of its level in each waypoint's fog array;
    // bloom and exposure have lists of their own.
    m.fogSettings = {Hash("Clear"), Hash("Mist"), Hash("Haze"), Hash("Storm")};
    m.bloomSettings = {0, 0, Hash("Dusk"), 0};
    m.exposureSettings = {Hash("Bright"), 0, 0, 0};
    // Levels are held as bytes, with 255 as full: 51 / 255 = 0.2, and the bloom's 102 / 255 = 0.4.
    m.waypoints[1].fog = {0, 51, 255, 0};
    m.waypoints[1].bloom = {0, 0, 102, 0};
    m.waypoints[1].exposure = {255, 0, 0, 0};
    Load(m);
    const NavWaypoint& wp = Waypoint(1);
    EXPECT_EQ(nav->FindFogIndex(Hash("Haze")), 2);
    EXPECT_EQ(nav->FindFogIndex(Hash("Fog")), -1);
    EXPECT_FLOAT_EQ(wp.GetFogLevel(Hash("Mist")), 0.2f);
    EXPECT_FLOAT_EQ(wp.GetFogLevel(Hash("Haze")), 1.0f);
    EXPECT_EQ(wp.GetFogLevel(Hash("Fog")), 0.0f);
    EXPECT_EQ(nav->FindBloomIndex(Hash("Dusk")), 2);
    EXPECT_FLOAT_EQ(wp.GetBloomLevel(Hash("Dusk")), 0.4f);
    EXPECT_EQ(nav->FindExposureIndex(Hash("Bright")), 0);
    EXPECT_FLOAT_EQ(wp.GetExposureLevel(Hash("Bright")), 1.0f);
    Navigation::SetNavigation(nullptr);
    // The waypoint looks the name up in the current navigation, so without one even a level of 255
    // reads as 0.
    EXPECT_EQ(wp.GetFogLevel(Hash("Haze")), 0.0f);
}

// The description names each kind's presets once and gives each point its
// levels, which carry on to the points that give none; the snow level
// likewise.
TEST_F(NavQueriesTest, ADescriptionsPresetsAndPointLevelsReachTheWaypoints)
{
    // The numbers of fog= follow the order of the names in presets: 0.2,0.8 means Clear at 0.2 and
    // Mist at 0.8.
    Load(ModelOf("track square\n"
                 "presets fog=Clear,Mist bloom=Default exposure=Default,Shade\n"
                 "point 0 0 0 width=10 fog=1,0 exposure=1,0\n"
                 "point 50 0 0 fog=0.2,0.8 bloom=1 exposure=0.5,0.5 snow=0.6\n"
                 "point 50 0 50\n"
                 "point 0 0 50 exposure=1,0 snow=0\n"));
    EXPECT_EQ(Waypoint(0).m_fSnowLevel, 0.0f) << "the first point's snow starts at 0";
    EXPECT_FLOAT_EQ(Waypoint(1).m_fSnowLevel, 0.6f);
    EXPECT_FLOAT_EQ(Waypoint(2).m_fSnowLevel, 0.6f) << "carried on";
    EXPECT_EQ(Waypoint(3).m_fSnowLevel, 0.0f);
    EXPECT_EQ(nav->FindFogIndex(Hash("Mist")), 1);
    EXPECT_EQ(nav->FindExposureIndex(Hash("Shade")), 1);
    EXPECT_FLOAT_EQ(Waypoint(0).GetFogLevel(Hash("Clear")), 1.0f);
    EXPECT_EQ(Waypoint(0).GetBloomLevel(Hash("Default")), 0.0f) << "the first point's levels start at 0";
    EXPECT_NEAR(Waypoint(1).GetFogLevel(Hash("Mist")), 0.8f, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(Waypoint(2).GetBloomLevel(Hash("Default")), 1.0f) << "carried on";
    // Half of 255 is 127.5, which no byte can hold, so the level may be off by part of a step.
    EXPECT_NEAR(Waypoint(2).GetExposureLevel(Hash("Shade")), 0.5f, 1.0f / 255.0f) << "carried on";
    EXPECT_EQ(Waypoint(3).GetExposureLevel(Hash("Shade")), 0.0f);

    // Each pair is the faulty text and a piece of the message it must give.
    const char* const bad[][2] = {
        {"presets fog=A,B,C,D,E", "at most 4"},
        {"presets fog=A,,B", "empty name"},
        {"presets\npresets", "presets given twice"},
        {"point 0 0 0 fog=1", "needs presets of that kind named first"},
        {"presets exposure=A,B\npoint 0 0 0 exposure=1", "exposure= needs 2 numbers"},
        {"presets bloom=A\npoint 0 0 0 bloom=1.5", "levels must lie in [0, 1]"},
        {"point 0 0 0 snow=-0.1", "snow= must lie in [0, 1]"},
        {"point 0 0 0 snow=deep", "snow= needs a number"},
    };
    for (const auto& c : bad) {
        TrackSource source;
        CentreLine road;
        NavModel model;
        std::string error;
        // Three good points follow each fault, so what is refused is the faulty text and not a
        // track with too few points.
        const std::string text = std::string("track bad\n") + c[0] + "\npoint 50 0 0\npoint 50 0 50\npoint 0 0 50\n";
        // The stages run in order and stop at the first that fails, so a fault may be caught by
        // any of them, and the message is that stage's. Fresh objects for each case keep one
        // failure from reaching the next.
        EXPECT_FALSE(source.Parse(text, &error) && road.Build(source, &error) &&
                     BuildNavModel(source, road, &model, &error))
            << c[0];
        EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << ": " << error;
    }
}

TEST_F(NavQueriesTest, TrafficFollowsItsRoute)
{
    NavModel m = ModelOf(kSquare + "traffic across=0.5\nspawn at=0\nspawn at=2\n");
    NavModel::Route four; // along +X, 10 m apart; the last leg runs back to the start
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f})
        four.nodes.push_back({{x, 0.0f, 0.0f}, 10.0f});
    NavModel::Route gap; // node 3 has no length: nodes 3 and 4 lie together
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f, 30.0f, 40.0f, 50.0f, 60.0f})
        gap.nodes.push_back({{x, 0.0f, 0.0f}, 10.0f});
    gap.nodes[3].length = 0.0f;
    // From x = 60 back to the start. The whole round is 6 * 10 + 0 + 60 = 120 m.
    gap.nodes[7].length = 60.0f;
    m.routes.push_back(four);
    m.routes.push_back(gap);
    m.routes.push_back({{{{5.0f, 0.0f, 5.0f}, 0.0f}}, 0.0f});
    Load(m);

    // Index 0 is the route that the traffic line of the text made, so those added by hand start at
    // 1.
    const NavTrafficRoute& route = nav->m_aTrafficRoutes.get()[1];
    NavTrafficRouteNode* nodes = route.m_aNodes.get();
    NavTrafficRouteNode* node = nullptr;
    float fraction = -1.0f;
    // With no node to start from, the whole route is searched. The 3 m to the side doesn't alter
    // the fraction, 4 / 10.
    EXPECT_TRUE(route.UpdatePosition(KoVector3(4.0f, 0.0f, 3.0f), &node, &fraction));
    EXPECT_EQ(node, &nodes[0]);
    EXPECT_FLOAT_EQ(fraction, 0.4f);
    EXPECT_TRUE(route.UpdatePosition(KoVector3(13.0f, 0.0f, -2.0f), &node, &fraction));
    EXPECT_EQ(node, &nodes[1]);
    EXPECT_FLOAT_EQ(fraction, 0.3f);
    // False still comes with a node and a fraction that can be used, (26 - 20) / 10 = 0.6.
    EXPECT_FALSE(route.UpdatePosition(KoVector3(26.0f, 0.0f, 0.0f), &node, &fraction)) << "on the last leg";
    EXPECT_EQ(node, &nodes[2]);
    EXPECT_FLOAT_EQ(fraction, 0.6f);
    node = &nodes[2]; // 25 m from every leg near node 2: lost, so the whole route is searched
    EXPECT_TRUE(route.UpdatePosition(KoVector3(2.0f, 0.0f, 25.0f), &node, &fraction));
    EXPECT_EQ(node, &nodes[0]);
    EXPECT_FLOAT_EQ(fraction, 0.2f);

    const NavTrafficRoute& gapped = nav->m_aTrafficRoutes.get()[2];
    const NavTrafficRouteNode* g = gapped.m_aNodes.get();
    KoVector3 pos;
    // Half way along node 1's leg is x = 15, and 3 m more gives 18.
    ExpectNear(*gapped.GetPointDownRoute(&g[1], 0.5f, 3.0f, &pos), KoVector3(18.0f, 0.0f, 0.0f));
    ExpectNear(*gapped.GetPointDownRoute(&g[1], 0.5f, 15.0f, &pos), KoVector3(30.0f, 0.0f, 0.0f));
    // A node of no length is passed over, not divided by; a distance of many
    // rounds is reduced by whole rounds first.
    ExpectNear(*gapped.GetPointDownRoute(&g[3], 0.0f, 0.0f, &pos), KoVector3(30.0f, 0.0f, 0.0f));
    // A thousand rounds of 120 m drop out, which leaves 15 m from the start.
    ExpectNear(*gapped.GetPointDownRoute(&g[0], 0.0f, 120.0f * 1000.0f + 15.0f, &pos), KoVector3(15.0f, 0.0f, 0.0f));

    const NavTrafficRoute& single = nav->m_aTrafficRoutes.get()[3];
    node = single.m_aNodes.get();
    // A single node has no leg to be on, so the call succeeds but clears the node and the
    // fraction.
    EXPECT_TRUE(single.UpdatePosition(KoVector3(0.0f, 0.0f, 0.0f), &node, &fraction));
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(fraction, 0.0f);
    // A route of no length can't be travelled, so its one node is the answer for any distance,
    // here 50.
    ExpectNear(*single.GetPointDownRoute(single.m_aNodes.get(), 0.0f, 50.0f, &pos), KoVector3(5.0f, 0.0f, 5.0f));

    EXPECT_EQ(nav->CountFreeTrafficSpawnPoints(), 2);
    NavTrafficSpawn* spawn = nav->GetFreeTrafficSpawnPoint();
    ASSERT_EQ(spawn, &nav->m_aTrafficSpawn.get()[0]);
    // A spawn point counts as taken while m_iUsed is not 0. The search hands out the first free
    // one in array order, and null when none is left.
    spawn->m_iUsed = 1;
    EXPECT_EQ(nav->GetFreeTrafficSpawnPoint(), &nav->m_aTrafficSpawn.get()[1]);
    nav->m_aTrafficSpawn.get()[1].m_iUsed = 1;
    EXPECT_EQ(nav->GetFreeTrafficSpawnPoint(), nullptr);
    EXPECT_EQ(nav->CountFreeTrafficSpawnPoints(), 0);
    nav->ResetTrafficSpawners();
    EXPECT_EQ(nav->CountFreeTrafficSpawnPoints(), 2);
}

TEST(NavSpatialGroupTest, SearchIdentifiersCountUpAndSkipZero)
{
    const uint32_t first = NavSpatialGroup::AllocateSearchID();
    EXPECT_EQ(NavSpatialGroup::AllocateSearchID(), first + 1);
    // The counter is put at its top: that value is still handed out, then the count wraps and
    // passes over 0 to 1.
    NavSpatialGroup::ms_uiNextSearchID = 0xFFFFFFFFu;
    EXPECT_EQ(NavSpatialGroup::AllocateSearchID(), 0xFFFFFFFFu);
    EXPECT_EQ(NavSpatialGroup::AllocateSearchID(), 1u);
}

} // namespace
