/*
 * Gives the recovery states a shared view of their racer against the racing line, plus the
 * steering and message handling they have in common. A state fills a frame with Read at each step,
 * picks a target point down the line and passes both to the steering function. A failed Read
 * leaves the frame untouched, so its axes mean nothing for that step.
 */
#include "control/ai/AIRecoveryFrame.h"

#include <algorithm>
#include <cmath>

#include "control/ai/AIProfiles.h"
#include "control/Control.h"
#include "control/states/State_Control_Base.h"
#include "framework/Message.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Within this of straight ahead the recovery steers straight on.
const float kStraightAheadSin = std::sin(0.0174533f);

} // namespace

bool AIRecoveryFrame::Read(const State_Control_Base& state)
{
    const NavRacingLineTracker& tracker = *state.m_pRacingLineTracker;
    const Viff::NavData::NavRacingLineSeg* seg = tracker.GetCurrentSeg();
    if (seg == nullptr)
        return false;
    Racer& racer = *state.m_pRacer;
    // The matrix is rebuilt only on demand; without this the axes and position could be those of
    // an earlier pose.
    if (racer.m_bWorldTransformDirty)
        racer.BuildWorldTransform();
    const KoMatrix44& body = racer.GetWorldTransform();
    forward = body.GetRowZ().AsKoVector3();
    position = body.GetRowW().AsKoVector3();
    acrossSeg = tracker.m_locationCurrent.m_fAcrossSeg;
    // Without a link, along and across keep the values the frame already had, which are the +Z and
    // +X defaults in a new one.
    if (const Viff::NavData::NavWaypointLink* link = seg->m_pLink.get()) {
        along = link->m_vFromToNormal.Get();
        across = (link->m_vRight.Get() - link->m_vLeft.Get()).SafeGetNormalised();
    }
    return true;
}

KoVector3 AIPointDownRacingLine(const State_Control_Base& state, float distance)
{
    NavRacingLineLocation out;
    float offset = 0.0f;
    state.m_pRacingLineTracker->GetPointDownRacingLine(distance, &out, &offset, nullptr, false);
    return out.m_vWorldPos;
}

float AISteerTowardsPoint(const State_Control_Base& state, const AIRecoveryFrame& frame, const KoVector3& target,
                          float forwardSpeed)
{
    if (forwardSpeed < 0.0f)
        return 0.0f;
    const KoVector3 to = target - frame.position;
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    if (!(flat > 0.0f))
        return 0.0f;
    // The target direction turned a quarter in the ground plane, so its dot product with the
    // heading is a signed sine. Heading +Z with the target along +X gives d = 1 and a result of
    // -scale, limited to -1.
    const KoVector3 perpendicular(-to.z / flat, 0.0f, to.x / flat);
    const float d = perpendicular.DotProduct(frame.forward).v;
    if (std::fabs(d) <= kStraightAheadSin)
        return 0.0f;
    const AIProfile_Handling* handling = state.m_pControl->GetProfileHandling();
    // Without a handling profile the scale is 0 and the racer is not steered.
    const float scale = handling != nullptr ? handling->m_fSteeringScaleFactor : 0.0f;
    return std::clamp(-d * scale, -1.0f, 1.0f);
}

bool AIRecoveryPassesAutopilotOff(StateBase& state, Message* msg)
{
    switch (msg->m_eType) {
    case MSG_SWITCH_AUTOPILOT_OFF:
    case MSG_SWITCH_AUTOPILOT_ONRAILS_OFF:
    case MSG_SWITCH_AUTOPILOT_ERRATIC_OFF:
        // The state has been left at this point, so a caller that gets true must not handle the
        // message again.
        state.ReturnState(msg);
        return true;
    default:
        return false;
    }
}
