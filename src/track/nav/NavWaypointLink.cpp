/*
 * Works out points and directions across a waypoint link, where the fraction runs from 0 at the
 * left edge to 1 at the right. The cross-section points are spaced evenly in that fraction.
 * SampleCrossSection runs a Catmull-Rom curve through them and GetPositionOnSurface joins them
 * with straight pieces, so between points the two can give different positions. Up directions come
 * from crossing the sideways direction with the link's plane normal. Racing line lookup and the
 * search numbers of spatial groups are here too.
 */
#include <algorithm>
#include <cmath>

#include "foundation/curves/SplineCatmullRom.h"
#include "platform/ConsoleArithmetic.h"
#include "track/nav/NavData.h"
#include "track/nav/NavMaths.h"

namespace Viff::NavData {

namespace {

KoVector3 Unit(KoVector3 v)
{
    v.Normalise();
    return v;
}

} // namespace

// A negative across extrapolates the first piece rather than reading before
// the array.
KoVector3 NavWaypointLink::SampleCrossSection(float f) const
{
    const uint32_t m = m_uiCrossSection;
    // One point spans no piece, and the step below would divide by zero. The start waypoint's
    // position is returned whatever f is.
    if (m < 2)
        return m_pFrom->m_vPos.Get();
    const KoVector3Image* points = m_avCrossSection.get();
    const auto last = static_cast<int32_t>(m - 1);
    const float step = 1.0f / static_cast<float>(last);
    const int32_t i = std::max(FloatToS32(f / step), 0);
    // This also keeps points[i + 1] below inside the array.
    if (i >= last)
        return points[last].Get();
    const float t = (f - static_cast<float>(i) * step) / step;
    KoVector3 out;
    // The first and last pieces lack an outer neighbour, so the end point is repeated as its own
    // control point.
    SplineCatmullRom(&out, points[std::max(i - 1, 0)].Get(), points[i].Get(), points[i + 1].Get(),
                     points[std::min(i + 2, last)].Get(), t);
    return out;
}

// Without a cross-section the straight edge gives the sideways direction.
KoVector3 NavWaypointLink::GetCrossSectionUp(float f) const
{
    // The direction is the difference of two samples 0.001 either side of f. The differing clamp
    // ranges keep them apart at the edges: f = 0 uses 0 and 0.001, f = 1 uses 0.999 and 1.
    const KoVector3 leftward =
        m_uiCrossSection < 2
            ? Unit(m_vLeft.Get() - m_vRight.Get())
            : Unit(SampleCrossSection(NavMaths::Clamp(f - 0.001f, 0.0f, 0.999f)) -
                   SampleCrossSection(NavMaths::Clamp(f + 0.001f, 0.001f, 1.0f)));
    return m_Plane.m_vNormal.Get().CrossProduct(leftward);
}

KoVector3 NavWaypointLink::GetPositionOnSurface(float across, KoVector3* normal, KoVector3* side) const
{
    const uint32_t m = m_uiCrossSection;
    // The direction costs up to four square roots: only when asked for.
    const bool wantsDirection = normal != nullptr || side != nullptr;
    KoVector3 pos;
    KoVector3 rightward;
    if (m < 2) {
        const KoVector3 left = m_vLeft.Get();
        const KoVector3 right = m_vRight.Get();
        pos = left + (right - left) * KoFloatInVec(across);
        if (!wantsDirection)
            return pos;
        rightward = Unit(right - left);
    } else {
        const KoVector3Image* points = m_avCrossSection.get();
        const auto last = static_cast<int32_t>(m - 1);
        // With 5 points the step is 0.25. An across of 0.6 gives i = 2 and t = 0.4; an across of 1
        // gives i = 4, which is moved back to 3 so that t = 1 lands on the last point. Values
        // outside 0 to 1 extrapolate the end pieces.
        int32_t i = std::clamp(FloatToS32(std::floor(across * static_cast<float>(last))), 0, last);
        int32_t j = std::clamp(i + 1, 0, last);
        if (i == last)
            i = i - 1;
        else if (j == 0)
            j = 1;
        const float step = 1.0f / static_cast<float>(last);
        const float t = (across - static_cast<float>(i) * step) / step;
        const KoVector3 pi = points[i].Get();
        const KoVector3 pj = points[j].Get();
        pos = pi * KoFloatInVec(1.0f - t) + pj * KoFloatInVec(t);
        if (!wantsDirection)
            return pos;
        const KoVector3 piece = Unit(pj - pi);
        // The end pieces have no neighbour on one side and use their own direction instead.
        const KoVector3 before = i > 0 ? Unit(pi - points[i - 1].Get()) : piece;
        const KoVector3 after = j < last ? Unit(points[j + 1].Get() - pj) : piece;
        rightward = Unit(before * KoFloatInVec(1.0f - t) + after * KoFloatInVec(t));
    }
    // Same direction as normal x leftward in GetCrossSectionUp, since both the order and the
    // sideways sign are swapped. The product isn't normalised.
    if (normal != nullptr)
        *normal = rightward.CrossProduct(m_Plane.m_vNormal.Get());
    if (side != nullptr)
        *side = rightward;
    return pos;
}

// Matches by address, so the line must be the linked object itself, not a copy.
NavRacingLineRef* NavWaypointLink::FindRacingLineRef(const NavRacingLine* line) const
{
    for (uint32_t i = 0; i < m_uiRacingLines; ++i)
        if (m_aRacingLines.get()[i].m_pRacingLine.get() == line)
            return &m_aRacingLines.get()[i];
    return nullptr;
}

uint32_t NavSpatialGroup::ms_uiNextSearchID = 1;

uint32_t NavSpatialGroup::AllocateSearchID()
{
    // Keeps 0 from being handed out: after 0xFFFFFFFF the counter wraps to 0, and the next call
    // returns 1.
    if (ms_uiNextSearchID == 0)
        ms_uiNextSearchID = 1;
    return ms_uiNextSearchID++;
}

} // namespace Viff::NavData
