/*
 * Resets the navigation search counters at each Circuit::UpdateLogicAlways, so that requests are
 * counted afresh per step; the waypoint counter also has a recent peak kept.
 */
#include "framework/GameTime.h"
#include "track/NavData.h"
#include "track/NavRacingLineLocation.h"
#include "track/NavRacingLineTracker.h"
#include "track/NavSearchBudget.h"

namespace Viff::NavData {

void Navigation::Update()
{
    NavRacingLineTracker::ClearRandomSearchRequestCount();
    NavRacingLineLocation::ClearBigSearchRequestCount();
    NavSearchBudget::Clear(ms_iNearestWaypointSearchRequests, ms_iNearestWaypointSearchRequestRecentPeak,
                           GameTime::ms_uiFrameCount);
}

} // namespace Viff::NavData
