/*
 * Puts a status effect on the racers ahead of the owner and lets the owner shoot from rails while
 * it lasts. OnBeginRevenge fills m_pAffectedRacers, indexed by racer id; OnMsg empties a slot when
 * that racer is hit, and ReleaseAll empties the rest at the end of the phase. The animation state
 * paces the shooting: Shoot leaves the riding clip, and AnimationStateChanged shows or hides the
 * ray gun and returns to riding when the clip ends. Only from there does UpdateRevenge accept the
 * next press.
 */
#include "specialmoves/ranged/Revenge_PeakBounce.h"

#include <cfloat>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "platform/DebugChannels.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineLocation.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kPeakBouncePromptFlags = 2;
constexpr uint32_t kPeakBounceInvulnerability = 32;
constexpr uint32_t kPeakBounceLoopSound = 0xBC0EBE00u;
constexpr uint32_t kPeakBounceGunBranch = Hash("LOD1_Gun");
constexpr uint32_t kPeakBounceMainObject = Hash("MAIN");
constexpr int32_t kPeakBounceAIPressChance = 40; // one step in this many presses the button
constexpr float kPeakBounceAcrossMin = 0.2f;
constexpr float kPeakBounceAcrossMax = 0.8f;
// 0.25 is the cosine of about 75 degrees, so the cone ahead is wide.
constexpr float kPeakBounceInFront = 0.25f;   // cosine to the target above which it lies ahead
constexpr float kPeakBounceSideways = 0.25f;  // beyond this on the side axis the shot turns
constexpr float kPeakBounceShotLead = 2.0f;   // racer speed units faster than the racer
constexpr float kPeakBounceAimRise = 2.0f;    // metres above the road
constexpr auto kPeakBounceStatus = RacerBody::kStatusValtorZarella;
// Toward the stick at 0.618 a second within +-1, back to the centre at it.
constexpr RevengeRailsSteering kPeakBounceSteering{RevengeRailsSteering::kTowardInput,
                                                   Revenge_PeakBounce::kSteerRate, true, true, 1.0f};

// A vector of almost no length gives zero instead of a division by zero. Its dot products are then
// 0, so a target at the owner's own position fails the in-front test in ChooseTarget.
KoVector3 PeakBounceUnit(const KoVector3& v)
{
    const float length = v.GetLength().v;
    return length > 1e-7f ? v / length : KoVector3(0.0f, 0.0f, 0.0f);
}

bool PeakBounceIsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void Revenge_PeakBounce::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    for (Racer*& racer : m_pAffectedRacers)
        racer = nullptr;
    m_uiPromtFlags = kPeakBouncePromptFlags;
    m_uiInvulnFlag = kPeakBounceInvulnerability;
    m_uiNumAffectedRacers = 0;
    m_fLean = 0.0f;
    m_dampRotVel = KoVector3(0.0f, 0.0f, 0.0f);
    // Held in radians.
    m_CameraOffsets.fElevation = -0.174533f; // -10 degrees
    m_CameraOffsets.vPosition = KoVector3(0.0f, 2.5f, 0.25f);
    m_CameraOffsets.vTarget = KoVector3(0.0f, 2.5f, 2.0f);
    m_pGroovyRayGun = nullptr;
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kPeakBounceLoopSound, false);
}

void Revenge_PeakBounce::GetAIInput(RevengeInput* input) const
{
    GetRandomPressInput(input, kPeakBounceAIPressChance);
}

// The item's model and the gun branch of the driver's model are switched in opposite directions,
// so one gun is seen at a time. Each half is skipped when its model is not there, which lets this
// run with no ray gun item or no owner.
void Revenge_PeakBounce::ShowRayGun(bool shown) const
{
    if (m_pGroovyRayGun != nullptr && m_pGroovyRayGun->m_pDynObjectModel != nullptr) {
        if (shown)
            m_pGroovyRayGun->m_pDynObjectModel->Enable();
        else
            m_pGroovyRayGun->m_pDynObjectModel->Disable();
    }
    const RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    if (BKTDynamicObject* driver = render != nullptr ? render->GetDriverModel() : nullptr; driver != nullptr)
        driver->SetBranchVisibility(kPeakBounceGunBranch,
                                    shown ? KoRenderInstance::VOT_ALWAYS_OFF : KoRenderInstance::VOT_ALWAYS_ON, true);
}

void Revenge_PeakBounce::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    m_fAimX = 0.0f;
    // The slots are emptied without clearing any effect, since ReleaseAll has already done that at
    // the end of the previous phase.
    for (Racer*& racer : m_pAffectedRacers)
        racer = nullptr;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Everyone ahead now falls under the effect; only racer slots can.
    const uint32_t mine = RaceHandler::GetCurrentPosition(owner->m_uRacerID);
    if (const RaceManager* race = RaceManager::s_pInstance; race != nullptr) {
        // Lower positions are further ahead, counting from 0: an owner at position 2 affects those
        // at 0 and 1, and a leader affects no one. Ghosts are passed over. A racer is stored under
        // its own id so that OnMsg can find it without a search.
        for (uint32_t id = 0; id < kMaxAffected; ++id) {
            Racer* other = race->GetRacer(id);
            if (other == nullptr || other == owner || other->GetControlType() == kControlType_Ghost ||
                RaceHandler::GetCurrentPosition(id) >= mine)
                continue;
            m_pAffectedRacers[id] = other;
            // With FLT_MAX as its duration the effect will not in practice run out by itself. It
            // has to be cleared by a hit in OnMsg or by ReleaseAll, so a slot must not be dropped
            // without clearing the effect.
            other->SetNewStatusEffect(kPeakBounceStatus, KoFloatInVec(FLT_MAX), true, 0);
            DebugTTYPrint(tty::kGame, "Special move: racer %u dances for racer %u\n", id, owner->m_uRacerID);
        }
    }
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        // Rails mode is started only from the ground, which is why OnEndEnding checks the mode
        // before stopping it.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_bRailsInAirMode = true;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    m_fLean = 0.0f;
    m_dampRotVel = KoVector3(0.0f, 0.0f, 0.0f);
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(*owner, kRayGunAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachCentre,
                                    kAmmoFireStatic, record);
    // The ray gun is itself a launched item, fired as static from the owner's centre with no
    // target. The pointer may be null when the launch fails.
    m_pGroovyRayGun = RacerGadgets::LaunchWeapon(*owner, record, 0.0f, false, true);
    if (m_pGroovyRayGun != nullptr) {
        // The gun is there to be seen, so its main collision object is turned off.
        m_pGroovyRayGun->SetEmCollisionObjectActiveFlag(kPeakBounceMainObject, false);
        m_pGroovyRayGun->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner->m_uRacerID));
        // The gun starts hidden, and AnimationStateChanged brings it out for the shooting and hit
        // clips.
        ShowRayGun(false);
    }
    StartLoopSound(m_pRevengeLoop);
}

void Revenge_PeakBounce::Steer(const RevengeInput& input, const KoFloatInVec& dt)
{
    // Success from SteerRails is what allows the owner and its vehicle to be used here without
    // null checks.
    if (SteerRails(kPeakBounceSteering, input.fLR, dt)) {
        m_pParentRacer->m_pVehicle->m_fRailsAcrossMin = kPeakBounceAcrossMin;
        m_pParentRacer->m_pVehicle->m_fRailsAcrossMax = kPeakBounceAcrossMax;
    }
}

Racer* Revenge_PeakBounce::ChooseTarget() const
{
    const Racer& owner = *m_pParentRacer;
    const uint32_t mine = RaceHandler::GetCurrentPosition(owner.m_uRacerID);
    // Position 3 looks up position 2. The test for 0 keeps the unsigned subtraction from wrapping
    // round for the leader.
    const RacePosition* ahead = mine > 0 ? RaceHandler::GetRacerInPosition(static_cast<int32_t>(mine - 1)) : nullptr;
    Racer* target = ahead != nullptr && RaceManager::s_pInstance != nullptr
                        ? RaceManager::s_pInstance->GetRacer(ahead->racer_id)
                        : nullptr;
    if (target == nullptr || target == &owner || target->GetControlType() == kControlType_Ghost)
        return nullptr;
    const KoVector3 to = target->m_vPosition - owner.m_vPosition;
    const KoMatrix44& frame = const_cast<Racer&>(owner).GetWorldTransform();
    const KoVector3 forward = PeakBounceUnit(frame.GetRowZ().AsKoVector3());
    // Both limits are strict. A target 30 m forward and 40 m to the side has cosine 0.6 at 50 m
    // and is accepted; at 60 m and 80 m the cosine is the same, but the distance of 100 m rules it
    // out.
    if (forward.DotProduct(PeakBounceUnit(to)).v <= kPeakBounceInFront || to.GetLength().v >= kChooDist)
        return nullptr;
    return target;
}

// Picks the target, then the clip from the side it lies on, and then launches and aims the shot.
// The clip plays even when the launch yields no item. The owner must not be null.
void Revenge_PeakBounce::Shoot()
{
    Racer& owner = *m_pParentRacer;
    Racer* target = ChooseTarget();
    uint32_t anim = kAnimShootStraight;
    if (target != nullptr) {
        const KoVector3 side = PeakBounceUnit(owner.GetWorldTransform().GetRowX().AsKoVector3());
        // The direction is measured along the owner's X axis, from -1 to 1. A target 30 m forward
        // and 40 m toward positive X gives 0.8 and so the positive clip; values within 0.25 of
        // zero keep the straight one.
        const float across = side.DotProduct(PeakBounceUnit(target->m_vPosition - owner.m_vPosition)).v;
        if (across < -kPeakBounceSideways)
            anim = kAnimShootNegative;
        else if (across > kPeakBounceSideways)
            anim = kAnimShootPositive;
    }
    // Leaving the riding state blocks further shots until AnimationStateChanged restores it.
    SetAnimState(anim);
    SetAnimRestart();

    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kShotAmmo, target != nullptr ? target->m_uRacerID : AmmoLaunchData::kNoTarget,
                                    kAmmoAttachUser1, kAmmoFireForwardGround, record);
    Item* shot = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    // Without a control component there is no racing line to aim along, so the shot keeps what the
    // launch gave it.
    if (shot == nullptr || owner.m_pControl == nullptr)
        return;
    const NavRacingLineTracker& tracker = owner.m_pControl->m_RacingLineTracker;
    shot->m_fTimeScale = 1.0f;
    shot->m_fOffsetRadius = tracker.m_locationCurrent.m_fAcrossSeg;
    shot->m_fSpeed = owner.m_fSpeed.v + kPeakBounceShotLead;
    shot->m_fMaxSpeed = owner.m_fSpeed.v + kPeakBounceShotLead;
    shot->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    // Aimed 100 m down the racing line, at the side the clip shoots to.
    float aimAcross = 0.5f;
    // The velocity below depends on the chosen side and not on the target's position. Positive X
    // corresponds to the low end of the across range, hence 0 and 0.2 for the positive clip and 1
    // and 0.8 for the negative one.
    shot->m_fTrackWidth = 0.5f;
    if (anim == kAnimShootPositive) {
        aimAcross = 0.0f;
        shot->m_fTrackWidth = 0.2f;
    } else if (anim == kAnimShootNegative) {
        aimAcross = 1.0f;
        shot->m_fTrackWidth = 0.8f;
    }
    NavRacingLineLocation ahead;
    tracker.GetPointDownRacingLine(kChooDist, &ahead, nullptr, nullptr, false);
    const KoVector3 up = owner.GetWorldTransform().GetRowY().AsKoVector3();
    const KoVector3 aim = ahead.GetPositionOnRacinglineSurface(aimAcross, nullptr) + up * kPeakBounceAimRise;
    // The speed is per logic step, so dividing by the step length gives a velocity per second: 3.5
    // with a step of 0.05 s becomes 70.
    const KoVector3 velocity = PeakBounceUnit(aim - shot->m_vPosition) * (shot->m_fSpeed.v / GameTime::ms_fLogicTime.v);
    // A velocity that is infinite or not a number, as a zero step length could produce, is
    // replaced by zero before it reaches the item.
    shot->m_vLinearVelocity = PeakBounceIsFinite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
}

void Revenge_PeakBounce::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    Steer(input, dt);
    // A press during a shooting or hit clip is ignored, not remembered.
    if (input.bBtnPressed && GetAnimState() == kAnimRide)
        Shoot();
    PlaceSoundAtOwner(m_pRevengeLoop);
}

// Slots of racers already hit are null and are skipped. Clearing each slot makes a second call do
// nothing.
void Revenge_PeakBounce::ReleaseAll()
{
    for (Racer*& racer : m_pAffectedRacers) {
        if (racer != nullptr)
            racer->ClearStatusEffect(kPeakBounceStatus, false);
        racer = nullptr;
    }
}

void Revenge_PeakBounce::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    ReleaseAll();
    // The gun must be hidden while m_pGroovyRayGun is still set, because ShowRayGun reaches the
    // model through it.
    ShowRayGun(false);
    Item* gun = m_pGroovyRayGun;
    // The member is cleared before the item expires, so LaunchedWeaponHasBeenDeactivated no longer
    // matches this gun if the expiry reports back.
    m_pGroovyRayGun = nullptr;
    if (gun != nullptr)
        gun->ChangeUpdateState(Item::kState_Expire, false, false, true);
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

void Revenge_PeakBounce::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    // The input is read for steering alone; the button has no effect during the ending.
    GetRevengeInput(&input);
    Steer(input, dt);
}

void Revenge_PeakBounce::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    if (m_pParentRacer != nullptr && m_pParentRacer->m_pVehicle != nullptr &&
        m_pParentRacer->m_pVehicle->m_eRailsMode != Vehicle::RM_OFF)
        m_pParentRacer->m_pVehicle->StopRailsMode();
}

void Revenge_PeakBounce::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the item to someone else: the move forgets it now.
    if (item == m_pGroovyRayGun)
        m_pGroovyRayGun = nullptr;
}

void Revenge_PeakBounce::AnimationStateChanged(uint32_t state, bool started)
{
    // The range 3 to 8 takes in the three hit clips and the three shooting clips, so it relies on
    // their numbers staying consecutive.
    if (state >= kAnimHitFirst && state <= kAnimShootNegative) {
        ShowRayGun(started);
        if (!started) {
            SetAnimState(kAnimRide);
            SetAnimRestart();
        }
    } else if (state == 0 && !started && CutsceneLedToActivePhase()) {
        // State 0 has ended and led into the active phase, so the riding clip starts and shooting
        // becomes possible.
        SetAnimState(kAnimRide);
        SetAnimRestart();
    }
}

void Revenge_PeakBounce::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_HIT_SUCCESS)
        return;
    auto* hit = static_cast<Racer*>(message->m_pFrom);
    if (hit != nullptr && !hit->m_bIsTraffic) {
        MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
        // Only racer slots are ever affected.
        if (hit->m_uRacerID < kMaxAffected && m_pAffectedRacers[hit->m_uRacerID] == hit) {
            // The effect goes first and the slot after it, so ReleaseAll will not clear the same
            // racer again.
            hit->ClearStatusEffect(kPeakBounceStatus, false);
            m_pAffectedRacers[hit->m_uRacerID] = nullptr;
        }
    }
    // This runs for traffic and for a null sender as well. The remainder picks one of states 3 to
    // 5: a draw of 7 gives 3 + 1 = 4.
    SetAnimState(kAnimHitFirst + RandGame.getRandMT_uint32_t() % 3);
}
