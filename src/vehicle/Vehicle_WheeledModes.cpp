// What the wheeled modes share: the reset of the wheels and the on-wheels
// bookkeeping, and the suspension the renderer draws.
#include "vehicle/Vehicle.h"

void Vehicle::InitialiseWheeledModes()
{
    m_fAntirollBar = 0.0f;
    m_fOnWheelsTurning = 0.0f;
    m_fOnWheelsTurnSpeed = 0.0f;
    m_uNumWheelsOnGround = 0;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        WheelData_t& wheel = m_wheel[i];
        wheel.m_eType = static_cast<VehicleWheel_t>(i);
        wheel.m_fSuspensionPos = 0.0f;
        wheel.m_fSuspensionSpeed = 0.0f;
        wheel.m_vPosition = m_pOnWheelsParams != nullptr ? m_pOnWheelsParams->vAxlePosition[i] : KoVector3(0.0f);
        wheel.m_vPosition.y += wheel.m_fSuspensionPos.v;
        wheel.m_fRoll = 0.0f;
    }
    m_fOnWheelsFakePitch = 0.0f;
    m_fOnWheelsFakePitchSpeed = 0.0f;
    m_fOnWheelsFakeRoll = 0.0f;
    m_fOnWheelsFakeRollSpeed = 0.0f;
    m_fOnWheelsCheatingDrift = 0.0f;
    m_iOnWheelsNeedReposition = -1;
    m_fOnWheelsSuspensionForwardsAccel = 0.0f;
    m_fOnWheelsSuspensionSidewaysAccel = 0.0f;
}

void Vehicle::WheeledModesPostPhysicsUpdate()
{
    for (WheelData_t& wheel : m_wheel) {
        wheel.m_fRenderOldSuspensionPos = wheel.m_fRenderSuspensionPos;
        wheel.m_fRenderSuspensionPos = wheel.m_fSuspensionPos * (1.0f - m_fRemoveSuspensionForModels);
        wheel.m_vDebugOldHitGroundPos = wheel.m_vDebugHitGroundPos;
        wheel.m_vDebugHitGroundPos = wheel.m_vHitGroundPos;
        wheel.m_vDebugRenderOldRayTop = wheel.m_vDebugRenderRayTop;
        wheel.m_vDebugRenderOldRayBottom = wheel.m_vDebugRenderRayBottom;
        wheel.m_vDebugRenderRayTop = wheel.m_vDebugRayTop;
        wheel.m_vDebugRenderRayBottom = wheel.m_vDebugRayBottom;
    }
    if (m_pOnWheelsParams == nullptr)
        return;
    // A motorbike's front pair, and a motorbike's or an ATV's rear pair, are
    // drawn as one wheel, at the larger of the pair's suspension positions.
    const OnWheels_t layout = m_pOnWheelsParams->eType;
    auto join = [this](VehicleWheel_t a, VehicleWheel_t b) {
        const KoFloatInVec larger =
            KoFloatInVec::GetMax(m_wheel[a].m_fRenderSuspensionPos, m_wheel[b].m_fRenderSuspensionPos);
        m_wheel[a].m_fRenderSuspensionPos = larger;
        m_wheel[b].m_fRenderSuspensionPos = larger;
    };
    if (layout == kMotorbike)
        join(kWheelFL, kWheelFR);
    if (layout == kMotorbike || layout == kATV)
        join(kWheelRL, kWheelRR);
}
