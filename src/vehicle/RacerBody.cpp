/*
 * Derives the animation graph's driving inputs from the racer's own speed, drift and steering,
 * rounding each to a 31-step grid.
 */
#include "vehicle/RacerBody.h"

#include <algorithm>

#include "vehicle/ControlData.h"
#include "vehicle/Vehicle.h"

uint32_t RacerBody::m_uDebugStatsPos = 0;
uint32_t RacerBody::m_uDebugNumStats = 0;

namespace {

// A value scaled to `steps`, limited to the field's range and truncated
// toward zero, as the animation inputs store it.
float Quantised(float value, float steps, float lo, float hi)
{
    // Limited before the cast, so the integer stays in range: 0.5 in 31 steps is 15.5 and becomes
    // 15, and -15.5 becomes -15.
    return static_cast<float>(static_cast<int32_t>(std::clamp(value * steps, lo, hi)));
}

} // namespace

RacerBody::AnimDrivingInputs RacerBody::GetAnimDrivingInputs() const
{
    constexpr float kSteps = 31.0f;
    constexpr float kSpeedRange = 3.0f; // metres per step
    AnimDrivingInputs in;
    // A speed of 1.5 becomes step 15 and reads back as about 1.45; driving backwards gives 0.
    in.speed = Quantised(m_fSpeed.v / kSpeedRange, kSteps, 0.0f, kSteps) * kSpeedRange / kSteps;
    // Without a vehicle or a control record the steering is 0.
    const ControlData* control = m_pVehicle != nullptr ? m_pVehicle->m_pControlData : nullptr;
    const float leftRight = control != nullptr ? control->GetLeftRightFloat() : 0.0f;
    in.steering = Quantised(leftRight, kSteps, -kSteps, kSteps) / kSteps;
    // The drift's side becomes its sign, left being negative.
    const float drift = m_eDriftState == kDriftingLeft    ? -m_fDriftAmount.v
                        : m_eDriftState == kDriftingRight ? m_fDriftAmount.v
                                                          : 0.0f;
    in.drifting = Quantised(drift, kSteps, -kSteps, kSteps) / kSteps;
    in.driftState = m_eDriftState;
    return in;
}
