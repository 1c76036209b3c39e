/*
 * Walks along a racing line, starting from a location's segment and its fraction through that
 * segment, to find respot places, points some metres away, landing times, jumps and the trackers
 * ahead. Segments sit in one array whose end joins its start, and the loops stop after one count
 * of segments, so zero lengths cannot keep them running. Point queries pass through
 * PointDownRacingLine, which settles segment and fraction before evaluating a spline, and
 * PlaceOnLine turns the result into a location. The lighting queries blend between the two
 * waypoints of the current link instead of walking. Without a racing line the queries return
 * early.
 */
#include <cmath>

#include "foundation/curves/SplineCatmullRom.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

using namespace Viff::NavData;

namespace {

// The horizon of the landing estimate, metres of racing line ahead.
constexpr float kLandingHorizon = 2000.0f;

float Length(const NavRacingLine& line, uint32_t s) { return line.m_aSegments.get()[s].m_fRacingLineLength; }

// Neither the link nor its waypoint is checked, so `s` must be below m_iSegments and both pointers
// must be set.
const NavWaypoint& StartOf(const NavRacingLine& line, uint32_t s) { return *line.m_aSegments.get()[s].m_pLink->m_pFrom; }

} // namespace

// Walks are bounded by one pass round the line: a line on which no segment
// allows respotting leaves the respot position where it started.
void NavRacingLineLocation::MoveToRespot(NavRacingLineLocation* out, float through, bool forwards) const
{
    *out = *this;
    // Set before the null check, so a copy without a racing line is centred across the road as
    // well.
    out->m_fAcrossSeg = 0.5f;
    if (m_pRacingLine == nullptr)
        return;
    // If the current place already allows respotting, the copy keeps its segment and fraction;
    // `through` applies only after a move to another segment.
    if (!out->IsRespottingAllowed()) {
        uint32_t s = m_uiSeg;
        for (int step = 0; step < m_pRacingLine->m_iSegments; ++step) {
            const int i = static_cast<int>(s);
            s = static_cast<uint32_t>(forwards ? m_pRacingLine->GetNext(i) : m_pRacingLine->GetPrev(i));
            if ((StartOf(*m_pRacingLine, s).m_uiFlags & WAYPOINT_NO_RESPOT) == 0) {
                out->m_uiSeg = s;
                out->m_fThroughSeg = through;
                break;
            }
        }
    }
    // The link mirrors the segment index and has to follow it. m_vWorldPos is not recomputed here
    // and still holds the copied position.
    out->m_pLink = m_pRacingLine->m_aSegments.get()[out->m_uiSeg].m_pLink;
}

void NavRacingLineLocation::GetForwardRespotPosition(NavRacingLineLocation* out) const
{
    MoveToRespot(out, 0.0f, true);
}

void NavRacingLineLocation::GetBackwardRespotPosition(NavRacingLineLocation* out) const
{
    // Going backwards, the part of the found segment nearest to the starting place is its end, so
    // the fraction is just short of 1.
    MoveToRespot(out, 0.99f, false);
}

void NavRacingLineLocation::GetRespotPosition(KoVector3* pos, KoVector3* dir, KoVector3* up, float* targetSpeed) const
{
    if (m_pRacingLine == nullptr)
        return;
    // The facing is the chord from the line's point here to the one 25 m on, which evens out small
    // bends.
    const KoVector3 a = GetPointDownRacingLine(0.0f, nullptr, nullptr);
    const KoVector3 b = GetPointDownRacingLine(25.0f, nullptr, nullptr);
    *dir = b - a;
    dir->Normalise();
    // For a unit d, (d x u) x d equals u - (d.u)d: the waypoint's up with its part along the
    // direction removed. It is not normalised again, so it has length 1 only when u is a unit
    // vector at right angles to d. The position is raised by this same vector.
    const NavWaypoint& start = StartOf(*m_pRacingLine, m_uiSeg);
    *up = dir->CrossProduct(start.m_vUp.Get()).CrossProduct(*dir);
    *pos = m_vWorldPos + *up;
    *targetSpeed = start.m_fTargetSpeed;
}

KoVector3 NavRacingLineLocation::PointDownRacingLine(const NavRacingLine& line, uint32_t seg, float through,
                                                     float distance, bool safe, uint32_t* segOut)
{
    const auto n = static_cast<uint32_t>(line.m_iSegments);
    uint32_t s = seg;
    float t = through;
    // A NaN or infinite distance skips the walk, and the point at the starting fraction is
    // returned.
    if (std::isfinite(distance)) {
        // Whole laps are dropped before walking. fmod keeps the sign, so the direction survives:
        // with a lap of 1000 m, -2300 becomes -300.
        const float lap = line.GetLengthUpTo(std::fabs(distance));
        if (lap > 0.0f && std::fabs(distance) > lap)
            distance = std::fmod(distance, lap);
        const bool forwards = distance >= 0.0f;
        float rest = std::fabs(distance);
        const float here = Length(line, s);
        // Metres left in this segment in the walking direction: at a quarter of a 40 m segment, 30
        // forwards or 10 backwards.
        const float room = forwards ? (1.0f - t) * here : t * here;
        if (rest <= room) {
            // A zero-length segment gets here only with nothing left to walk, and dividing by its
            // length must be avoided.
            if (here > 0.0f)
                t += forwards ? rest / here : -rest / here;
        } else {
            // From a quarter of a 40 m segment, 50 m forwards leaves 20, which in a following 50 m
            // segment gives t = 0.4. Going 25 m back leaves 15, and in a preceding 50 m segment t
            // = 1 - 0.3 = 0.7.
            rest -= room;
            s = forwards ? (s + 1) % n : (s + n - 1) % n;
            for (uint32_t step = 0; step < n && rest > Length(line, s); ++step) {
                rest -= Length(line, s);
                s = forwards ? (s + 1) % n : (s + n - 1) % n;
            }
            const float r = Length(line, s) > 0.0f ? rest / Length(line, s) : 0.0f;
            t = forwards ? r : 1.0f - r;
        }
    }
    auto point = [&line, safe](int i) {
        const NavRacingLineSeg& g = line.m_aSegments.get()[i];
        return safe ? g.m_vSafeRacingLine.Get() : g.m_vRacingLine.Get();
    };
    const int i = static_cast<int>(s);
    // The curve runs from this segment's point at t = 0 to the next one's at t = 1; the outer two
    // points only shape its tangents.
    const int next = line.GetNext(i);
    KoVector3 p;
    SplineCatmullRom(&p, point(line.GetPrev(i)), point(i), point(next), point(line.GetNext(next)), t);
    *segOut = s;
    return p;
}

// Line, segment and link are filled in before WorldToLocal gets the point. The sideways adjustment
// comes last, so the returned position includes it and can differ from `point`.
KoVector3 NavRacingLineLocation::PlaceOnLine(NavRacingLineLocation* out, NavRacingLine* line, uint32_t seg,
                                             const KoVector3& point, float* offset)
{
    out->m_pRacingLine = line;
    out->m_uiSeg = seg;
    out->m_pLink = line->m_aSegments.get()[seg].m_pLink;
    out->WorldToLocal(point);
    float none = 0.0f;
    out->AdjustAcrossSeg(offset != nullptr ? offset : &none);
    return out->m_vWorldPos;
}

KoVector3 NavRacingLineLocation::GetPointDownRacingLine(float distance, NavRacingLineLocation* out,
                                                        float* offset) const
{
    if (m_pRacingLine == nullptr) {
        // Clearing `out` keeps a caller from reading an older location as the answer.
        if (out != nullptr)
            out->Clear();
        return KoVector3(0.0f, 0.0f, 0.0f);
    }
    uint32_t seg = 0;
    const KoVector3 p = PointDownRacingLine(*m_pRacingLine, m_uiSeg, m_fThroughSeg, distance, false, &seg);
    return out == nullptr ? p : PlaceOnLine(out, m_pRacingLine, seg, p, offset);
}

// Each waypoint ahead is tried once: on a short lap the same waypoints would
// only come round again at the same horizontal distance.
float NavRacingLineLocation::EstimateTimeToLanding(const KoVector3& velocity, const KoVector3& acceleration) const
{
    if (m_pRacingLine == nullptr)
        return 0.0f;
    const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // Written as a negation so that NaN is turned away too; without horizontal speed the division
    // below has no meaning.
    if (!(horizontal > 0.0f))
        return 0.0f;
    const float half = 0.5f * acceleration.y;
    const auto n = static_cast<uint32_t>(m_pRacingLine->m_iSegments);
    // Distance along the line to the start of segment j, used only against the horizon. The flight
    // time uses the straight horizontal distance instead.
    float ahead = (1.0f - m_fThroughSeg) * Length(*m_pRacingLine, m_uiSeg);
    uint32_t j = (m_uiSeg + 1) % n;
    for (uint32_t step = 0; step < n && ahead < kLandingHorizon; ++step) {
        const NavWaypoint& w = StartOf(*m_pRacingLine, j);
        const KoVector3 to = w.m_vPos.Get() - m_vWorldPos;
        const float t = std::sqrt(to.x * to.x + to.z * to.z) / horizontal;
        // The landing is the first permitted waypoint that the flight would be below on reaching
        // it. At 20 m/s horizontally, 5 m/s up and -10 m/s2, a level waypoint 40 m off gives t = 2
        // and a height of 10 - 20 = -10, so 2 is returned; one 10 m off gives +1.25 and the search
        // goes on.
        if ((w.m_uiFlags & WAYPOINT_NO_LANDING) == 0 && m_vWorldPos.y + velocity.y * t + half * t * t < w.m_vPos.y)
            return t;
        ahead += Length(*m_pRacingLine, j);
        j = (j + 1) % n;
    }
    // Zero also stands for "no landing found", so callers cannot tell the two apart by value.
    return 0.0f;
}

bool NavRacingLineLocation::IsJumpWithinRange(float distance) const
{
    if (m_pRacingLine == nullptr)
        return false;
    uint32_t s = m_uiSeg;
    // The current segment counts in full, however far through it the location is. With 30 m
    // segments and a distance of 50, two segment starts are examined (50, 20, -10).
    for (int step = 0; step < m_pRacingLine->m_iSegments && distance > 0.0f; ++step) {
        if (StartOf(*m_pRacingLine, s).FindTrackMarker(NavTrackMarker::JUMP_START) != nullptr)
            return true;
        distance -= Length(*m_pRacingLine, s);
        s = static_cast<uint32_t>(m_pRacingLine->GetNext(static_cast<int>(s)));
    }
    return false;
}

namespace {

// Weight of setting `index` between the segment link's two waypoints.
template <typename Find, typename Blend>
float LightingLevel(const NavRacingLineLocation& l, uint32_t hash, Find find, Blend blend)
{
    const Navigation* nav = Navigation::s_pNavigation;
    if (l.m_pRacingLine == nullptr || nav == nullptr)
        return 0.0f;
    const int i = (nav->*find)(hash);
    if (i < 0)
        return 0.0f;
    const NavWaypointLink& link = *l.m_pRacingLine->m_aSegments.get()[l.m_uiSeg].m_pLink;
    // Dividing by 255 brings a full blend value to 1. Values of 51 and 255 seen from halfway give
    // 0.2 * 0.5 + 1 * 0.5 = 0.6.
    const float from = (link.m_pFrom.get()->*blend)[i] / 255.0f;
    const float to = (link.m_pTo.get()->*blend)[i] / 255.0f;
    return from * (1.0f - l.m_fThroughSeg) + to * l.m_fThroughSeg;
}

} // namespace

float NavRacingLineLocation::GetFogLevel(uint32_t settingHash) const
{
    // The finder and the blend array must be of the same kind, since the index from one is used in
    // the other.
    return LightingLevel(*this, settingHash, &Navigation::FindFogIndex, &NavWaypoint::m_aucFogBlend);
}

float NavRacingLineLocation::GetBloomLevel(uint32_t settingHash) const
{
    return LightingLevel(*this, settingHash, &Navigation::FindBloomIndex, &NavWaypoint::m_aucBloomBlend);
}

float NavRacingLineLocation::GetExposureLevel(uint32_t settingHash) const
{
    return LightingLevel(*this, settingHash, &Navigation::FindExposureIndex, &NavWaypoint::m_aucExposureBlend);
}

namespace {

// Bits of `ignore` add up: 0x5 leaves out racers and items flagged as a positive threat, while 0x2
// leaves out items whatever their threat.
bool Excluded(const NavRacingLineTracker& t, uint32_t ignore)
{
    const uint32_t flags = t.m_NavObjectInfo.m_uiFlags;
    const eNavObjectType type = t.m_NavObjectInfo.m_eType;
    if ((ignore & 0x1) != 0 && t.m_pRacer != nullptr)
        return true;
    if (t.m_pItem != nullptr &&
        ((ignore & 0x2) != 0 || ((ignore & 0x4) != 0 && (flags & NAVOBJ_THREAT_POSITIVE) != 0) ||
         ((ignore & 0x8) != 0 && (flags & NAVOBJ_THREAT_NEGATIVE) != 0)))
        return true;
    // A tracker without a racing line is left out whatever `ignore` says. The type bits apply
    // whether or not the tracker has an item.
    return t.m_locationCurrent.m_pRacingLine == nullptr || ((ignore & 0x10) != 0 && type == NAVOBJ_ZIPPER) ||
           ((ignore & 0x20) != 0 && type == NAVOBJ_PICKUP) || ((ignore & 0x40) != 0 && type == NAVOBJ_WEAPON);
}

} // namespace

// One pass round the line at most: every group ahead is visited once per
// search anyway.
void NavRacingLineLocation::VisitTrackersAhead(float distance, uint32_t ignore,
                                               void (*visit)(NavRacingLineTracker* tracker, void* context),
                                               void* context) const
{
    if (m_pRacingLine == nullptr)
        return;
    // Links can share a group. Stamping it with this search's number makes its trackers come up
    // once, not once per link.
    const uint32_t search = NavSpatialGroup::AllocateSearchID();
    const auto n = static_cast<uint32_t>(m_pRacingLine->m_iSegments);
    uint32_t s = m_uiSeg;
    for (uint32_t step = 0; step < n && distance > 0.0f; ++step) {
        const NavWaypointLink& link = *m_pRacingLine->m_aSegments.get()[s].m_pLink;
        NavSpatialGroup* group = link.m_pSpatialGroup;
        if (group != nullptr && group->m_uiLastSearchID != search) {
            // `visit` must not take the tracker out of its group: leaving sets m_pSpatialNext to
            // null, which would end this loop early. Positions are not compared, so trackers
            // behind the location but in its own group are offered too.
            for (NavRacingLineTracker* t = group->m_pTrackers; t != nullptr; t = t->m_pSpatialNext)
                if (!Excluded(*t, ignore))
                    visit(t, context);
            group->m_uiLastSearchID = search;
        }
        distance -= link.m_fLength;
        s = (s + 1) % n;
    }
}
