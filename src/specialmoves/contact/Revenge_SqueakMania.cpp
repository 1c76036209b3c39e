/*
 * The move puts its owner on rails as a cat, marks the racers ahead as chased and spins out those
 * it touches. AnimationStateChanged swaps kart and cat as clips start and end, while the begin,
 * update and end calls drive rails, sound and chases. The chase has no list of its own: a racer
 * counts as chased while its chase effect is active, so the effect slots are the shared record.
 * The camera follows m_uSqueakCatCameraState, which the phase and clip callbacks set and the
 * update calls apply again. Rails and invulnerability last until OnEndEnding, beyond the active
 * phase.
 */
#include "specialmoves/contact/Revenge_SqueakMania.h"

#include <algorithm>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

// One bit of the racer's invulnerability mask. Create registers it as the move's flag and
// OnEndEnding clears it again, so the two must use the same value.
constexpr uint32_t kSqueakInvulnerability = 32;
constexpr uint32_t kSqueakLoopSound = 0xE1515AF3u;
constexpr uint32_t kSqueakEatsEffect = 11;  // "EffectEvent_RevengeHit_SqueakEats"
constexpr uint32_t kSqueakChaseEffect = 12; // "EffectEvent_RevengeHit_SqueakChase"
constexpr uint32_t kSqueakMainObject = Hash("MAIN");
constexpr uint32_t kSqueakMainRacerObject = Hash("MAIN_RACER");
constexpr uint32_t kSqueakOwnObject = Hash("MAIN_REVENGE");
constexpr float kSqueakAcrossMin = 0.1f;
constexpr float kSqueakAcrossMax = 0.9f;
constexpr float kSqueakRailsAccelMul = 0.25f;
constexpr float kSqueakRailsOffsetLimit = 0.9f;

// Gives null both for a null racer and for an empty effect slot, which lets the loops below pass
// on what GetRacer returns without a check of their own.
RacerEffectEvent* ChaseEffect(Racer* racer) { return racer != nullptr ? racer->m_effectEvents[kSqueakChaseEffect] : nullptr; }

void EndChase(Racer* racer)
{
    if (RacerEffectEvent* chase = ChaseEffect(racer); chase != nullptr)
        chase->End();
}

// HasActiveEffects is the test, not the mere presence of the effect object, which stays in its
// slot whether or not a chase runs.
bool IsChased(Racer* racer)
{
    const RacerEffectEvent* chase = ChaseEffect(racer);
    return chase != nullptr && chase->HasActiveEffects();
}

} // namespace

void Revenge_SqueakMania::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiInvulnFlag = kSqueakInvulnerability;
    m_uSqueakCatState = 0;
    // Obtained once: a further Create keeps the sound it already holds.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kSqueakLoopSound, false);
}

// Writes the whole view for the current state, so repeated calls are harmless to the offsets. A
// state other than the two leaves the camera as it is, and so does a racer without a camera.
void Revenge_SqueakMania::ApplyCameraState() const
{
    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pParentRacer);
    if (camera == nullptr)
        return;
    if (m_uSqueakCatCameraState == kCameraNormal) {
        camera->m_bSuspendViewControl = false;
        camera->ToggleLookDirection(0, true);
        camera->m_fDistMinOffset = 0.0f;
        camera->m_fElevationOffset = 0.0f;
    } else if (m_uSqueakCatCameraState == kCameraCat) {
        camera->m_fDistMinOffset = ms_fSqueakCatCameraMinDistOffset;
        camera->m_fElevationOffset = ms_fSqueakCatCameraElevation;
    }
}

void Revenge_SqueakMania::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Paired with the false in OnEndRevenge; the speed and rails set-up below comes after the
    // switch.
    owner->SetUseRevengeVehicle(true);
    m_uSqueakCatState = 0;
    m_uSqueakCatCameraState = kCameraCat;
    m_bUserControlled = true;
    LaunchDefaultRevengeBoost();
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // Airborne or not: the cat runs on rails.
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_fRailsAcrossMin = kSqueakAcrossMin;
        vehicle->m_fRailsAcrossMax = kSqueakAcrossMax;
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_RailsAccelMul = kSqueakRailsAccelMul;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    // The racers ahead now are chased, protected ones not.
    if (const RaceManager* race = RaceManager::s_pInstance; race != nullptr) {
        // A smaller position is further ahead. With the owner at 3, a racer at 2 is chased and one
        // at 4 is skipped. The loop index doubles as the racer id in the position lookup.
        const uint32_t mine = RaceHandler::GetCurrentPosition(owner->m_uRacerID);
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i) {
            Racer* racer = race->GetRacer(i);
            if (racer == nullptr || racer == owner || racer->IsInvulnerable() ||
                RaceHandler::GetCurrentPosition(i) >= mine)
                continue;
            if (RacerEffectEvent* chase = ChaseEffect(racer); chase != nullptr)
                chase->Begin(true);
        }
    }
    // Placed before it starts, so that its first moment is not heard from an old position.
    if (m_pRevengeLoop != nullptr) {
        PlaceSoundAtOwner(m_pRevengeLoop);
        m_pRevengeLoop->Start();
    }
}

// The step length for steering comes from GameTime; the parameter is left unnamed and unused.
void Revenge_SqueakMania::UpdateRevenge(const KoFloatInVec&)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    // Chased racers the owner has overtaken are let go.
    if (const RaceManager* race = RaceManager::s_pInstance; race != nullptr) {
        // Only a racer now behind the owner is let go. Chases begin in OnBeginRevenge alone, so a
        // racer that passes the owner again later is not chased anew.
        const uint32_t mine = RaceHandler::GetCurrentPosition(owner->m_uRacerID);
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i) {
            Racer* racer = race->GetRacer(i);
            if (racer != nullptr && racer != owner && IsChased(racer) && RaceHandler::GetCurrentPosition(i) > mine)
                EndChase(racer);
        }
    }
    ApplyCameraState();
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        const float t = GameTime::ms_fLastFrameTime;
        float& offset = vehicle->m_fRailsOffset;
        // Steering moves the offset at a steady rate: full stick for 0.02 s adds 1.5 * 0.02 =
        // 0.03, and 0.89 stops at the 0.9 limit. With the stick at rest the offset shrinks by a
        // share of itself, so 0.5 becomes 0.49 in the same step.
        if (input.fLR != 0.0f)
            offset = std::clamp(offset + ms_TurningSpeed * input.fLR * t, -kSqueakRailsOffsetLimit,
                                kSqueakRailsOffsetLimit);
        else
            offset *= 1.0f - t;
    }
    PlaceSoundAtOwner(m_pRevengeLoop);
}

void Revenge_SqueakMania::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_RACER_COLLISION)
        return;
    // Any racer the cat touches is eaten, chased or not, protected or not.
    Racer* other = GetCollidingRacer(*message);
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    if (other == nullptr)
        return;
    other->SpinOut(true);
    // The eaten racer must stop counting as chased here, since it may still be ahead of the owner
    // and UpdateRevenge would keep its effect running.
    EndChase(other);
    if (RacerEffectEvent* eats = other->m_effectEvents[kSqueakEatsEffect]; eats != nullptr)
        eats->Begin(false);
    // A respot request names no sender, as everywhere: the racer counts as
    // off the track and is put back.
    MessageManager::Send(MSG_RESPOT, nullptr, other, 0, 1);
}

// The end of state 0 brings the cat in, the start of state 1 brings the kart back, and the end of
// state 1 takes the cat away. Kart and cat therefore both show while the clip of state 1 plays.
void Revenge_SqueakMania::AnimationStateChanged(uint32_t id, bool started)
{
    RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    if (id == 0 && !started && CutsceneLedToActivePhase()) {
        SetAnimState(kAnimRun);
        if (render != nullptr) {
            render->EnableObject(RacerRenderComponent::kRevengeModel, 0);
            render->DisableObject(RacerRenderComponent::kVehicleModel, kAllModels);
            for (uint32_t passenger = 0; passenger < Racer::kNumPassengers; ++passenger)
                render->DisableObject(RacerRenderComponent::kPassengerModel, passenger);
        }
        SetAnimState(kAnimRun);
        m_uSqueakCatState = 1;
    } else if (id == 1 && started) {
        if (render != nullptr) {
            render->EnableObject(RacerRenderComponent::kVehicleModel, kAllModels);
            for (uint32_t passenger = 0; passenger < Racer::kNumPassengers; ++passenger)
                render->EnableObject(RacerRenderComponent::kPassengerModel, passenger);
        }
        m_bUserControlled = false;
    } else if (id == 1) {
        // The state is changed before it is applied; UpdateEnding then goes on applying the normal
        // view.
        m_uSqueakCatCameraState = kCameraNormal;
        ApplyCameraState();
        ShowModels(RacerRenderComponent::kRevengeModel, false);
    }
}

void Revenge_SqueakMania::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    owner->SetUseRevengeVehicle(false);
    // The racer's usual collision objects come back as the move's own goes off, so that the two
    // sets are not left active together.
    owner->SetCollisionObjectActive(kSqueakMainObject, true);
    owner->SetCollisionObjectActive(kSqueakMainRacerObject, true);
    owner->SetCollisionObjectActive(kSqueakOwnObject, false);
    if (RacerEffectEvent* boost = owner->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr)
        boost->m_bEnabled = true;
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

// Only the view is kept up here. The rails offset is not steered during the ending.
void Revenge_SqueakMania::UpdateEnding(const KoFloatInVec&) { ApplyCameraState(); }

void Revenge_SqueakMania::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // The rails are stopped here and not in OnEndRevenge, so the ending still rides them. The
        // multiplier goes back to 1 even if the rails are already off, or the 0.25 of this move
        // would stay on the vehicle.
        if (vehicle->m_eRailsMode != Vehicle::RM_OFF)
            vehicle->StopRailsMode();
        vehicle->m_RailsAccelMul = 1.0f;
    }
    // Sweeps up the chases of racers neither overtaken nor eaten. A null racer is fine here, as
    // IsChased answers false for it.
    if (const RaceManager* race = RaceManager::s_pInstance; race != nullptr)
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i)
            if (Racer* racer = race->GetRacer(i); racer != owner && IsChased(racer))
                EndChase(racer);
    // Clears this move's bit and leaves protection from other sources: flags of 34 become 2.
    owner->m_uInvulnerabilityFlags &= ~kSqueakInvulnerability;
}
