#include "framework/GameTime.h"
#include "track/NavData.h"
#include "track/NavSearchBudget.h"

namespace Viff::NavData {

void Navigation::Update()
{
    NavSearchBudget::Clear(ms_iNearestWaypointSearchRequests, ms_iNearestWaypointSearchRequestRecentPeak,
                           GameTime::ms_uiFrameCount);
}

} // namespace Viff::NavData
