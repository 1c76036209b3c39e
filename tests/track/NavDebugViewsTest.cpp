// The navigation's record views: each default view draws in its colours,
// and a view switched off takes its drawing away; triangles are drawn only
// when asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "NavTestTrack.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "LookCamera.h"
#include "foundation/ByteOrder.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Vertices per colour in a debug set: after the list's header, 16 bytes
// each (x, y, z, colour).
std::map<uint32_t, uint32_t> Colours(const sPrimage& set)
{
    std::map<uint32_t, uint32_t> counts;
    for (uint32_t v = 0; v < set.vertsUsed; ++v)
        ++counts[LoadBE32(set.pBuffer + kRawListHeaderBytes + 16 * v + 12)];
    return counts;
}

// A ring of eight points with one racing line the AI avoids (drawn orange),
// a start line, a traffic route and a spawn point on it; the views on, as
// the menu leaves them by default.
class NavDebugViewsTest : public ::testing::Test {
protected:
    NavDebugViewsTest()
        : m_track(ModelOf(RingTrack(8, 50.0f, "line permissions=0x11\nmarker START_LINE at=0\ntraffic\nspawn at=1"))), m_nav(m_track.FixUp())
    {
        Debug_InitDebugPrims(false);
        Debug_SetBatch(0);
        Navigation::ms_bRenderDebug = true;
    }
    ~NavDebugViewsTest() override
    {
        Navigation::ms_bRenderDebug = false;
        Debug_DeleteDebugPrims();
    }

    // Lines and triangles by colour for one frame of the views.
    std::pair<std::map<uint32_t, uint32_t>, std::map<uint32_t, uint32_t>> Draw()
    {
        Debug_ResetBatchedPrims(0);
        Navigation::RenderDebug();
        return {Colours(s3dLines[0]), Colours(s3dTris[0])};
    }

    TestNav m_track;
    Navigation* m_nav;
};

TEST_F(NavDebugViewsTest, EachDefaultViewDrawsInItsColourAndTrianglesOnlyWhenAsked)
{
    const auto [lines, tris] = Draw();
    struct View {
        const char* what;
        bool* on;
        uint32_t colour;
        bool triangles; // drawn as triangles, else lines
    };
    const View views[] = {
        {"waypoint posts", &Navigation::ms_bRenderDebug_WaypointPosition, 0xFFFF00FF, false},
        {"links from waypoints", &Navigation::ms_bRenderDebug_WaypointFromLinks, 0xFF8080FF, false},
        {"link spans", &Navigation::ms_bRenderDebug_WayPointLinkSpan, 0x80FF80FF, false},
        {"racing lines", &Navigation::ms_bRenderDebug_RacingLine, 0xFF7F00FF, false},
        {"turn walls", &Navigation::ms_bRenderDebug_RacingLine, 0xFF0000FF, true}, // as the fix-up reckons the ring
        {"markers", &Navigation::ms_bRenderDebug_TrackMarkers, 0x00FF00FF, false},
        {"spatial groups", &Navigation::ms_bRenderDebug_SpatialGroups, 0x00007FFF, false},
    };
    for (const View& v : views) {
        const auto& drawn = v.triangles ? tris : lines;
        ASSERT_GT(drawn.count(v.colour), 0u) << v.what;
        *v.on = false;
        const auto [without, withoutTris] = Draw();
        *v.on = true;
        const auto& left = v.triangles ? withoutTris : without;
        EXPECT_LT(left.count(v.colour) != 0 ? left.at(v.colour) : 0u, drawn.at(v.colour)) << v.what;
    }
    // The route's eight nodes: seven spans of twenty steps; the spawn point's
    // flag of three lines.
    EXPECT_EQ(lines.at(0x8080FFFF), 2u * 20u * 7u);
    EXPECT_EQ(lines.at(0x00FFFFFF), 2u * 3u);
    EXPECT_EQ(tris.count(0x007F00FF), 0u) << "no triangle faces by default";
    Navigation::ms_bRenderDebug_TriFaces = true;
    const auto [withFaces, facesTris] = Draw();
    Navigation::ms_bRenderDebug_TriFaces = false;
    const uint32_t faceColours = (facesTris.count(0x007F00FF) ? facesTris.at(0x007F00FF) : 0u) +
                                 (facesTris.count(0x404040FF) ? facesTris.at(0x404040FF) : 0u);
    EXPECT_EQ(faceColours, 3 * m_nav->m_uiTris);

    Navigation::ms_bRenderDebug = false;
    const auto [off, offTris] = Draw();
    EXPECT_TRUE(off.empty() && offTris.empty());
}

// A highlighted location walls its racing line and fills its own stretch of
// road in the colour, outlines it and joins it to the position in white.
TEST_F(NavDebugViewsTest, ALocationHighlightsItsLineAndItsStretchOfRoad)
{
    auto tracker = std::make_unique<NavRacingLineTracker>(); // in game memory, as trackers join groups
    tracker->m_iSearchLimit = 20;
    tracker->UpdatePosition(KoVector3(49.0f, 0.0f, 5.0f));
    ASSERT_NE(tracker->m_locationCurrent.m_pRacingLine, nullptr);
    Debug_ResetBatchedPrims(0);
    tracker->m_locationCurrent.Highlight(0x12345678);
    const auto lines = Colours(s3dLines[0]);
    const auto tris = Colours(s3dTris[0]);
    EXPECT_EQ(tris.at(0x12345678), 8u * 2u * 3u + 2u * 3u) << "eight walls and the stretch";
    EXPECT_EQ(lines.at(0xFFFFFFFF), 2u * 8u) << "four outline edges, four lines to the corners";
    EXPECT_EQ(lines.at(0xFF7F00FF), 2u * 3u);
    tracker.reset();
}

// While asked, a location's searches fill each segment they visit in orange
// and outline it in white; with "one only", only marked locations do.
TEST_F(NavDebugViewsTest, SearchesDrawTheSegmentsTheyVisitWhileAsked)
{
    auto tracker = std::make_unique<NavRacingLineTracker>();
    tracker->m_iSearchLimit = 5;
    const auto search = [&] {
        Debug_ResetBatchedPrims(0);
        tracker->UpdatePosition(KoVector3(49.0f, 0.0f, 5.0f));
        const auto tris = Colours(s3dTris[0]);
        return tris.count(0xFF7F00FF) != 0 ? tris.at(0xFF7F00FF) : 0u;
    };
    EXPECT_EQ(search(), 0u);
    NavRacingLineLocation::ms_bDebugShowSectorsVisited = true;
    const uint32_t visited = search();
    EXPECT_GT(visited, 0u);
    EXPECT_EQ(visited % 6u, 0u) << "two triangles a segment";
    NavRacingLineLocation::ms_bDebugShowOneOnly = true;
    EXPECT_EQ(search(), 0u);
    tracker->m_locationCurrent.m_bDebugShowMe = true;
    EXPECT_GT(search(), 0u);
    NavRacingLineLocation::ms_bDebugShowOneOnly = false;
    NavRacingLineLocation::ms_bDebugShowSectorsVisited = false;
    tracker.reset();
}

// A jump start linked to its landing draws the faked arc between them as
// forty-one small crosses.
TEST(NavDebugJumpView, TheJumpArcIsDrawnInCrosses)
{
    TestNav track(ModelOf(RingTrack(8, 50.0f, "marker JUMP_START at=1 link=1\nmarker JUMP_END at=3")));
    track.FixUp();
    Debug_InitDebugPrims(false);
    Debug_SetBatch(0);
    Navigation::ms_bRenderDebug = true;
    Navigation::RenderDebug();
    const auto lines = Colours(s3dLines[0]);
    EXPECT_EQ(lines.count(0xFF007FFF) != 0 ? lines.at(0xFF007FFF) : 0u, 41u * 3u * 2u);
    Navigation::ms_bRenderDebug = false;
    Debug_DeleteDebugPrims();
}

// The view's ray finds the road of any racing line: the segment's start
// waypoint; a view that meets no road finds none.
TEST_F(NavDebugViewsTest, TheClosestWaypointIsTheStartOfTheSegmentInView)
{
    LookCamera camera(KoVector3(0.0f, 0.0f, 1.0f));
    const CurrentCamera current(camera);
    const KoVector3 road = OnRing(3.5, 8, 50.0f);
    camera.Look(road + KoVector3(0.0f, 30.0f, 0.0f), road);
    const NavWaypoint* found = m_nav->EditFindClosestWaypointToCamera();
    EXPECT_EQ(found, m_nav->m_aRacingLines.get()[0].m_aSegments.get()[3].m_pLink->m_pFrom.get());
    camera.Look(road + KoVector3(0.0f, 30.0f, 0.0f), road + KoVector3(0.0f, 60.0f, 0.0f));
    EXPECT_EQ(m_nav->EditFindClosestWaypointToCamera(), nullptr);
}

} // namespace
