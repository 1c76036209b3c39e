/*
 * Steers a racer along a position across the track that is set from outside, using the driver's
 * pipeline with recovery and racing-line changes turned off. Each step takes a point ahead on the
 * racing line, shifts it sideways by the wanted amount within the lock range, and blends it with
 * the driver's own offset point. The driver's speed step still runs, and a non-zero override then
 * replaces its pedals.
 */
#include "control/ai/State_Control_AIRacing_AutopilotOnRails.h"

#include <algorithm>

#include "framework/Message.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

void State_Control_AIRacing_AutopilotOnRails::OnMsg(Message* msg)
{
    if (msg->m_eType == MSG_SWITCH_AUTOPILOT_ONRAILS_OFF || msg->m_eType == MSG_RESPOT) {
        ReturnState(msg);
        return;
    }
    State_Control_AIRacing::OnMsg(msg);
}

void State_Control_AIRacing_AutopilotOnRails::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    // The fallback to 0 covers an entry that the driver's OnEnter gave up for want of a racer or
    // tracker.
    m_fUserAcrossTrackTarget =
        m_pRacer != nullptr && m_pRacingLineTracker != nullptr ? m_pRacingLineTracker->m_locationCurrent.m_fAcrossSeg
                                                                 : 0.0f;
    m_fRailsToRacingLineBlend = 0.0f;
    m_fBlendIn = 0.5f;
    m_fSpeedOverride = 0.0f;
    m_bRelativeToRacingLine = false;
    m_fLockMin = 0.0f;
    m_fLockMax = 1.0f;
}

void State_Control_AIRacing_AutopilotOnRails::UpdateSteeringTarget()
{
    m_fSteerTargetDist = std::clamp(GetRacerSpeedMps(), kMinTargetDist, kMaxTargetDist);
    NavRacingLineLocation ahead;
    float offset = m_fRacingLineOffset;
    // The point lies half the clamped distance ahead: 20 m at 40 m/s, and 5 m at 5 m/s because of
    // the lower clamp.
    const KoVector3 onLine =
        m_pRacingLineTracker->GetPointDownRacingLine(0.5f * m_fSteerTargetDist, &ahead, &offset, nullptr, true);
    // Across the corridor from -1 (left edge) to 1 (right edge).
    const float across = 2.0f * ahead.m_fAcrossSeg - 1.0f;
    // With the line at 0.6 of the width, across is 0.2; a user target of 0.75 adds 0.5 and gives
    // 0.7. On a track 20 m wide that is a shift of 5 m to the right. std::clamp needs m_fLockMin
    // to be no greater than m_fLockMax.
    const float wanted =
        std::clamp(across + (2.0f * m_fUserAcrossTrackTarget - 1.0f), 2.0f * m_fLockMin - 1.0f, 2.0f * m_fLockMax - 1.0f);
    const float lateral = 0.5f * ahead.GetTrackWidth() * (wanted - across);
    const KoVector3 onRails = ahead.m_vWorldPos + ahead.m_vLeftToRightNormal * KoFloatInVec(lateral);
    m_vSteerTarget = onRails * KoFloatInVec(1.0f - m_fRailsToRacingLineBlend) +
                     onLine * KoFloatInVec(m_fRailsToRacingLineBlend);
}

void State_Control_AIRacing_AutopilotOnRails::UpdateSpeed()
{
    State_Control_AIRacing::UpdateSpeed();
    // An override of -0.4 gives brake 0.4 and accelerator 0. UpdateControlMode runs later in the
    // update, so a drift can still overwrite these pedals.
    if (m_fSpeedOverride > 0.0f) {
        m_pControlData->SetAccelerator(m_fSpeedOverride);
        m_pControlData->SetBrake(0.0f);
    } else if (m_fSpeedOverride < 0.0f) {
        m_pControlData->SetAccelerator(0.0f);
        m_pControlData->SetBrake(-m_fSpeedOverride);
    }
}
