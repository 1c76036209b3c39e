/*
 * Runs a hammer move in which the racer rides on rails and swings at others. OnBeginCutscene
 * launches the hammer with its collision off; in UpdateRevenge a press picks a swing clip, and
 * AnimationStateChanged arms a step counter when that clip starts. UpdateRevenge counts it down,
 * turns the hammer's collision on for a short window and then off. Hits come back through OnMsg,
 * which sets the flag that chooses between celebrating and riding when the swing ends.
 * OnEndRevenge switches off triggers and effects, while the rails run on until OnEndEnding.
 */
#include "specialmoves/contact/Revenge_PetalynBloom.h"

#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "camera/effects/RacerEffectEvent.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kPetalynPromptFlags = 2;
constexpr uint32_t kPetalynInvulnerability = 32;
constexpr uint32_t kPetalynHitEffect = 9;  // "EffectEvent_RevengeHit_Petalyn"
constexpr uint32_t kPetalynOwnEffect = 20; // "EffectEvent_Revenge"
constexpr uint32_t kPetalynSwingSound = 0x365A8072u;
constexpr uint32_t kPetalynHammerObject = Hash("MAIN");
// The owner's left, right and front trigger objects, on while it swings.
constexpr const uint32_t (&kPetalynBodyObjects)[4] = Racer::kRevengeObjectHashes;
constexpr uint32_t kPetalynNumBodyObjects = 3;
constexpr float kPetalynAcrossMin = 0.1f;
constexpr float kPetalynAcrossMax = 0.9f;
// Toward the stick at 1 a second within +-0.9; back to the centre at 1.
constexpr RevengeRailsSteering kPetalynSteering{RevengeRailsSteering::kTowardInput, 1.0f};
constexpr float kPetalynDebugRadius = 1.0f;

bool IsSwing(uint32_t id)
{
    return id == Revenge_PetalynBloom::kAnimSwingRight || id == Revenge_PetalynBloom::kAnimSwingLeft ||
           id == Revenge_PetalynBloom::kAnimSwingForward;
}

KoRenderInstance* FirstInstance(const BKTDynamicObject* model)
{
    return model != nullptr ? model->m_pInstance : nullptr;
}

// Gives the hash by which Create tells the effect models apart. A missing instance or tree, or a
// tree without branches, gives 0.
uint32_t RootBranchHash(const KoRenderInstance* instance)
{
    const KoRenderTree* tree = instance != nullptr ? instance->m_pTree : nullptr;
    return tree != nullptr && tree->m_uNumBranches > 0 ? tree->GetBranch(0)->m_uHashValue : 0;
}

} // namespace

void Revenge_PetalynBloom::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kPetalynPromptFlags;
    m_uiInvulnFlag = kPetalynInvulnerability;
    m_bCelebrate = false;
    m_bEnding = false;
    m_iActivateTimerFrames = 0;
    m_pHitEffectInst = nullptr;
    m_pSuccessHitEffectInst = nullptr;
    if (const RacerRenderComponent* render = owner != nullptr ? owner->m_pRenderComponent : nullptr) {
        // The number of models is not known, so the search runs until FindObject returns null; a
        // gap in the indices would hide the models after it. If two models have the same root
        // hash, the later one is kept.
        for (uint32_t i = 0;; ++i) {
            const BKTDynamicObject* model = render->FindObject(RacerRenderComponent::kRevengeModel, i);
            if (model == nullptr)
                break;
            KoRenderInstance* instance = FirstInstance(model);
            const uint32_t root = RootBranchHash(instance);
            if (root == kSmallHitTree)
                m_pHitEffectInst = instance;
            else if (root == kBigHitTree)
                m_pSuccessHitEffectInst = instance;
        }
    }
    ShowHitEffect(m_pHitEffectInst, false);
    ShowHitEffect(m_pSuccessHitEffectInst, false);
    m_CameraOffsets.fMinDist = 0.0f;
    m_CameraOffsets.fElevation = -0.15f;
    m_CameraOffsets.vPosition = KoVector3(0.0f, 1.5f, 0.0f);
    m_CameraOffsets.vTarget = KoVector3(0.0f, 0.0f, 0.0f);
}

// Shows or hides one effect, switching both the instance and its branches from the root down. It
// does nothing unless both effects were found, so a character with only one of them leaves that
// one untouched.
void Revenge_PetalynBloom::ShowHitEffect(KoRenderInstance* effect, bool show) const
{
    if (effect == nullptr || m_pHitEffectInst == nullptr || m_pSuccessHitEffectInst == nullptr)
        return;
    if (show) {
        effect->Enable();
        effect->SetBranchVisibilityRecursive(0, KoRenderInstance::VOT_AUTO);
    } else {
        effect->Disable();
        effect->SetBranchVisibilityRecursive(0, KoRenderInstance::VOT_ALWAYS_OFF);
    }
}

void Revenge_PetalynBloom::Wobble(float magnitude) const
{
    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pParentRacer);
    if (RacerCameraEffect* effect = camera != nullptr ? camera->GetEffect(kWobble) : nullptr; effect != nullptr) {
        // The magnitude goes in before Begin so that this run uses it; a racer without a camera
        // gets no wobble.
        effect->m_fMagMul = magnitude;
        effect->Begin(true);
    }
}

// A lost hammer makes this a no-op, so callers need not test the pointer.
void Revenge_PetalynBloom::SetHammerCollision(bool on) const
{
    if (m_pHammerItem != nullptr)
        m_pHammerItem->SetEmCollisionObjectActiveFlag(kPetalynHammerObject, on);
}

void Revenge_PetalynBloom::GetAIInput(RevengeInput* input) const
{
    // The draw is taken every step, forced swing or not.
    GetRandomPressInput(input, kAIPressChance);
    // A trigger contact makes a computer racer press at once. The press counts only in a ride
    // state, and UpdateRevenge then takes the swing direction stored by the trigger.
    if (input != nullptr && m_uiForceHitDirection != 0) {
        input->bBtnDn = true;
        input->bBtnPressed = true;
    }
}

void Revenge_PetalynBloom::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(*owner, kHammerAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachCentre,
                                    kAmmoFireStatic, record);
    m_pHammerItem = RacerGadgets::LaunchWeapon(*owner, record, 0.0f, false, true);
    if (m_pHammerItem != nullptr) {
        // The hammer exists from the cut-scene on but must hit nothing until a swing opens its
        // window.
        SetHammerCollision(false);
        m_pHammerItem->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner->m_uRacerID));
    }
    m_bEnding = false;
    if (RacerEffectEvent* own = owner->m_effectEvents[kPetalynOwnEffect]; own != nullptr)
        own->Begin(true);
}

void Revenge_PetalynBloom::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Contacts on these objects reach OnMsg as the left, right and forward trigger messages, which
    // aim the next swing.
    for (uint32_t i = 0; i < kPetalynNumBodyObjects; ++i)
        owner->SetCollisionObjectActive(kPetalynBodyObjects[i], true);
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_RailsMaxSpeed = GetRevengeMaxSpeedMultiplier().v * GetVehicleTopSpeedPerFrame();
        vehicle->m_RailsAccelMul = GameTime::ms_fLogicTime;
        vehicle->m_fRailsAcrossMin = kPetalynAcrossMin;
        vehicle->m_fRailsAcrossMax = kPetalynAcrossMax;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    m_iActivateTimerFrames = 0;
    m_uiForceHitDirection = 0;
    m_fForceHitTimer = 0.0f;
    // False makes the first unforced swing go left.
    m_bPrevHitDirection = false;
    ShowHitEffect(m_pHitEffectInst, true);
}

void Revenge_PetalynBloom::Steer(const RevengeInput& input, const KoFloatInVec& dt)
{
    SteerRails(kPetalynSteering, input.fLR, dt);
}

void Revenge_PetalynBloom::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    ResetRevengeObjects();
    AddRevengeObject(owner->m_vPosition);
    if (m_fForceHitTimer > 0.0f) {
        m_fForceHitTimer -= dt.v;
        if (m_fForceHitTimer < 0.0f) {
            m_uiForceHitDirection = 0;
            m_fForceHitTimer = 0.0f;
        }
    }
    RevengeInput input;
    GetRevengeInput(&input);
    Steer(input, dt);
    const uint32_t anim = GetAnimState();
    // A press is taken only while riding; one made during a swing or a celebration is dropped, not
    // queued.
    if (input.bBtnPressed && (anim == kAnimRide || anim == kAnimRideAlt)) {
        SetAnimSpeedOverride(kSwingAnimSpeed);
        // The effect of the last hit is hidden so that a new hit can show it again.
        ShowHitEffect(m_pSuccessHitEffectInst, false);
        // A forced swing leaves the alternation as it was: left, then a forced swing, then right.
        if (m_uiForceHitDirection != 0) {
            SetAnimState(m_uiForceHitDirection);
        } else {
            SetAnimState(m_bPrevHitDirection ? kAnimSwingRight : kAnimSwingLeft);
            m_bPrevHitDirection = !m_bPrevHitDirection;
        }
        SetAnimRestart();
    }
    // The sign of the counter tells the phase: positive steps wait for the strike, negative ones
    // are the open window. With a delay of 2 and a window of 3, the second step turns collision on
    // and stores -3, and the third step after that turns it off.
    if (m_iActivateTimerFrames > 0) {
        if (--m_iActivateTimerFrames == 0) {
            if (m_pHammerItem != nullptr) {
                SetHammerCollision(true);
                m_iActivateTimerFrames = -kCollisionSteps;
            }
            // The strike shakes the camera even if the hammer was lost during the delay; the
            // counter then rests at 0.
            Wobble(kStrikeWobble);
        }
    } else if (m_iActivateTimerFrames < 0) {
        if (++m_iActivateTimerFrames == 0)
            SetHammerCollision(false);
    }
}

void Revenge_PetalynBloom::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    Steer(input, dt);
}

void Revenge_PetalynBloom::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    switch (message->m_eType) {
    case MSG_COLLISION_TRIGGER_LEFT:
    case MSG_COLLISION_TRIGGER_RIGHT:
    case MSG_COLLISION_TRIGGER_FORWARD:
        // The direction is stored as the animation state to play, with 0 meaning none, so no swing
        // state may be 0. A later trigger replaces an earlier one and restarts the time.
        m_uiForceHitDirection = message->m_eType == MSG_COLLISION_TRIGGER_LEFT    ? kAnimSwingLeft
                                : message->m_eType == MSG_COLLISION_TRIGGER_RIGHT ? kAnimSwingRight
                                                                                  : kAnimSwingForward;
        m_fForceHitTimer = kForcedSwingTime;
        break;
    case MSG_HIT_SUCCESS: {
        Wobble(kHitWobble);
        // The sender of this message must be a racer, because the cast is unchecked. Traffic gets
        // the camera wobble only; a null sender still shows the hit effect but brings no
        // celebration.
        auto* hit = static_cast<Racer*>(message->m_pFrom);
        if (hit != nullptr && hit->m_bIsTraffic)
            return;
        if (hit != nullptr) {
            m_bCelebrate = true;
            MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
            if (RacerEffectEvent* effect = hit->m_effectEvents[kPetalynHitEffect]; effect != nullptr)
                effect->Begin(false);
        }
        ShowHitEffect(m_pSuccessHitEffectInst, true);
        break;
    }
    default:
        break;
    }
}

void Revenge_PetalynBloom::AnimationStateChanged(uint32_t id, bool started)
{
    if (IsSwing(id)) {
        if (started) {
            // The counter starts with the clip, not with the button, so the delay is measured from
            // the moment the swing is playing.
            if (m_pHammerItem != nullptr)
                m_iActivateTimerFrames = kCollisionDelaySteps;
            // Cleared at the start so that a hit from an earlier swing cannot bring a celebration
            // after a miss.
            m_bCelebrate = false;
        } else {
            // The collision is switched off here too, in case the clip ends before the window has
            // run out.
            SetHammerCollision(false);
            ClearAnimSpeedOverride();
            // Once the ending has begun, the ride clip must not replace the ending's animation.
            if (!m_bEnding)
                SetAnimState(m_bCelebrate ? kAnimCelebrate : kAnimRide);
        }
        return;
    }
    if (started)
        return;
    if (id == 0 && CutsceneLedToActivePhase()) {
        SetAnimState(kAnimRide);
    } else if (id == 1) {
        if (m_pHammerItem != nullptr)
            m_pHammerItem->ChangeUpdateState(Item::kState_Deactivated, false, false, true);
    } else if ((id == kAnimCelebrate || id == kAnimRideAlt) && !m_bEnding) {
        SetAnimState(kAnimRide);
    }
}

void Revenge_PetalynBloom::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    ClearAnimSpeedOverride();
    if (XoAL2_Noise* swing = XoAudioInterface::GetNoiseFromEventID(kPetalynSwingSound); swing != nullptr)
        swing->Stop();
    ResetRevengeObjects();
    if (Racer* owner = m_pParentRacer; owner != nullptr)
        for (uint32_t i = 0; i < kPetalynNumBodyObjects; ++i)
            owner->SetCollisionObjectActive(kPetalynBodyObjects[i], false);
    m_bEnding = true;
    ShowHitEffect(m_pHitEffectInst, false);
    ShowHitEffect(m_pSuccessHitEffectInst, false);
    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pParentRacer);
    // A hit may have left the magnitude at kHitWobble; the strike value is put back without
    // starting the effect.
    if (RacerCameraEffect* effect = camera != nullptr ? camera->GetEffect(kWobble) : nullptr; effect != nullptr)
        effect->m_fMagMul = kStrikeWobble;
}

void Revenge_PetalynBloom::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_ControlData.m_bDriftingEnabled = true;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
    if (RacerEffectEvent* own = owner->m_effectEvents[kPetalynOwnEffect]; own != nullptr)
        own->End();
    Item* hammer = m_pHammerItem;
    // The pointer is cleared first, so a deactivation callback during the change of state has
    // nothing to forget.
    m_pHammerItem = nullptr;
    if (hammer != nullptr)
        hammer->ChangeUpdateState(Item::kState_Expire, false, false, true);
}

void Revenge_PetalynBloom::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the item to someone else: the move forgets it now.
    if (item == m_pHammerItem)
        m_pHammerItem = nullptr;
}

void Revenge_PetalynBloom::DebugRender()
{
    if (m_pParentRacer == nullptr)
        return;
    const uint32_t anim = GetAnimState();
    // One colour for each swing direction and another for the remaining states, drawn at both
    // racer and hammer.
    const uint32_t colour = anim == kAnimSwingRight   ? 0x00FF00FFu
                            : anim == kAnimSwingLeft  ? 0xFF0000FFu
                            : anim == kAnimSwingForward ? 0xFFFF00FFu
                                                        : 0xFFFFFFFFu;
    const KoVector3& at = m_pParentRacer->m_vPosition;
    Debug_DrawSphere3d(at.x, at.y, at.z, kPetalynDebugRadius, colour);
    if (m_pHammerItem != nullptr) {
        const KoVector3& hammer = m_pHammerItem->m_vPosition;
        Debug_DrawSphere3d(hammer.x, hammer.y, hammer.z, kPetalynDebugRadius, colour);
    }
}
