#include "control/ai/AIGadgetType.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/State_Control_AIRacing.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

using Viff::NavData::NavTrackMarker;

// A boosting racer faster than this passes a boost junction by: it needs no
// dash to make it.
constexpr float kBoostingFastEnough = 80.0f;

} // namespace

void State_Control_AIRacing::UpdateConditionalJunctions()
{
    const Viff::NavData::NavWaypoint* from = FromWaypoint(*m_pRacingLineTracker);
    if (from == nullptr)
        return;
    const AIGadgetType* gadget = AIGadgetType::Find(m_pRacer->m_uGadgetTypeHash);
    for (uint32_t i = 0; i < from->m_uiTrackMarkers; ++i) {
        const NavTrackMarker* marker = from->m_apTrackMarkers.get()[i].get();
        if (marker == nullptr || (marker->m_eType != NavTrackMarker::BOOST_FIRE &&
                                  marker->m_eType != NavTrackMarker::WEAPON_FIRE))
            continue;
        // Only a junction whose far end lies on this racer's line asks anything.
        const NavTrackMarker* linked = marker->m_pLinkedTrackMarker.get();
        if (linked == nullptr || !m_pRacingLineTracker->IsWaypointOnRacingLine(linked->m_pWaypoint.get()))
            continue;
        bool canFire;
        if (marker->m_eType == NavTrackMarker::BOOST_FIRE) {
            if (m_pRacer->GetIsBoosting() && GetRacerSpeedMps() > kBoostingFastEnough)
                continue;
            canFire = gadget != nullptr && gadget->m_eRole == AIGadgetType::DASH;
        } else {
            canFire = gadget != nullptr && gadget->IsMissile();
        }
        if (canFire) {
            m_bForceGadgetToFire = true;
        } else {
            // The branch needs what the racer does not hold: take another.
            NavRacingLineTracker& tracker = *m_pRacingLineTracker;
            tracker.PickRandomSafeRacingLine(tracker.GetWorldPos(), kAnyRacingLine, 0.0f, 0.0f,
                                             tracker.m_locationCurrent.m_pRacingLine);
            m_fChangeRacingLineTimeout = Rand(Behaviour().m_fSwapRacingLineTimeMin, Behaviour().m_fSwapRacingLineTimeMax);
        }
    }
}
