/*
 * Runs the charge from cut-scene to ending. OnBeginRevenge puts the owner's vehicle on rails and
 * switches off tyre marks, surface effects and the shadow; OnEndEnding undoes this. In between,
 * Steer moves the vehicle across the track at each step, while the move's clips form a state
 * machine: UpdateJump and a button press start a chain, and AnimationStateChanged carries it on as
 * each clip ends. The item is therefore dropped by the end of the attack clip, not by the press
 * itself. Hits come back later through OnMsg.
 */
#include "specialmoves/ranged/Revenge_ZombieCharge.h"

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "camera/effects/RacerEffectEvent.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineLocation.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kZombieInvulnerability = 2;
constexpr uint32_t kZombiePromptFlags = 2;
constexpr uint32_t kZombieHitCameraEffect = 0x0F6BE8C3u;
constexpr uint32_t kZombieHitEffect = 16; // "EffectEvent_RevengeHit_Morbel"
constexpr int32_t kZombieAIPressChance = 30; // one step in this many presses the button
constexpr uint32_t kZombieShadowOffBit = 0x1;
constexpr float kZombieAcrossMin = 0.1f;
constexpr float kZombieAcrossMax = 0.9f;
// By the stick at 1 a second within +-1; back to the centre at 1.
constexpr RevengeRailsSteering kZombieSteering{RevengeRailsSteering::kByRate, 1.0f, true, true, 1.0f};

} // namespace

void Revenge_ZombieCharge::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_fTimer = 0.0f;
    m_fAttackCooldown = 0.0f;
    m_uiInvulnFlag = kZombieInvulnerability;
    m_CameraOffsets.fMinDist = 3.0f;
    m_CameraOffsets.fElevation = 0.0872665f; // 5 degrees
}

void Revenge_ZombieCharge::GetAIInput(RevengeInput* input) const
{
    // UpdateRevenge ignores presses made during another clip or the cooldown, so computer racers
    // attack less often than they press.
    GetRandomPressInput(input, kZombieAIPressChance);
}

void Revenge_ZombieCharge::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    if (m_pParentRacer == nullptr)
        return;
    if (RacerEffectEvent* boost = m_pParentRacer->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr) {
        boost->End();
        boost->m_bEnabled = false;
    }
}

void Revenge_ZombieCharge::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    m_uiPromtFlags = kZombiePromptFlags;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        // The limit is in distance per logic step, not per second, and is fixed here for the whole
        // charge.
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_RailsAccelMul = GameTime::ms_fLogicTime;
        vehicle->m_fRailsAcrossMin = kZombieAcrossMin;
        vehicle->m_fRailsAcrossMax = kZombieAcrossMax;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
        vehicle->m_bEnableTyreMarks = false;
    }
    m_fTimer = 0.0f;
    m_fRand = 0.5f;
    m_fAttackCooldown = 0.0f;
    SetBoostAndSurfaceEffects(false);
    // Only this move's bit is set, so other reasons for hiding the shadow keep theirs when
    // OnEndEnding clears it.
    owner->m_uiShadowDisabledFlags |= kZombieShadowOffBit;
}

// Needs a parent racer; both callers test for one first. A step that finds the rails off only
// restarts them, so the stick counts again from the next step.
void Revenge_ZombieCharge::Steer(const RevengeInput& input, const KoFloatInVec& dt)
{
    Vehicle* vehicle = m_pParentRacer->m_pVehicle;
    if (vehicle == nullptr)
        return;
    // The charge takes to the rails again at once, on the ground or not.
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF)
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    else
        SteerRails(kZombieSteering, input.fLR, dt);
}

// Take-off can start from any state but the two air states, so leaving the ground also cuts into
// an attack. From either air state, touching down goes straight to the landing clip, even if the
// take-off clip has not finished. Needs a parent racer.
void Revenge_ZombieCharge::UpdateJump()
{
    const Racer& owner = *m_pParentRacer;
    const uint32_t state = GetAnimState();
    if (state == kAnimAirborne || state == kAnimTakeOff) {
        if (owner.IsLanding() || !owner.IsAirborne())
            SetAnimState(kAnimLanding);
        return;
    }
    const RacerSetup* setup = owner.GetRacerSetup();
    // Motorbikes and vehicles that idle in the air never play the take-off clip. A racer without a
    // setup is treated as an ordinary vehicle and does.
    const bool grounded = setup != nullptr && (setup->m_VehicleOnWheelsParams.eType == kMotorbike ||
                                               setup->m_eVehicleIdleMode == kInAir);
    if (owner.IsAirborne() && !grounded)
        SetAnimState(kAnimTakeOff);
}

void Revenge_ZombieCharge::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    Steer(input, dt);
    // Runs before the button is tested: a racer that leaves the ground in this step is no longer
    // idle, so a press in the same step is dropped rather than starting an attack in the air.
    UpdateJump();
    // Counts on below zero, which the test below accepts. With steps of 0.1 s, a cooldown of 0.5
    // is used up after about five steps.
    m_fAttackCooldown -= dt.v;
    if (input.bBtnPressed && GetAnimState() == kAnimIdle && m_fAttackCooldown <= 0.0f) {
        SetAnimState(kAnimAttack);
        SetAnimRestart();
    }
}

// Launches the item at the racer first, then moves it down the road, so each early return leaves a
// live item where it was launched, at its launch scale. Needs a parent racer.
void Revenge_ZombieCharge::DropItem()
{
    Racer& owner = *m_pParentRacer;
    const KoMatrix44 from = owner.GetWorldTransform();
    Item* item = ItemManager::LaunchNewDynamicItem(kDropItem, &from, &owner, kDropSpeed);
    if (item == nullptr)
        return;
    item->SetCollidableUniqueID(static_cast<uint16_t>(item->m_uUniqueID), static_cast<uint16_t>(owner.m_uRacerID));
    if (owner.m_pControl == nullptr)
        return;
    const NavRacingLineTracker& tracker = owner.m_pControl->m_RacingLineTracker;
    NavRacingLineLocation ahead;
    tracker.GetPointDownRacingLine(kDropAhead, &ahead, nullptr, nullptr, false);
    // Off every racing line there is no road ahead to place it on: it stays
    // where it left the racer, not at the world's origin.
    if (ahead.m_pRacingLine == nullptr)
        return;
    KoMatrix44 surface;
    // Takes the distance along the track from the point ahead but the position across it from the
    // racer now, so the item lies in the racer's own lane: at 0.3 across, it is placed at 0.3
    // across, 40 m on.
    ahead.GetMatrixOnSurface(&surface, tracker.m_locationCurrent.m_fAcrossSeg, ahead.m_fThroughSeg);
    // Row W is the point on the surface and row Y its up axis, so the lift follows a banked road
    // instead of the world's vertical.
    item->SetPosition(surface.GetRowW().AsKoVector3() + surface.GetRowY().AsKoVector3() * kDropHeight);
    item->m_vScale = KoVector3(kDropScale, kDropScale, kDropScale);
    item->m_qRotation.SetTo(surface.AsKoMatrix33());
    // Scale and rotation were written straight into the fields, so the transform has to be marked
    // stale by hand.
    item->m_bWorldTransformDirty = true;
}

// State 0 is the cut-scene's clip: its start shows the revenge model and its end hides it. For the
// move's own clips only the end matters: take-off leads to airborne, landing to idle, and attack
// to follow-through and then idle. Airborne has no case here because UpdateJump ends it.
void Revenge_ZombieCharge::AnimationStateChanged(uint32_t state, bool started)
{
    if (state == 0) {
        if (started) {
            ShowModels(RacerRenderComponent::kRevengeModel, true);
            return;
        }
        // A cut-scene that did not lead to the active phase must not start the idle clip, but the
        // model is hidden either way.
        if (CutsceneLedToActivePhase())
            SetAnimState(kAnimIdle);
        ShowModels(RacerRenderComponent::kRevengeModel, false);
        return;
    }
    if (started)
        return;
    switch (state) {
    case kAnimTakeOff:
        SetAnimState(kAnimAirborne);
        SetAnimRestart();
        break;
    case kAnimLanding:
        SetAnimState(kAnimIdle);
        break;
    case kAnimAttack:
        SetAnimState(kAnimFollowThrough);
        SetAnimRestart();
        if (m_pParentRacer != nullptr)
            DropItem();
        break;
    case kAnimFollowThrough:
        SetAnimState(kAnimIdle);
        // The cooldown starts when the follow-through ends, so the time between two attacks is
        // both clips plus 0.5 s.
        m_fAttackCooldown = ms_fAttackCooldown;
        break;
    default:
        break;
    }
}

void Revenge_ZombieCharge::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_HIT_SUCCESS)
        return;
    // The shake comes before the traffic test below, so hitting traffic still shakes the owner's
    // view. A racer without a camera just skips it.
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pParentRacer); camera != nullptr) {
        if (RacerCameraEffect* shake = camera->GetEffect(kZombieHitCameraEffect); shake != nullptr) {
            shake->m_fMagMul = 1.0f;
            shake->Begin(true);
        }
    }
    // The confirmation comes from the racer hit; traffic is not told.
    auto* hit = static_cast<Racer*>(message->m_pFrom);
    if (hit == nullptr || hit->m_bIsTraffic)
        return;
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
    if (RacerEffectEvent* effect = hit->m_effectEvents[kZombieHitEffect]; effect != nullptr)
        effect->Begin(false);
}

void Revenge_ZombieCharge::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    m_fTimer = 0.0f;
}

// Steering goes on through the ending, but jumps and attacks do not start. Steer turns the rails
// back on whenever it finds them off, so they can only be stopped for good after the last of these
// steps, in OnEndEnding.
void Revenge_ZombieCharge::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    Steer(input, dt);
}

void Revenge_ZombieCharge::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (owner->m_pControl != nullptr)
        MessageManager::Send(MSG_SWITCH_AUTOPILOT_ONRAILS_OFF, nullptr, owner->m_pControl, 0, 1);
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        if (vehicle->m_eRailsMode != Vehicle::RM_OFF)
            vehicle->StopRailsMode();
        vehicle->m_bEnableTyreMarks = true;
    }
    SetBoostAndSurfaceEffects(true);
    owner->m_uiShadowDisabledFlags &= ~kZombieShadowOffBit;
}
