/*
 * Answers questions about where a tracker is on its racing line and plans motion along that line.
 * Queries about position, direction, zones and light levels go through GetBestValidLocation, which
 * falls back from the current location to the last safe one, so they keep answering while the
 * current one has no line. Segment lookups, the look-ahead walks and the on-track test start from
 * the current location alone, while respotting uses the last safe one alone. Nothing here assigns
 * to the tracker's own fields; results leave through return values and out pointers.
 */
#include <cmath>
#include <limits>

#include "framework/GameTime.h"
#include "track/nav/Line3.h"
#include "track/nav/NavGameServices.h"
#include "track/nav/NavRacingLineTracker.h"

using namespace Viff::NavData;

namespace {

// Brake as hard as possible.
constexpr float kFullBrake = -100.0f;
// Target speed fractions above this count as no limit.
constexpr float kFullTargetSpeed = 0.95f;

} // namespace

// The current location wins whenever it has a racing line, even if the last safe one has one too.
// The result points into this tracker, so it follows later changes to that member and must not
// outlive the tracker. Null means that neither location has a line.
const NavRacingLineLocation* NavRacingLineTracker::GetBestValidLocation() const
{
    if (m_locationCurrent.m_pRacingLine != nullptr)
        return &m_locationCurrent;
    return m_locationLastSafe.m_pRacingLine != nullptr ? &m_locationLastSafe : nullptr;
}

NavRacingLine* NavRacingLineTracker::GetBestValidRacingLine() const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->m_pRacingLine : nullptr;
}

// A zero vector stands for no location, so a caller that must tell this from the world origin has
// to test GetBestValidLocation itself.
KoVector3 NavRacingLineTracker::GetWorldPos() const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->m_vWorldPos : KoVector3(0.0f, 0.0f, 0.0f);
}

float NavRacingLineTracker::GetTrackDist() const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->GetTrackDist() : 0.0f;
}

// On false, out is left as it was, so its contents count only when the result is true.
bool NavRacingLineTracker::GetTrackDir(KoVector3* out) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    if (l == nullptr)
        return false;
    l->GetTrackDir(out);
    return true;
}

// The zone queries: no location gives 0 and false.
#define NAV_TRACKER_ZONE_QUERY(type, name, none)              \
    type NavRacingLineTracker::name() const                   \
    {                                                         \
        const NavRacingLineLocation* l = GetBestValidLocation(); \
        return l != nullptr ? l->name() : none;               \
    }
// Each line expands to a whole const method that forwards to the location method of the same name,
// so a new zone query needs that name on NavRacingLineLocation too. The third argument is the
// answer when there is no location.
NAV_TRACKER_ZONE_QUERY(uint32_t, GetSurfaceFlags, 0u)
NAV_TRACKER_ZONE_QUERY(bool, IsOnStickyTrack, false)
NAV_TRACKER_ZONE_QUERY(bool, IsOnWeakStickyTrack, false)
NAV_TRACKER_ZONE_QUERY(bool, IsOnDoubleGravity, false)
NAV_TRACKER_ZONE_QUERY(bool, IsOnSpaceWarp, false)
NAV_TRACKER_ZONE_QUERY(bool, IsBoostAllowed, false)
NAV_TRACKER_ZONE_QUERY(bool, IsStuntsAllowed, false)
#undef NAV_TRACKER_ZONE_QUERY

bool NavRacingLineTracker::IsJumpWithinRange(float distance) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr && l->IsJumpWithinRange(distance);
}

bool NavRacingLineTracker::IsWaypointOnRacingLine(const NavWaypoint* wp) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr && l->IsWaypointOnRacingLine(wp);
}

NavRacingLineRef* NavRacingLineTracker::FindRacingLineRef(const NavRacingLine* line) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->FindRacingLineRef(line) : nullptr;
}

float NavRacingLineTracker::GetRacingLineOffset() const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->GetRacingLineOffset(false) : 0.0f;
}

float NavRacingLineTracker::GetFogLevel(uint32_t settingHash) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->GetFogLevel(settingHash) : 0.0f;
}

float NavRacingLineTracker::GetBloomLevel(uint32_t settingHash) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->GetBloomLevel(settingHash) : 0.0f;
}

float NavRacingLineTracker::GetExposureLevel(uint32_t settingHash) const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    return l != nullptr ? l->GetExposureLevel(settingHash) : 0.0f;
}

void NavRacingLineTracker::VisitTrackersAhead(float distance, uint32_t ignore,
                                              void (*visit)(NavRacingLineTracker* tracker, void* context),
                                              void* context) const
{
    if (const NavRacingLineLocation* l = GetBestValidLocation())
        l->VisitTrackersAhead(distance, ignore, visit, context);
}

// The velocity comes from this tracker's last movement even when the location that interprets it
// is the last safe one.
float NavRacingLineTracker::GetTrackSpeedMps() const
{
    const NavRacingLineLocation* l = GetBestValidLocation();
    if (l == nullptr)
        return 0.0f;
    KoVector3 velocity;
    GetLinearVelocityMps(&velocity);
    return l->GetTrackSpeedMps(velocity);
}

// Looks only at the current location, since a last safe place says nothing about being on the road
// now. The fraction across the segment counts as on track from 0 to 1 with both edges included;
// 1.01 is off.
bool NavRacingLineTracker::IsOnTrack() const
{
    const float across = m_locationCurrent.m_fAcrossSeg;
    return m_locationCurrent.m_pRacingLine != nullptr && across >= 0.0f && across <= 1.0f;
}

NavRacingLineSeg* NavRacingLineTracker::GetCurrentSeg() const { return GetOffsetSegFromCurrent(0); }

NavRacingLineSeg* NavRacingLineTracker::GetNextSeg() const { return GetOffsetSegFromCurrent(1); }

NavRacingLineSeg* NavRacingLineTracker::GetOffsetSegFromCurrent(int offset) const
{
    const NavRacingLine* line = m_locationCurrent.m_pRacingLine;
    if (line == nullptr)
        return nullptr;
    // The modulo wraps past the last segment whether or not the line loops: on a line of 10
    // segments, segment 9 with offset 1 gives segment 0. Walks that must stop at the end of a
    // strip use GetNext instead.
    const uint32_t s = (m_locationCurrent.m_uiSeg + static_cast<uint32_t>(offset)) % static_cast<uint32_t>(line->m_iSegments);
    return &line->m_aSegments.get()[s];
}

float NavRacingLineTracker::EstimateTimeToLanding(const KoVector3& velocity, const KoVector3& acceleration) const
{
    return m_locationCurrent.EstimateTimeToLanding(velocity, acceleration);
}

bool NavRacingLineTracker::IsRespottingAllowed() const
{
    return m_locationLastSafe.m_pRacingLine != nullptr && m_locationLastSafe.IsRespottingAllowed();
}

// Works from the last safe location and leaves all four outputs untouched when that has no line.
// The spot is found first, forwards or backwards, because position, direction, up and target speed
// are all read from it.
bool NavRacingLineTracker::GetRespotPosition(KoVector3* pos, KoVector3* dir, KoVector3* up, float* targetSpeed) const
{
    if (m_locationLastSafe.m_pRacingLine == nullptr)
        return false;
    NavRacingLineLocation spot;
    if (m_bRespotForwards)
        m_locationLastSafe.GetForwardRespotPosition(&spot);
    else
        m_locationLastSafe.GetBackwardRespotPosition(&spot);
    // The two 0.5 arguments are fixed, so only the segment and the fraction through it vary with
    // the spot.
    spot.m_pRacingLine->GetPositionOnSurface(static_cast<int>(spot.m_uiSeg), 0.5f, 0.5f, spot.m_fThroughSeg, pos,
                                             nullptr);
    spot.GetTrackDir(dir);
    // Crossing twice with dir keeps only the part of the waypoint's up that is square to dir. With
    // dir (0,0,1) and up (0,1,0) the first product is (-1,0,0) and the second (0,1,0) again. pos
    // is then raised by that vector, so up must be worked out before the position is final.
    const NavWaypoint& start = *spot.m_pRacingLine->m_aSegments.get()[spot.m_uiSeg].m_pLink->m_pFrom;
    *up = dir->CrossProduct(start.m_vUp.Get()).CrossProduct(*dir);
    *pos += *up;
    *targetSpeed = start.m_fTargetSpeed;
    return true;
}

// A tracker without any location counts as being at track distance 0, on either side of the
// comparison.
float NavRacingLineTracker::GetTrackDistTo(const NavRacingLineTracker* other) const
{
    return Navigation::GetTrackDistTo(GetTrackDist(), other->GetTrackDist());
}

float NavRacingLineTracker::GetTrackDistTo(float trackDist) const
{
    return Navigation::GetTrackDistTo(GetTrackDist(), trackDist);
}

// One pass round the line at most.
float NavRacingLineTracker::GetDistFrom(float lookAhead, const KoVector3& pos) const
{
    const NavRacingLine* line = m_locationCurrent.m_pRacingLine;
    if (line == nullptr)
        return 0.0f;
    float bestSq = std::numeric_limits<float>::infinity();
    float side = 0.0f;
    int s = static_cast<int>(m_locationCurrent.m_uiSeg);
    for (int step = 0; step < line->m_iSegments && lookAhead > 0.0f; ++step) {
        const int next = line->GetNext(s);
        if (next == s)
            break; // the end of a strip
        // The stretch runs from this segment's racing line point to the next one's, and the side
        // is kept only for the nearest stretch so far, so sign and distance belong to the same
        // piece of line.
        const NavRacingLineSeg& seg = line->m_aSegments.get()[s];
        const KoVector3 a = seg.m_vRacingLine.Get();
        const KoVector3 b = line->m_aSegments.get()[next].m_vRacingLine.Get();
        const float sq = Line3::GetSqDistanceToLimited(a, b, pos);
        if (sq < bestSq) {
            bestSq = sq;
            const KoVector3 leftward = seg.m_pLink->m_pFrom->m_vUp.Get().CrossProduct(b - a);
            side = leftward.DotProduct(pos - a).v;
        }
        // The whole length is taken off even for the first segment, however far through it the
        // tracker is. With lookAhead 25 and segments of 10, three segments are measured.
        lookAhead -= seg.m_fRacingLineLength;
        s = next;
    }
    if (!(bestSq < std::numeric_limits<float>::infinity()))
        return 0.0f;
    const float distance = std::sqrt(bestSq);
    return side < 0.0f ? distance : -distance;
}

// A null from means the tracker's own current location. A from that has no line gives null and is
// not replaced by the current location.
const NavRacingLineLocation* NavRacingLineTracker::StartOf(const NavRacingLineLocation* from) const
{
    const NavRacingLineLocation* start = from != nullptr ? from : &m_locationCurrent;
    return start->m_pRacingLine != nullptr ? start : nullptr;
}

// Without a start, out is cleared and offset is not written. With a null out only the point is
// worked out, and offset is again left alone; otherwise PlaceOnLine fills both and supplies the
// returned point.
KoVector3 NavRacingLineTracker::GetPointDownRacingLine(float distance, NavRacingLineLocation* out, float* offset,
                                                       const NavRacingLineLocation* from, bool safe) const
{
    const NavRacingLineLocation* start = StartOf(from);
    if (start == nullptr) {
        if (out != nullptr)
            out->Clear();
        return KoVector3(0.0f, 0.0f, 0.0f);
    }
    uint32_t seg = 0;
    const KoVector3 p = NavRacingLineLocation::PointDownRacingLine(*start->m_pRacingLine, start->m_uiSeg,
                                                                   start->m_fThroughSeg, distance, safe, &seg);
    return out == nullptr ? p : NavRacingLineLocation::PlaceOnLine(out, start->m_pRacingLine, seg, p, offset);
}

KoVector3 NavRacingLineTracker::GetPointDownRacingLineWithCollision(float distance, NavRacingLineLocation* out,
                                                                    float* offset, const NavRacingLineLocation* from,
                                                                    bool safe) const
{
    const NavRacingLineLocation* start = StartOf(from);
    if (start == nullptr) {
        if (out != nullptr)
            out->Clear();
        return KoVector3(0.0f, 0.0f, 0.0f);
    }
    NavRacingLine& line = *start->m_pRacingLine;
    // What is left of the current segment. Three quarters through a segment of length 20 this is
    // 5, so a distance of up to 5 stays in the segment and takes the plain path, with no look at
    // the no-landing flag.
    const float room = (1.0f - start->m_fThroughSeg) * line.m_aSegments.get()[start->m_uiSeg].m_fRacingLineLength;
    if (!(distance > room))
        return GetPointDownRacingLine(distance, out, offset, from, safe);
    uint32_t seg = 0;
    KoVector3 p = NavRacingLineLocation::PointDownRacingLine(line, start->m_uiSeg, start->m_fThroughSeg, distance,
                                                             safe, &seg);
    // Past segments where nothing may stop, to the start of the first
    // where something may; one pass round the line at most.
    const auto n = static_cast<uint32_t>(line.m_iSegments);
    bool moved = false;
    for (uint32_t step = 0;
         step < n && (line.m_aSegments.get()[seg].m_pLink->m_pFrom->m_uiFlags & WAYPOINT_NO_LANDING) != 0; ++step) {
        // If segments 8 and 9 of 10 are flagged and the point fell in 8, the search ends at 0. If
        // all are flagged, it comes back round to where it began.
        seg = (seg + 1) % n;
        moved = true;
    }
    // The old point lies in a skipped segment, so it is taken again at the very start of the
    // segment found.
    if (moved)
        p = NavRacingLineLocation::PointDownRacingLine(line, seg, 0.0f, 0.0f, safe, &seg);
    return out == nullptr ? p : NavRacingLineLocation::PlaceOnLine(out, &line, seg, p, offset);
}

// A look-ahead beyond a lap is cut to one lap, so the walk ends.
float NavRacingLineTracker::SetAccel(float* accel, float lookAhead, float targetScale) const
{
    const NavRacingLine* line = m_locationCurrent.m_pRacingLine;
    if (line == nullptr)
        return 1.0f;
    const NavGameServices* services = NavGameServices::ms_pServices;
    const float step = GameTime::ms_fLogicTime.v;
    // GetSpeed is per logic step here, so dividing by the step length gives a speed per second.
    // With no services, racer or step, the speed is taken as 0.
    const float speed = services != nullptr && m_pRacer != nullptr && step > 0.0f
                            ? services->GetSpeed(m_pRacer) / step
                            : 0.0f;
    const float frame = GameTime::ms_fLastFrameTime;
    // The acceleration that takes `speed` to `target` over `ahead` metres.
    auto limit = [accel, speed, frame](float target, float ahead) {
        if (ahead <= 0.0f) {
            *accel = kFullBrake;
        } else if (ahead >= 1.0f) {
            *accel = std::fmin(*accel, (target - speed) * (speed + 0.5f * (target - speed)) / ahead);
        } else if (frame > 0.0f) {
            *accel = std::fmin(*accel, (target - speed) / frame);
        }
    };

    const float lap = line->GetLengthUpTo(lookAhead);
    if (lookAhead > lap)
        lookAhead = lap;
    float ahead = 0.0f, lowest = 1.0f;
    float through = m_locationCurrent.m_fThroughSeg;
    int s = static_cast<int>(m_locationCurrent.m_uiSeg);
    // The first segment may be only part used, so a full lap can need one step more than there are
    // segments. The segment that uses up lookAhead still has its far end checked.
    for (int steps = 0; steps <= line->m_iSegments && lookAhead > 0.0f; ++steps) {
        const float part = (1.0f - through) * line->m_aSegments.get()[s].m_fRacingLineLength;
        ahead += part;
        lookAhead -= part;
        through = 0.0f;
        const int next = line->GetNext(s);
        if (next == s) { // the end of a strip: stop there
            limit(0.0f, ahead);
            break;
        }
        // The limit belongs to the start of the next segment, which is the point that ahead has
        // just reached.
        float f = line->m_aSegments.get()[next].m_pLink->m_pFrom->m_fTargetSpeed;
        if (f > kFullTargetSpeed)
            f = 1.0f;
        // Recorded before the factor of 10 goes in, so the returned fraction never exceeds 1.
        lowest = std::fmin(lowest, f);
        if (f == 1.0f)
            f = 10.0f; // no practical limit
        limit(m_fMaxSpeed * f * targetScale, ahead);
        // Nothing farther on can ask for more than full braking, so the walk ends early.
        if (*accel <= kFullBrake)
            break;
        s = next;
    }
    return lowest;
}

// Writes the velocity and returns its length. A frame time of 0 gives a zero vector rather than a
// division by zero.
float NavRacingLineTracker::GetLinearVelocityMps(KoVector3* out) const
{
    const float frame = GameTime::ms_fLastFrameTime;
    *out = frame > 0.0f ? m_vDelta / KoFloatInVec(frame) : KoVector3(0.0f, 0.0f, 0.0f);
    return out->GetLength().v;
}

// Lower priority first, then lower threat, then the smaller type.
bool NavRacingLineTracker::IsLowerPriority(const NavRacingLineTracker* other) const
{
    const uint32_t a = m_NavObjectInfo.m_uiFlags, b = other->m_NavObjectInfo.m_uiFlags;
    if ((a & NAVOBJ_PRIORITY_MASK) != (b & NAVOBJ_PRIORITY_MASK))
        return (a & NAVOBJ_PRIORITY_MASK) < (b & NAVOBJ_PRIORITY_MASK);
    if ((a & NAVOBJ_THREAT_MASK) != (b & NAVOBJ_THREAT_MASK))
        return (a & NAVOBJ_THREAT_MASK) < (b & NAVOBJ_THREAT_MASK);
    return static_cast<uint32_t>(m_NavObjectInfo.m_eType) < static_cast<uint32_t>(other->m_NavObjectInfo.m_eType);
}

// The bound is inclusive: at logic frame 100 with frames 3, an update in frame 97 counts and one
// in 96 does not.
bool NavRacingLineTracker::UpdatedRecently(unsigned frames) const
{
    return m_uiLastUpdate >= GameTime::ms_uiLogicFrameCount - frames;
}
