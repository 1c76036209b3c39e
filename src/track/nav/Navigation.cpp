/*
 * Links a loaded navigation blob in place and does distance sums around the lap. FixupPointers
 * turns the stored offsets into arena addresses, publishes the blob as s_pNavigation, and then
 * fills in values derived from it, such as route distances and racing line turn types. It must run
 * before code follows the blob's refs. GetTrackDistTo and AddTrackDist are static and take the lap
 * length from s_pNavigation; without one they return the plain difference or sum.
 */
#include <cmath>

#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "track/nav/NavData.h"
#include "track/nav/NavMaths.h"

namespace Viff::NavData {

Navigation* Navigation::s_pNavigation = nullptr;
// What Fix adds to an offset. FixupPointers sets it to the blob being linked before the first Fix.
uint32_t g_pBaseAddress = 0;
// Holds only until a blob is linked, which replaces it with that blob's lowest point minus 1000.
float Navigation::ms_fFallOutMapLevel = -1000.0f;
int Navigation::ms_iNearestWaypointSearchRequests = 0;
int Navigation::ms_iNearestWaypointSearchRequestLimit = 99999;
int Navigation::ms_iNearestWaypointSearchRequestMax = 0;
int Navigation::ms_iNearestWaypointSearchRequestRecentPeak = 0;

namespace {

constexpr uint32_t kNavigationTTY = 0x10;

// A ref (a byte offset from the blob, checked at link) becomes the arena
// address of its target; 0 stays 0.
template <typename T>
void Fix(ArenaPtr<T>& ref)
{
    // Converting the same ref twice would add the base twice, so the linking loops must visit a
    // given ref just once.
    if (ref)
        ref = ArenaPtr<T>::FromAddress(g_pBaseAddress + ref.Address());
}

// Whether the racing line turns left or right between segment i and the one
// two ahead, against the road's sideways direction at the line.
uint32_t TurnType(const NavRacingLine& line, int i)
{
    // The indices wrap, treating the racing line as a closed loop: the last segment looks ahead to
    // segments 0 and 1.
    const int n = line.m_iSegments;
    const NavRacingLineSeg& seg = line.m_aSegments.get()[i];
    const KoVector3 here = seg.m_vRacingLine.Get();
    KoVector3 d = line.m_aSegments.get()[(i + 1) % n].m_vRacingLine.Get() - here;
    KoVector3 e = line.m_aSegments.get()[(i + 2) % n].m_vRacingLine.Get() - here;
    d.Normalise();
    e.Normalise();

    const NavWaypointLink& link = *seg.m_pLink;
    const float a = seg.m_fRacingLine;
    const float left = NavMaths::Clamp(a - 0.001f, 0.0f, 0.999f);
    const float right = NavMaths::Clamp(a + 0.001f, 0.001f, 1.0f);
    // Points to the left, because the fraction across grows to the right.
    KoVector3 s = link.SampleCrossSection(left) - link.SampleCrossSection(right);
    s.Normalise();
    const KoVector3 up = link.m_Plane.m_vNormal.Get().CrossProduct(s);
    // When the plane normal and d both run along the road, d x up equals -s and so points right.
    // The product with e is then positive if the line two segments ahead bends right of the next
    // one. For directions lying in the road surface it is the sine of the angle between d and e,
    // so the 0.01 below is a bend of about 0.57 degrees.
    const float t = d.CrossProduct(up).DotProduct(e).v;
    if (t > 0.01f)
        return NavRacingLineSeg::RIGHT;
    if (t < -0.01f)
        return NavRacingLineSeg::LEFT;
    return NavRacingLineSeg::STRAIGHT;
}

void PrintOldDataWarning()
{
    static constexpr char kStars[] =
        "********************************************************************************\n";
    DebugTTYPrint(kNavigationTTY, "%s", kStars);
    DebugTTYPrint(kNavigationTTY, "*** WARNING *** Navigation data is old. Please rebuild this level\n");
    DebugTTYPrint(kNavigationTTY, "%s", kStars);
}

} // namespace

void Navigation::FixupPointers()
{
    // Offsets are converted in place, so a second pass would corrupt them.
    if (m_bRemapped != 0)
        return;
    m_bRemapped = 1;
    g_pBaseAddress = ToArenaAddress(this);
    // The flag is already set here, so a blob of another version is never converted: its refs stay
    // plain offsets and must not be followed. Clearing s_pNavigation also drops a blob linked
    // earlier.
    if (m_uiVersion != kVersion) {
        PrintOldDataWarning();
        s_pNavigation = nullptr;
        return;
    }
    s_pNavigation = this;

    // The outer arrays come first, because the loops below reach their elements through these
    // refs. The same order holds inside the loops: an array's ref is fixed before its elements.
    Fix(m_avVerts);
    Fix(m_avNormals);
    Fix(m_aTris);
    Fix(m_aWaypoints);
    Fix(m_aRacingLines);
    Fix(m_aTrackMarkers);
    Fix(m_aTrafficRoutes);
    Fix(m_aTrafficSpawn);
    Fix(m_aBlockers);
    Fix(m_aErrors);
    Fix(m_aSpatialGroups);

    for (uint32_t i = 0; i < m_uiTris; ++i) {
        NavTri& tri = m_aTris.get()[i];
        for (int c = 0; c < 3; ++c) {
            Fix(tri.m_apVerts[c]);
            Fix(tri.m_apLinks[c]);
            Fix(tri.m_apEdgeNormals[c]);
        }
        Fix(tri.m_pvFaceNormal);
    }
    for (uint32_t i = 0; i < m_uiWaypoints; ++i) {
        NavWaypoint& wp = m_aWaypoints.get()[i];
        Fix(wp.m_ppToLinks);
        Fix(wp.m_pFromLinks);
        Fix(wp.m_apTrackMarkers);
        // The link objects live in the from-link arrays and are fixed here. The to-link arrays
        // hold only refs to links, so below just those refs are converted; fixing the links again
        // through them would add the base twice.
        for (uint32_t k = 0; k < wp.m_uiFromLinks; ++k) {
            NavWaypointLink& link = wp.m_pFromLinks.get()[k];
            Fix(link.m_pFrom);
            Fix(link.m_pTo);
            Fix(link.m_avCrossSection);
            Fix(link.m_aRacingLines);
            Fix(link.m_pSpatialGroup);
            for (uint32_t r = 0; r < link.m_uiRacingLines; ++r)
                Fix(link.m_aRacingLines.get()[r].m_pRacingLine);
            // Not an offset to convert: it starts out empty at linking.
            link.m_pTrackers = 0;
        }
        for (uint32_t k = 0; k < wp.m_uiToLinks; ++k)
            Fix(wp.m_ppToLinks.get()[k]);
        for (uint32_t k = 0; k < wp.m_uiTrackMarkers; ++k)
            Fix(wp.m_apTrackMarkers.get()[k]);
        wp.m_fTargetSpeed = 1.0f;
    }
    for (uint32_t i = 0; i < m_uiRacingLines; ++i) {
        NavRacingLine& line = m_aRacingLines.get()[i];
        Fix(line.m_aSegments);
        for (int s = 0; s < line.m_iSegments; ++s)
            Fix(line.m_aSegments.get()[s].m_pLink);
    }
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i) {
        NavTrackMarker& marker = m_aTrackMarkers.get()[i];
        Fix(marker.m_pWaypoint);
        Fix(marker.m_pLinkedTrackMarker);
    }
    // Linking drops a grid group override set before it.
    NavTrackMarker::ms_szSeachText[0] = '\0';
    for (uint32_t i = 0; i < m_uiTrafficRoutes; ++i) {
        NavTrafficRoute& route = m_aTrafficRoutes.get()[i];
        Fix(route.m_aNodes);
        float distance = 0.0f;
        for (int k = 0; k < route.m_iNodes; ++k) {
            NavTrafficRouteNode& node = route.m_aNodes.get()[k];
            // Sum of the lengths before this node: legs of 10, 20 and 5 give 0, 10 and 30.
            node.m_fDistToHere = distance;
            distance += node.m_fLength;
        }
    }
    for (uint32_t i = 0; i < m_uiTrafficSpawn; ++i)
        Fix(m_aTrafficSpawn.get()[i].m_pRoute);
    for (uint32_t i = 0; i < m_uiBlockers; ++i)
        Fix(m_aBlockers.get()[i].m_aTris);
    for (uint32_t i = 0; i < m_uiSpatialGroups; ++i) {
        NavSpatialGroup& group = m_aSpatialGroups.get()[i];
        Fix(group.m_apWaypointLinks);
        for (uint32_t k = 0; k < group.m_uiWaypointLinks; ++k)
            Fix(group.m_apWaypointLinks.get()[k]);
    }

    ms_fFallOutMapLevel = m_fLowestPoint - 1000.0f;
    // A stored height of exactly 0 counts as not set.
    if (m_fHighestPoint == 0.0f)
        m_fHighestPoint = 10000.0f;
    // Needs a pass of its own after the linking: TurnType reads later segments of the line and
    // follows the segment's link to its cross-section or start waypoint, which must be addresses
    // by then. Each segment must have a link, as TurnType doesn't check for null.
    for (uint32_t i = 0; i < m_uiRacingLines; ++i) {
        NavRacingLine& line = m_aRacingLines.get()[i];
        for (int s = 0; s < line.m_iSegments; ++s)
            line.m_aSegments.get()[s].m_eTurnType = TurnType(line, s);
    }
}

// A change of more than a lap is first reduced with fmod, so the loops below
// run at most once; for smaller changes the result is that of stepping by
// whole laps.
float Navigation::GetTrackDistTo(float from, float to)
{
    float d = to - from;
    if (s_pNavigation == nullptr || !std::isfinite(d))
        return d;
    const float lap = s_pNavigation->m_fTotalTrackDist;
    if (std::fabs(d) > lap)
        d = std::fmod(d, lap);
    // Takes the shorter way round, positive being forward. On a lap of 1000, from 900 to 100 is
    // -800, which becomes 200. Exactly half a lap keeps its sign.
    if (d > lap * 0.5f)
        d -= lap;
    else if (d < -lap * 0.5f)
        d += lap;
    return d;
}

// Keeps the sum within 0 to the lap length, both included. On a lap of 1000, 950 + 100 gives 50,
// 950 + 1050 gives 1000, and 100 - 250 gives 850.
float Navigation::AddTrackDist(float a, float d)
{
    float s = a + d;
    if (s_pNavigation == nullptr || !std::isfinite(s))
        return s;
    const float lap = s_pNavigation->m_fTotalTrackDist;
    if (s > lap) {
        // A whole number of laps lands on the lap length, never on 0.
        s = std::fmod(s, lap);
        if (s == 0.0f)
            s = lap;
    } else if (s < 0.0f) {
        s = std::fmod(s, lap);
        // fmod keeps the sign of s, so a negative remainder needs one lap added. Going back by
        // whole laps to -1000 leaves a zero and ends at 0, not at the lap length.
        if (s < 0.0f)
            s += lap;
        if (s == 0.0f)
            s = 0.0f; // not -0
    }
    return s;
}

} // namespace Viff::NavData
