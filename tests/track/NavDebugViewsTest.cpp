// The navigation's record views: each default view draws in its colours,
// and a view switched off takes its drawing away; triangles are drawn only
// when asked for.
#include <gtest/gtest.h>

#include <map>

#include "NavTestTrack.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "foundation/ByteOrder.h"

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

} // namespace
