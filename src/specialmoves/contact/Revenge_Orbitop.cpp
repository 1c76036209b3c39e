/*
 * Runs a rolling ball move on rails with three launched items kept around the racer.
 * OnBeginCutscene fills the ball slots, OnBeginRevenge sets up the rails, and UpdateRevenge then
 * refills empty slots, steers, applies the boost and leans the racer. The slots in m_pBalls are
 * shared by launch, refill, deactivation callback and clean-up, with null meaning empty.
 * OnEndRevenge drops the balls but leaves the rails running, because UpdateEnding goes on steering
 * until OnEndEnding stops them.
 */
#include "specialmoves/contact/Revenge_Orbitop.h"

#include <algorithm>
#include <cmath>

#include "audio/al0/XoVector3.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kOrbitopPromptFlags = 2;
constexpr uint32_t kOrbitopInvulnerability = 32;
constexpr uint32_t kOrbitopHitEffect = 10; // "EffectEvent_RevengeHit_Pobo_"
constexpr uint32_t kOrbitopRollSound = 0x308243FDu;
constexpr int32_t kOrbitopAIPressChance = 50; // one step in this many presses the button
constexpr float kOrbitopAcrossMin = 0.1f;
constexpr float kOrbitopAcrossMax = 0.9f;
// By the stick at 1 a second within +-0.9; back to the centre at 1.
constexpr RevengeRailsSteering kOrbitopSteering{RevengeRailsSteering::kByRate, 1.0f};

bool OrbitopIsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void Revenge_Orbitop::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiNumBalls = 0;
    std::fill(std::begin(m_pBalls), std::end(m_pBalls), nullptr);
    m_uiDebugColour = 0xFFFFFFFFu;
    m_fCooldown = 0.0f;
    m_fPrevTurningCircle = 0.0f;
    m_vAccumDir = KoVector3(0.0f, 0.0f, 0.0f);
    m_fBoostTimer = 0.0f;
    m_uiPromtFlags = kOrbitopPromptFlags;
    m_uiInvulnFlag = kOrbitopInvulnerability;
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    // The rest speed adds half the multiplier's excess to v itself: kept as
    // tuned.
    m_xBoostAffects[0] = {1.0f, -3.0f, v + 0.5f * (m - 1.0f)};
    m_xBoostAffects[1] = {1.66f, 0.25f, v * m};
    m_xBoostAffects[2] = m_xBoostAffects[0];
}

void Revenge_Orbitop::GetAIInput(RevengeInput* input) const
{
    GetRandomPressInput(input, kOrbitopAIPressChance);
}

// Gives the new item the racer's motion and stores it in the slot. The slot must be below
// kNumBalls, as it indexes the ammo and radius tables, and m_pParentRacer must be set, which the
// callers check first.
void Revenge_Orbitop::LaunchBall(uint32_t slot)
{
    Racer& owner = *m_pParentRacer;
    // The racer's travel this step, read before the launch touches it.
    const KoVector3 travel = owner.m_vScaledLinearVelocity;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kBallAmmo[slot], AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                    kAmmoFireForwardGround, record);
    Item* ball = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    if (ball == nullptr)
        return;
    ball->m_fSpeed = owner.m_fSpeed.v;
    ball->m_fMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v + 0.1f;
    // The travel is a distance per step, so dividing by the step length gives units a second: 0.5
    // in a step of 1/60 s becomes 30. A travel that is not finite is replaced by zero, which keeps
    // a NaN out of the item's motion.
    ball->m_vLinearVelocity =
        OrbitopIsFinite(travel) ? travel / GameTime::ms_fLogicTime.v : KoVector3(0.0f, 0.0f, 0.0f);
    if (ball->m_pNavTracker != nullptr)
        ball->m_pNavTracker->PickRandomSafeRacingLine(ball->m_vPosition, 1, 0.0f, 0.0f, nullptr);
    ball->m_qRotation = owner.m_qRotation;
    ball->m_bWorldTransformDirty = true;
    // The three slots get -0.5, 0 and 0.5. The slot is made a float before the subtraction because
    // 0 - 1 would wrap round in unsigned arithmetic.
    ball->m_fTimeScale = 0.5f * (static_cast<float>(slot) - 1.0f);
    ball->m_fOffsetRadius = kBallOffsetRadius[slot];
    ball->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    m_pBalls[slot] = ball;
    m_fCooldown = kLaunchCoolDown;
}

void Revenge_Orbitop::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    std::fill(std::begin(m_pBalls), std::end(m_pBalls), nullptr);
    m_uiNumBalls = 0;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // A failed launch leaves its slot for the refill.
    for (uint32_t slot = 0; slot < kNumBalls; ++slot) {
        LaunchBall(slot);
        // This counts slots in use, not live balls: it reaches 3 even when a launch fails, so the
        // loops bounded by it still visit the empty slot.
        ++m_uiNumBalls;
    }
    // With no wait pending, a slot left empty here is tried again on the first step of
    // UpdateRevenge.
    m_fRespawnTimer = 0.0f;
    m_uiDebugColour = 0;
    SetKartTraces(false);
}

void Revenge_Orbitop::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    m_vAccumDir = KoVector3(0.0f, 0.0f, 0.0f);
    m_fvTiltLRBlended = 0.0f;
    m_fvTiltUDBlended = 0.0f;
    Racer* owner = m_pParentRacer;
    if (owner != nullptr && owner->m_pVehicle != nullptr) {
        Vehicle& vehicle = *owner->m_pVehicle;
        // A racer in the air is not put on rails here, but the rails settings below are written in
        // both cases.
        if (!owner->IsAirborne())
            vehicle.StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle.m_RailsAccelMul = 2.0f * GameTime::ms_fLogicTime.v;
        vehicle.m_fRailsAcrossMin = kOrbitopAcrossMin;
        vehicle.m_fRailsAcrossMax = kOrbitopAcrossMax;
        vehicle.m_fRailsOffset = GetRailsOffsetFromRacingLine();
        vehicle.m_bRailsInAirMode = true;
        vehicle.m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
    }
    m_fBoostTimer = 0.0f;
    m_fFOVMul = 1.0f;
}

void Revenge_Orbitop::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    float throttle = 0.0f;
    float steering = 0.0f;
    if (owner->m_pControl != nullptr) {
        const ControlData& data = owner->m_pControl->m_ControlData;
        // Braking takes away from the accelerator but cannot push the result below 0: full
        // accelerator with a quarter brake gives 0.75, brake alone gives 0.
        throttle = std::clamp(data.GetAcceleratorFloat() - data.GetBrakeFloat(), 0.0f, 1.0f);
        steering = data.GetLeftRightFloat();
    }
    // The wait begins with a refill, not with a loss. A ball lost while the timer is at rest is
    // replaced on the next step, all empty slots are tried in the same pass, and failed launches
    // are retried about half a second apart.
    if (m_fRespawnTimer > 0.0f) {
        m_fRespawnTimer -= dt.v;
    } else {
        for (uint32_t slot = 0; slot < m_uiNumBalls; ++slot) {
            if (m_pBalls[slot] == nullptr) {
                m_fRespawnTimer = kRespawnTime;
                LaunchBall(slot);
            }
        }
    }
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kOrbitopSteering, input.fLR, dt);

    const bool boosting = UpdateBoostAffects(ms_fBoostDuration, m_fBoostTimer, dt);
    // A press during a boost is ignored, so a boost cannot be prolonged. The timer set here first
    // reaches UpdateBoostAffects on the next step.
    if (input.bBtnPressed && !boosting)
        m_fBoostTimer = ms_fBoostDuration;
    const RevengeBoostAffects& current = m_xBoostAffects[2];
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(owner); camera != nullptr)
        camera->m_fDistMinOffset = current.m_fDist;
    m_fFOVMul = current.m_fFov;
    if (owner->m_pVehicle != nullptr)
        owner->m_pVehicle->m_RailsMaxSpeed = current.m_fSpeed;
    // A speed of 2.5 gives a rate of 1; a racer at rest still gets 0.25, and from 5 upwards the
    // rate stays at 2.
    SetAnimSpeedOverride(std::clamp(owner->m_fSpeed.v / 2.5f, 0.25f, 2.0f));

    // Each step closes this share of the gap to the input: at 1/60 s it is 8/60, about 13%. A step
    // longer than 1/8 s would overshoot, and the clamps then bound the result.
    const float blend = dt.v * s_fTiltSpeed;
    m_fvTiltLRBlended = std::clamp(m_fvTiltLRBlended.v + (steering - m_fvTiltLRBlended.v) * blend, -1.0f, 1.0f);
    m_fvTiltUDBlended = std::clamp(m_fvTiltUDBlended.v + (throttle - m_fvTiltUDBlended.v) * blend, -1.0f, 1.0f);
    owner->m_fSteeringLean = -m_fvTiltLRBlended.v * s_tiltCamMulLR;
    // A throttle of 0.25 is the level pose. Settled at 0 the tilt is 0.0375, and at full throttle
    // -0.1125.
    owner->m_fSteeringTilt = -(m_fvTiltUDBlended.v - 0.25f) * s_tiltCamMulUD;
    owner->m_fSteeringLeanDampingMultiplier = 0.0f;

    for (float& coolDown : m_afRacerCollisionCooldownTimes)
        coolDown = std::max(0.0f, coolDown - GameTime::ms_fLogicTime.v);
}

void Revenge_Orbitop::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_RACER_COLLISION)
        return;
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr || other == m_pParentRacer)
        return;
    // Cool-downs are kept for racer slots only; traffic is knocked over
    // every time.
    if (other->m_uRacerID < kMaxCoolDownRacers) {
        float& coolDown = m_afRacerCollisionCooldownTimes[other->m_uRacerID];
        if (coolDown > 0.0f)
            return;
        // Contact can last for several steps; 0.2 s is 12 steps at 60 a second in which the same
        // racer is not hit again.
        coolDown = kKnockOverCoolDown;
    }
    const KoVector3 contact = (m_pParentRacer->m_vPosition + other->m_vPosition) * 0.5f;
    if (RacerEffectEvent* hit = other->m_effectEvents[kOrbitopHitEffect]; hit != nullptr)
        hit->Begin(false);
    other->FlipOut(true);
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    if (m_pRevengeCollision != nullptr) {
        m_pRevengeCollision->SetPosition(XoVector3{contact.x, contact.y, contact.z}, XoVector3{0.0f, 0.0f, 0.0f});
        m_pRevengeCollision->Start();
    }
}

void Revenge_Orbitop::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (XoAL2_Noise* roll = XoAudioInterface::GetNoiseFromEventID(kOrbitopRollSound); roll != nullptr)
        roll->Stop();
    ClearAnimSpeedOverride();
    if (Racer* owner = m_pParentRacer; owner != nullptr) {
        owner->m_fSteeringLeanDampingMultiplier = 1.0f;
        owner->m_fSteeringLean = 0.0f;
        owner->m_fSteeringTilt = 0.0f;
        // The rails go on through the ending, so their limit returns from the boost value to the
        // plain top speed.
        if (owner->m_pVehicle != nullptr)
            owner->m_pVehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame();
    }
    for (Item*& ball : m_pBalls) {
        Item* held = ball;
        // The slot is emptied before the item changes state, so a deactivation callback raised by
        // that change finds nothing left to match.
        ball = nullptr;
        if (held != nullptr)
            held->ChangeUpdateState(Item::kState_Expire, false, false, true);
    }
    m_uiNumBalls = 0;
    m_vAccumDir = KoVector3(0.0f, 0.0f, 0.0f);
    m_fBoostTimer = 0.0f;
}

void Revenge_Orbitop::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kOrbitopSteering, input.fLR, dt);
}

void Revenge_Orbitop::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    SetKartTraces(true);
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
}

void Revenge_Orbitop::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the item to someone else: the move forgets it now.
    for (uint32_t slot = 0; slot < m_uiNumBalls; ++slot)
        if (m_pBalls[slot] == item)
            m_pBalls[slot] = nullptr;
}

void Revenge_Orbitop::AnimationStateChanged(uint32_t state, bool started)
{
    // The end of state 0 hands over to the roll clip, but only when the cut-scene led into the
    // active phase.
    if (state == 0 && !started && CutsceneLedToActivePhase())
        SetAnimState(kAnimRoll);
}
