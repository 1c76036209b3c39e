// The boost step: the start-line button, the mini-boost charges from drifts
// and wheelies, and what a boost tells the racer.
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "track/RaceSwitches.h"
#include "vehicle/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleInputHooks.h"
#include "vehicle/VehicleMaths.h"

namespace {

// Counter-steering charges a drift's mini-boost up to half as fast again.
constexpr float kOppositeLockCharge = 0.5f;
// Invulnerability bit of a boosting racer.
constexpr uint32_t kBoostInvulnerable = 0x1;
// The controller's boost rumble slot.
constexpr int32_t kBoostRumbleSlot = 2;

} // namespace

void Vehicle::UpdateEngineBoost()
{
    if (m_pCarEngine == nullptr)
        return;
    RacerBody& racer = *m_pRacer;
    BKTCarEngine& engine = *m_pCarEngine;
    const EngineParams& p = *engine.m_pEngineParams;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;

    const bool pressed = m_pControlData != nullptr && m_pControlData->GetAccelerator() > vehicle_maths::kEpsilon;
    engine.m_eBoostButtonState = engine.m_bClutchLockOn && pressed ? kBOOST_BUTTON_HELD : kBOOST_BUTTON_OFF;

    if (g_GameSettings.Get(Hash("DisableMiniBoost")).get<int>() == 0) {
        if (m_eDriftState != kNoDrift && m_bOnGround)
            engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift] +=
                dt / p.fMiniBoost_DriftChargeTime * (1.0f + kOppositeLockCharge * m_fDriftOppositeLock.GetAbs());
        if (racer.m_bIsInWheely && m_bOnGround)
            engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Wheelie] += dt / p.fMiniBoost_WheelieChargeTime;
    }

    const bool holding = RaceSwitches::g_bHoldToDrift ? m_fBrakeHeldTime != 0.0f : m_eDriftState != kNoDrift;
    if (engine.UpdateMiniBoost(holding, m_bOnGround))
        racer.RequestReaction(Hash("TriggerMiniBoost"), nullptr, 0.0f);
    // The charge sound and the build-up rumble come with the vehicle's sound
    // and rumble.
    if (engine.m_iPreviousMiniBoostLevel < engine.m_iCurrentMiniBoostLevel)
        racer.RequestReaction(Hash("MiniBoostUp"), nullptr, 0.0f);

    const bool rumbles = racer.IsControlType_Human() && !racer.m_bIsGhostCar;
    if (engine.IsDashing() || engine.m_bMiniBoostActive) {
        racer.m_uInvulnerabilityFlags |= kBoostInvulnerable;
        // Each boost start rumbles once.
        if (rumbles && engine.m_uBoostStartedLogicFrame > m_uBoostVibrationLogicFrame && racer.GetViewNumber() >= 0 &&
            racer.IsRacing() && !racer.IsFinished()) {
            m_uBoostVibrationLogicFrame = engine.m_uBoostStartedLogicFrame;
            Rumble_StartEffect(Hash("Boost"), kBoostRumbleSlot);
        }
    } else {
        racer.m_uInvulnerabilityFlags &= ~kBoostInvulnerable;
        if (rumbles && m_pControlData != nullptr && m_pControlData->m_uiPadNum < ControlData::kNoPad)
            VehicleInputHooks::Get().StopVibration(static_cast<int32_t>(m_pControlData->m_uiPadNum), kBoostRumbleSlot,
                                                   false);
    }
}
