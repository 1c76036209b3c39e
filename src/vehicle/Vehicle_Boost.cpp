// The boost step: the start-line button, the mini-boost charges from drifts
// and wheelies, and what a boost tells the racer.
#include "audio/al2/XoAL2_Noise.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"
#include "vehicle/VehicleMaths.h"
#include "vehicle/services/VehicleSoundHooks.h"

namespace {

// Counter-steering charges a drift's mini-boost up to half as fast again.
constexpr float kOppositeLockCharge = 0.5f;
// Invulnerability bit of a boosting racer.
constexpr uint32_t kBoostInvulnerable = 0x1;
// The controller's rumble slots of a boost and of a mini-boost's charge.
constexpr int32_t kBoostRumbleSlot = 2;
constexpr uint32_t kBuildUpRumbleSlot = 3;
// Asked every step for every racer: the setting's name is hashed when the
// program is built, not on each ask.
constexpr uint32_t kDisableMiniBoost = Hash("DisableMiniBoost");

// The sound of a mini-boost charged to `level`.
uint32_t ChargeSoundEvent(int32_t level)
{
    return level == 1 ? 0x5B4C652Au : level == 2 ? 0x3393596Du : 0x2A155EA6u;
}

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

    if (g_GameSettings.Get(kDisableMiniBoost).get<int>() == 0) {
        if (m_eDriftState != kNoDrift && m_bOnGround)
            engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift] +=
                dt / p.fMiniBoost_DriftChargeTime * (1.0f + kOppositeLockCharge * m_fDriftOppositeLock.GetAbs());
        if (racer.m_bIsInWheely && m_bOnGround)
            engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Wheelie] += dt / p.fMiniBoost_WheelieChargeTime;
    }

    const bool holding = RaceSwitches::g_bHoldToDrift ? m_fBrakeHeldTime != 0.0f : m_eDriftState != kNoDrift;
    if (engine.UpdateMiniBoost(holding, m_bOnGround))
        racer.RequestReaction(Hash("TriggerMiniBoost"), nullptr, 0.0f);
    // A human driver hears the charge; split screen hears it flat.
    const bool human = racer.IsControlType_Human();
    XoAL2_Noise* charge =
        human ? VehicleSoundHooks::Get().FindSound(ChargeSoundEvent(engine.m_iCurrentMiniBoostLevel), false) : nullptr;
    const bool oneView = charge != nullptr && racer.GetNumViews() == 1;
    if (engine.m_iPreviousMiniBoostLevel < engine.m_iCurrentMiniBoostLevel) {
        if (Rumble_CanStartEffect())
            Rumble_StartEffect(Hash("Boost_BuildUp"), kBuildUpRumbleSlot);
        racer.RequestReaction(Hash("MiniBoostUp"), nullptr, 0.0f);
        if (charge != nullptr) {
            charge->SetType(oneView ? XoAL1_ChannelType_3D : XoAL1_ChannelType_2D);
            charge->Start();
        }
    }
    if (charge != nullptr && charge->IsPlaying()) {
        if (oneView)
            charge->SetPosition(ToXo(racer.m_vPosition), ToXo(racer.m_vLinearVelocity * dt));
        else
            charge->SetVolume(m_AudioDistanceAttn);
    }

    const bool rumbles = human && !racer.m_bIsGhostCar;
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
