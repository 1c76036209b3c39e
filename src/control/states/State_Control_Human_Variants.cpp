/*
 * Steers a rolling ball: the ordinary human update runs first, then its axes, accelerator and
 * brake in the record are replaced by tilt values, the axes corrected for the slope. The state
 * ends on its off message or on a respot, either of which is passed to ReturnState.
 */
#include <algorithm>

#include "control/ControlPadSlots.h"
#include "control/states/State_Control_Human.h"
#include "foundation/maths/KoMatrix44.h"
#include "framework/Message.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Surface flags on which the ball rolls against world up: double gravity
// and weak sticky track.
constexpr uint32_t kSurfaceWorldUp = 0x1 | 0x20;

} // namespace

void State_Control_Human_Orbitop::OnMsg(Message* msg)
{
    if (msg->m_eType == MSG_SWITCH_ORBITOP_OFF || msg->m_eType == MSG_RESPOT) {
        ReturnState(msg);
        return;
    }
    State_Control_Human::OnMsg(msg);
}

void State_Control_Human_Orbitop::OnUpdate()
{
    State_Control_Human::OnUpdate();
    if (m_pControlData == nullptr || m_pRacingLineTracker == nullptr)
        return;
    const float x = SlotValue(kSlotSteering);
    const float y = SlotValue(kSlotUpDown);
    // World up seen from the slope under the ball.
    float ax = 0.0f, az = 0.0f;
    if ((m_pRacingLineTracker->GetSurfaceFlags() & kSurfaceWorldUp) == 0) {
        KoMatrix44 surface;
        m_pRacingLineTracker->m_locationCurrent.GetMatrixOnSurface(&surface);
        // On level ground both values are 0; where one is 0.3, a centred input gives -0.3 and an
        // input of 0.3 cancels it.
        ax = surface.GetRowX().y;
        az = surface.GetRowZ().y;
    }
    m_pControlData->SetLeftRight(x - ax);
    m_pControlData->SetUpDown(y - az);
    // The raw input is split by sign, without the slope: 0.6 gives at least 0.6 accelerator, -0.4
    // at least 0.4 brake.
    m_pControlData->SetAccelerator(std::max(SlotValue(kSlotAccel1), std::clamp(y, 0.0f, 1.0f)));
    m_pControlData->SetBrake(std::max(std::max(SlotValue(kSlotBrake1), SlotValue(kSlotBrake2)), -std::clamp(y, -1.0f, 0.0f)));
}
