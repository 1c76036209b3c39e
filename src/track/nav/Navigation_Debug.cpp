// The navigation's developer views: the flashing warning, the world axes
// and the target-speed editor's view.
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/colour/ColourSpectrum.h"
#include "track/nav/NavData.h"
#include "track/nav/NavDebugDraw.h"
#include "track/nav/NavRacingLineRelaxation.h"

namespace Viff::NavData {

namespace {

constexpr uint32_t kHighlightBlack = 0x000000FF;
constexpr uint32_t kHighlightWhite = 0xFFFFFFFF;
constexpr float kSpeedLabelFade = 100.0f;
constexpr int kWarningFrames = 60; // shown for the second half of each run

// Stays within 0 to 59 between frames and moves only while the warning's conditions hold, so the
// blink resumes where it stopped.
int s_iFlashCounter = 0;
// Shared by all HighlightSegment calls and kept between frames. For a range of 1 or more the
// editor's view makes 1 + 2 * (range - 1) calls, an odd number, so with an unchanged selection
// those calls alone draw a black segment white in the next frame.
uint32_t s_uiHighlightColour = kHighlightBlack;

// Moves a point along the waypoint's up vector rather than world up, so an overlay keeps its
// distance from banked road too.
KoVector3 Lifted(const KoVector3& p, const NavWaypoint& w, float by)
{
    return p + w.m_vUp.Get() * KoFloatInVec(by);
}

} // namespace

// Gates everything OnRenderDebug draws after the warning, the speed editor's view included. The
// warning and the 3D racing line have switches of their own that work without it.
bool Navigation::ms_bRenderDebug = false;
bool Navigation::ms_bRenderDebug_FlashingWarning = true;
bool Navigation::ms_bRenderDebug_TriFaces = false;
bool Navigation::ms_bRenderDebug_TriEdges = false;
bool Navigation::ms_bRenderDebug_TrisDodgyOnly = false;
bool Navigation::ms_bRenderDebug_TriUnlinkedEdges = false;
bool Navigation::ms_bRenderDebug_TriLinks = false;
bool Navigation::ms_bRenderDebug_TriFaceNormal = false;
bool Navigation::ms_bRenderDebug_TriEdgeNormal = false;
bool Navigation::ms_bRenderDebug_WaypointPosition = true;
bool Navigation::ms_bRenderDebug_WaypointFromLinks = true;
bool Navigation::ms_bRenderDebug_WaypointToLinks = false;
bool Navigation::ms_bRenderDebug_WaypointDir = false;
bool Navigation::ms_bRenderDebug_WayPointNames = false;
bool Navigation::ms_bRenderDebug_WayPointTrackDist = false;
bool Navigation::ms_bRenderDebug_WayPointLinkLink = false;
bool Navigation::ms_bRenderDebug_WayPointLinkSpan = true;
bool Navigation::ms_bRenderDebug_SurfaceFlags = false;
bool Navigation::ms_bRenderDebug_RacingLine = true;
bool Navigation::ms_bRenderDebug_SafeRacingLine = false;
bool Navigation::ms_bRenderDebug_SmoothEdges = false;
bool Navigation::ms_bRenderDebug_TrackMarkers = true;
bool Navigation::ms_bRenderDebug_SpatialGroups = true;
bool Navigation::ms_bRenderDebug_Errors = false;
bool Navigation::ms_bRenderDebug_ShowSnowValues = false;
bool Navigation::ms_bRenderDebug_ShowLightingValues = false;
bool Navigation::ms_bRenderDebug_TrackMarkerWaypointLinks = false;
bool Navigation::ms_bRenderDebug_Blockers = false;
bool Navigation::ms_bRenderDebug_3DRacingLine = false;
uint32_t NavWaypoint::ms_uiShowSurfaceFlags = 0xFFF;
bool Navigation::ms_bEditRacingLineMode_ViewAllWaypoints = false;

void Navigation::RenderDebug()
{
    if (s_pNavigation == nullptr)
        return;
    s_pNavigation->OnRenderDebug();
    if (ms_bRenderDebug_3DRacingLine)
        NavRacingLineRelaxation::Get().Render(*s_pNavigation);
}

void Navigation::OnRenderDebug() const
{
    if (ms_bRenderDebug_FlashingWarning && m_uiRacingLines == 0) {
        // The count is raised before the test: 1 to 30 print nothing, 31 to 60 print the text, and
        // 60 then wraps to 0, giving 30 frames off and 30 on.
        if (++s_iFlashCounter > kWarningFrames / 2)
            KoDebugPrint(10, 52, KoDebugPrintColour{255, 64, 64, 255},
                         "No track data - please check conversion error messages");
        s_iFlashCounter %= kWarningFrames;
    }
    if (!ms_bRenderDebug)
        return;
    const KoVector3 origin(0.0f, 0.0f, 0.0f);
    nav_debug::Line(origin, KoVector3(50.0f, 0.0f, 0.0f), 0xFF0000FF);
    nav_debug::Line(origin, KoVector3(0.0f, 50.0f, 0.0f), 0x00FF00FF);
    nav_debug::Line(origin, KoVector3(0.0f, 0.0f, 50.0f), 0x0000FFFF);
    for (uint32_t i = 0; i < m_uiTris; ++i)
        m_aTris.get()[i].OnRenderDebug();
    for (uint32_t i = 0; i < m_uiWaypoints; ++i)
        m_aWaypoints.get()[i].OnRenderDebug();
    for (uint32_t i = 0; i < m_uiRacingLines; ++i)
        m_aRacingLines.get()[i].OnRenderDebug();
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i)
        m_aTrackMarkers.get()[i].OnRenderDebug();
    RenderTraffic();
    if (ms_bRenderDebug_Errors)
        for (uint32_t i = 0; i < m_uiErrors; ++i)
            m_aErrors.get()[i].OnRenderDebug();
    RenderSpatialGroups();
    RenderRacingLineEditor();
}

// Works in two passes: road pieces coloured by target speed, then highlights over the selected
// segment and its range. The selection comes from the statics the editor's update sets, so nothing
// is picked here.
void Navigation::RenderRacingLineEditor() const
{
    if (!ms_bEditRacingLineSpeeds || IsDebugMenuOpen())
        return;
    // The index can be -1 after EditPrevRacingLine on a navigation with no lines, so both ends are
    // tested before it is used as a subscript below.
    const bool edited = ms_iEditRacingLine >= 0 && static_cast<uint32_t>(ms_iEditRacingLine) < m_uiRacingLines;
    for (uint32_t l = 0; l < m_uiRacingLines; ++l) {
        if (!ms_bEditRacingLineMode_ViewAllWaypoints && static_cast<int32_t>(l) != ms_iEditRacingLine)
            continue;
        const NavRacingLine& line = m_aRacingLines.get()[l];
        for (int32_t i = 0; i < line.m_iSegments; ++i) {
            const NavWaypointLink& link = *line.m_aSegments.get()[i].m_pLink;
            const NavWaypoint& from = *link.m_pFrom;
            const uint32_t colour = ColourSpectrumBGR(from.m_fTargetSpeed);
            // The strip to the first link leaving the end waypoint, or the
            // quad to the next segment's start edge.
            const NavWaypoint& to = *link.m_pTo;
            const NavWaypointLink* onward = to.m_uiFromLinks != 0 ? &to.m_pFromLinks.get()[0] : nullptr;
            // The strip pairs point k of one cross-section with point k of the other, so both need
            // the same count; unequal counts could read past the shorter array. Links that fail
            // any of these tests fall through to the flat quad.
            if (ms_bRenderDebug_WayPointLinkSpan && link.m_uiCrossSection > 1 && onward != nullptr &&
                onward->m_uiCrossSection == link.m_uiCrossSection) {
                const KoVector3Image* a = link.m_avCrossSection.get();
                const KoVector3Image* b = onward->m_avCrossSection.get();
                for (uint32_t k = 0; k + 1 < link.m_uiCrossSection; ++k) {
                    const KoVector3 a0 = Lifted(a[k].Get(), from, 0.1f), a1 = Lifted(a[k + 1].Get(), from, 0.1f);
                    const KoVector3 b0 = Lifted(b[k].Get(), to, 0.1f), b1 = Lifted(b[k + 1].Get(), to, 0.1f);
                    Debug_DrawTri3D(a0, b0, a1, colour);
                    Debug_DrawTri3D(b0, b1, a1, colour);
                }
                continue;
            }
            // The last segment joins back to the first: with 10 segments, i = 9 takes segment 0.
            const NavWaypointLink& next = *line.m_aSegments.get()[(i + 1) % line.m_iSegments].m_pLink;
            Debug_DrawTri3D(link.m_vLeft.Get(), next.m_vLeft.Get(), next.m_vRight.Get(), colour);
            Debug_DrawTri3D(link.m_vLeft.Get(), next.m_vRight.Get(), link.m_vRight.Get(), colour);
        }
    }
    if (!edited || ms_iEditRacingLineSeg < 0)
        return;
    const int32_t n = m_aRacingLines.get()[ms_iEditRacingLine].m_iSegments;
    const int32_t c = ms_iEditRacingLineSeg;
    // The range counts the selected segment itself: 1 marks only c, and 3 marks c - 2 to c + 2,
    // the same segments EditTargetSpeed changes.
    HighlightSegment(ms_iEditRacingLine, c, true);
    for (int32_t k = 1; k < ms_iEditRacingLineRange; ++k) {
        HighlightSegment(ms_iEditRacingLine, (c + k) % n, true);
        // C++ remainders keep the sign of the dividend, so n is added back: with n = 10, c = 1 and
        // k = 3, -2 % 10 is -2, which becomes 8.
        HighlightSegment(ms_iEditRacingLine, ((c - k) % n + n) % n, true);
    }
}

void Navigation::HighlightSegment(int32_t lineIndex, int32_t segment, bool) const
{
    s_uiHighlightColour = s_uiHighlightColour == kHighlightBlack ? kHighlightWhite : kHighlightBlack;
    if (lineIndex < 0 || static_cast<uint32_t>(lineIndex) >= m_uiRacingLines)
        return;
    const NavRacingLine& line = m_aRacingLines.get()[lineIndex];
    // EditNextRacingLine and EditPrevRacingLine change the line after the segment was found, so
    // the stored segment can lie beyond the end of a shorter line until the next search.
    if (segment < 0 || segment >= line.m_iSegments)
        return;
    const NavWaypointLink& here = *line.m_aSegments.get()[segment].m_pLink;
    const NavWaypointLink& next = *line.m_aSegments.get()[(segment + 1) % line.m_iSegments].m_pLink;
    const NavWaypoint& from = *here.m_pFrom;
    const NavWaypoint& to = *next.m_pFrom;
    // The corners run round the outline: left here, left next, right next, right here. The
    // triangle split and the (k + 1) % 4 edge loop both depend on this order.
    const KoVector3 corners[4] = {Lifted(here.m_vLeft.Get(), from, 0.2f), Lifted(next.m_vLeft.Get(), to, 0.2f),
                                  Lifted(next.m_vRight.Get(), to, 0.2f), Lifted(here.m_vRight.Get(), from, 0.2f)};
    Debug_DrawTri3D(corners[0], corners[1], corners[2], s_uiHighlightColour);
    Debug_DrawTri3D(corners[0], corners[2], corners[3], s_uiHighlightColour);
    for (int k = 0; k < 4; ++k) {
        Debug_DrawLine3D(corners[k], corners[(k + 1) % 4], s_uiHighlightColour, s_uiHighlightColour);
        Debug_DrawLine3D(corners[k], corners[(k + 1) % 4], kHighlightBlack, kHighlightBlack);
    }
    const KoVector3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * KoFloatInVec(0.25f);
    // Adding 0.5 before the cast rounds to the nearest percent for speeds of zero or more: 0.876
    // becomes 88.1 and prints as 88%.
    nav_debug::PrintFaded(centre, kSpeedLabelFade, "%d%%", static_cast<int>(100.0f * from.m_fTargetSpeed + 0.5f));
}

} // namespace Viff::NavData
