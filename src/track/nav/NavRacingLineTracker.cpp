/*
 * Keeps a moving object placed on a segment of a racing line and registered in the spatial group
 * of that segment's link. UpdatePosition drives this: it follows the current line, or searches the
 * lines through PickRandomSafeRacingLine when there is none, and only then updates the group, the
 * last safe location, the ignore timers and the line change event, which depend on the result.
 * Trackers are themselves the nodes of the group lists and of the global list, so they must leave
 * both before they die. The search counters are static and shared by all trackers.
 */
#include "track/nav/NavRacingLineTracker.h"

#include <cmath>
#include <limits>

#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "track/nav/Line3.h"
#include "track/nav/NavGameServices.h"
#include "track/nav/NavSearchBudget.h"

using namespace Viff::NavData;

// May be null; the code below checks it before use.
NavGameServices* NavGameServices::ms_pServices = nullptr;

NavRacingLineTracker* NavRacingLineTracker::ms_pGlobalList = nullptr;
int NavRacingLineTracker::ms_iTrackers = 0;
int NavRacingLineTracker::ms_iRandomSearchRequests = 0;
int NavRacingLineTracker::ms_iRandomSearchRequestLimit = 99999;
int NavRacingLineTracker::ms_iRandomSearchRequestMax = 0;
int NavRacingLineTracker::ms_iRandomSearchRequestRecentPeak = 0;

namespace {

// A lost tracker's search: the candidates (each counted three times), the
// squared distance from a segment's start edge within which a line is a
// candidate, and how near its road the position must lie.
constexpr int kMaxCandidates = 128;
// Squared metres, to be compared without a square root: 20 m from the start edge and 10 m from the
// road.
constexpr float kCandidateSq = 400.0f;
constexpr float kCandidateRoadSq = 100.0f;
// A move longer than this in one step searches the whole line.
constexpr float kJumpDistance = 10.0f;
// Racing-line permission bit of lines the AI keeps off when it can.
constexpr uint32_t kAvoidedByAI = 0x10;

} // namespace

// The initialiser reads the old list head before the body replaces it; the new tracker goes in
// front.
NavRacingLineTracker::NavRacingLineTracker() : m_pGlobalNext(ms_pGlobalList)
{
    ms_pGlobalList = this;
    ++ms_iTrackers;
}

NavRacingLineTracker::~NavRacingLineTracker()
{
    // Otherwise the group's list would still point at the destroyed tracker.
    LeaveSpatialGroup();
    // Walks the pointers that lead to each tracker, so the first entry is unlinked by the same
    // assignment as a later one.
    for (NavRacingLineTracker** link = &ms_pGlobalList; *link != nullptr; link = &(*link)->m_pGlobalNext)
        if (*link == this) {
            *link = m_pGlobalNext;
            --ms_iTrackers;
            break;
        }
}

void NavRacingLineTracker::JoinSpatialGroup(NavSpatialGroup* group)
{
    // Puts the tracker at the front of the group's list. Any earlier group must have been left
    // first, as its links are overwritten here.
    m_pSpatialGroup = group;
    m_pSpatialPrev = nullptr;
    m_pSpatialNext = group->m_pTrackers;
    if (m_pSpatialNext != nullptr)
        m_pSpatialNext->m_pSpatialPrev = this;
    group->m_pTrackers = this;
}

void NavRacingLineTracker::LeaveSpatialGroup()
{
    if (m_pSpatialGroup == nullptr)
        return;
    // Without a predecessor this tracker is the list's head, so the group itself has to be moved
    // on to the next one.
    if (m_pSpatialPrev != nullptr)
        m_pSpatialPrev->m_pSpatialNext = m_pSpatialNext;
    else
        m_pSpatialGroup->m_pTrackers = m_pSpatialNext;
    if (m_pSpatialNext != nullptr)
        m_pSpatialNext->m_pSpatialPrev = m_pSpatialPrev;
    // With the group null a repeated call returns at once, which lets several callers leave
    // without asking first.
    m_pSpatialGroup = nullptr;
    m_pSpatialPrev = nullptr;
    m_pSpatialNext = nullptr;
}

void NavRacingLineTracker::Reset()
{
    LeaveSpatialGroup();
    m_locationCurrent.Clear();
    m_locationLastSafe.Clear();
    m_pFixedRacingLine = nullptr;
    m_vDelta = KoVector3(0.0f, 0.0f, 0.0f);
    // With the old position at the origin, the next update's m_vDelta equals the new position. The
    // racer, permissions and search settings are not touched by a reset.
    m_vOldPos = KoVector3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kIgnoreEntries; ++i) {
        m_afIgnoreTimeout[i] = 0.0f;
        m_aeIgnore[i] = NOT_DECIDED;
    }
}

void NavRacingLineTracker::RemoveFromRacingLine()
{
    LeaveSpatialGroup();
    m_locationCurrent.Clear();
}

void NavRacingLineTracker::SetRacer(Racer* racer)
{
    m_pRacer = racer;
    // Without a racer or the services the previous top speed stays.
    if (racer != nullptr && NavGameServices::ms_pServices != nullptr)
        m_fMaxSpeed = NavGameServices::ms_pServices->GetTopSpeedMps(racer);
}

void NavRacingLineTracker::SetFixedRacingLine(NavRacingLine* line)
{
    // Pinning to the same line again must not throw away the place already found on it.
    if (line == m_pFixedRacingLine)
        return;
    m_pFixedRacingLine = line;
    // With no current line, the next update sees that the pinned line differs and searches all of
    // it; after unpinning it makes a random search instead.
    m_locationCurrent.m_pRacingLine = nullptr;
    m_locationCurrent.m_uiSeg = 0;
}

void NavRacingLineTracker::SetIgnoreState(int index, eIgnoreSetting setting, float timeout)
{
    if (index < 0 || index >= kIgnoreEntries)
        return;
    m_aeIgnore[index] = setting;
    m_afIgnoreTimeout[index] = timeout;
}

bool NavRacingLineTracker::IsAIDriven() const
{
    const NavGameServices* services = NavGameServices::ms_pServices;
    return m_pRacer != nullptr && services != nullptr && services->IsAIDriven(m_pRacer);
}

void NavRacingLineTracker::UpdatePosition(const KoVector3& pos)
{
    m_uiLastUpdate = GameTime::ms_uiLogicFrameCount;
    // Has to be taken before m_vOldPos is overwritten on the next line.
    m_vDelta = pos - m_vOldPos;
    m_vOldPos = pos;
    int limit = m_iSearchLimit != 0 ? m_iSearchLimit : NavRacingLineLocation::kUnboundedSearch;
    bool requireOnSurface = true;
    m_locationCurrent.m_vWorldPos = pos;

    // The object may be anywhere along a newly pinned line, so the search starts at segment 0, is
    // unbounded and does not insist on the surface.
    if (m_pFixedRacingLine != nullptr && m_pFixedRacingLine != m_locationCurrent.m_pRacingLine) {
        m_locationCurrent.m_pRacingLine = m_pFixedRacingLine;
        m_locationCurrent.m_uiSeg = 0;
        limit = NavRacingLineLocation::kUnboundedSearch;
        requireOnSurface = false;
    }
    const float across = m_locationCurrent.m_fAcrossSeg;
    // The forced search is for trackers off the sides of the road; the negated test lets NaN count
    // as off. With a mod value of 10 and a frame of 3 it comes at race frames 3, 13, 23 and so on.
    // The frame must be below the mod value to match.
    if (m_uiForceRandomSeachModValue != 0 && !(across >= 0.0f && across <= 1.0f) &&
        GameTime::GetRaceFrameCount() % m_uiForceRandomSeachModValue == m_uiForceRandomSeachFrame)
        PickRandomSafeRacingLine(pos, 0xFFFFFFFFu, 0.0f, 0.0f, nullptr);
    if (m_locationCurrent.m_pRacingLine != nullptr) {
        // After a jump such as a respot, the segments near the old one say little about the new
        // place.
        if (m_vDelta.GetLengthSquared().v > kJumpDistance * kJumpDistance)
            limit = NavRacingLineLocation::kUnboundedSearch;
        m_locationCurrent.UpdatePositionInternal(m_fSectorYRange, limit, m_iSectorLookBack, requireOnSurface);
    } else {
        PickRandomSafeRacingLine(pos, 0xFFFFFFFFu, 0.0f, 0.0f, nullptr);
    }

    NavSpatialGroup* group = nullptr;
    if (m_locationCurrent.m_pRacingLine != nullptr)
        group = m_locationCurrent.m_pRacingLine->m_aSegments.get()[m_locationCurrent.m_uiSeg].m_pLink->m_pSpatialGroup;
    // The lists are touched only when the group changes. A random search has already left the old
    // group, so the tracker is entered again here, even in the same one.
    if (group != m_pSpatialGroup) {
        LeaveSpatialGroup();
        if (group != nullptr)
            JoinSpatialGroup(group);
    }

    const float now = m_locationCurrent.m_fAcrossSeg;
    // Only a place between the road's edges replaces the last safe one, so while the object is off
    // the road the older place stays for respotting.
    if (m_bCanUpdateSafePosition && m_locationCurrent.m_pRacingLine != nullptr && now >= 0.0f && now <= 1.0f)
        m_locationLastSafe = m_locationCurrent;
    m_bRespotForwards = !m_locationLastSafe.IsRespottingAllowed() && m_locationLastSafe.ShouldRespotForwards();

    for (int i = 0; i < kIgnoreEntries; ++i) {
        // Undecided entries have no timer running. A timeout of 1.0 with frame times of 0.25 falls
        // back to NOT_DECIDED on the fourth update.
        if (m_aeIgnore[i] != IGNORING && m_aeIgnore[i] != NOT_IGNORING)
            continue;
        m_afIgnoreTimeout[i] -= GameTime::ms_fLastFrameTime;
        if (m_afIgnoreTimeout[i] <= 0.0f)
            m_aeIgnore[i] = NOT_DECIDED;
    }

    NavGameServices* services = NavGameServices::ms_pServices;
    if (services != nullptr && m_pRacer != nullptr && services->IsRacerInterpolationEnabled() &&
        services->IsLocallyControlled(m_pRacer)) {
        NavRacingLine* line = m_locationCurrent.m_pRacingLine;
        const Navigation* nav = Navigation::s_pNavigation;
        const int index = line != nullptr && nav != nullptr ? nav->GetRacingLineIndex(line) : -1;
        // An index of -1 means there is no line to report. The line is remembered below even when
        // no event goes out, so the same change is not looked at again next step.
        if (line != m_pCurrentRacingLine && index >= 0 && !services->IsTraffic(m_pRacer))
            services->SendChangeNavLineEvent(m_pRacer, index);
        m_pCurrentRacingLine = line;
    }
}

void NavRacingLineTracker::PickRandomSafeRacingLine(const KoVector3& pos, unsigned long permissionMask,
                                                    float trackDist, float trackDistWindow, NavRacingLine* avoidLine)
{
    const Navigation* nav = Navigation::s_pNavigation;
    if (nav == nullptr)
        return;
    const bool aiDriven = IsAIDriven();
    // When the budget refuses the search, the location is cleared instead of being left on a line
    // that may no longer fit.
    if (!NavSearchBudget::Take(ms_iRandomSearchRequests, ms_iRandomSearchRequestLimit, ms_iRandomSearchRequestMax,
                               ms_iRandomSearchRequestRecentPeak)) {
        m_locationCurrent.Clear();
        return;
    }
    m_locationCurrent.m_vWorldPos = pos;
    m_locationCurrent.m_uiSeg = 0;

    NavRacingLineLocation candidates[kMaxCandidates];
    int count = 0;
    NavRacingLineLocation special, closest;
    float closestSq = std::numeric_limits<float>::max();
    for (uint32_t i = 0; i < nav->m_uiRacingLines; ++i) {
        NavRacingLine& line = nav->m_aRacingLines.get()[i];
        // A line must share a bit with the tracker's own permissions and with the caller's mask.
        // With permissions of 7, a line with 0x10 alone is dropped and one with 0x12 passes.
        if ((line.m_uiPermissions & m_uiPermissions) == 0 || (line.m_uiPermissions & permissionMask) == 0)
            continue;
        float bestSq = std::numeric_limits<float>::max();
        int best = -1;
        for (int s = 0; s < line.m_iSegments; ++s) {
            const float start = line.m_aSegments.get()[s].m_pLink->m_pFrom->m_fTrackDist;
            // A window of zero or less turns this filter off. The distance is signed, hence fabs.
            if (trackDistWindow > 0.0f && std::fabs(Navigation::GetTrackDistTo(trackDist, start)) > trackDistWindow)
                continue;
            NavRacingLineLocation::CheckForBest(pos, &line, s, bestSq, best);
        }
        // Still -1 when no segment was accepted, for instance when all of them start outside the
        // window.
        if (best < 0)
            continue;
        NavRacingLineLocation here;
        here.m_pRacingLine = &line;
        here.m_uiSeg = static_cast<uint32_t>(best);
        here.WorldToLocal(pos);
        const bool avoided = aiDriven && ((line.m_uiPermissions & kAvoidedByAI) != 0 || &line == avoidLine);
        // The nearest line is kept whether or not the position lies on its road, as a fallback for
        // objects that are off every road.
        if (!avoided && bestSq < closestSq) {
            closest = here;
            closestSq = bestSq;
        }
        const bool onRoad = here.m_fAcrossSeg >= 0.0f && here.m_fAcrossSeg <= 1.0f && bestSq < kCandidateSq &&
                            (here.GetWorldPosInTrackSpace() - pos).GetLengthSquared().v < kCandidateRoadSq;
        // Room is needed for three entries at once: 42 lines fill 126 of the 128, and further ones
        // are passed over.
        if (!onRoad || count + 3 > kMaxCandidates)
            continue;
        if (avoided) {
            special = here;
        } else {
            // Every candidate is entered equally often, so the draw stays even: two lines give six
            // entries and three chances in six each.
            for (int k = 0; k < 3; ++k)
                candidates[count++] = here;
        }
    }
    // The new place may belong to another group; UpdatePosition joins the right one afterwards.
    LeaveSpatialGroup();

    // The flag is part of the location, which is overwritten as a whole below, so it is carried
    // across.
    const bool debugShowMe = m_locationCurrent.m_bDebugShowMe;
    // Falls from a random ordinary line under the object, to an avoided one under it, to the
    // nearest ordinary line, to none. RandGame is drawn from only when there are candidates, so
    // its sequence does not advance otherwise.
    if (count > 0)
        m_locationCurrent = candidates[RandGame.getRandMT_uint32_t() % static_cast<uint32_t>(count)];
    else if (special.m_pRacingLine != nullptr)
        m_locationCurrent = special;
    else if (closest.m_pRacingLine != nullptr)
        m_locationCurrent = closest;
    else
        m_locationCurrent.Clear();
    m_locationCurrent.m_bDebugShowMe = debugShowMe;
}

void NavRacingLineTracker::ClearRandomSearchRequestCount()
{
    // The counters are shared, so one call serves all trackers.
    NavSearchBudget::Clear(ms_iRandomSearchRequests, ms_iRandomSearchRequestRecentPeak, GameTime::ms_uiFrameCount);
}
