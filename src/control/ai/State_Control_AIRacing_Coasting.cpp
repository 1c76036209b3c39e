/*
 * Holds a racer near a set speed with a small machine of three states, accelerating, coasting and
 * braking, on top of the driver's line following. The entry sets the band round the target, and
 * each speed step picks the pedals from the current state before moving to the next one. The
 * second driver here reuses the machine with a lopsided band while a human's pad is disconnected,
 * and returns once it is back.
 */
#include "control/ai/State_Control_AIRacing_Coasting.h"

#include <algorithm>

#include "control/Control.h"
#include "framework/Message.h"
#include "track/nav/NavRacingLineTracker.h"

// True means the message is finished with, which includes the control-switch messages dropped
// here: MSG_AI_TO_HUMAN does not end this state as it ends the racing driver. OnMsg hands the rest
// straight to the base state.
bool State_Control_AIRacing_Coasting::OnSetSpeedMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType, {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, MSG_HUMAN_TO_AI, MSG_AI_TO_HUMAN}))
        return true;
    // The autopilots and the screen effects push over it as over the driver.
    if (IsOneOf(msg->m_eType, {MSG_SWITCH_AUTOPILOT_ON, MSG_SWITCH_AUTOPILOT_ONRAILS_ON, MSG_SWITCH_AUTOPILOT_ERRATIC_ON,
                               MSG_RACER_HIT_BY_SCREEN_FLIP, MSG_RACER_HIT_BY_RAINBOW})) {
        State_Control_AIRacing::OnMsg(msg);
        return true;
    }
    return false;
}

void State_Control_AIRacing_Coasting::OnMsg(Message* msg)
{
    if (!OnSetSpeedMsg(msg))
        State_Control_Base::OnMsg(msg);
}

void State_Control_AIRacing_Coasting::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_eRollingState = ACCELERATING;
    SetBand();
}

// A target of 20 gives 11.06 to 28.94. The limits are stored, so this must be called again after
// the target changes.
void State_Control_AIRacing_Coasting::SetBand()
{
    m_fTargetSpeedMpsMin = m_fTargetSpeedMps - kBandHalfWidth;
    m_fTargetSpeedMpsMax = m_fTargetSpeedMps + kBandHalfWidth;
}

void State_Control_AIRacing_Coasting::UpdateSpeed() { CoastingSpeedStep(); }

void State_Control_AIRacing_Coasting::CoastingSpeedStep()
{
    const float s = GetRacerSpeedMps();
    float accelerator = 0.0f, brake = 0.0f;
    switch (m_eRollingState) {
    case ACCELERATING:
        // With a target of 30 the throttle is full below 21.06, 0.5 at 25.53 and 0 from 30 up.
        accelerator = s < m_fTargetSpeedMps - kBandHalfWidth
                          ? 1.0f
                          : std::clamp((m_fTargetSpeedMps - s) / kBandHalfWidth, 0.0f, 1.0f);
        if (s > m_fTargetSpeedMpsMax)
            m_eRollingState = BRAKING;
        else if (s > m_fTargetSpeedMps)
            m_eRollingState = COASTING;
        break;
    // Both pedals stay at 0 right across the band. A racer with a target of 30 that coasts down
    // gets throttle again only below 21.06, which keeps the states from flickering round the
    // target.
    case COASTING:
        if (s > m_fTargetSpeedMpsMax)
            m_eRollingState = BRAKING;
        else if (s < m_fTargetSpeedMpsMin)
            m_eRollingState = ACCELERATING;
        break;
    case BRAKING:
        brake = 1.0f;
        // Tested before the upper limit, so a speed that drops through the whole band in one step
        // goes straight to accelerating.
        if (s < m_fTargetSpeedMpsMin)
            m_eRollingState = ACCELERATING;
        else if (s < m_fTargetSpeedMpsMax)
            m_eRollingState = COASTING;
        break;
    }
    m_pControlData->SetAccelerator(accelerator);
    m_pControlData->SetBrake(brake);
}

void State_Control_AIRacing_DisconnectedController::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_eRollingState = ACCELERATING;
    m_fTargetSpeedMps = kTargetSpeed;
    // The limits are set by hand because SetBand would make them symmetric. They become 58.11 and
    // 513.603, which leaves COASTING as the normal state above the target.
    m_fTargetSpeedMpsMin = kTargetSpeed - kBandHalfWidth;
    m_fTargetSpeedMpsMax = kTargetSpeed + kNoUpperLimit;
    // The driver's OnEnter does not touch these two, so time left over from a race start would
    // otherwise carry on here.
    m_fDezoZerTimeout = 0.0f;
    m_fNoSteeringTimeout = 0.0f;
    m_NavObjectCluster.m_uiIgnore |= NavObjectCluster::kIgnoreRacers | NavObjectCluster::kIgnorePositiveItems;
}

void State_Control_AIRacing_DisconnectedController::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pControl != nullptr && !m_pControl->m_bDisconnectedController)
        ReturnState();
}

void State_Control_AIRacing_DisconnectedController::UpdateSpeed()
{
    // The machine runs even when its pedals are replaced below, so its state keeps up with the
    // speed.
    CoastingSpeedStep();
    if (!m_pRacingLineTracker->IsRespottingAllowed()) {
        m_pControlData->SetAccelerator(1.0f);
        m_pControlData->SetBrake(0.0f);
    }
}

// The racer goes back to its human: out of the AI pack (the driver's exit)
// rather than entered into it again.
void State_Control_AIRacing_DisconnectedController::OnExit()
{
    State_Control_AIRacing::OnExit();
    // Clears the whole mask, not just the two flags that OnEnter added.
    m_NavObjectCluster.m_uiIgnore = 0;
    m_eRollingState = ACCELERATING;
    SetBand();
}
