/*
 * Carries a racer through a warp: a cutscene, an active phase on rails with throws and collisions,
 * and an ending that brings the kart back. OnBeginRevenge sets up rails, sound and timers.
 * UpdateRevenge then steers and passes the same input to UpdateAttack, which aims at a point on
 * the racing line and launches the projectile. Collision messages flip other racers, held back by
 * per-racer cool-downs that UpdateRevenge counts down. AnimationStateChanged swaps skins and the
 * vehicle model as clips start and stop, and OnEndEnding restores traces, models and skins and
 * leaves the rails.
 */
#include "specialmoves/ranged/Revenge_FluxWarp.h"

#include <algorithm>
#include <cmath>

#include "audio/al0/XoVector3.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kWarpPromptFlags = 2;
constexpr uint32_t kWarpInvulnerability = 2;
constexpr uint32_t kWarpLoopSound = 0x57E8C19Au;
constexpr uint32_t kWarpActiveSound = 0x11D8318Cu;
constexpr uint32_t kWarpShake = 0x5837A5C8u;
constexpr uint32_t kWarpScreenEffect = ScreenSpaceEffectsManager::kMangaLines;
constexpr int32_t kWarpAIPressChance = 30; // one call in this many throws
constexpr float kWarpAcrossMin = 0.1f;
constexpr float kWarpAcrossMax = 0.9f;
constexpr float kWarpOffsetLimit = 0.9f;
constexpr float kWarpSpeedMul = 5.0f;      // the projectile's speed, times the rails top speed
constexpr float kWarpRange = 150.0f;       // metres, before the stick and the scatter
constexpr float kWarpRangeUpDown = 50.0f;
constexpr float kWarpRangeScatter = 20.0f;
constexpr float kWarpTargetAhead = 100.0f; // metres down the racing line
constexpr float kWarpAcrossStick = 0.5f;
constexpr float kWarpAcrossScatter = 0.25f;
constexpr float kWarpProjectileScale = 3.0f;
constexpr float kWarpThrowAnimSpeed = 2.0f;
constexpr uint32_t kWarpDebugColour = 0xFF0000FFu;
constexpr auto kSkinAuto = KoRenderInstance::VOT_AUTO;
constexpr auto kSkinOn = KoRenderInstance::VOT_ALWAYS_ON;
constexpr auto kSkinOff = KoRenderInstance::VOT_ALWAYS_OFF;
// By the stick at 0.5 a second within +-0.9; back to the centre alike.
constexpr RevengeRailsSteering kWarpSteering{RevengeRailsSteering::kByRate, Revenge_FluxWarp::s_RailsSteerSpeed, true,
                                             true, kWarpOffsetLimit};

} // namespace

void Revenge_FluxWarp::SetSkins(KoRenderInstance::VisibilityOverideTypes normal,
                                KoRenderInstance::VisibilityOverideTypes warp) const
{
    SetDriverBranchVisibility(kNormalSkin, normal);
    SetDriverBranchVisibility(kWarpSkin, warp);
}

// The racer is not const because this refreshes its m_vScaledLinearVelocity, the velocity times
// the logic time, before handing it to the sound. A null sound returns first and leaves that field
// as it was.
void Revenge_FluxWarp::PlaceSoundAt(XoAL2_Noise* noise, Racer& racer)
{
    if (noise == nullptr)
        return;
    racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * GameTime::ms_fLogicTime;
    const KoVector3& at = racer.m_vPosition;
    const KoVector3& velocity = racer.m_vScaledLinearVelocity;
    noise->SetPosition(XoVector3{at.x, at.y, at.z}, XoVector3{velocity.x, velocity.y, velocity.z});
}

void Revenge_FluxWarp::SetWarpEffect(bool on) const
{
    const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(m_pParentRacer);
    if (view == BKTCameraManager::kNoView)
        return;
    if (on)
        ScreenSpaceEffectsManager::Instance().ActivateEffect(kWarpScreenEffect, view);
    else
        ScreenSpaceEffectsManager::Instance().DeactivateEffect(kWarpScreenEffect, view);
}

void Revenge_FluxWarp::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kWarpPromptFlags;
    m_uiInvulnFlag = kWarpInvulnerability;
    SetSkins(kSkinAuto, kSkinOff);
    // Obtained once: a second Create keeps the sound already held.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kWarpLoopSound, false);
    m_CameraOffsets.fMinDist = -2.5f;
    m_CameraOffsets.vPosition = KoVector3(0.0f, -0.25f, 0.0f);
    m_CameraOffsets.vTarget = KoVector3(0.0f, -0.25f, 0.0f);
}

void Revenge_FluxWarp::GetAIInput(RevengeInput* input) const { GetRandomPressInput(input, kWarpAIPressChance); }

void Revenge_FluxWarp::ControlRadialBlur(float& blur, int)
{
    if (const RacerSetup* setup = m_pParentRacer != nullptr ? m_pParentRacer->GetRacerSetup() : nullptr)
        blur = setup->m_EngineParams.fBoost_RadialBlur_Max.v;
}

void Revenge_FluxWarp::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    m_bHitSomeone = false;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // The traces stay off through the active phase until OnEndEnding turns them on again.
    SetKartTraces(false);
    if (m_pRevengeTrigger != nullptr) {
        PlaceSoundAt(m_pRevengeTrigger, *owner);
        m_pRevengeTrigger->Start();
    }
}

void Revenge_FluxWarp::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    m_bHitSomeone = false;
    // From zero, the first step's subtraction already takes the timer below zero, so a press in
    // that very step can throw.
    m_fFiringTimer = 0.0f;
    std::fill(std::begin(m_fCollisionTimeout), std::end(m_fCollisionTimeout), 0.0f);
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (m_pRevengeLoop != nullptr) {
        PlaceSoundAt(m_pRevengeLoop, *owner);
        StartLoopSound(m_pRevengeLoop);
    }
    BKTCameraManager::ShakeCamera(owner, kWarpShake, true);
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // Only a grounded kart enters rails mode here. The settings below are written either way,
        // in-air mode included, so they are in place for a kart that begins the phase airborne.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        // A speed per frame, not per second; UpdateAttack takes 5 times this for the projectile.
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_fRailsAcrossMin = kWarpAcrossMin;
        vehicle->m_fRailsAcrossMax = kWarpAcrossMax;
        vehicle->m_bRailsInAirMode = true;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
        vehicle->m_RailsAccelMul = 2.0f * GameTime::ms_fLogicTime.v;
    }
    SetWarpEffect(true);
}

// Serves the ending, where only the steering needs input. UpdateRevenge does not call it, as that
// would read the input a second time in the step.
void Revenge_FluxWarp::Steer(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kWarpSteering, input.fLR, dt);
}

void Revenge_FluxWarp::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Cleared and filled again each step, so the entry follows the racer.
    ResetRevengeObjects();
    AddRevengeObject(owner->m_vPosition);
    for (float& timeout : m_fCollisionTimeout)
        if (timeout > 0.0f)
            timeout = std::max(0.0f, timeout - dt.v);
    // Comes before UpdateAttack, whose drift uses the scaled velocity that this call refreshes
    // when there is a loop sound.
    PlaceSoundAt(m_pRevengeLoop, *owner);
    // Read once a step: a computer racer's input is a draw.
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kWarpSteering, input.fLR, dt);
    UpdateAttack(input.bBtnPressed, input.fLR, input.fUD, dt.v);
}

// Treats the throw like a projectile on level ground: the launch angle is half the arcsine of k *
// range / speed squared, and the sine of that angle is returned. Here k, the mass times the step
// time, takes the place of gravity. Without a set-up the default is returned before any random
// draw is made.
float Revenge_FluxWarp::ThrowLift(uint32_t ammo, float speed, float upDown, float dt)
{
    const ItemSetup* setup = SetupManager::FindItemSetup(ammo);
    if (setup == nullptr)
        return kDefaultLift;
    const float k = setup->m_fMass.v * dt;
    // With the stick centred and a draw from 0 to 1, the range is 140 to 160 m; with upDown at 1
    // it is 190 to 210 m.
    const float range = kWarpRange + kWarpRangeUpDown * upDown + kWarpRangeScatter * (RandGame.getRandMT_float() - 0.5f);
    // A standing throw (speed 0) would divide 0 by 0: no arc then.
    float x = k * range / (speed * speed);
    // Has to come before the clamp, which lets a NaN through.
    if (std::isnan(x))
        x = 0.0f;
    // Keeps asin inside its domain. At the upper limit the half angle is just under 45 degrees, so
    // the result is about 0.71; an infinite quotient ends there too.
    x = std::clamp(x, -kMaxLiftSine, kMaxLiftSine);
    return KoSinLookup(std::asin(x) * 0.5f);
}

// The timer falls on every step and may go well below zero, but a throw sets it afresh to 0.5, so
// waiting saves up no extra throws. A press while it is above zero is dropped, not kept for later:
// 0.3 s after a throw, about 0.2 s is still to run.
void Revenge_FluxWarp::UpdateAttack(bool pressed, float leftRight, float upDown, float dt)
{
    m_fFiringTimer -= dt;
    if (!pressed || m_fFiringTimer > 0.0f)
        return;
    // Set before the checks below, so a press that launches nothing, for want of a vehicle, a
    // control or a projectile, still uses up the delay.
    m_fFiringTimer = s_fFireDelay;
    Racer& owner = *m_pParentRacer;
    if (owner.m_pVehicle == nullptr || owner.m_pControl == nullptr)
        return;
    const float speed = kWarpSpeedMul * owner.m_pVehicle->m_RailsMaxSpeed.v;
    // Takes its random draw ahead of the sideways scatter below; swapping the two would change
    // which draw each one gets.
    const float lift = ThrowLift(kProjectileAmmo, speed, upDown, dt);

    NavRacingLineLocation ahead;
    owner.m_pControl->m_RacingLineTracker.GetPointDownRacingLineWithCollision(kWarpTargetAhead, &ahead, nullptr,
                                                                             nullptr, false);
    KoVector3 up(0.0f, 1.0f, 0.0f);
    ahead.GetTrackUp(&up);
    // Runs from -1 to 1 across the track, and the next line maps it to 0 to 1. A stick at 1 with a
    // middle draw of 0.5 gives 0.5, so position 0.75; the scatter moves that by at most 0.0625
    // either way.
    const float across = std::clamp(kWarpAcrossStick * leftRight + kWarpAcrossScatter * (RandGame.getRandMT_float() - 0.5f),
                                    -kWarpOffsetLimit, kWarpOffsetLimit);
    const KoVector3 target = ahead.GetPositionOnRacinglineSurface(0.5f * across + 0.5f, nullptr);
    // The lift is added along the track's up to a unit vector, so it acts as a slope, not an
    // angle: 0.5 climbs about 27 degrees when the target lies at right angles to up. The second
    // normalise takes the added length out again.
    const KoVector3 direction = ((target - owner.m_vPosition).SafeGetNormalised() + up * lift).SafeGetNormalised();

    AmmoLaunchData record;
    // Fills the record first; the position and velocity are then written over it. Without a driver
    // model or its hand matrix, the launch point from here stays.
    RacerGadgets::GetAmmoLaunchData(owner, kProjectileAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachUser1,
                                    kAmmoFireForwardRacer, record);
    const KoVector3 drift = owner.m_vScaledLinearVelocity * dt;
    const RacerRenderComponent* render = owner.m_pRenderComponent;
    const BKTDynamicObject* driver = render != nullptr ? render->GetDriverModel() : nullptr;
    if (const KoMatrix44* hand = driver != nullptr ? driver->GetWorldMatrixPtrByName(kThrowHand) : nullptr)
        record.vLaunchPosition = hand->GetRowW().AsKoVector3() + drift;
    record.vLinearVelocity = direction + drift;
    owner.AddHistoryEvent("Throw", record.vLaunchPosition, kWarpDebugColour, 1.0f);
    owner.AddHistoryEvent("Throw target", target, kWarpDebugColour, 1.0f);
    owner.m_History.AddLine(record.vLaunchPosition, target, kWarpDebugColour);

    Item* projectile = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    if (projectile == nullptr)
        return;
    projectile->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    projectile->m_fMaxSpeed = speed;
    projectile->m_vScale = KoVector3(kWarpProjectileScale, kWarpProjectileScale, kWarpProjectileScale);
    const KoVector3 right = owner.GetWorldTransform().GetRowX().AsKoVector3();
    // The sign of the sideways part picks the clip; a throw with no sideways part counts as left.
    SetAnimState(direction.DotProduct(right).v > 0.0f ? kAnimThrowRight : kAnimThrowLeft);
    SetAnimSpeedOverride(kWarpThrowAnimSpeed);
}

// Acts only while the move is playing, so a touch during the cutscene or the ending flips nobody.
void Revenge_FluxWarp::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    if (message->m_eType == MSG_RESPOT) {
        SetSkins(kSkinAuto, kSkinOff);
        return;
    }
    if (message->m_eType != MSG_RACER_COLLISION || message->m_pFrom == nullptr)
        return;
    // The cast relies on the sender of a racer collision being a Racer.
    auto& other = *static_cast<Racer*>(message->m_pFrom);
    // Cool-downs are kept for the first 16 ids only: a racer past them is
    // hit every time.
    float* coolDown = other.m_uRacerID < kMaxHitRacers ? &m_fCollisionTimeout[other.m_uRacerID] : nullptr;
    // The slot goes in by pointer, so the call can restart the cool-down itself. When it returns
    // false, neither the flag nor the sound follows.
    if (!FlipTouchedRacer(other, coolDown, kHitCoolDown, kWarpShake))
        return;
    m_bHitSomeone = true;
    if (m_pRevengeCollision != nullptr) {
        PlaceSoundAt(m_pRevengeCollision, other);
        m_pRevengeCollision->Start();
    }
}

// A finished throw clip goes back to the ride, except in the ending, where that would replace the
// ending's own animation.
void Revenge_FluxWarp::AnimationStateChanged(uint32_t state, bool started)
{
    const RevengeManager* manager = GetManager();
    const bool ending = manager != nullptr && manager->m_eRevengeMode == kRevengeEnding;
    switch (state) {
    case 0:
        if (started) {
            SetDriverBranchVisibility(kWarpSkin, kSkinAuto);
        } else if (CutsceneLedToActivePhase()) {
            SetAnimState(kAnimRide);
            SetSkins(kSkinOff, kSkinOn);
            // The vehicle stays hidden until state 1 starts or OnEndEnding shows it, whichever
            // comes first.
            ShowModels(RacerRenderComponent::kVehicleModel, false);
        }
        break;
    case 1:
        if (started) {
            ShowModels(RacerRenderComponent::kVehicleModel, true);
            SetSkins(kSkinAuto, kSkinAuto);
        } else {
            SetSkins(kSkinAuto, kSkinOff);
        }
        break;
    case kAnimRide:
        if (started)
            SetSkins(kSkinOff, kSkinOn);
        break;
    case 3:
        if (!started && !ending)
            SetAnimState(kAnimRide);
        break;
    case kAnimThrowRight:
    case kAnimThrowLeft:
        if (!started) {
            // Done before the ending test, so the doubled speed is dropped in the ending as well.
            ClearAnimSpeedOverride();
            if (!ending)
                SetAnimState(kAnimRide);
        }
        break;
    default:
        break;
    }
}

// Ends only the effects of the active phase: the loop sound runs on until OnBeginEnding and the
// rails until OnEndEnding. The speed override is cleared because a throw clip may still be
// playing.
void Revenge_FluxWarp::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (XoAL2_Noise* active = XoAudioInterface::GetNoiseFromEventID(kWarpActiveSound); active != nullptr)
        active->Stop();
    ResetCameraOffsets();
    SetWarpEffect(false);
    ClearAnimSpeedOverride();
}

void Revenge_FluxWarp::OnBeginEnding()
{
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    if (m_pRevengeEnd != nullptr && m_pParentRacer != nullptr) {
        PlaceSoundAt(m_pRevengeEnd, *m_pParentRacer);
        m_pRevengeEnd->Start();
    }
}

// Rails mode lasts until OnEndEnding, so the kart still has to be steered. Throws and cool-downs
// no longer run.
void Revenge_FluxWarp::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer != nullptr)
        Steer(dt);
}

void Revenge_FluxWarp::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Rails may not be on, since OnBeginRevenge does not start them for an airborne kart.
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
    SetKartTraces(true);
    // Repeats what the start of state 1 does, so the vehicle comes back even if that clip did not
    // play.
    ShowModels(RacerRenderComponent::kVehicleModel, true);
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    SetSkins(kSkinAuto, kSkinOff);
    ClearAnimSpeedOverride();
}
