/*
 * Runs a restart as a timed sequence inside OnUpdate, where each case also does the work of
 * entering the next sub-state. The restart button goes down as the fade down ends and up again on
 * the following update. Messages that ask for another restart, a respot or a change of control are
 * swallowed meanwhile.
 */
#include "control/states/State_Control_Restart.h"

#include "control/ControlHud.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "racer/Racer.h"

void State_Control_Restart::OnMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType,
                {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL,
                 MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT, MSG_RACE_PODIUM, MSG_RESPOT,
                 MSG_RESTART}))
        return;
    State_Control_Base::OnMsg(msg);
}

void State_Control_Restart::OnEnter()
{
    State_Control_Base::OnEnter();
    m_eSubState = RESTART_START_DELAY;
    m_fTimeout = kStartDelay;
    SetChaseCameraFreeze(m_pRacer, 0);
    if (m_pRacer != nullptr) {
        m_pRacer->SetRespotTime();
        if (m_pRacer->GetViewNumber() >= 0)
            m_pRacer->TriggerAudioFallOutWorld();
    }
}

void State_Control_Restart::OnUpdate()
{
    State_Control_Base::OnUpdate();
    MonitorRacingLine();
    switch (m_eSubState) {
    case RESTART_START_DELAY:
        // At 0.1 s frames 0.25 falls to 0.15, 0.05 and -0.05, so the third update starts the fade,
        // whose 0.5 s is then counted in full.
        m_fTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fTimeout < 0.0f) {
            m_eSubState = RESTART_FADING_DOWN;
            m_fTimeout = kFadeDown;
            PostRacerHudMessage("HUD_RESTARTRACERSTART", m_pRacer);
        }
        break;
    case RESTART_FADING_DOWN:
        m_fTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fTimeout < 0.0f) {
            m_eSubState = RESTART_RESPOSITION;
            if (m_pControlData != nullptr)
                m_pControlData->PressButton(ControlData::BUTTON_RESTART);
            m_fTimeout = 0.0f;
            if (m_pRacer != nullptr)
                m_pRacer->SetRacerCollisionsTimeout(kCollisionGrace);
            SetChaseCameraFreeze(m_pRacer, -1);
        }
        break;
    // Needs a sub-state of its own: releasing the button in the update that pressed it would leave
    // the racer nothing to see.
    case RESTART_RESPOSITION:
        m_eSubState = RESTART_FADING_UP;
        if (m_pControlData != nullptr)
            m_pControlData->ReleaseButton(ControlData::BUTTON_RESTART);
        m_fTimeout = 0.0f;
        PostRacerHudMessage("HUD_RESTARTRACERSTOP", m_pRacer);
        break;
    case RESTART_FADING_UP:
        // m_fTimeout is 0 on arrival, so the state returns on the first update with a positive
        // frame time.
        m_fTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fTimeout < 0.0f)
            ReturnState();
        break;
    }
}
