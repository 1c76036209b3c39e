/*
 * Turns the racing line ahead and the projected instances into one doubly linked list of slices in
 * track order, then runs the route search over it. BuildSlices lays down the racing-line slices
 * first and threads the obstacles in between them; PlotRoute searches the list and empties the
 * slice pool again. Both need m_pPOVTracker to be on a racing line, which OnUpdate checks
 * beforehand. Obstacle slices point at their instances, so the instances must stay allocated until
 * PlotRoute returns.
 */
#include "control/avoidance/NavObjectCluster.h"
#include "control/avoidance/NavObjectInstance.h"
#include "control/avoidance/NavObjectSearch.h"
#include "control/avoidance/NavObjectSearchSlice.h"
#include "track/nav/NavRacingLineTracker.h"

using namespace Viff::NavData;

namespace {

// A racing-line slice at the start of `link`.
void SetRacingLine(NavObjectSearchSlice* slice, const NavWaypointLink& link, float trackDist)
{
    // Fills only what racing-line slices share; the caller still has to set the middle point and
    // both limits.
    slice->m_eSliceType = RACINGLINE;
    slice->m_uiFlags = NavObjectSearchSlice::kMiddleUsable;
    slice->m_fTrackDist = trackDist;
    slice->m_vUp = link.m_pFrom->m_vUp.Get();
    slice->m_vLeftToRightNormal = link.m_vFromToNormal.Get().CrossProduct(slice->m_vUp);
}

// Links `slice` in before `next` (at the end when null).
void InsertBefore(NavObjectSearchSlice* slice, NavObjectSearchSlice* next, NavObjectSearchSlice** start,
                  NavObjectSearchSlice** end)
{
    // In an empty list both neighbours are null, so the slice becomes start and end at once.
    NavObjectSearchSlice* prev = next != nullptr ? next->m_pPrev : *end;
    slice->m_pPrev = prev;
    slice->m_pNext = next;
    (prev != nullptr ? prev->m_pNext : *start) = slice;
    (next != nullptr ? next->m_pPrev : *end) = slice;
}

} // namespace

// The racer's own slice, then one at the start of each segment less than
// 250 m ahead, then each obstacle within 250 m before the first slice it
// does not lie beyond. The instances are sorted first; obstacle slices stop
// at the first instance not ahead of the racer (or too far), and when the
// slice pool runs dry.
int NavObjectCluster::BuildSlices(float* offset)
{
    // The obstacle loop below moves its cursor forwards only and stops at the first instance out
    // of range, so it depends on this order.
    m_pInstances = SortInstances(m_pInstances);
    m_pSlicesStart = m_pSlicesEnd = nullptr;
    const NavRacingLineTracker& viewer = *m_pPOVTracker;
    const NavRacingLineLocation& here = viewer.m_locationCurrent;
    const NavRacingLine& line = *here.m_pRacingLine;
    const float racerDist = viewer.GetTrackDist();

    NavObjectSearchSlice* start = NavObjectSearchSlice::Allocate();
    // Both list ends are still null here, which makes PlotRoute skip the search and leave the
    // route as it was.
    if (start == nullptr)
        return 0;
    const NavWaypointLink& own = *line.m_aSegments.get()[here.m_uiSeg].m_pLink;
    SetRacingLine(start, own, racerDist);
    // The plan starts from where the racer really is, not from the racing line's own point.
    start->m_vMiddle = here.m_vWorldPos;
    start->m_vLimitLeft = own.m_vRacingLineLimitLeft.Get();
    start->m_vLimitRight = own.m_vRacingLineLimitRight.Get();
    InsertBefore(start, nullptr, &m_pSlicesStart, &m_pSlicesEnd);

    int s = static_cast<int>(here.m_uiSeg);
    // The step count bounds the walk to one lap, since a closed line never runs out of next
    // segments.
    for (int step = 0; step < line.m_iSegments; ++step) {
        const int next = line.GetNext(s);
        if (next == s)
            break; // the end of an open line
        s = next;
        const NavRacingLineSeg& seg = line.m_aSegments.get()[s];
        const NavWaypointLink& link = *seg.m_pLink;
        const float dist = link.m_pFrom->m_fTrackDist;
        const float ahead = Navigation::GetTrackDistTo(racerDist, dist);
        // With the racer at 100 m, a segment starting at 349 m is kept and one at 350 m ends the
        // walk.
        if (!(ahead > 0.0f && ahead < kPlanDistance))
            break;
        NavObjectSearchSlice* slice = NavObjectSearchSlice::Allocate();
        // A dry pool only shortens the plan; the slices already linked remain usable.
        if (slice == nullptr)
            break;
        SetRacingLine(slice, link, dist);
        slice->m_vMiddle = link.GetPositionOnSurface(seg.GetRacingLineAcross(offset), nullptr, nullptr);
        slice->m_vLimitLeft = link.m_vLeft.Get();
        slice->m_vLimitRight = link.m_vRight.Get();
        InsertBefore(slice, nullptr, &m_pSlicesStart, &m_pSlicesEnd);
    }

    int objects = 0;
    NavObjectSearchSlice* cursor = m_pSlicesStart;
    for (NavObjectInstance* instance = m_pInstances; instance != nullptr; instance = instance->m_pClusterNext) {
        const float dist = instance->m_locCurrent.GetTrackDist();
        const float ahead = Navigation::GetTrackDistTo(racerDist, dist);
        if (!(ahead > 0.0f && ahead <= kPlanDistance))
            break;
        // With slices at 100, 120 and 140 m, an obstacle at 130 m stops the cursor at 140 and goes
        // in before it. One at 135 m then finds the cursor still there and lands behind the first,
        // so track order holds.
        while (cursor != nullptr && Navigation::GetTrackDistTo(cursor->m_fTrackDist, dist) > 0.0f)
            cursor = cursor->m_pNext;
        // Obstacles past the last racing-line slice are left out. The list therefore always ends
        // in a racing-line slice, and the racer's own slice stays first because every obstacle
        // accepted lies ahead of it.
        if (cursor == nullptr)
            break;
        NavObjectSearchSlice* slice = NavObjectSearchSlice::Allocate();
        if (slice == nullptr)
            break;
        slice->m_pObject = instance;
        slice->m_fTrackDist = dist;
        slice->m_vLeft = instance->m_vLeftAvoid;
        slice->m_vRight = instance->m_vRightAvoid;
        slice->m_vLeftToRightNormal = (slice->m_vRight - slice->m_vLeft).SafeGetNormalised();
        if (const NavWaypoint* waypoint = instance->m_locCurrent.GetWaypoint())
            slice->m_vUp = waypoint->m_vUp.Get();
        // A positive object may be driven through, so its middle is usable too; any other can only
        // be passed on the left or right.
        if ((instance->m_pTracker->m_NavObjectInfo.m_uiFlags & NAVOBJ_THREAT_POSITIVE) != 0) {
            slice->m_eSliceType = POSTIVE;
            slice->m_vMiddle = (slice->m_vLeft + slice->m_vRight) * KoFloatInVec(0.5f);
            slice->m_uiFlags = NavObjectSearchSlice::kLeftUsable | NavObjectSearchSlice::kMiddleUsable |
                               NavObjectSearchSlice::kRightUsable;
        } else {
            slice->m_eSliceType = NEGATIVE;
            slice->m_uiFlags = NavObjectSearchSlice::kLeftUsable | NavObjectSearchSlice::kRightUsable;
        }
        // A squeezed side keeps its usable flag; the mark is added to it, not put in its place.
        if ((instance->m_uiFlags & NavObjectInstance::kNearLeftEdge) != 0)
            slice->m_uiFlags |= NavObjectSearchSlice::kLeftSqueezed;
        if ((instance->m_uiFlags & NavObjectInstance::kNearRightEdge) != 0)
            slice->m_uiFlags |= NavObjectSearchSlice::kRightSqueezed;
        InsertBefore(slice, cursor, &m_pSlicesStart, &m_pSlicesEnd);
        ++objects;
    }
    return objects;
}

void NavObjectCluster::PlotRoute(float* offset)
{
    const int objects = BuildSlices(offset);
    if (m_pSlicesStart != nullptr) {
        NavObjectSearch search;
        search.m_vStart = m_pPOVTracker->m_locationCurrent.m_vWorldPos;
        // The goal comes from the furthest slice, so it moves nearer when the walk was cut short.
        search.m_vGoal = m_pSlicesEnd->GetGoalPoint();
        search.GenerateRoute(&m_Route, m_pSlicesStart, m_pSlicesEnd, objects);
    }
    if (m_bFullDebugRender)
        OnRenderDebug();
    // This empties the whole shared pool, so the list ends are cleared with it; a later
    // OnRenderDebug then finds no slices and draws just the route.
    NavObjectSearchSlice::FreeAll();
    m_pSlicesStart = m_pSlicesEnd = nullptr;
}
