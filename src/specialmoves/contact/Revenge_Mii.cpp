#include "specialmoves/contact/Revenge_Mii.h"

#include <algorithm>

#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kMiiInvulnerability = 2;
constexpr float kMiiAcrossMin = 0.1f;
constexpr float kMiiAcrossMax = 0.9f;

} // namespace

void Revenge_Mii::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiInvulnFlag = kMiiInvulnerability;
}

void Revenge_Mii::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    SetBoostAndSurfaceEffects(false);
    Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr)
        return;
    // On the rails whether or not the kart is in the air; the speed comes
    // from the rails' top speed alone, not from an engine boost.
    vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    vehicle->m_fRailsAcrossMin = kMiiAcrossMin;
    vehicle->m_fRailsAcrossMax = kMiiAcrossMax;
    vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
    vehicle->m_RailsAccelMul = kRailsAccelMul;
    vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    vehicle->m_fvRailsVerticalOffset = kRailsVerticalOffset;
}

void Revenge_Mii::UpdateRevenge(const KoFloatInVec&)
{
    Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr)
        return;
    // The stick straight from the control data, remote players' included;
    // the move input is not used, so computer racers never steer.
    float stick = 0.0f;
    if (IsPlayerDriven())
        stick = m_pParentRacer->m_pControl->m_ControlData.GetLeftRightFloat();
    const float t = GameTime::ms_fLastFrameTime;
    float& offset = vehicle->m_fRailsOffset;
    if (stick != 0.0f)
        offset = std::clamp(offset + kSteerRate * stick * t, -kMaxRailsOffset, kMaxRailsOffset);
    else
        offset *= 1.0f - t;
}

void Revenge_Mii::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    SetBoostAndSurfaceEffects(true);
    Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr)
        return;
    // The vertical offset stays: the next rails mode sets its own.
    vehicle->StopRailsMode();
    vehicle->m_RailsAccelMul = 1.0f;
}
