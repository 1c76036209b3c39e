/*
 * Converts between world positions and road coordinates: a segment of a racing line, a fraction
 * across and a fraction through. UpdatePositionInternal finds the segment, then Place derives
 * through from the start planes, the edges from through, and across from those edges, in that
 * order. The road queries read the stored segment and mostly blend its link with the next one by
 * the stored through, so they are as current as the last placement. Changing the line or segment
 * alone does not refresh the fractions. The counters of unbounded searches are static and shared
 * by all locations.
 */
#include "track/nav/NavRacingLineLocation.h"

#include <cmath>
#include <limits>

#include "engine/debug/KoDebugPrims.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "framework/GameTime.h"
#include "track/nav/Line3.h"
#include "track/nav/NavSearchBudget.h"

using namespace Viff::NavData;

// Counted by UpdatePositionInternal for kUnboundedSearch requests; a finite limit, however large,
// is not charged.
int NavRacingLineLocation::ms_iBigSearchRequests = 0;
int NavRacingLineLocation::ms_iBigSearchRequestLimit = 99999;
int NavRacingLineLocation::ms_iBigSearchRequestMax = 0;
int NavRacingLineLocation::ms_iBigSearchRequestRecentPeak = 0;

namespace {

constexpr uint32_t kVisitedFill = 0xFF7F00FF;
constexpr uint32_t kVisitedOutline = 0xFFFFFFFF;

KoVector3 Blend(const KoVector3& a, const KoVector3& b, float t)
{
    return a * KoFloatInVec(1.0f - t) + b * KoFloatInVec(t);
}

float Blend(float a, float b, float t) { return a * (1.0f - t) + b * t; }

KoVector3 Unit(KoVector3 v)
{
    v.Normalise();
    return v;
}

// Unchecked: the caller must pass a segment index below the line's m_iSegments.
const NavWaypointLink& LinkOf(const NavRacingLine& line, uint32_t s) { return *line.m_aSegments.get()[s].m_pLink; }

// The road's edges `through` the way from link a's start edge to b's.
void EdgesBetween(const NavWaypointLink& a, const NavWaypointLink& b, float through, KoVector3* left, KoVector3* right)
{
    *left = Blend(a.m_vLeft.Get(), b.m_vLeft.Get(), through);
    *right = Blend(a.m_vRight.Get(), b.m_vRight.Get(), through);
}

// CheckForBest for segment s, whose link and the next are given.
bool CheckSegment(const KoVector3& pos, const NavWaypointLink& link, const NavWaypointLink& next, int s,
                  float& bestSq, int& bestSeg)
{
    // Both bounds are inclusive, so a point exactly on a shared plane belongs to both neighbours.
    // On an open strip's last segment the two planes are one, and only a point exactly in it
    // passes.
    const bool in = (pos - link.m_pFrom->m_vPos.Get()).DotProduct(link.m_Plane.m_vNormal.Get()).v >= 0.0f &&
                    (pos - next.m_pFrom->m_vPos.Get()).DotProduct(next.m_Plane.m_vNormal.Get()).v <= 0.0f;
    if (!in)
        return false;
    // The planes extend without end, so a distant part of the track can also lie between them; the
    // distance to the start edge ranks such candidates.
    const float sq = Line3::GetSqDistanceToLimited(link.m_vLeft.Get(), link.m_vRight.Get(), pos);
    // Strictly less, so on a tie the segment tested first stays.
    if (sq < bestSq) {
        bestSq = sq;
        bestSeg = s;
    }
    // True means the point is between the planes, even if an earlier segment remains the best.
    return true;
}

} // namespace

void NavRacingLineLocation::Clear()
{
    m_vWorldPos = KoVector3(0.0f, 0.0f, 0.0f);
    m_vLeft = KoVector3(0.0f, 0.0f, 0.0f);
    m_vLeftToRightNormal = KoVector3(1.0f, 0.0f, 0.0f);
    m_pRacingLine = nullptr;
    m_uiSeg = 0;
    m_fAcrossSeg = 0.0f;
    m_fThroughSeg = 0.0f;
    m_pLink = nullptr;
}

// Needs a racing line and a valid m_uiSeg; public callers test for null first.
const NavWaypointLink& NavRacingLineLocation::SegLink() const { return LinkOf(*m_pRacingLine, m_uiSeg); }

const NavWaypointLink& NavRacingLineLocation::NextLink() const
{
    return LinkOf(*m_pRacingLine, static_cast<uint32_t>(m_pRacingLine->GetNext(static_cast<int>(m_uiSeg))));
}

void NavRacingLineLocation::Edges(KoVector3* left, KoVector3* right) const
{
    EdgesBetween(SegLink(), NextLink(), m_fThroughSeg, left, right);
}

void NavRacingLineLocation::WorldToLocal(const KoVector3& pos)
{
    if (m_pRacingLine != nullptr)
        Place(pos, SegLink(), NextLink());
}

// Keeps the segment index as it is: a and b must already be the links of m_uiSeg and its
// successor, or the stored fractions will not match the segment.
KoVector3 NavRacingLineLocation::Place(const KoVector3& pos, const NavWaypointLink& a, const NavWaypointLink& b)
{
    m_vWorldPos = pos;
    m_pLink = const_cast<NavWaypointLink*>(&a);
    // Signed distances: 3 past the start plane and 7 short of the next give 3 / (3 - -7) = 0.3.
    // Nothing is clamped, so a point outside the segment gets a fraction below 0 or above 1.
    const float da = a.m_Plane.DistanceTo(pos);
    const float db = b.m_Plane.DistanceTo(pos);
    // As far from both planes (the last segment of a strip has one plane):
    // no fraction to take, so the segment's start.
    m_fThroughSeg = da != db ? da / (da - db) : 0.0f;
    KoVector3 right;
    EdgesBetween(a, b, m_fThroughSeg, &m_vLeft, &right);
    m_vLeftToRightNormal = Unit(right - m_vLeft);
    // Measured against the edges at this through fraction, so through has to be settled first.
    m_fAcrossSeg = Line3::GetClosestPointOnLine(m_vLeft, right, pos);
    return right;
}

bool NavRacingLineLocation::CheckForBest(const KoVector3& pos, const NavRacingLine* line, int s, float& bestSq,
                                         int& bestSeg)
{
    return CheckSegment(pos, LinkOf(*line, static_cast<uint32_t>(s)),
                        LinkOf(*line, static_cast<uint32_t>(line->GetNext(s))), s, bestSq, bestSeg);
}

// The road quad of segment `s`, between its link's start edge and the next
// link's: filled orange, outlined in white.
void NavRacingLineLocation::DrawVisitedSegment(int s) const
{
    // Works on a copy so that the link accessors can be pointed at s without moving this location.
    NavRacingLineLocation segment = *this;
    segment.m_uiSeg = static_cast<uint32_t>(s);
    const KoVector3 a = segment.SegLink().m_vLeft.Get();
    const KoVector3 b = segment.SegLink().m_vRight.Get();
    const KoVector3 c = segment.NextLink().m_vRight.Get();
    const KoVector3 d = segment.NextLink().m_vLeft.Get();
    Debug_DrawTri3D(a, b, c, kVisitedFill);
    Debug_DrawTri3D(a, c, d, kVisitedFill);
    const KoVector3 corners[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        Debug_DrawLine3D(corners[i], corners[(i + 1) % 4], kVisitedOutline, kVisitedOutline);
}

// A true result with requireOnSurface does not prove the position is on the road: when no
// candidate passes the surface test, the nearest one between its planes is still taken.
bool NavRacingLineLocation::UpdatePositionInternal(float yRange, int searchLimit, int, bool requireOnSurface)
{
    if (m_pRacingLine == nullptr)
        return false;
    // A refused request returns false before any segment is tried, so false can also mean that the
    // budget is spent.
    if (searchLimit == kUnboundedSearch &&
        !NavSearchBudget::Take(ms_iBigSearchRequests, ms_iBigSearchRequestLimit, ms_iBigSearchRequestMax,
                               ms_iBigSearchRequestRecentPeak))
        return false;
    const int n = m_pRacingLine->m_iSegments;
    // Brings an index left over from a longer line into this line's range.
    const int start = static_cast<int>(m_uiSeg % static_cast<uint32_t>(n));
    // Capped at n, the alternating offsets reach each segment once at most.
    const int candidates = searchLimit < n ? searchLimit : n;
    float bestSq = std::numeric_limits<float>::infinity();
    int best = -1;
    for (int k = 0; k < candidates; ++k) {
        // c, c+1, c-1, c+2, c-2, ... round the line.
        const int offset = (k % 2 == 1) ? (k + 1) / 2 : -(k / 2);
        // C++ remainders keep the sign, hence the added n: with n = 10, start 0 and offset -1, -1
        // becomes 9. The search wraps round even on an open strip.
        const int s = ((start + offset) % n + n) % n;
        if (ms_bDebugShowSectorsVisited && (!ms_bDebugShowOneOnly || m_bDebugShowMe))
            DrawVisitedSegment(s);
        // The segment's two links, found once for the test and the placing.
        const NavWaypointLink& link = LinkOf(*m_pRacingLine, static_cast<uint32_t>(s));
        const NavWaypointLink& next = LinkOf(*m_pRacingLine, static_cast<uint32_t>(m_pRacingLine->GetNext(s)));
        // CheckSegment has to run first: it records the best segment for the fallback below even
        // when the surface test is wanted.
        if (!CheckSegment(m_vWorldPos, link, next, s, bestSq, best) || !requireOnSurface)
            continue;
        // Placing a copy leaves this location untouched if the candidate fails.
        NavRacingLineLocation scratch = *this;
        scratch.m_uiSeg = static_cast<uint32_t>(s);
        const KoVector3 right = scratch.Place(m_vWorldPos, link, next);
        // Written as a negated range so that a NaN fraction is rejected too.
        if (!(scratch.m_fAcrossSeg >= 0.0f && scratch.m_fAcrossSeg <= 1.0f))
            continue;
        // Height is measured along the road's own up vector, not world Y, so banked or inverted
        // road works the same way.
        KoVector3 up = Blend(link.m_pFrom->m_vUp.Get(), next.m_pFrom->m_vUp.Get(), scratch.m_fThroughSeg);
        up.Normalise();
        // The point in track space, from the edges just found.
        const float height = (m_vWorldPos - Blend(scratch.m_vLeft, right, scratch.m_fAcrossSeg)).DotProduct(up).v;
        // Both bounds are exclusive; a yRange of 0 accepts nothing.
        if (height > -yRange && height < yRange) {
            *this = scratch; // already placed on segment s
            return true;
        }
    }
    if (best < 0)
        return false;
    // Must be set before WorldToLocal, which places the position on the segment in m_uiSeg.
    m_uiSeg = static_cast<uint32_t>(best);
    WorldToLocal(m_vWorldPos);
    return true;
}

// Samples both links' surfaces at the same across value, so the point follows the road's shape.
// The stored edges and fractions stay as they are.
void NavRacingLineLocation::LocalToWorldSurface()
{
    if (m_pRacingLine == nullptr)
        return;
    m_vWorldPos = Blend(SegLink().GetPositionOnSurface(m_fAcrossSeg, nullptr, nullptr),
                        NextLink().GetPositionOnSurface(m_fAcrossSeg, nullptr, nullptr), m_fThroughSeg);
}

// Takes the point on the straight line between the two edges, so it drops the position's height
// above that line and ignores the surface shape.
KoVector3 NavRacingLineLocation::GetWorldPosInTrackSpace() const
{
    if (m_pRacingLine == nullptr)
        return m_vWorldPos;
    KoVector3 left, right;
    Edges(&left, &right);
    return Blend(left, right, m_fAcrossSeg);
}

void NavRacingLineLocation::AdjustAcrossSeg(float* offset)
{
    if (m_pRacingLine == nullptr)
        return;
    KoVector3 left, right;
    Edges(&left, &right);
    const float width = (right - left).GetLength().v;
    // Metres become a fraction of the width here. On a 20 m road with lo 0.1, across 0.85 and an
    // offset of +3 give 1.0; the clamp to 0.9 takes back 2 m, leaving *offset at 1.
    m_fAcrossSeg += *offset / width;
    const float lo = Blend(SegLink().m_fRacingLineLimitLeft, NextLink().m_fRacingLineLimitLeft, m_fThroughSeg);
    // The right bound mirrors the blended left limit: 0.1 gives 0.9.
    const float hi = 1.0f - lo;
    // A location already outside the limits is pulled in even for an offset of 0, and *offset then
    // reports that move.
    if (m_fAcrossSeg < lo) {
        *offset += (lo - m_fAcrossSeg) * width;
        m_fAcrossSeg = lo;
    } else if (m_fAcrossSeg > hi) {
        *offset -= (m_fAcrossSeg - hi) * width;
        m_fAcrossSeg = hi;
    }
    // The new position lies on the straight line between the edges; LocalToWorldSurface puts it on
    // the road surface.
    m_vWorldPos = Blend(left, right, m_fAcrossSeg);
}

// Across, through, the edges and m_pLink still describe the old line afterwards; WorldToLocal or a
// new search brings them into step. The reference must not be null.
void NavRacingLineLocation::ChangeRacingLine(const NavRacingLineRef* ref)
{
    m_pRacingLine = ref->m_pRacingLine;
    m_uiSeg = static_cast<uint32_t>(ref->m_iSegIndex);
}

// The link that ends at the start line has an end distance of 0: its far
// end counts as a whole lap.
float NavRacingLineLocation::GetTrackDist() const
{
    if (m_pRacingLine == nullptr)
        return 0.0f;
    const NavWaypointLink& link = SegLink();
    const float from = link.m_pFrom->m_fTrackDist;
    float to = link.m_pTo->m_fTrackDist;
    // With a 1000 m lap and a last link starting at 980, halfway through gives 990; blending
    // towards 0 would give 490.
    if (to == 0.0f && Navigation::s_pNavigation != nullptr)
        to = Navigation::s_pNavigation->m_fTotalTrackDist;
    return Blend(from, to, m_fThroughSeg);
}

float NavRacingLineLocation::GetTrackWidth() const
{
    return m_pRacingLine == nullptr ? 0.0f : Blend(SegLink().m_fWidth, NextLink().m_fWidth, m_fThroughSeg);
}

float NavRacingLineLocation::GetTrackSpeedMps(const KoVector3& velocity) const
{
    // Uses this segment's direction alone, without a blend; motion against the track gives a
    // negative speed.
    return m_pRacingLine == nullptr ? 0.0f : velocity.DotProduct(SegLink().m_vFromToNormal.Get()).v;
}

float NavRacingLineLocation::GetRacingLineOffset(bool safe) const
{
    if (m_pRacingLine == nullptr)
        return 0.0f;
    const NavRacingLineSeg& a = m_pRacingLine->m_aSegments.get()[m_uiSeg];
    // On an open strip's last segment this is the same segment as a, so the blend returns its own
    // value.
    const NavRacingLineSeg& b =
        m_pRacingLine->m_aSegments.get()[m_pRacingLine->GetNext(static_cast<int>(m_uiSeg))];
    return safe ? Blend(a.m_fSafeRacingLine, b.m_fSafeRacingLine, m_fThroughSeg)
                : Blend(a.m_fRacingLine, b.m_fRacingLine, m_fThroughSeg);
}

void NavRacingLineLocation::GetTrackDir(KoVector3* out) const
{
    // Normalised after blending, since a mix of two differing directions is shorter than 1.
    if (m_pRacingLine != nullptr)
        *out = Unit(Blend(SegLink().m_vFromToNormal.Get(), NextLink().m_vFromToNormal.Get(), m_fThroughSeg));
}

void NavRacingLineLocation::GetTrackUp(KoVector3* out) const
{
    if (m_pRacingLine != nullptr)
        *out = Unit(Blend(SegLink().m_pFrom->m_vUp.Get(), NextLink().m_pFrom->m_vUp.Get(), m_fThroughSeg));
}

void NavRacingLineLocation::GetTrackSide(KoVector3* out) const
{
    if (m_pRacingLine == nullptr)
        return;
    auto side = [](const NavWaypointLink& l) {
        // The operand order fixes the sign: up (0,1,0) and forward (0,0,1) give (1,0,0), which
        // counts as leftward. Swapping them would exchange left and right in CalculateSides.
        return l.m_pFrom->m_vUp.Get().CrossProduct(l.m_vFromToNormal.Get());
    };
    *out = Unit(Blend(side(SegLink()), side(NextLink()), m_fThroughSeg));
}

void NavRacingLineLocation::GetMatrixOnSurface(KoMatrix44* m) const { GetMatrixOnSurface(m, m_fAcrossSeg, m_fThroughSeg); }

void NavRacingLineLocation::GetMatrixOnSurface(KoMatrix44* m, float across, float through) const
{
    if (m_pRacingLine == nullptr) {
        *m = KoMatrix44(KoVector4(1.0f, 0.0f, 0.0f, 0.0f), KoVector4(0.0f, 1.0f, 0.0f, 0.0f),
                        KoVector4(0.0f, 0.0f, 1.0f, 0.0f), KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
        return;
    }
    KoVector3 pos, up, dir;
    // The same across value at both ends keeps the point at a constant fraction of the road's
    // width as through changes.
    m_pRacingLine->GetPositionOnSurface(static_cast<int>(m_uiSeg), across, across, through, &pos, &up);
    GetTrackDir(&dir);
    *m = KoMatrix44(up.CrossProduct(dir).AsKoVector4V(), up.AsKoVector4V(), dir.AsKoVector4V(), pos.AsKoVector4P());
}

// Takes across from the argument but the segment and through from the location, so other lanes can
// be sampled without moving it.
KoVector3 NavRacingLineLocation::GetPositionOnRacinglineSurface(float across, KoVector3* normal) const
{
    KoVector3 pos(0.0f, 0.0f, 0.0f);
    if (m_pRacingLine == nullptr) {
        if (normal != nullptr)
            *normal = KoVector3(0.0f, 1.0f, 0.0f);
        return pos;
    }
    m_pRacingLine->GetPositionOnSurface(static_cast<int>(m_uiSeg), across, across, m_fThroughSeg, &pos, normal);
    return pos;
}

// Like GetPositionOnRacinglineSurface, but the point and normal come from the links'
// cross-sections.
KoVector3 NavRacingLineLocation::GetPointOnCrossSection(float across, KoVector3* normal) const
{
    KoVector3 pos(0.0f, 0.0f, 0.0f);
    if (m_pRacingLine == nullptr) {
        if (normal != nullptr)
            *normal = KoVector3(0.0f, 1.0f, 0.0f);
        return pos;
    }
    m_pRacingLine->GetPointOnCrossSection(static_cast<int>(m_uiSeg), across, across, m_fThroughSeg, &pos, normal);
    return pos;
}

// The start waypoint's flags hold for the whole segment; they are not blended and change when
// m_uiSeg does.
uint32_t NavRacingLineLocation::GetSurfaceFlags() const
{
    return m_pRacingLine == nullptr ? 0u : SegLink().m_pFrom->m_uiFlags;
}

bool NavRacingLineLocation::IsOnStickyTrack() const
{
    // Weak sticky track counts as sticky as well.
    return (GetSurfaceFlags() & (WAYPOINT_STICKY | WAYPOINT_WEAK_STICKY)) != 0;
}
bool NavRacingLineLocation::IsOnWeakStickyTrack() const { return (GetSurfaceFlags() & WAYPOINT_WEAK_STICKY) != 0; }
bool NavRacingLineLocation::IsOnDoubleGravity() const { return (GetSurfaceFlags() & WAYPOINT_DOUBLE_GRAVITY) != 0; }
bool NavRacingLineLocation::IsOnSpaceWarp() const { return (GetSurfaceFlags() & WAYPOINT_SPACE_WARP) != 0; }
bool NavRacingLineLocation::IsBoostAllowed() const
{
    // The flag forbids boost, so flags of 0 would read as allowed; the null test makes a location
    // without a line answer false. IsStuntsAllowed does the same.
    return m_pRacingLine != nullptr && (GetSurfaceFlags() & WAYPOINT_NO_BOOST) == 0;
}
bool NavRacingLineLocation::IsStuntsAllowed() const
{
    return m_pRacingLine != nullptr && (GetSurfaceFlags() & WAYPOINT_NO_STUNTS) == 0;
}
// No null test here: without a line the flags are 0, which gives the wanted default of allowed.
bool NavRacingLineLocation::IsRespottingAllowed() const { return (GetSurfaceFlags() & WAYPOINT_NO_RESPOT) == 0; }
bool NavRacingLineLocation::ShouldRespotForwards() const
{
    return (GetSurfaceFlags() & WAYPOINT_RESPOT_FORWARDS) != 0;
}

NavWaypoint* NavRacingLineLocation::GetWaypoint() const
{
    // The segment's start waypoint, even when through is close to 1.
    return m_pRacingLine == nullptr ? nullptr : SegLink().m_pFrom.get();
}

bool NavRacingLineLocation::IsWaypointOnRacingLine(const NavWaypoint* wp) const
{
    return m_pRacingLine != nullptr && m_pRacingLine->IsWaypointOnRacingLine(wp);
}

NavRacingLineRef* NavRacingLineLocation::FindRacingLineRef(const NavRacingLine* line) const
{
    // Looks up another line's reference on this segment's link, in the form ChangeRacingLine
    // takes.
    return m_pRacingLine == nullptr ? nullptr : SegLink().FindRacingLineRef(line);
}

void NavRacingLineLocation::ClearBigSearchRequestCount()
{
    // The limit and the overall maximum are not passed, so they outlast the clear.
    NavSearchBudget::Clear(ms_iBigSearchRequests, ms_iBigSearchRequestRecentPeak, GameTime::ms_uiFrameCount);
}

uint32_t NavRacingLineLocation::CalculateSides(float radius, float avoidRadius, KoVector3* left, KoVector3* right,
                                               KoVector3* leftAvoid, KoVector3* rightAvoid) const
{
    if (m_pRacingLine == nullptr) {
        const KoVector3 x(1.0f, 0.0f, 0.0f);
        *left = *leftAvoid = m_vWorldPos - x;
        *right = *rightAvoid = m_vWorldPos + x;
        return 0;
    }
    KoVector3 leftward;
    GetTrackSide(&leftward);
    *left = m_vWorldPos + leftward * KoFloatInVec(radius);
    *right = m_vWorldPos - leftward * KoFloatInVec(radius);
    *leftAvoid = m_vWorldPos + leftward * KoFloatInVec(avoidRadius);
    *rightAvoid = m_vWorldPos - leftward * KoFloatInVec(avoidRadius);
    const float width = GetTrackWidth();
    uint32_t flags = 0;
    // The radius is divided by the width to compare it with across: at 0.2 on a 20 m road, an
    // avoid radius of 3 reaches 0.05 and sets 0x1, while the right side reaches 0.35 and sets
    // nothing. On a narrow road both flags can be set.
    if (m_fAcrossSeg - avoidRadius / width < 0.1f)
        flags |= 0x1;
    if (m_fAcrossSeg + avoidRadius / width > 0.9f)
        flags |= 0x2;
    return flags;
}
