/*
 * Smooths copies of the racing lines, held as one across fraction per segment, without writing to
 * the navigation data. Run only sets a step count for each line; each Update then spends one step
 * per line, and Step moves the points from a snapshot of their positions. Ensure ties the copies
 * to one navigation and rebuilds them when the counts stop matching, which also drops the steps
 * left. Points turns fractions back into positions on the road, for Step's results to be drawn by
 * Render or read by callers.
 */
#include "track/nav/NavRacingLineRelaxation.h"

#include <algorithm>

#include "track/nav/NavData.h"
#include "track/nav/NavDebugDraw.h"

namespace Viff::NavData {

namespace {

constexpr uint32_t kLineColour = 0xFF8000FF;
constexpr float kLift = 0.25f; // over the road, clear of its surface

// The across range a point of `link` may take: its racing-line limits,
// narrowed by the side constraint in metres.
void Limits(const NavWaypointLink& link, float* lo, float* hi)
{
    // The floor keeps the division below from meeting a zero width.
    const float width = std::max(link.m_fWidth, 0.01f);
    // Metres become a fraction of the width: 1 m on a 10 m road is 0.1, so limits of 0.1 and 0.9
    // narrow to 0.2 and 0.8.
    const float margin = std::max(NavBuild3DRacingLine::ms_fSideConstraint, 0.0f) / width;
    *lo = link.m_fRacingLineLimitLeft + margin;
    *hi = link.m_fRacingLineLimitRight - margin;
    // On a narrow road the margins can cross. Both ends then meet midway, because std::clamp in
    // Step needs lo not above hi.
    if (*lo > *hi)
        *lo = *hi = 0.5f * (link.m_fRacingLineLimitLeft + link.m_fRacingLineLimitRight);
}

KoVector3 PointOf(const NavRacingLineSeg& seg, float across)
{
    return seg.m_pLink->GetPositionOnSurface(across, nullptr, nullptr);
}

} // namespace

NavRacingLineRelaxation& NavRacingLineRelaxation::Get()
{
    static NavRacingLineRelaxation s_relaxation;
    return s_relaxation;
}

void NavRacingLineRelaxation::Reset(const Navigation& nav)
{
    m_pNavigation = &nav;
    // Fresh entries have no steps left, so a reset also stops a running relaxation.
    m_lines.assign(nav.m_uiRacingLines, Line{});
    for (uint32_t i = 0; i < nav.m_uiRacingLines; ++i) {
        const NavRacingLine& line = nav.m_aRacingLines.get()[i];
        for (int32_t s = 0; s < line.m_iSegments; ++s)
            m_lines[i].across.push_back(line.m_aSegments.get()[s].GetRacingLineAcross(nullptr));
    }
}

void NavRacingLineRelaxation::Ensure(const Navigation& nav)
{
    // The address alone is not enough, as the line or segment counts behind it may have changed.
    // The size test comes first and keeps the loop's index within both arrays.
    bool same = m_pNavigation == &nav && m_lines.size() == nav.m_uiRacingLines;
    for (uint32_t i = 0; same && i < m_lines.size(); ++i)
        same = m_lines[i].across.size() == static_cast<size_t>(nav.m_aRacingLines.get()[i].m_iSegments);
    if (!same)
        Reset(nav);
}

void NavRacingLineRelaxation::Run(const Navigation& nav, int32_t iterations)
{
    // Has to come before the counts are set, since a rebuild zeroes them. A second Run replaces
    // the steps left and does not add to them.
    Ensure(nav);
    for (Line& line : m_lines)
        line.stepsLeft = std::max(iterations, 0);
}

void NavRacingLineRelaxation::Update(const Navigation& nav)
{
    // Unlike Run, this does not take on another navigation; the lines simply wait.
    if (m_pNavigation != &nav)
        return;
    Ensure(nav);
    for (uint32_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].stepsLeft <= 0)
            continue;
        Step(nav, i);
        // Counted down even when Step returns without moving anything, so the run still ends.
        --m_lines[i].stepsLeft;
    }
}

void NavRacingLineRelaxation::Step(const Navigation& nav, uint32_t index)
{
    const NavRacingLine& line = nav.m_aRacingLines.get()[index];
    std::vector<float>& across = m_lines[index].across;
    const auto n = static_cast<int32_t>(across.size());
    const bool looping = line.m_bLooping != 0;
    const int32_t range = std::max(NavBuild3DRacingLine::ms_iRange, 1);
    const float wLinks = std::max(NavBuild3DRacingLine::ms_fTensionLinks, 0.0f);
    const float wCentre = std::max(NavBuild3DRacingLine::ms_fTensionCentre, 0.0f);
    const float wSide = std::max(NavBuild3DRacingLine::ms_fTensionEnds, 0.0f);
    const float weights = wLinks + wCentre + wSide;
    if (n < 3 || weights <= 0.0f)
        return;

    // All positions are taken from the old fractions and the results go to `next`, so a point's
    // move does not depend on which neighbours were handled before it.
    std::vector<KoVector3> points(static_cast<size_t>(n));
    for (int32_t s = 0; s < n; ++s)
        points[s] = PointOf(line.m_aSegments.get()[s], across[s]);
    std::vector<float> next(across);
    for (int32_t s = 0; s < n; ++s) {
        if (!looping && (s == 0 || s == n - 1))
            continue;
        const NavRacingLineSeg& seg = line.m_aSegments.get()[s];
        const NavWaypointLink& link = *seg.m_pLink;
        // The neighbours' mean, the ends of an open line standing in for
        // the points beyond them.
        KoVector3 sum(0.0f, 0.0f, 0.0f);
        for (int32_t k = 1; k <= range; ++k) {
            for (const int32_t j : {s - k, s + k}) {
                // The second modulo is for negative indices: with 10 segments, -2 stays -2 after
                // the first and becomes 8. An open line uses its end point instead.
                const int32_t at = looping ? ((j % n) + n) % n : std::clamp(j, 0, n - 1);
                sum += points[at];
            }
        }
        const KoVector3 target = sum * KoFloatInVec(1.0f / static_cast<float>(2 * range));
        const KoVector3 left = link.m_vLeft.Get();
        const KoVector3 span = link.m_vRight.Get() - left;
        const float length2 = span.DotProduct(span).v;
        // Projects the mean onto the link's left-to-right edge: 7 m along a 10 m edge is 0.7.
        // Results outside 0 to 1 are possible and are clamped below. An edge without length keeps
        // the old fraction.
        const float straight = length2 > 0.0f ? (target - left).DotProduct(span).v / length2 : across[s];
        float lo = 0.0f, hi = 1.0f;
        Limits(link, &lo, &hi);
        // A point exactly at the middle counts as being on the right.
        const float side = across[s] < 0.5f ? lo : hi;
        // With weights 1, 0.5 and 0.5, straight 0.7 and side 0.8, this is (0.7 + 0.25 + 0.4) / 2 =
        // 0.675.
        const float wanted = (wLinks * straight + wCentre * 0.5f + wSide * side) / weights;
        next[s] = std::clamp(wanted, lo, hi);
    }
    across.swap(next);
}

std::vector<KoVector3> NavRacingLineRelaxation::Points(const Navigation& nav, uint32_t line) const
{
    std::vector<KoVector3> points;
    if (m_pNavigation != &nav || line >= m_lines.size() || line >= nav.m_uiRacingLines)
        return points;
    const NavRacingLine& record = nav.m_aRacingLines.get()[line];
    const std::vector<float>& across = m_lines[line].across;
    // Bounded by both counts, because the record may have changed since the fractions were made.
    for (size_t s = 0; s < across.size() && s < static_cast<size_t>(record.m_iSegments); ++s)
        points.push_back(PointOf(record.m_aSegments.get()[s], across[s]));
    return points;
}

int32_t NavRacingLineRelaxation::StepsLeft(uint32_t line) const
{
    return line < m_lines.size() ? m_lines[line].stepsLeft : 0;
}

float NavRacingLineRelaxation::Across(uint32_t line, uint32_t segment) const
{
    return line < m_lines.size() && segment < m_lines[line].across.size() ? m_lines[line].across[segment] : 0.0f;
}

void NavRacingLineRelaxation::Render(const Navigation& nav) const
{
    for (uint32_t i = 0; i < m_lines.size(); ++i) {
        const std::vector<KoVector3> points = Points(nav, i);
        // Points returns nothing for another navigation or an index past its lines, so this test
        // also guards the lookup below.
        if (points.size() < 2)
            continue;
        const NavRacingLine& line = nav.m_aRacingLines.get()[i];
        std::vector<KoVector3> lifted;
        for (size_t s = 0; s < points.size(); ++s) {
            const NavWaypoint* from = line.m_aSegments.get()[s].m_pLink->m_pFrom.get();
            // Lifting along the waypoint's up keeps the drawing off banked road as well; world up
            // stands in when there is no waypoint.
            const KoVector3 up = from != nullptr ? from->m_vUp.Get() : KoVector3(0.0f, 1.0f, 0.0f);
            lifted.push_back(points[s] + up * KoFloatInVec(kLift));
        }
        for (size_t s = 0; s + 1 < lifted.size(); ++s)
            nav_debug::Line(lifted[s], lifted[s + 1], kLineColour);
        if (line.m_bLooping != 0)
            nav_debug::Line(lifted.back(), lifted.front(), kLineColour);
    }
}

} // namespace Viff::NavData
