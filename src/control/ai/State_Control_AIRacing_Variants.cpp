/*
 * Variants of the AI driver that mostly let the base step run and then adjust what it wrote. The
 * order matters: the fade-out replaces the accelerator and the screen flip scales the steering
 * only after the base has set them. Their updates test m_pRacer again after the base call, before
 * they use it.
 */
#include "control/ai/State_Control_AIRacing_Variants.h"

#include <algorithm>

#include "framework/GameTime.h"
#include "framework/Message.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kFlipStatus = (1u << RacerBody::kStatusScreenFlip) | (1u << RacerBody::kStatusTornadoFlip);
constexpr uint32_t kRainbowStatus = 1u << RacerBody::kStatusRainbow;

} // namespace

// Releasing the button, rather than doing nothing, also ends a press that was still held when this
// state took over.
void State_Control_AIRacing_Pacifist::UpdateGadgets() { m_pControlData->ReleaseButton(ControlData::BUTTON_FIRE); }

void State_Control_AIRacing_Fadeout::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_fEntrySpeed = GetRacerSpeedMps();
}

void State_Control_AIRacing_Fadeout::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pRacer == nullptr)
        return;
    float accelerator = 0.0f;
    if (m_fEntrySpeed > kCrawlSpeed) {
        const KoVector3 forward = m_pRacer->GetWorldTransform().GetRowZ().AsKoVector3();
        // Counts only the speed along the racer's nose: 40 m/s at 60 degrees to it counts as 20,
        // so a sliding racer with an entry speed of 40 accelerates.
        const float along = forward.DotProduct(m_pRacer->m_vTravelDirection * KoFloatInVec(GetRacerSpeedMps())).v;
        accelerator = m_fEntrySpeed > along ? 1.0f : 0.0f;
    }
    m_pControlData->SetAccelerator(accelerator);
}

void State_Control_AIRacing_Autopilot::OnMsg(Message* msg)
{
    // The respot goes on to the state below, which knows how to place the racer.
    if (msg->m_eType == MSG_SWITCH_AUTOPILOT_OFF || msg->m_eType == MSG_RESPOT) {
        ReturnState(msg);
        return;
    }
    State_Control_AIRacing::OnMsg(msg);
}

State_Control_AIRacing_ScreenFlip::State_Control_AIRacing_ScreenFlip()
    : State_Control_AIRacing_ScreenFlip(kFlipStatus, -kBadSteering)
{
}

State_Control_AIRacing_ScreenFlip::State_Control_AIRacing_ScreenFlip(uint32_t statusMask, float badSteering)
    : m_uStatusMask(statusMask), m_fBadSteering(badSteering)
{
}

State_Control_AIRacing_Rainbow::State_Control_AIRacing_Rainbow()
    : State_Control_AIRacing_ScreenFlip(kRainbowStatus, kBadSteering)
{
}

void State_Control_AIRacing_ScreenFlip::OnMsg(Message* msg)
{
    if (msg->m_eType == MSG_RACER_HIT_BY_SCREEN_FLIP || msg->m_eType == MSG_RACER_HIT_BY_RAINBOW)
        return; // one effect at a time; its timers run on
    State_Control_AIRacing::OnMsg(msg);
}

void State_Control_AIRacing_ScreenFlip::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_fTimeout = Rand(3.0f, 5.0f);
    // Never longer than m_fTimeout, which is at least 3 seconds, so the racer may steer normally
    // for the last part of the state.
    m_fBadSteeringTimeout = Rand(1.0f, 3.0f);
    m_eControlMode = DRIFTING_CANCEL; // a drift under way is let go
}

void State_Control_AIRacing_ScreenFlip::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pRacer == nullptr)
        return;
    const float dt = GameTime::ms_fLastFrameTime;
    m_fTimeout -= dt;
    m_fBadSteeringTimeout -= dt;
    if ((m_pRacer->m_uStatusEffectFlag & m_uStatusMask) == 0 || m_fTimeout <= 0.0f)
        ReturnState();
}

void State_Control_AIRacing_ScreenFlip::UpdateSteering()
{
    State_Control_AIRacing::UpdateSteering();
    // A driver's steering of 0.8 becomes -0.12 under a screen flip and 0.12 under a rainbow.
    if (m_fBadSteeringTimeout > 0.0f)
        m_pControlData->SetLeftRight(m_fBadSteering * m_pControlData->GetLeftRightFloat());
}

void State_Control_AIStopped::OnUpdate()
{
    const float speed = GetRacerSpeedMps();
    m_pControlData->SetAccelerator(0.0f);
    // At 15 m/s the brake is (15 - 10) / (20 - 10) = 0.5. Both pedals are set before the base
    // update runs.
    m_pControlData->SetBrake(
        speed > kRollSpeed ? std::clamp((speed - kRollSpeed) / (kFullBrakeSpeed - kRollSpeed), 0.0f, 1.0f) : 0.0f);
    State_Control_Base::OnUpdate();
}
