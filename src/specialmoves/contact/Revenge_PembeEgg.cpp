/*
 * Runs a giant rolling egg move on rails. The cut-scene turns the kart's traces off, and when its
 * clip ends AnimationStateChanged hides the vehicle model and starts the roll clip. While the move
 * plays, UpdateRevenge steers the egg, moves its HUD marker and places its loop sound, and OnMsg
 * flattens racers it touches. The rails outlast the active phase: OnEndRevenge restores drifting,
 * tyre marks and shadow, UpdateEnding keeps steering, and OnEndEnding stops the rails and shows
 * the vehicle.
 */
#include "specialmoves/contact/Revenge_PembeEgg.h"

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/effects/RacerEffectEvent.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kPembeEggInvulnerability = 32;
constexpr uint32_t kPembeEggLoopSound = 0x028F5E56u;
constexpr uint32_t kPembeEggHitEffect = 8; // "EffectEvent_RevengeHit_Pemberly"
constexpr uint32_t kPembeEggShake = Hash("WBL_DEFAULT");
constexpr uint32_t kPembeEggShadowOffBit = 0x1;
constexpr float kPembeEggCameraDist = 4.0f;
constexpr float kPembeEggCameraTargetHeight = 2.0f;
constexpr float kPembeEggAcrossMin = 0.1f;
constexpr float kPembeEggAcrossMax = 0.9f;
constexpr float kPembeEggRailsAccelMul = 1.0f / 3.0f;
// The timer is this minimum plus the range times a random float, so a draw of 0.5 gives 4.
constexpr float kPembeEggAnimTimeMin = 3.0f;
constexpr float kPembeEggAnimTimeRange = 2.0f;
// No pull back to the middle and no limit of its own: the rails' across
// limits hold the egg on the road.
constexpr RevengeRailsSteering kPembeEggSteering{RevengeRailsSteering::kByRate, Revenge_PembeEgg::kSteerRate, false,
                                                 false};

} // namespace

void Revenge_PembeEgg::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    // The loop sound is obtained once; a second Create keeps the handle already held.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kPembeEggLoopSound, false);
    m_fTurnAccum = 0.0f;
    m_uiInvulnFlag = kPembeEggInvulnerability;
    m_CameraOffsets.fMinDist = kPembeEggCameraDist;
    m_CameraOffsets.vTarget = KoVector3(0.0f, kPembeEggCameraTargetHeight, 0.0f);
}

void Revenge_PembeEgg::SetRollingLook(bool rolling)
{
    SetKartTraces(!rolling);
}

void Revenge_PembeEgg::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    SetRollingLook(true);
}

void Revenge_PembeEgg::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner != nullptr && owner->m_pVehicle != nullptr) {
        Vehicle* vehicle = owner->m_pVehicle;
        // An airborne racer is not put on rails here, though the settings below are still written.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_fRailsAcrossMin = kPembeEggAcrossMin;
        vehicle->m_fRailsAcrossMax = kPembeEggAcrossMax;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
        vehicle->m_RailsAccelMul = kPembeEggRailsAccelMul;
    }
    m_bEnding = false;
    // Drawn on every console, so the shared sequence stays in step.
    m_fAnimTimer = kPembeEggAnimTimeMin + kPembeEggAnimTimeRange * RandGame.getRandMT_float();
    m_fTurnAccum = 0.0f;
    StartLoopSound(m_pRevengeLoop);
}

// Shared by the active phase and the ending. Off the rails SteerRails is still called, but with
// the input as constructed. At full stick the offset moves 0.66 a second, or 0.011 in a step of
// 1/60 s.
void Revenge_PembeEgg::SteerEgg(const KoFloatInVec& dt)
{
    // The input is read only on rails: a computer racer draws nothing.
    const Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    RevengeInput input;
    if (vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        GetRevengeInput(&input);
    SteerRails(kPembeEggSteering, input.fLR, dt);
}

void Revenge_PembeEgg::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    // The egg is the move's one marker on the HUD.
    ResetRevengeObjects();
    // The list is emptied and filled again on each step, so the marker follows the racer instead
    // of piling up old positions.
    AddRevengeObject(m_pParentRacer->m_vPosition);
    SteerEgg(dt);
    PlaceSoundAtOwner(m_pRevengeLoop);
}

void Revenge_PembeEgg::UpdateEnding(const KoFloatInVec& dt) { SteerEgg(dt); }

void Revenge_PembeEgg::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    Racer* owner = m_pParentRacer;
    if (owner != nullptr) {
        if (owner->m_pControl != nullptr)
            owner->m_pControl->m_ControlData.m_bDriftingEnabled = true;
        if (owner->m_pVehicle != nullptr)
            owner->m_pVehicle->m_bEnableTyreMarks = true;
        // Only this bit is cleared, so a shadow switched off for another reason stays off: flags
        // of 0x5 become 0x4.
        owner->m_uiShadowDisabledFlags &= ~kPembeEggShadowOffBit;
    }
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

void Revenge_PembeEgg::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    if (m_pParentRacer == nullptr)
        return;
    if (m_pParentRacer->m_pVehicle != nullptr)
        m_pParentRacer->m_pVehicle->StopRailsMode();
    SetRollingLook(false);
    // Shown again here as well as when state 1 starts, so the vehicle comes back even if that clip
    // never played.
    ShowModels(RacerRenderComponent::kVehicleModel, true);
}

// Message types are not tested here: GetCollidingRacer decides, and a null result ends the
// handling. There is no cool-down, so a further collision message for the same racer flattens it
// again.
void Revenge_PembeEgg::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr)
        return;
    Racer* owner = m_pParentRacer;
    MessageManager::Send(MSG_HIT_BY_REVENGE, owner, other, 0, 1);
    other->FlattenRacer(true, owner->m_vPosition, kFlattenStrength);
    if (RacerEffectEvent* hit = other->m_effectEvents[kPembeEggHitEffect]; hit != nullptr)
        hit->Begin(false);
    SetAnimState(kAnimHit);
    // The restart makes the hit clip begin again when another racer is struck while it is already
    // playing.
    SetAnimRestart();
    BKTCameraManager::ShakeCamera(other, kPembeEggShake, true);
    BKTCameraManager::ShakeCamera(owner, kPembeEggShake, true);
}

void Revenge_PembeEgg::AnimationStateChanged(uint32_t id, bool started)
{
    if (id == 0 && !started) {
        if (!CutsceneLedToActivePhase())
            return;
        SetAnimState(kAnimRoll);
        SetAnimRestart();
        ShowModels(RacerRenderComponent::kVehicleModel, false);
    } else if (id == 1 && started) {
        ShowModels(RacerRenderComponent::kVehicleModel, true);
    } else if ((id == kAnimHit || id == 4) && !started) {
        SetAnimState(kAnimRoll);
        SetAnimRestart();
    }
}
