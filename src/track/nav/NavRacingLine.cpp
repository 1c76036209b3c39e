/*
 * Answers step, length and surface queries on a racing line held as an array of segments, where a
 * segment runs from its own link's start edge to that of the next segment. GetNext and GetPrev
 * settle what happens at the ends: a looping line wraps, an open strip stays on its end segment.
 * The two point queries share one template that samples both links and blends them by the through
 * fraction; they differ in the link function that supplies the point and normal.
 */
#include "track/nav/NavData.h"

namespace Viff::NavData {

namespace {

// Fractions outside (-100, 100), NaN included, are taken as the middle.
float Sane(float f) { return f > -100.0f && f < 100.0f ? f : 0.5f; }

KoVector3 Blend(const KoVector3& a, const KoVector3& b, float t)
{
    return a * KoFloatInVec(1.0f - t) + b * KoFloatInVec(t);
}

} // namespace

// On an open strip the last segment is its own successor, so callers can always fetch a next link.
int NavRacingLine::GetNext(int i) const
{
    if (m_bLooping != 0)
        return (i + 1) % m_iSegments;
    return i < m_iSegments - 1 ? i + 1 : i;
}

int NavRacingLine::GetPrev(int i) const
{
    // Adding m_iSegments - 1 instead of subtracting 1 keeps the dividend from going negative: with
    // 10 segments, 0 gives 9 % 10 = 9.
    if (m_bLooping != 0)
        return (i + m_iSegments - 1) % m_iSegments;
    return i > 0 ? i - 1 : 0;
}

NavRacingLineSeg* NavRacingLine::GetSegment(unsigned i) const
{
    // A negative index converted to unsigned becomes huge, so this one comparison rejects both
    // ends.
    return i < static_cast<unsigned>(m_iSegments) ? &m_aSegments.get()[i] : nullptr;
}

float NavRacingLine::GetLengthUpTo(float limit) const
{
    const NavRacingLineSeg* segments = m_aSegments.get();
    float length = 0.0f;
    // Stops after the segment that passes the limit, so the result can exceed it: lengths 40, 40,
    // 40 with limit 50 give 80.
    for (int i = 0; i < m_iSegments && !(length > limit); ++i)
        length += segments[i].m_fRacingLineLength;
    return length;
}

bool NavRacingLine::IsWaypointOnRacingLine(const NavWaypoint* wp) const
{
    // Compares start waypoints; one that is merely the end of an open strip's last link is not
    // found.
    for (int i = 0; i < m_iSegments; ++i)
        if (m_aSegments.get()[i].m_pLink->m_pFrom.get() == wp)
            return true;
    return false;
}

namespace {

// The blend by through of a point of the segment's link and one of the next
// segment's link; `surface` gives a link's point at an across value and,
// when asked, its normal.
template <typename Surface>
void BlendAlongSegment(const NavRacingLine& line, int seg, float acrossStart, float acrossEnd, float through,
                       KoVector3* pos, KoVector3* normal, Surface surface)
{
    acrossStart = Sane(acrossStart);
    acrossEnd = Sane(acrossEnd);
    through = Sane(through);
    if (seg < 0 || seg >= line.m_iSegments) {
        *pos = KoVector3(0.0f, 0.0f, 0.0f);
        if (normal != nullptr)
            *normal = KoVector3(0.0f, 1.0f, 0.0f);
        return;
    }
    const NavWaypointLink& a = *line.m_aSegments.get()[seg].m_pLink;
    // On an open strip's last segment this is the same link as a, and the blend then varies only
    // with the two across values.
    const NavWaypointLink& b = *line.m_aSegments.get()[line.GetNext(seg)].m_pLink;
    KoVector3 na, nb;
    const KoVector3 pa = surface(a, acrossStart, normal != nullptr ? &na : nullptr);
    const KoVector3 pb = surface(b, acrossEnd, normal != nullptr ? &nb : nullptr);
    *pos = Blend(pa, pb, through);
    if (normal != nullptr) {
        *normal = Blend(na, nb, through);
        // A blend of two unit normals is shorter than 1 unless they agree: perpendicular ones at
        // 0.5 give about 0.71.
        normal->Normalise();
    }
}

} // namespace

void NavRacingLine::GetPositionOnSurface(int seg, float acrossStart, float acrossEnd, float through, KoVector3* pos,
                                         KoVector3* normal) const
{
    BlendAlongSegment(*this, seg, acrossStart, acrossEnd, through, pos, normal,
                      [](const NavWaypointLink& link, float across, KoVector3* n) {
                          return link.GetPositionOnSurface(across, n, nullptr);
                      });
}

void NavRacingLine::GetPointOnCrossSection(int seg, float acrossStart, float acrossEnd, float through,
                                           KoVector3* pos, KoVector3* normal) const
{
    BlendAlongSegment(*this, seg, acrossStart, acrossEnd, through, pos, normal,
                      [](const NavWaypointLink& link, float across, KoVector3* n) {
                          if (n != nullptr)
                              *n = link.GetCrossSectionUp(across);
                          return link.SampleCrossSection(across);
                      });
}

// With a 20 m wide edge and the racing point 5 m from the left, across is 0.25; a shift of +2 m
// makes it 0.35.
float NavRacingLineSeg::GetRacingLineAcross(const float* shift) const
{
    const NavWaypointLink& link = *m_pLink;
    const KoVector3 left = link.m_vLeft.Get();
    const float width = (link.m_vRight.Get() - left).GetLength().v;
    float a = (m_vRacingLine.Get() - left).GetLength().v / width;
    if (shift != nullptr && *shift != 0.0f) {
        a += *shift / width;
        a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    }
    // The link's limits apply even without a shift. The left one is tested last, so it wins should
    // the two cross.
    if (a > link.m_fRacingLineLimitRight)
        a = link.m_fRacingLineLimitRight;
    if (a < link.m_fRacingLineLimitLeft)
        a = link.m_fRacingLineLimitLeft;
    return a;
}

int Navigation::GetRacingLineIndex(const NavRacingLine* line) const
{
    // Matches by address, so a copy of a line gives -1.
    for (uint32_t i = 0; i < m_uiRacingLines; ++i)
        if (&m_aRacingLines.get()[i] == line)
            return static_cast<int>(i);
    return -1;
}

} // namespace Viff::NavData
