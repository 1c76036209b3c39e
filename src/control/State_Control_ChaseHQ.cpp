/*
 * Drives an AI racer along the racing line and fires its gadget on a countdown. Entering the state
 * selects the behaviour profile and sets the first delay. Each gadget update then runs the delay
 * down, presses fire and draws a new one.
 */
#include "control/State_Control_ChaseHQ.h"

#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kChaseBehaviour = Hash("ChaseHQ");
constexpr uint32_t kMineThreeShot = Hash("Gadget_Mine_3_Shot");
constexpr float kFirstShotDelay = 0.5f;
constexpr float kThreeShotGrace = -2.0f;

} // namespace

void State_Control_ChaseHQ::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    if (m_pControl != nullptr)
        m_pControl->SetProfileBehaviour(kChaseBehaviour);
    if (m_pRacer != nullptr)
        m_pRacer->m_bOnGadgetPickupNewOverridesOld = false;
    m_fGadgetTimeout = kFirstShotDelay;
}

void State_Control_ChaseHQ::UpdateBehaviour() { FollowRacingLine(true); }

void State_Control_ChaseHQ::UpdateGadgets()
{
    ControlData& record = *m_pControlData;
    if (m_fGadgetTimeout > 0.0f) {
        record.ReleaseButton(ControlData::BUTTON_DOWN);
        record.ReleaseButton(ControlData::BUTTON_FIRE);
    }
    // Keeps falling while the racer is airborne, so an overdue shot goes off at the first update
    // on the ground.
    m_fGadgetTimeout -= GameTime::ms_fLastFrameTime;
    if (m_fGadgetTimeout >= 0.0f || m_pRacer->IsAirborne())
        return;
    m_bForceGadgetToFire = false;
    const bool leading = ControlGameServices::Get().GetCurrentPosition(m_pRacer->m_uRacerID) == 0;
    AddGadgetEvent("UpdateGadgets() - Forced to fire");
    record.PressButton(ControlData::BUTTON_FIRE);
    // A row of three mines is given time to go before the next decision.
    if (leading && m_pRacer->m_uGadgetTypeHash == kMineThreeShot && m_fGadgetTimeout >= kThreeShotGrace)
        return;
    m_fGadgetTimeout = Rand(1.0f, 2.5f);
}
