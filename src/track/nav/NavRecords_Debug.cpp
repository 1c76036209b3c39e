// What each navigation record draws in the developer views, switched by
// Navigation's display switches.
#include <iterator>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/curves/SplineCatmullRom.h"
#include "track/nav/NavData.h"
#include "track/nav/NavDebugDraw.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace Viff::NavData {

namespace {

using nav_debug::Line;

// Colours hold red, green and blue in one byte each from the top down, and the low byte is FF in
// each of these. A raw literal further down reads the same way: 0xFF00FFFF is red plus blue.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kOrange = 0xFF7F00FF;
constexpr uint32_t kYellow = 0xFFFF00FF;
constexpr uint32_t kGrey = 0x808080FF;
constexpr uint32_t kDarkGrey = 0x404040FF;
constexpr float kWaypointLabelFade = 250.0f;
constexpr float kMarkerLabelFade = 1000.0f;
constexpr uint32_t kPink = 0xFF007FFF;
// The jump view samples its arc at steps of 1/40 under the arc's gravity,
// each sample a cross this far along each axis.
constexpr int kJumpArcSamples = 40;
constexpr float kJumpArcGravity = -19.6f;
constexpr float kJumpArcCross = 0.25f;
constexpr float kReverbLabelFade = 250.0f;
constexpr float kLightingLabelFade = 50.0f;
// Each span between two traffic nodes is drawn as this many straight pieces.
constexpr int kSplineSteps = 20;

// A triangle's flag bits that mark it as suspect, and the bit without which
// it is drawn dark.
constexpr uint32_t kTriSuspect = 0x1 | 0x2 | 0x4;
// This bit is tested before the suspect bits, so a triangle without it is dark grey even when it
// is suspect.
constexpr uint32_t kTriLit = 0x8;

// The colour of a triangle over `base`: the last of its suspect bits wins.
uint32_t TriColour(uint32_t flags, uint32_t base)
{
    if ((flags & kTriLit) == 0)
        return kDarkGrey;
    uint32_t colour = base;
    if ((flags & 0x1) != 0)
        colour = kRed;
    if ((flags & 0x2) != 0)
        colour = kOrange;
    if ((flags & 0x4) != 0)
        colour = 0xFF00FFFF;
    return colour;
}

// The surface view's colours of a link's zone flags, in bit order.
struct FlagColour {
    uint32_t bit, colour;
};
// The order of the rows is the order in which NavWaypointLink deals the colours out across the
// road, so moving a row changes the picture. Some bits share a colour, such as 0x20 with 0x1 and
// 0x4000000 with 0x2, and can be told apart only by narrowing the shown flags.
constexpr FlagColour kFlagColours[] = {
    {0x1000000, 0x007F00FF}, {0x2000000, kDarkGrey}, {0x4000000, 0x7F0000FF}, {0x10, 0xFF007FFF},
    {0x100, kOrange},        {0x200, 0xFF00FFFF},    {0x400, 0x7F00FFFF},    {0x20, 0x7F7F00FF},
    {0x1, 0x7F7F00FF},       {0x2, 0x7F0000FF},      {0x4, kGreen},          {0x8, kDarkGrey},
    {0x40, 0x8080FFFF},      {0x80, 0x000000FF},     {0x800, 0x00FFFFFF},
};

// Bit 0x10 overrides the rest. The others each add one channel, so combinations mix: 0x1 with 0x2
// gives yellow, all three give white, and none gives black. Bit 0x4 has no effect on the colour.
uint32_t PermissionColour(uint32_t permissions)
{
    if ((permissions & 0x10) != 0)
        return kOrange;
    uint32_t colour = 0x000000FF;
    if ((permissions & 0x1) != 0)
        colour |= 0xFF000000;
    if ((permissions & 0x2) != 0)
        colour |= 0x00FF0000;
    if ((permissions & 0x8) != 0)
        colour |= 0x0000FF00;
    return colour;
}

// Types without a case are white up to SNOWING and black beyond it. For JUMP_START the marker's
// own drawing code replaces this result.
uint32_t MarkerColour(uint32_t type)
{
    switch (type) {
    case NavTrackMarker::START_LINE:
    case NavTrackMarker::BOOST_REQUIRED:
    case NavTrackMarker::BOOST_FIRE:
        return kGreen;
    case NavTrackMarker::FINISH_LINE:
    case NavTrackMarker::WEAPON_REQUIRED:
    case NavTrackMarker::WEAPON_FIRE:
        return kRed;
    case NavTrackMarker::CHECKPOINT:
        return kBlue;
    case NavTrackMarker::DRIFT:
        return kOrange;
    case NavTrackMarker::DRIFT_CANCEL:
        return 0x7F0000FF;
    case NavTrackMarker::DOUBLE_GRAVITY:
        return 0x8080FFFF;
    case NavTrackMarker::SPACE_WARP:
        return kDarkGrey;
    case NavTrackMarker::NOT_SET:
    case NavTrackMarker::AUDIO_AMBIENCE_1:
    case NavTrackMarker::AUDIO_AMBIENCE_2:
    case NavTrackMarker::AUDIO_AMBIENCE_3:
        return 0x000000FF;
    default:
        return type >= NavTrackMarker::SNOWING + 1 ? 0x000000FF : kWhite;
    }
}

// A marker's label while on (value not 0) and while off.
struct MarkerLabel {
    uint32_t type;
    const char* on;
    const char* off;
};
// A type that is missing here gets no label unless NavTrackMarker::OnRenderDebug handles it in its
// switch. Rows whose two texts are the same do not depend on the marker's value.
constexpr MarkerLabel kMarkerLabels[] = {
    {NavTrackMarker::STICKY_TRACK, "Sticky ON", "Sticky OFF"},
    {NavTrackMarker::STICKY_WEAK_TRACK, "Weak Sticky ON", "Weak Sticky OFF"},
    {NavTrackMarker::RESPOT_FORWARDS, "Respot Forwards", "Respot Forwards - ERROR!"},
    {NavTrackMarker::RESPOTTING, "Respotting ON", "Respotting OFF"},
    {NavTrackMarker::AUDIO_REVERB, "Reverb ON", "Reverb OFF"},
    {NavTrackMarker::DOUBLE_GRAVITY, "Double gravity ON", "Double gravity OFF"},
    {NavTrackMarker::SPACE_WARP, "Space Warp ON", "Space Warp OFF"},
    {NavTrackMarker::SNOWING, "Snow ON", "Snow OFF"},
    {NavTrackMarker::JUMP_START, "Jump start", "Jump start"},
    {NavTrackMarker::JUMP_END, "Jump land", "Jump land"},
};

} // namespace

// The suspect-only switch filters just the faces and the coloured edges. Links, unlinked edges and
// normals follow their own switches for every triangle.
void NavTri::OnRenderDebug() const
{
    const bool suspect = (m_uiFlags & kTriSuspect) != 0;
    const bool shown = !Navigation::ms_bRenderDebug_TrisDodgyOnly || suspect;
    const KoVector3 v[3] = {m_apVerts[0]->Get(), m_apVerts[1]->Get(), m_apVerts[2]->Get()};
    if (Navigation::ms_bRenderDebug_TriFaces && shown)
        Debug_DrawTri3D(v[0], v[1], v[2], TriColour(m_uiFlags, 0x007F00FF));
    if (Navigation::ms_bRenderDebug_TriEdges && shown) {
        const uint32_t colour = TriColour(m_uiFlags, kGrey);
        // Edge i runs from vertex i to the next one round, and link i and edge normal i belong to
        // that same edge. An edge without a neighbour turns green, except on a suspect triangle,
        // where the warning colour has to stay visible.
        for (int i = 0; i < 3; ++i)
            Line(v[i], v[(i + 1) % 3], suspect || m_apLinks[i].get() != nullptr ? colour : kGreen);
    }
    const KoVector3 centre = m_vCentre.Get();
    for (int i = 0; i < 3; ++i) {
        // Raised by 0.06 so that it does not coincide with the plain edge lines, which can be on
        // at the same time.
        if (Navigation::ms_bRenderDebug_TriUnlinkedEdges && m_apLinks[i].get() == nullptr)
            Line(v[i] + KoVector3(0.0f, 0.06f, 0.0f), v[(i + 1) % 3] + KoVector3(0.0f, 0.06f, 0.0f), kGreen);
        // The line starts 0.1 above this centre and ends 0.5 above the neighbour's. If the
        // neighbour links back, its line slopes the other way, so the two stay apart and a link in
        // one direction only shows as a single line.
        if (Navigation::ms_bRenderDebug_TriLinks && m_apLinks[i].get() != nullptr)
            Line(centre + KoVector3(0.0f, 0.1f, 0.0f), m_apLinks[i]->m_vCentre.Get() + KoVector3(0.0f, 0.5f, 0.0f),
                 kGreen);
        if (Navigation::ms_bRenderDebug_TriEdgeNormal && m_apEdgeNormals[i].get() != nullptr) {
            // The weights 0.45, 0.45 and 0.1 add up to 1 and put the foot of the normal a tenth of
            // the way from the middle of the edge to the centre. Normals of two triangles on a
            // shared edge therefore start at different points.
            const KoVector3 p = (v[i] + v[(i + 1) % 3]) * KoFloatInVec(0.45f) + centre * KoFloatInVec(0.1f);
            Line(p, p + m_apEdgeNormals[i]->Get(), kWhite);
        }
    }
    if (Navigation::ms_bRenderDebug_TriFaceNormal && m_pvFaceNormal.get() != nullptr)
        Line(centre, centre + m_pvFaceNormal->Get(), kYellow);
}

// Besides its own marks, a waypoint draws the links it reaches, and each link then tests its own
// switches. The from links are held here as an array of records, the to links as pointers to
// records held elsewhere. With both link switches on, one link can be drawn twice, from either of
// its ends.
void NavWaypoint::OnRenderDebug() const
{
    const KoVector3 pos = m_vPos.Get();
    if (Navigation::ms_bRenderDebug_WaypointPosition)
        Line(pos, pos + m_vUp.Get() * KoFloatInVec(5.0f), kYellow);
    if (Navigation::ms_bRenderDebug_WaypointFromLinks)
        for (uint32_t i = 0; i < m_uiFromLinks; ++i)
            m_pFromLinks.get()[i].OnRenderDebug();
    if (Navigation::ms_bRenderDebug_WaypointToLinks || Navigation::ms_bRenderDebug_WaypointDir)
        for (uint32_t i = 0; i < m_uiToLinks; ++i)
            m_ppToLinks.get()[i]->OnRenderDebug();
    if (Navigation::ms_bRenderDebug_WayPointNames)
        nav_debug::PrintFaded(pos, kWaypointLabelFade, "%s", m_szName);
    if (Navigation::ms_bRenderDebug_WayPointTrackDist)
        nav_debug::PrintFaded(pos, kWaypointLabelFade, "%3.1f", static_cast<double>(m_fTrackDist));
    // Starts 5 units up, the same point where the yellow position line ends, so the two views join
    // when both are on.
    if (Navigation::ms_bRenderDebug_TrackMarkerWaypointLinks)
        for (uint32_t i = 0; i < m_uiTrackMarkers; ++i)
            Line(pos + m_vUp.Get() * KoFloatInVec(5.0f), m_apTrackMarkers.get()[i]->m_vPos.Get(), kOrange);
    if (Navigation::ms_bRenderDebug_ShowSnowValues)
        nav_debug::PrintFaded(pos, kWaypointLabelFade, "%3.1f", static_cast<double>(m_fSnowLevel));
    if (Navigation::ms_bRenderDebug_ShowLightingValues)
        for (int i = 0; i < 4; ++i) {
            // The row number keeps the three groups apart under one point: fog takes rows 0 to 3,
            // bloom 4 to 7 and exposure 8 to 11.
            nav_debug::PrintFadedBelow(pos, kLightingLabelFade, i, "fog %d %u", i, m_aucFogBlend[i]);
            nav_debug::PrintFadedBelow(pos, kLightingLabelFade, 4 + i, "blm %d %u", i, m_aucBloomBlend[i]);
            nav_debug::PrintFadedBelow(pos, kLightingLabelFade, 8 + i, "exp %d %u", i, m_aucExposureBlend[i]);
        }
}

// The error type indexes the label table directly, so the labels must stay in the order of the
// type's values and a new type needs its text at the matching place. A type past the end of the
// table still gets a white cross, but no text.
void NavError::OnRenderDebug() const
{
    static constexpr const char* kLabels[] = {"Zero area",
                                              "Tiny area",
                                              "Very thin",
                                              "Double gravity not used",
                                              "Space warp not used",
                                              "Double gravity wrong way around",
                                              "Space warp wrong way around",
                                              "Shared edge",
                                              "Folded edge"};
    const uint32_t colour = m_eType == TRIANGLE_TINY_AREA   ? kOrange
                            : m_eType == TRIANGLE_VERY_THIN ? kYellow
                            : m_eType < std::size(kLabels)  ? kRed
                                                            : kWhite;
    const KoVector3 at = m_vCentrePos.Get();
    nav_debug::Cross(at, colour);
    if (m_eType < std::size(kLabels))
        nav_debug::PrintFaded(at, kWaypointLabelFade, "%s", kLabels[m_eType]);
}

// Draws the link itself and then, under the span switch, the road surface to the links that follow
// it. The cross section, zone colours, racing line references and limits all lie behind that one
// switch.
void NavWaypointLink::OnRenderDebug() const
{
    const NavWaypoint& from = *m_pFrom;
    const NavWaypoint& to = *m_pTo;
    // Each end is lifted by a tenth of its own waypoint's up vector, which holds the lines off the
    // road even where it is banked or inverted.
    const KoVector3 a = from.m_vUp.Get() * KoFloatInVec(0.1f), b = to.m_vUp.Get() * KoFloatInVec(0.1f);
    const KoVector3 left = m_vLeft.Get(), right = m_vRight.Get(), start = from.m_vPos.Get(), end = to.m_vPos.Get();
    // These three lines form a triangle with its base across the start and its point at the end,
    // so its shape shows which way the link runs.
    if (Navigation::ms_bRenderDebug_WaypointDir) {
        Line(left + a, end + b, kOrange);
        Line(right + a, end + b, kOrange);
        Line(right + a, left + a, kOrange);
    }
    if (Navigation::ms_bRenderDebug_WayPointLinkLink)
        Line(start + a, end + b, kGreen);
    // A right edge of exactly zero is treated as a link with no span, and everything below is
    // skipped for it.
    if (!Navigation::ms_bRenderDebug_WayPointLinkSpan || (right.x == 0.0f && right.y == 0.0f && right.z == 0.0f))
        return;
    Line(right + a, start + a, 0xFF8080FF);
    Line(left + a, start + a, 0x80FF80FF);
    const KoVector3Image* section = m_avCrossSection.get();
    // Joins neighbouring points, so 5 points give 4 lines. Testing k + 1 instead of subtracting 1
    // from the count avoids unsigned wrap when the count is 0.
    for (uint32_t k = 0; m_uiCrossSection > 1 && k + 1 < m_uiCrossSection; ++k)
        Line(section[k].Get(), section[k + 1].Get(), kBlue);
    // The road to each link leaving the end, in the colours of the start's
    // zone flags.
    uint32_t colours[std::size(kFlagColours)];
    uint32_t count = 0;
    // The mask limits the view to the flags chosen for display; a flag outside it adds no colour.
    const uint32_t flags = from.m_uiFlags & NavWaypoint::ms_uiShowSurfaceFlags;
    for (const FlagColour& f : kFlagColours)
        if ((flags & f.bit) != 0)
            colours[count++] = f.colour;
    // At least one colour must exist, because count is the divisor in the modulo below. The array
    // cannot overflow: each table row adds at most one entry, and this fallback is used only when
    // none did.
    if (count == 0)
        colours[count++] = 0x00007FFF;
    for (uint32_t l = 0; l < to.m_uiFromLinks; ++l) {
        const NavWaypointLink& next = to.m_pFromLinks.get()[l];
        // Points are paired by index across the join, so two sections with different numbers of
        // points cannot be matched.
        if (next.m_uiCrossSection != m_uiCrossSection)
            continue;
        const KoVector3Image* onward = next.m_avCrossSection.get();
        for (uint32_t k = 0; k < m_uiCrossSection; ++k) {
            // The colours repeat across the road. With flags 0x100 and 0x4 shown, points 0, 2 and
            // 4 are orange and 1 and 3 are green.
            const uint32_t colour = colours[k % count];
            if (!Navigation::ms_bRenderDebug_SurfaceFlags) {
                Line(section[k].Get(), onward[k].Get(), colour);
            } else if (k + 1 < m_uiCrossSection) {
                Debug_DrawTri3D(section[k].Get(), onward[k].Get(), section[k + 1].Get(), colour);
                Debug_DrawTri3D(onward[k].Get(), onward[k + 1].Get(), section[k + 1].Get(), colour);
            }
        }
    }
    for (uint32_t r = 0; r < m_uiRacingLines; ++r) {
        const NavRacingLineRef& ref = m_aRacingLines.get()[r];
        const NavRacingLine* line = ref.m_pRacingLine;
        // The reference is followed only if its index lies within the line's segments; a negative
        // or too large index draws nothing.
        if (line != nullptr && ref.m_iSegIndex >= 0 && ref.m_iSegIndex < line->m_iSegments)
            Line(line->m_aSegments.get()[ref.m_iSegIndex].m_vRacingLine.Get(), start + from.m_vUp.Get(), 0x007F00FF);
    }
    const KoVector3 up = from.m_vUp.Get();
    Line(m_vRacingLineLimitLeft.Get(), m_vRacingLineLimitLeft.Get() + up, kGrey);
    Line(m_vRacingLineLimitRight.Get(), m_vRacingLineLimitRight.Get() + up, kGrey);
}

// Puts a wall on every segment's link, so the whole line stands out and not just the part near a
// tracker. NavRacingLineLocation::Highlight draws this before marking its own segment.
void NavRacingLine::Highlight(uint32_t colour) const
{
    for (int32_t i = 0; i < m_iSegments; ++i) {
        const NavWaypointLink& link = *m_aSegments.get()[i].m_pLink;
        nav_debug::Wall(*link.m_pFrom, *link.m_pTo, colour);
    }
}

void NavRacingLine::OnRenderDebug() const
{
    const NavRacingLineSeg* segs = m_aSegments.get();
    // A strip has one join fewer than it has segments. With 10 segments a looping line has 10
    // joins, the last from 9 back to 0, and a strip has 9. The modulo in the loops that use this
    // count takes effect only on that closing join.
    const int32_t joins = m_bLooping != 0 ? m_iSegments : m_iSegments - 1;
    const uint32_t colour = PermissionColour(m_uiPermissions);
    if (Navigation::ms_bRenderDebug_RacingLine)
        for (int32_t i = 0; i < joins; ++i)
            Line(segs[i].m_vRacingLine.Get(), segs[(i + 1) % m_iSegments].m_vRacingLine.Get(), colour);
    if (Navigation::ms_bRenderDebug_SmoothEdges)
        for (int32_t i = 0; i < m_iSegments; ++i) {
            const NavRacingLineSeg& a = segs[i];
            const NavRacingLineSeg& b = segs[(i + 1) % m_iSegments];
            // Turns a fraction across the road into a point: 0 is the left edge, 1 the right edge
            // and 0.25 a quarter of the way over from the left.
            const auto side = [](const NavRacingLineSeg& s, float f) {
                const KoVector3 l = s.m_pLink->m_vLeft.Get(), r = s.m_pLink->m_vRight.Get();
                return l + (r - l) * KoFloatInVec(f);
            };
            Line(side(a, a.m_fSmoothSideLeft), side(b, b.m_fSmoothSideLeft), kYellow);
            Line(side(a, a.m_fSmoothSideRight), side(b, b.m_fSmoothSideRight), kYellow);
        }
    if (Navigation::ms_bRenderDebug_SafeRacingLine)
        for (int32_t i = 0; i < joins; ++i)
            Line(segs[i].m_vSafeRacingLine.Get(), segs[(i + 1) % m_iSegments].m_vSafeRacingLine.Get(), colour);
    if (!Navigation::ms_bRenderDebug_RacingLine)
        return;
    for (int32_t i = 0; i < m_iSegments; ++i) {
        const NavWaypointLink& link = *segs[i].m_pLink;
        // The walls show how each segment is classed: green for left, red for right, grey for any
        // other value. They share the racing line switch, so the safe line or the smooth edges can
        // be viewed without them.
        const uint32_t turn = segs[i].m_eTurnType;
        nav_debug::Wall(*link.m_pFrom, *link.m_pTo,
             turn == NavRacingLineSeg::LEFT ? kGreen : turn == NavRacingLineSeg::RIGHT ? kRed : kGrey);
    }
}

void NavTrackMarker::OnRenderDebug() const
{
    if (!Navigation::ms_bRenderDebug_TrackMarkers)
        return;
    uint32_t colour = MarkerColour(m_eType);
    // A jump start is coloured by its flag bit 0x1 instead of by its type, so the two kinds can be
    // told apart at a distance.
    if (m_eType == JUMP_START)
        colour = (m_uiFlags & 0x1) != 0 ? kRed : kGreen;
    // A gate across the road, the marker's radius to either side.
    const KoVector3 pos = m_vPos.Get(), up = m_vUp.Get();
    // The product is square to both direction and up, so the gate stands across the direction of
    // travel. Its half width equals the radius when those two are unit vectors at right angles.
    const KoVector3 side = m_vDir.Get().CrossProduct(up) * KoFloatInVec(m_fRadius);
    const KoVector3 left = pos - side, right = pos + side;
    Line(left, left + up, colour);
    Line(right, right + up, colour);
    Line(left + up, right + up, colour);
    if (m_eType == JUMP_START && m_pLinkedTrackMarker.get() != nullptr) {
        const KoVector3 landing = m_pLinkedTrackMarker->m_vPos.Get();
        Line(pos + up, landing + m_pLinkedTrackMarker->m_vUp.Get(), kOrange);
        // The arc a racer on rails follows, in small crosses.
        for (int step = 0; step <= kJumpArcSamples; ++step) {
            // The sample moves in a straight line from the marker to its landing, and only its y
            // is then replaced by the height of the arc. Step 10 of 40 is a quarter of the way
            // along. Both ends are included, which makes 41 crosses.
            KoVector3 at = pos + (landing - pos) * KoFloatInVec(static_cast<float>(step) / kJumpArcSamples);
            float height = 0.0f;
            GetFakedJumpArc(at, kJumpArcGravity, &height, nullptr);
            at.y = height;
            for (const KoVector3& axis : {KoVector3(kJumpArcCross, 0, 0), KoVector3(0, kJumpArcCross, 0),
                                          KoVector3(0, 0, kJumpArcCross)})
                Line(at - axis, at + axis, kPink);
        }
    }
    const KoVector3 label = pos + up;
    // Types whose label includes their value are printed here and return at once, so the table of
    // on and off labels is searched only for the rest.
    switch (m_eType) {
    case GRIDPOSITION:
    case EXTRA_GRID:
        nav_debug::PrintFaded(label, kMarkerLabelFade, "%d %s", static_cast<int>(m_iValue), m_szText);
        return;
    case PODIUM:
        nav_debug::PrintFaded(label, kMarkerLabelFade, "Podium %d", static_cast<int>(m_iValue));
        return;
    case TARGET:
        nav_debug::PrintFaded(label, kMarkerLabelFade, "Target %d", static_cast<int>(m_iValue));
        return;
    default:
        break;
    }
    for (const MarkerLabel& l : kMarkerLabels)
        if (l.type == m_eType)
            nav_debug::PrintFaded(label, m_eType == AUDIO_REVERB ? kReverbLabelFade : kMarkerLabelFade, "%s",
                                  m_iValue != 0 ? l.on : l.off);
}

// Draws the traffic routes, then the spawn points, then the blocker meshes. Only the blockers have
// a switch of their own in here; the other two are drawn whenever this is called.
void Navigation::RenderTraffic() const
{
    const KoVector3 up(0.0f, 1.0f, 0.0f);
    for (uint32_t r = 0; r < m_uiTrafficRoutes; ++r) {
        const NavTrafficRoute& route = m_aTrafficRoutes.get()[r];
        const int32_t last = route.m_iNodes - 1;
        // Indices beyond either end give the end node again, because the spline needs a neighbour
        // on both sides of a span. With 4 nodes the first span uses nodes 0, 0, 1, 2 and the last
        // uses 1, 2, 3, 3.
        const auto node = [&route, last](int32_t i) {
            return route.m_aNodes.get()[i < 0 ? 0 : (i > last ? last : i)].m_vPos.Get();
        };
        // One pass for each span, so a route with a single node or none draws nothing.
        for (int32_t i = 0; i < last; ++i) {
            Line(node(i), node(i) + up, kBlue);
            KoVector3 from = node(i);
            // Begins at step 1 because from already holds the start of the span. Step 20 gives the
            // parameter 1, where the curve meets the next node, so one span joins on to the next.
            for (int step = 1; step <= kSplineSteps; ++step) {
                KoVector3 to;
                SplineCatmullRom(&to, node(i - 1), node(i), node(i + 1), node(i + 2),
                                 static_cast<float>(step) / kSplineSteps);
                Line(from, to, 0x8080FFFF);
                from = to;
            }
        }
    }
    for (uint32_t s = 0; s < m_uiTrafficSpawn; ++s) {
        const NavTrafficSpawn& spawn = m_aTrafficSpawn.get()[s];
        const KoVector3 pos = spawn.m_vPos.Get();
        // The tip lies half a unit up and one direction vector ahead. With the upright line of
        // length 1 at the spawn point it makes a flat arrowhead that shows which way traffic sets
        // off.
        const KoVector3 tip = pos + KoVector3(0.0f, 0.5f, 0.0f) + spawn.m_vDir.Get();
        Line(pos, tip, 0x00FFFFFF);
        Line(pos + up, tip, 0x00FFFFFF);
        Line(pos, pos + up, 0x00FFFFFF);
    }
    if (!ms_bRenderDebug_Blockers)
        return;
    for (uint32_t b = 0; b < m_uiBlockers; ++b) {
        const NavBlockerMesh& mesh = m_aBlockers.get()[b];
        for (uint32_t t = 0; t < mesh.m_uiTris; ++t) {
            const NavBlockerTri& tri = mesh.m_aTris.get()[t];
            const KoVector3 v[3] = {tri.m_aVerts[0].Get(), tri.m_aVerts[1].Get(), tri.m_aVerts[2].Get()};
            for (int i = 0; i < 3; ++i)
                Line(v[i], v[(i + 1) % 3], kGrey);
            // The faces are darker than the edges drawn just before, so single triangles stay
            // visible within a mesh.
            Debug_DrawTri3D(v[0], v[1], v[2], kDarkGrey);
        }
    }
}

// Draws how the links are grouped, and also every tracker listed in a group. The trackers are
// drawn even with the group switch off, so that switch controls only the connecting lines.
void Navigation::RenderSpatialGroups() const
{
    for (uint32_t g = 0; g < m_uiSpatialGroups; ++g) {
        const NavSpatialGroup& group = m_aSpatialGroups.get()[g];
        const uint32_t links = group.m_uiWaypointLinks;
        KoVector3 mean(0.0f, 0.0f, 0.0f);
        for (uint32_t i = 0; i < links; ++i) {
            const KoVector3 p = group.m_apWaypointLinks.get()[i]->m_pFrom->m_vPos.Get();
            mean += p;
            // Starting at i + 1 joins each pair once: 4 links give 6 lines. The number grows with
            // the square of the group's size, which matters for large groups.
            for (uint32_t j = i + 1; ms_bRenderDebug_SpatialGroups && j < links; ++j)
                Line(p, group.m_apWaypointLinks.get()[j]->m_pFrom->m_vPos.Get(), 0x00007FFF);
        }
        // A group without links skips the division and keeps its mean at the origin, so lines to
        // its trackers start from there.
        if (links != 0)
            mean = mean * KoFloatInVec(1.0f / static_cast<float>(links));
        // The trackers of a group form a list chained through m_pSpatialNext, so the list must not
        // change while it is being walked.
        for (const NavRacingLineTracker* t = group.m_pTrackers; t != nullptr; t = t->m_pSpatialNext) {
            if (ms_bRenderDebug_SpatialGroups)
                Line(mean, t->m_locationCurrent.m_vWorldPos, 0xFF00FFFF);
            t->OnRenderDebug();
        }
    }
}

} // namespace Viff::NavData

// Marks the current location only, without falling back on the last safe one. Two diagonals
// through the cross make it easier to find, and the sphere shows the radius held in the tracker's
// object info.
void NavRacingLineTracker::OnRenderDebug() const
{
    using Viff::NavData::kRed;
    const KoVector3 at = m_locationCurrent.m_vWorldPos;
    nav_debug::Cross(at, kRed);
    nav_debug::Line(at - KoVector3(1.0f, 1.0f, 1.0f), at + KoVector3(1.0f, 1.0f, 1.0f), kRed);
    // The y signs are opposite to those of the line before, so the two diagonals cross at the
    // tracker.
    nav_debug::Line(at - KoVector3(1.0f, -1.0f, 1.0f), at + KoVector3(1.0f, -1.0f, 1.0f), kRed);
    Debug_DrawSphere3d(at.x, at.y, at.z, m_NavObjectInfo.m_fRadius, kRed);
}

// The last safe location is drawn second and so goes over the current one where they share a line.
// Either is skipped without harm to the other when it has no line.
void NavRacingLineTracker::Highlight(uint32_t colour) const
{
    m_locationCurrent.Highlight(colour);
    m_locationLastSafe.Highlight(colour);
}

void NavRacingLineTracker::HighlightLastSafe(uint32_t colour) const
{
    m_locationLastSafe.Highlight(colour);
}

// Colours the whole line, then outlines and fills the one segment the location is in. The test at
// the top also rejects a segment index past the end of the line, because the links looked up below
// depend on it.
void NavRacingLineLocation::Highlight(uint32_t colour) const
{
    if (m_pRacingLine == nullptr || m_uiSeg >= static_cast<uint32_t>(m_pRacingLine->m_iSegments))
        return;
    m_pRacingLine->Highlight(colour);
    const NavWaypointLink& here = SegLink();
    const NavWaypointLink& next = NextLink();
    // The corners go round the outline: left edge here, left edge of the next link, right edge
    // there, right edge here. That order lets the loop join each corner to the next, and lets
    // triangles 0-1-2 and 0-2-3 fill the shape without overlap when it is convex.
    const KoVector3 corners[4] = {here.m_vLeft.Get(), next.m_vLeft.Get(), next.m_vRight.Get(), here.m_vRight.Get()};
    for (int k = 0; k < 4; ++k) {
        nav_debug::Line(corners[k], corners[(k + 1) % 4], 0xFFFFFFFF);
        nav_debug::Line(m_vWorldPos, corners[k], 0xFFFFFFFF);
    }
    Debug_DrawTri3D(corners[0], corners[1], corners[2], colour);
    Debug_DrawTri3D(corners[0], corners[2], corners[3], colour);
    nav_debug::Cross(m_vWorldPos, 0xFF7F00FF);
}
