/*
 * Steps a racer through a respot: ChangeSubState does the work of entering a sub-state, and
 * OnUpdate decides when to move on. The move itself is only requested here, by pressing the respot
 * button in the control record. InstantRespot is the short cut for being covered or removed early;
 * it leaves RESPOT_COMPLETE behind, so the exit after it has nothing left to do. From entry until
 * the fade up, the racing line tracker is kept from updating its safe position.
 */
#include "control/states/State_Control_Respot.h"

#include "camera/effects/SnowManager.h"
#include "control/ControlGameServices.h"
#include "control/ControlHud.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/determinism/Determinism.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// The racer jumps back to safety: the snow round its view starts afresh.
void RespotResetSnow(const Racer* racer)
{
    if (racer == nullptr || racer->GetViewNumber() < 0 || !SnowManager::TrackHasSnow())
        return;
    SnowManager::Instance().ResetSnow(racer->GetViewNumber(), false);
}

} // namespace

void State_Control_Respot::OnMsg(Message* msg)
{
    if (msg->m_eType == MSG_RESPOT)
        return;
    State_Control_Base::OnMsg(msg);
}

void State_Control_Respot::OnEnter()
{
    State_Control_Base::OnEnter();
    ChangeSubState(RESPOT_START_DELAY);
    m_bForceExit = false;
    // Held off until the fade up or the exit, so that a place off the track is not taken as the
    // safe one to return to.
    if (m_pRacingLineTracker != nullptr)
        m_pRacingLineTracker->m_bCanUpdateSafePosition = false;
    if (m_pRacer != nullptr) {
        m_pRacer->SetRespotTime();
        ControlGameServices::Get().NotifyRacerOffCourse(m_pRacer->m_uRacerID);
    }
}

void State_Control_Respot::ChangeSubState(eSubState next)
{
    m_eSubState = next;
    switch (next) {
    case RESPOT_START_DELAY:
        m_fTimeout = kStartDelay;
        SetCameraFreeze(0);
        if (m_pRacer != nullptr && m_pRacer->GetViewNumber() >= 0)
            m_pRacer->TriggerAudioFallOutWorld();
        break;
    case RESPOT_FADING_DOWN:
        m_fTimeout = kFadeDown;
        PostHud(true);
        break;
    case RESPOT_RESPOSITION:
        if (m_pControlData != nullptr)
            m_pControlData->PressButton(ControlData::BUTTON_RESPOT);
        m_fTimeout = 0.0f;
        SetCameraFreeze(-1);
        RespotResetSnow(m_pRacer);
        break;
    case RESPOT_FADING_UP:
        // The fade up is not waited for: with zero left, the first update with a positive frame
        // time moves on to RESPOT_COMPLETE, and the one after that returns.
        m_fTimeout = 0.0f;
        CompleteRespot();
        if (m_pRacingLineTracker != nullptr)
            m_pRacingLineTracker->m_bCanUpdateSafePosition = true;
        PostHud(false);
        break;
    case RESPOT_COMPLETE:
        break;
    }
}

void State_Control_Respot::OnUpdate()
{
    // Set when the state was covered and finished early; back on top, it returns without running
    // another step.
    if (m_bForceExit) {
        ReturnState();
        return;
    }
    State_Control_Base::OnUpdate();
    MonitorRacingLine();
    switch (m_eSubState) {
    case RESPOT_START_DELAY:
    case RESPOT_FADING_DOWN:
    case RESPOT_FADING_UP:
        // Time past the end is not carried over, as ChangeSubState sets the next timeout afresh.
        // With 0.1 s frames the 0.25 s delay goes 0.15, 0.05, -0.05 and ends on the third update.
        // The cast needs the enumerators to stay consecutive and in running order.
        m_fTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fTimeout < 0.0f)
            ChangeSubState(static_cast<eSubState>(m_eSubState + 1));
        break;
    case RESPOT_RESPOSITION:
        ChangeSubState(RESPOT_FADING_UP);
        break;
    case RESPOT_COMPLETE:
        ReturnState();
        break;
    }
}

void State_Control_Respot::InstantRespot()
{
    m_bForceExit = true;
    // Before the reposition, the button press and the snow reset are still owed; from
    // RESPOT_RESPOSITION on they have been done, and pressing again would ask for a second move.
    switch (m_eSubState) {
    case RESPOT_START_DELAY:
    case RESPOT_FADING_DOWN:
        SetCameraFreeze(-1);
        if (m_pControlData != nullptr)
            m_pControlData->PressButton(ControlData::BUTTON_RESPOT);
        RespotResetSnow(m_pRacer);
        CompleteRespot();
        // The fade-down message went out: its stop must follow.
        if (m_eSubState == RESPOT_FADING_DOWN)
            PostHud(false);
        break;
    case RESPOT_RESPOSITION:
        CompleteRespot();
        PostHud(false);
        break;
    case RESPOT_FADING_UP:
        CompleteRespot();
        break;
    case RESPOT_COMPLETE:
        break;
    }
    // Done: the exit that follows must not respot a second time.
    m_eSubState = RESPOT_COMPLETE;
}

void State_Control_Respot::OnExit()
{
    State_Control_Base::OnExit();
    // After a normal finish the sub-state is already RESPOT_COMPLETE, so this only sets
    // m_bForceExit.
    InstantRespot();
    if (m_pRacingLineTracker != nullptr)
        m_pRacingLineTracker->m_bCanUpdateSafePosition = true;
}

void State_Control_Respot::OnGosub() { InstantRespot(); }

void State_Control_Respot::CompleteRespot() const
{
    if (m_pRacer == nullptr)
        return;
    m_pRacer->SetRacerCollisionsTimeout(kCollisionGrace);
    // The other consoles hear of a respot from the console driving the racer
    // only: a copy of another console's racer respotted here says nothing.
    if (m_pRacer->IsLocalControl())
        m_pRacer->SendActionEvent(Determinism::EVENT_RACER_ACTION_RESPOT);
}

void State_Control_Respot::SetCameraFreeze(int32_t freeze) const { SetChaseCameraFreeze(m_pRacer, freeze); }

void State_Control_Respot::PostHud(bool start) const
{
    const bool special = m_iGenericData == kSpecialMoveCause;
    const char* key = start ? (special ? "HUD_RESPOTRACERSTART_ZORP" : "HUD_RESPOTRACERSTART")
                            : (special ? "HUD_RESPOTRACERSTOP_ZORP" : "HUD_RESPOTRACERSTOP");
    PostRacerHudMessage(key, m_pRacer);
}
