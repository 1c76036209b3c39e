/*
 * Drives an AI racer after its race has ended by leaving the driving to the base racing state and
 * changing only the speed scaler around it. OnEnter saves the scaler, OnUpdate holds it and then
 * moves it towards 1.0, and OnExit writes the saved value back, so entry and exit must come in
 * pairs.
 */
#include "control/ai/State_Control_AIRacing_Finish.h"

#include <algorithm>

#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"

namespace {

constexpr uint32_t kRaceChannel = 0x10u;

} // namespace

void State_Control_AIRacing_Finish::OnMsg(Message* msg)
{
    switch (msg->m_eType) {
    case MSG_RACE_COMPLETED:
    case MSG_RACE_ELIMINATED:
    case MSG_RACE_TIMEUP:
        DebugTTYPrint(kRaceChannel,
                      "State_Control_AIRacing_Finish() - Just received message %s again. Ignoring it, but are you "
                      "spamming me?\n",
                      MessageManager::GetName(msg->m_eType));
        break;
    default:
        State_Control_AIRacing::OnMsg(msg);
        break;
    }
}

void State_Control_AIRacing_Finish::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_fOriginalScale = m_fTargetSpeedScaler;
    m_fTimeout = kHoldTime;
    m_fSpeedScalerTarget = 1.0f;
    m_fSpeedScalerRate = kScalerRate;
    if (m_pControlData != nullptr) {
        // UpdateGadgets(), which releases these buttons in the base state, is empty here, so a
        // button held on entry would not be let go there.
        m_pControlData->ReleaseButton(ControlData::BUTTON_FIRE);
        m_pControlData->ReleaseButton(ControlData::BUTTON_STUNT);
    }
    m_iBeeps = 0;
    m_bHornOn = false;
}

void State_Control_AIRacing_Finish::OnUpdate()
{
    const float dt = GameTime::ms_fLastFrameTime;
    if (m_fTimeout > 0.0f) {
        m_fTimeout -= dt;
    } else {
        const float step = m_fSpeedScalerRate * dt;
        // Clamping stops a step from passing the target: 0.8 reaches 1.0 two seconds after the
        // three-second hold.
        if (m_fTargetSpeedScaler < m_fSpeedScalerTarget)
            m_fTargetSpeedScaler = std::min(m_fTargetSpeedScaler + step, m_fSpeedScalerTarget);
        else
            m_fTargetSpeedScaler = std::max(m_fTargetSpeedScaler - step, m_fSpeedScalerTarget);
    }
    State_Control_AIRacing::OnUpdate();
}

void State_Control_AIRacing_Finish::OnExit()
{
    State_Control_AIRacing::OnExit();
    m_fTargetSpeedScaler = m_fOriginalScale;
}
