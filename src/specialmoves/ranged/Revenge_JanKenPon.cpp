/*
 * Flies the owner on rails and turns button presses into lift, speed and shots. UpdateRevenge
 * steers, fires through Fire, moves m_fElevation toward m_fElevationTarget, then hands the result
 * to ApplyLift, which writes it to the vehicle and the animation speed. UpdateEnding shares Steer
 * and ApplyLift but only lets the lift fade. What OnBeginCutscene switches off or on for the owner
 * is put back by OnEndEnding, so the two must stay in step. OnMsg passes confirmed hits on to the
 * racer that was struck.
 */
#include "specialmoves/ranged/Revenge_JanKenPon.h"

#include <algorithm>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/SurfaceFX.h"
#include "foundation/VornHash.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kJanKenPonPromptFlags = 1;
constexpr uint32_t kJanKenPonInvulnerability = 32;
constexpr uint32_t kJanKenPonLoopSound = 0xC6126918u;
constexpr uint32_t kJanKenPonRespotObject = Hash("MAIN_REVENGE_RESPOT");
constexpr int32_t kJanKenPonAIPressChance = 40; // one step in this many presses the button
constexpr uint32_t kJanKenPonShadowOffBit = 0x1;
constexpr uint32_t kJanKenPonSteerOverride = 0x1;
constexpr float kJanKenPonAcrossMin = 0.1f;
constexpr float kJanKenPonAcrossMax = 0.9f;
constexpr RevengeRailsSteering kJanKenPonSteering{RevengeRailsSteering::kByRate, Revenge_JanKenPon::ms_fSteerSpeed};

} // namespace

void Revenge_JanKenPon::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    // The loop is obtained only while none is held, so a repeated Create keeps the item it already
    // has.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kJanKenPonLoopSound, false);
    m_uiPromtFlags = kJanKenPonPromptFlags;
    m_uiInvulnFlag = kJanKenPonInvulnerability;
}

void Revenge_JanKenPon::GetAIInput(RevengeInput* input) const
{
    GetRandomPressInput(input, kJanKenPonAIPressChance);
}

void Revenge_JanKenPon::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    SetBoostAndSurfaceEffects(false);
    // Only this move's bit is set here and cleared in OnEndEnding, so other bits in the mask keep
    // their state.
    owner->m_uiShadowDisabledFlags |= kJanKenPonShadowOffBit;
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_ControlData.m_bDriftingEnabled = false;
    // The respot object stays active from the cutscene until OnEndEnding or ResetRevenge turns it
    // off.
    owner->SetCollisionObjectActive(kJanKenPonRespotObject, true);
}

void Revenge_JanKenPon::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // An airborne owner does not enter rails mode here, yet the rails settings below are
        // written in either case.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        // This full multiplier holds only until the first ApplyLift, which recomputes the speed
        // from the current lift.
        vehicle->m_RailsMaxSpeed = GetRevengeMaxSpeedMultiplier().v * GetVehicleTopSpeedPerFrame();
        vehicle->m_fvRailsVerticalOffset = 0.0f;
        vehicle->m_bRailsInAirMode = true;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    owner->SetUseRevengeVehicle(true);
    // A timer at zero lets the first press fire without waiting out an interval.
    m_fFiringTimer = 0.0f;
    m_fElevation = 0.0f;
    m_fElevationTarget = 0.0f;
    StartLoopSound(m_pRevengeLoop);
}

// Callers must have checked m_pParentRacer first, since it is used here without a test. When
// SteerRails reports success and there is a render component, the stick value also goes to the
// animation logic. That override flag then stays set until OnEndEnding clears it.
RevengeInput Revenge_JanKenPon::Steer(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    if (SteerRails(kJanKenPonSteering, input.fLR, dt) && m_pParentRacer->m_pRenderComponent != nullptr) {
        RacerRenderComponent& render = *m_pParentRacer->m_pRenderComponent;
        render.m_uiAnimLogicOverrideFlags |= kJanKenPonSteerOverride;
        render.m_fvAnimLogicOverrideValues[0] = input.fLR;
    }
    return input;
}

void Revenge_JanKenPon::ApplyLift(float boost)
{
    const float lift = m_fElevation;
    SetAnimSpeedOverride(kAnimSpeedHigh * lift + kAnimSpeedLow * (1.0f - lift));
    Vehicle* vehicle = m_pParentRacer->m_pVehicle;
    if (vehicle == nullptr)
        return;
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    vehicle->m_RailsMaxSpeed = v + v * (m - 1.0f) * boost;
    vehicle->m_fvRailsVerticalOffset = kMaxHeight * lift;
}

void Revenge_JanKenPon::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    const RevengeInput input = Steer(dt);
    // The firing interval uses the lift from before this step: 0.5 gives 0.25 + 0.75 = 1 second.
    const float e = m_fElevation;
    const float interval = kIntervalHigh * e + kIntervalLow * (1.0f - e);
    // The timer keeps falling below zero while no one presses. It is set to the interval after a
    // shot rather than added to, so waiting does not save up extra shots.
    m_fFiringTimer -= dt.v;
    // A shot needs both an expired timer and a fresh press.
    if (m_fFiringTimer <= 0.0f && input.bBtnPressed) {
        Fire();
        m_fFiringTimer = interval;
    }
    // Presses on successive steps take the target through 0.33, 0.66 and 0.99 to the cap of 1. The
    // decay is a fixed 5 percent a step and does not scale with dt.
    m_fElevationTarget = input.bBtnPressed ? std::min(m_fElevationTarget + kLiftPerPress, 1.0f)
                                           : m_fElevationTarget * kLiftTargetDecay;
    // The lift closes a share of 2 * dt of the gap to its target. From 0 toward 0.33 with dt 0.05
    // it reaches 0.033. It cannot overshoot while dt is at most half a second.
    m_fElevation = e * (1.0f - kLiftRate * dt.v) + m_fElevationTarget * kLiftRate * dt.v;
    ApplyLift(m_fElevation);
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr) {
        vehicle->m_fRailsAcrossMin = kJanKenPonAcrossMin;
        vehicle->m_fRailsAcrossMax = kJanKenPonAcrossMax;
    }
    PlaceSoundAtOwner(m_pRevengeLoop);
}

void Revenge_JanKenPon::Fire()
{
    Racer& owner = *m_pParentRacer;
    AmmoLaunchData shot;
    RacerGadgets::GetAmmoLaunchData(owner, kShotAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                    kAmmoFireForwardGround, shot);
    // The launch may yield no item. UpdateRevenge restarts the timer even then, so a failed shot
    // still costs its interval.
    Item* item = RacerGadgets::LaunchWeapon(owner, shot, 0.0f, false, true);
    if (item == nullptr)
        return;
    // The shot starts where the craft flies across the road, a little
    // faster than it.
    const Vehicle* vehicle = owner.m_pVehicle;
    item->m_fTimeScale = 1.0f;
    // Maps a rails offset of -1 to 1 onto 0 to 1: -1 gives 0, 0 gives 0.5 and 0.5 gives 0.75.
    // Without a vehicle the shot starts in the middle.
    item->m_fOffsetRadius = 0.5f * (vehicle != nullptr ? vehicle->m_fRailsOffset : 0.0f) + 0.5f;
    item->m_fMaxSpeed = owner.m_fSpeed.v + 1.0f;
    item->m_fSpeed = owner.m_fSpeed.v + 1.0f;
    if (owner.m_pControl != nullptr)
        item->m_fTrackWidth = owner.m_pControl->m_RacingLineTracker.m_locationCurrent.m_fAcrossSeg;
    item->SetCollidableUniqueID(shot.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
}

void Revenge_JanKenPon::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    // Steering goes on through the ending, but the returned button state is dropped, so presses
    // neither lift nor fire.
    Steer(dt);
    // The craft sinks back at the normal top speed.
    m_fElevation *= kLiftTargetDecay;
    ApplyLift(0.0f);
}

void Revenge_JanKenPon::OnEndRevenge()
{
    // m_fElevation is not reset here, as UpdateEnding shrinks it from its last value.
    Revenge_Base::OnEndRevenge();
    if (m_pParentRacer == nullptr)
        return;
    if (m_pParentRacer->m_pVehicle != nullptr)
        m_pParentRacer->m_pVehicle->m_fvRailsVerticalOffset = 0.0f;
    ClearAnimSpeedOverride();
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    m_pParentRacer->SetUseRevengeVehicle(false);
}

void Revenge_JanKenPon::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    SetBoostAndSurfaceEffects(true);
    owner->m_uiShadowDisabledFlags &= ~kJanKenPonShadowOffBit;
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_ControlData.m_bDriftingEnabled = true;
    ShowModels(RacerRenderComponent::kVehicleModel, true);
    if (owner->m_pVehicle != nullptr)
        owner->m_pVehicle->StopRailsMode();
    if (owner->m_pRenderComponent != nullptr)
        owner->m_pRenderComponent->m_uiAnimLogicOverrideFlags &= ~kJanKenPonSteerOverride;
    owner->SetCollisionObjectActive(kJanKenPonRespotObject, false);
}

void Revenge_JanKenPon::ResetRevenge()
{
    Revenge_Base::ResetRevenge();
    if (m_pParentRacer != nullptr)
        m_pParentRacer->SetCollisionObjectActive(kJanKenPonRespotObject, false);
}

// m_pFrom may be cast to a racer only because the message type has been checked first. Hits count
// only while the manager is in its playing mode.
void Revenge_JanKenPon::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_HIT_SUCCESS || message->m_pFrom == nullptr)
        return;
    // The confirmation comes from the racer hit; traffic is not told.
    Racer* hit = static_cast<Racer*>(message->m_pFrom);
    if (!hit->m_bIsTraffic)
        MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
}

void Revenge_JanKenPon::AnimationStateChanged(uint32_t id, bool started)
{
    // When state 0 ends, the flying clip starts only if the cutscene led to the active phase. The
    // start of state 1 or the end of the flying clip drops the speed override that ApplyLift sets.
    if (id == 0 && !started) {
        if (CutsceneLedToActivePhase())
            SetAnimState(kAnimFly);
    } else if ((id == 1 && started) || (id == kAnimFly && !started)) {
        ClearAnimSpeedOverride();
    }
}
