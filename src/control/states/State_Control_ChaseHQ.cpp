/*
 * Keeps a racer in this state supplied with an endless gadget and fires it on a random rhythm,
 * choosing the gadget by whether the racer holds first place. OnEnter hands out the mission's
 * weapon and starts a countdown; UpdateGadgets runs that countdown, presses fire once it has
 * passed zero and picks the gadget for the next round. The gadget hash kept on the racer tells
 * each decision what it was left with.
 */
#include "control/states/State_Control_ChaseHQ.h"

#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "control/ControlItemServices.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

constexpr uint32_t kChaseBehaviour = Hash("ChaseHQ");
constexpr uint32_t kBullitSingle = Hash("Gadget_Bullit_Single");
constexpr uint32_t kMineSingle = Hash("Gadget_Mine_Single");
constexpr uint32_t kMineThreeShot = Hash("Gadget_Mine_3_Shot");
constexpr float kFirstShotDelay = 0.5f;
constexpr float kThreeShotGrace = -2.0f;
constexpr float kGadgetReuse = 0.5f;
// A row of three mines is laid only away from the road's edges.
constexpr float kRowEdgeMin = 0.2f;
constexpr float kRowEdgeMax = 0.8f;

} // namespace

void State_Control_ChaseHQ::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    if (m_pControl != nullptr)
        m_pControl->SetProfileBehaviour(kChaseBehaviour);
    if (m_pRacer != nullptr) {
        ControlItemServices::Get().AddGadgetsInfinite(*m_pRacer, ControlGameServices::Get().GetMissionAIWeapon(),
                                                      kGadgetReuse);
        m_pRacer->m_bOnGadgetPickupNewOverridesOld = false;
    }
    m_fGadgetTimeout = kFirstShotDelay;
}

void State_Control_ChaseHQ::UpdateBehaviour() { FollowRacingLine(true); }

// The chasers fire shots without end; the leader drops mines, now and then
// a row of three.
void State_Control_ChaseHQ::UpdateGadgets()
{
    ControlData& record = *m_pControlData;
    // Tested before the countdown is lowered, so a press made on the step that set a new delay is
    // let go on the next one.
    if (m_fGadgetTimeout > 0.0f) {
        record.ReleaseButton(ControlData::BUTTON_DOWN);
        record.ReleaseButton(ControlData::BUTTON_FIRE);
    }
    // The timer may run on below zero: in the air no shot is made, and the wait ends on the first
    // step back on the ground.
    m_fGadgetTimeout -= GameTime::ms_fLastFrameTime;
    if (m_fGadgetTimeout >= 0.0f || m_pRacer->IsAirborne())
        return;
    m_bForceGadgetToFire = false;
    ControlItemServices& items = ControlItemServices::Get();
    const bool leading = ControlGameServices::Get().GetCurrentPosition(m_pRacer->m_uRacerID) == 0;
    const uint32_t held = m_pRacer->m_uGadgetTypeHash;
    if (leading && held == kBullitSingle)
        items.AddGadgetsInfinite(*m_pRacer, kMineSingle, kGadgetReuse);
    AddGadgetEvent("UpdateGadgets() - Forced to fire");
    record.PressButton(ControlData::BUTTON_FIRE);
    // With the row held the timer is not restarted at once, so fire is pressed again on each
    // grounded step while it falls from 0 to -2, about two seconds.
    if (leading && held == kMineThreeShot) {
        // The row is given time to go before the next decision.
        if (m_fGadgetTimeout < kThreeShotGrace) {
            m_fGadgetTimeout = Rand(1.0f, 2.5f);
            items.AddGadgetsInfinite(*m_pRacer, kMineSingle, kGadgetReuse);
        }
        return;
    }
    m_fGadgetTimeout = Rand(1.0f, 2.5f);
    if (!leading) {
        if (held != kBullitSingle)
            items.AddGadgetsInfinite(*m_pRacer, kBullitSingle, kGadgetReuse);
    } else if (held == kBullitSingle) {
        items.AddGadgetsInfinite(*m_pRacer, kMineSingle, kGadgetReuse);
    } else if (held == kMineSingle) {
        // No tracker gives 0, which fails the lower bound, so a single mine is chosen. At 0.5
        // across, a row comes up half the time; at 0.1 never.
        const float across = m_pRacingLineTracker != nullptr ? m_pRacingLineTracker->m_locationCurrent.m_fAcrossSeg : 0.0f;
        const bool row = RandGame.getRandMT_uint32_t() % 2 == 0 && across > kRowEdgeMin && across < kRowEdgeMax;
        items.AddGadgetsInfinite(*m_pRacer, row ? kMineThreeShot : kMineSingle, kGadgetReuse);
    }
}
