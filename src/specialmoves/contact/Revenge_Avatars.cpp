/*
 * Turns button or shake input into a speed that drives the rails limit, camera distance and field
 * of view together. UpdateRevenge raises or lowers that speed and blends the boost settings by it.
 * A collision in the ride state moves the animation to the cloud state; UpdateRevenge times the
 * cloud, and AnimationStateChanged hides the racer, checks the time and leads back to the ride.
 * The two therefore share m_fvTimer and the animation state. OnBeginRevenge resets the speeds, so
 * nothing built up in one use carries into the next.
 */
#include "specialmoves/contact/Revenge_Avatars.h"

#include <algorithm>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/SurfaceFX.h"
#include "camera/effects/RacerEffectEvent.h"
#include "foundation/VornHash.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineLocation.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr uint32_t kAvatarsInvulnerability = 2;
constexpr float kCameraElevation = -0.174533f; // -10 degrees
constexpr uint32_t kAvatarsLoopSound = 0xDCCDBBF9;
constexpr float kCutsceneFOVMul = 0.75f;
constexpr float kAvatarsAcrossMin = 0.1f;
constexpr float kAvatarsAcrossMax = 0.9f;
constexpr float kAvatarsRailsAccelMul = 0.25f;
constexpr float kAvatarsMaxRailsOffset = 0.9f;
// A speed of 5 plays the animation at 2; anything below 2.5 gives the minimum of 1, and anything
// above 10 the maximum of 4.
constexpr float kAnimSpeedPerSpeed = 1.0f / 2.5f; // of the owner's speed a step
constexpr float kAnimSpeedMin = 1.0f;
constexpr float kAnimSpeedMax = 4.0f;
constexpr float kAccelScale = 0.01f;              // accelerometer units to the waggle's
constexpr uint32_t kPromptButton = 1;
constexpr uint32_t kPromptShake = 8;
constexpr uint32_t kEffectAvatar = 18;
constexpr uint32_t kEffectMii = 19;
constexpr uint32_t kRailsJumpModel = 4;          // special-move model hidden over a rails jump
// Lower bound just above zero: a speed reset to 0 is lifted to this by the first update's clamp.
constexpr float kAvatarsSpeedFloor = 1.1920929e-7f;

// Controller configurations read by motion.
bool IsMotionConfig(uint32_t config) { return config == 0 || config == 2; }

} // namespace

// Restores the tuning values and clears the input history. With button input the speed climbs by
// 20 a second and falls by 2, so going from rest to the maximum of 3 takes 0.15 s and falling back
// takes 1.5 s. Both accelerometer slots are zeroed, so the first sample is compared with zeros and
// not with a reading from an earlier use.
void Revenge_Avatars::ResetSpeeds()
{
    m_fvWarmUpSpeed = KoFloatInVec(20.0f);
    m_fvCurrentSpeed = KoFloatInVec(0.0f);
    m_fvMaxSpeed = KoFloatInVec(3.0f);
    m_fvCooldownSpeed = KoFloatInVec(2.0f);
    m_fvTustleCloudTime = KoFloatInVec(2.0f);
    m_fvTimer = KoFloatInVec(0.0f);
    m_bInTustleCloudState = false;
    m_fvWiimoteWarmUpSpeed = KoFloatInVec(60.0f);
    m_fvWiimoteCooldownSpeed = KoFloatInVec(0.1f);
    m_bSwitchInputs = false;
    m_uiWaggleCounter = 0;
    for (float* axis : {m_fxAccel, m_fyAccel, m_fzAccel})
        axis[0] = axis[1] = 0.0f;
}

// Looks up the assistants and sets up the boost table. A missing owner or render component leaves
// the assistant slots null, which is why the later loops test each one.
void Revenge_Avatars::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    const RacerRenderComponent* render = owner != nullptr ? owner->m_pRenderComponent : nullptr;
    for (uint32_t i = 0; i < kNumAssistants; ++i)
        m_pAvatarAssistants[i] = render != nullptr ? render->FindObject(RacerRenderComponent::kRevengeModel, i) : nullptr;
    ResetSpeeds();
    ClearAnimSpeedOverride();
    m_uiInvulnFlag = kAvatarsInvulnerability;
    m_CameraOffsets.fElevation = kCameraElevation;
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    // Entry 0 is the slow end, at the plain top speed, and entry 1 the fast end, at the top speed
    // times the multiplier. Entry 2 is the one UpdateRevenge reads after blending; it starts equal
    // to the slow end so that it holds usable values before the first blend.
    m_xBoostAffects[0] = {1.33f, -5.0f, v};
    m_xBoostAffects[1] = {1.66f, -2.0f, v * m};
    m_xBoostAffects[2] = m_xBoostAffects[0];
    // Obtained once and kept, so a repeated call does not ask for a second item.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kAvatarsLoopSound, false);
}

// Picks the cloud effect by the racer's setup name. Other racers get null, so callers must test
// the result. The owner must be set.
RacerEffectEvent* Revenge_Avatars::HitEffect() const
{
    const RacerSetup* setup = m_pParentRacer->GetRacerSetup();
    const uint32_t name = setup != nullptr ? setup->m_uUniqueObjectNameHash : 0;
    if (name == Hash("Avatar"))
        return m_pParentRacer->m_effectEvents[kEffectAvatar];
    if (name == Hash("Mii"))
        return m_pParentRacer->m_effectEvents[kEffectMii];
    return nullptr;
}

// Without a control this is false, so such a racer falls back to the button. A true result also
// guarantees that m_pControl exists, which BuildsUp relies on.
bool Revenge_Avatars::MotionConfiguration() const
{
    const RacerControlBase* control = m_pParentRacer->m_pControl;
    return control != nullptr && IsMotionConfig(control->m_ControlData.m_uiConfigID);
}

// Holds the ending back until the ride state returns. The racer is hidden in the cloud and shown
// again as the leaving animation starts, so ending in between could leave it invisible.
bool Revenge_Avatars::RestrictEnding() { return Revenge_Base::RestrictEnding() || GetAnimState() != kAnimRide; }

// The narrowed field of view lasts until UpdateRevenge writes its blended value. Boost and surface
// effects come back when animation state 1 finishes, tyre marks only in OnEndEnding.
void Revenge_Avatars::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    m_fBoostFOVMul = kCutsceneFOVMul;
    SetBoostAndSurfaceEffects(false);
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr)
        vehicle->m_bEnableTyreMarks = false;
}

// Starts the active phase from a clean speed state and puts the kart on rails.
void Revenge_Avatars::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    ResetSpeeds();
    ClearAnimSpeedOverride();
    Racer& owner = *m_pParentRacer;
    m_uiPromtFlags = MotionConfiguration() ? kPromptShake : kPromptButton;
    for (BKTDynamicObject* assistant : m_pAvatarAssistants)
        if (assistant != nullptr)
            assistant->Enable();
    if (Vehicle* vehicle = owner.m_pVehicle; vehicle != nullptr) {
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_fRailsAcrossMin = kAvatarsAcrossMin;
        vehicle->m_fRailsAcrossMax = kAvatarsAcrossMax;
        // The limit starts at the speed the kart already has, so entering the rails causes no
        // jump. The first UpdateRevenge replaces it with the blended value.
        vehicle->m_RailsMaxSpeed = owner.m_vScaledLinearVelocity.GetLength();
        vehicle->m_RailsAccelMul = KoFloatInVec(kAvatarsRailsAccelMul);
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    SetBoostAndSurfaceEffects(false);
    m_fvCurrentSpeed = KoFloatInVec(0.0f);
    StartLoopSound(m_pRevengeLoop);
}

// Reports a shake when the change on one axis differs from the changes on both others by more than
// the threshold. With a threshold of T, changes of 3T, 0, 0 pass, and so do 3T, 3T, 0, where the
// still axis stands out; equal changes on all three do not. Which slot is newer makes no
// difference, as swapping them only flips all the signs.
bool Revenge_Avatars::IsShake(const float x[2], const float y[2], const float z[2])
{
    const float dx = x[0] - x[1];
    const float dy = y[0] - y[1];
    const float dz = z[0] - z[1];
    const auto standsOut = [](float a, float b, float c) {
        return std::fabs(a - b) > kWaggleThreshold && std::fabs(a - c) > kWaggleThreshold;
    };
    return standsOut(dx, dy, dz) || standsOut(dy, dx, dz) || standsOut(dz, dx, dy);
}

// Tells whether this step's input raises the speed. On the motion path a call also stores a
// sample, so call it once per sampling step; another call would replace the older reading and
// shorten the interval being compared.
bool Revenge_Avatars::BuildsUp(const RevengeInput& input)
{
    // Only this console's own player shakes its own remote; another
    // console's racer uses its synchronised button, so every console agrees.
    if (!MotionConfiguration() || !IsPlayerDriven() || !m_pParentRacer->IsLocalControl())
        return input.bBtnPressed;
    const int32_t pad = static_cast<int32_t>(m_pParentRacer->m_pControl->m_ControlData.m_uiPadNum);
    const VehicleInputHooks& hooks = VehicleInputHooks::Get();
    // The two slots alternate, so the new reading overwrites the older one and the other still
    // holds the previous sample.
    m_bSwitchInputs = !m_bSwitchInputs;
    const int slot = m_bSwitchInputs ? 0 : 1;
    m_fxAccel[slot] = hooks.GetValue(pad, kInputAccelX) * kAccelScale;
    m_fyAccel[slot] = hooks.GetValue(pad, kInputAccelY) * kAccelScale;
    m_fzAccel[slot] = hooks.GetValue(pad, kInputAccelZ) * kAccelScale;
    return IsShake(m_fxAccel, m_fyAccel, m_fzAccel);
}

// Runs one step of the active phase. The order matters: the input changes the speed, the speed
// gives the blend factor, and the camera, view and rails limit then take the blended values from
// the same step.
void Revenge_Avatars::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer& owner = *m_pParentRacer;
    m_uiPromtFlags = MotionConfiguration() ? kPromptShake : kPromptButton;
    RevengeInput input;
    GetRevengeInput(&input);

    // The remote is read every second step: the speed changes on those.
    const bool sampled = !(MotionConfiguration() && IsPlayerDriven() && owner.IsLocalControl()) ||
                         ++m_uiWaggleCounter % 2 == 0;
    if (sampled) {
        const float change = BuildsUp(input) ? m_fvWarmUpSpeed.v : -m_fvCooldownSpeed.v;
        // Only the current step's time is applied even when the step before was skipped, so
        // shaking changes the speed at half the button's rate: 10 a second up and 1 down.
        m_fvCurrentSpeed = KoFloatInVec(m_fvCurrentSpeed.v + change * dt.v);
    }
    m_fvCurrentSpeed = KoFloatInVec(std::clamp(m_fvCurrentSpeed.v, kAvatarsSpeedFloor, m_fvMaxSpeed.v));

    // The clamp keeps this above 0 and at most 1; a speed of 1.5 against a maximum of 3 gives 0.5,
    // halfway between the two boost settings.
    float t = m_fvCurrentSpeed.v / m_fvMaxSpeed.v;
    UpdateBoostAffects(1.0f, t, KoFloatInVec(0.0f));
    const RevengeBoostAffects& current = m_xBoostAffects[2];
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&owner); camera != nullptr)
        camera->m_fDistMinOffset = current.m_fDist;
    m_fBoostFOVMul = current.m_fFov;
    Vehicle* vehicle = owner.m_pVehicle;
    if (vehicle != nullptr)
        vehicle->m_RailsMaxSpeed = KoFloatInVec(current.m_fSpeed);

    SetAnimSpeedOverride(std::clamp(owner.m_fSpeed.v * kAnimSpeedPerSpeed, kAnimSpeedMin, kAnimSpeedMax));

    if (vehicle != nullptr) {
        if (vehicle->m_eRailsMode != Vehicle::RM_OFF) {
            if (input.fLR != 0.0f)
                vehicle->m_fRailsOffset = std::clamp(
                    vehicle->m_fRailsOffset + (input.fLR - vehicle->m_fRailsOffset) * dt.v, -kAvatarsMaxRailsOffset, kAvatarsMaxRailsOffset);
            else
                vehicle->m_fRailsOffset *= std::max(0.0f, 1.0f - dt.v);
        } else if (ShouldStartRails()) {
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        }
    }
    // Counts only time spent in the cloud; AnimationStateChanged compares it with the limit.
    if (GetAnimState() == kAnimCloud)
        m_fvTimer = KoFloatInVec(m_fvTimer.v + dt.v);
    if (RacerRenderComponent* render = owner.m_pRenderComponent; render != nullptr) {
        if (vehicle != nullptr && vehicle->m_pRailsJump != nullptr)
            render->DisableObject(RacerRenderComponent::kRevengeModel, kRailsJumpModel);
        else
            render->EnableObject(RacerRenderComponent::kRevengeModel, kRailsJumpModel);
    }
    PlaceSoundAtOwner(m_pRevengeLoop);
}

// Each accepted collision flips the other racer, but only one that arrives in the ride state
// starts the cloud. Later hits therefore neither restart the effect nor extend the time in the
// cloud.
void Revenge_Avatars::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_RACER_COLLISION)
        return;
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr)
        return;
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    other->FlipOut(true);
    if (GetAnimState() != kAnimRide)
        return; // the cloud is on already
    if (RacerEffectEvent* hit = HitEffect(); hit != nullptr)
        hit->Begin(true);
    m_bInTustleCloudState = true;
    SetAnimState(kAnimCloud);
    m_fvTimer = KoFloatInVec(0.0f);
}

// Advances the animation sequence as states start and finish. Leaving the cloud shows the racer as
// that animation starts but returns to the ride only when it finishes, and then only if the move
// is still playing.
void Revenge_Avatars::AnimationStateChanged(uint32_t state, bool started)
{
    // The racer itself hidden in the cloud, or back out of it.
    const auto showRacer = [this](bool show) {
        if (RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent; render != nullptr) {
            if (show)
                render->MakeObjectVisible(RacerRenderComponent::kVehicleModel, kAllModels);
            else
                render->MakeObjectInvisible(RacerRenderComponent::kVehicleModel, kAllModels);
        }
        for (const uint32_t kind : {RacerRenderComponent::kPassengerModel, RacerRenderComponent::kDriverModel,
                                    RacerRenderComponent::kRevengeModel})
            ShowModels(kind, show);
    };
    const RevengeManager* manager = GetManager();
    const bool playing = manager != nullptr && manager->m_eRevengeMode == kRevengePlaying;
    switch (state) {
    case 0:
        if (!started && CutsceneLedToActivePhase())
            SetAnimState(kAnimRide);
        break;
    case 1:
        if (started) {
            ClearAnimSpeedOverride();
        } else {
            SetBoostAndSurfaceEffects(true);
        }
        break;
    case kAnimLeaveCloud:
        if (started) {
            showRacer(true);
            if (RacerEffectEvent* hit = HitEffect(); hit != nullptr)
                hit->End();
        } else if (playing) {
            m_bInTustleCloudState = false;
            SetAnimState(kAnimRide);
        }
        break;
    case kAnimCloud:
        if (!started) {
            showRacer(false);
            // The time is checked only when the cloud animation reports its end, so the stay can
            // overrun the 2 s limit. If it ended every 0.75 s, the third end, at 2.25 s, would be
            // the first to pass.
            if (m_fvTimer.v > m_fvTustleCloudTime.v) {
                m_fvTimer = KoFloatInVec(0.0f);
                SetAnimState(kAnimLeaveCloud);
            }
        }
        break;
    default:
        break;
    }
}

// The rails are released as soon as the active phase ends, with the vertical offset and
// acceleration multiplier put back to their neutral values so that normal driving does not inherit
// them.
void Revenge_Avatars::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    m_pParentRacer->SetRevengeMiiRenderComponent(false); // the assistants' heads go with the move
    ClearAnimSpeedOverride();
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr) {
        vehicle->m_fvRailsVerticalOffset = KoFloatInVec(0.0f);
        vehicle->StopRailsMode();
        vehicle->m_RailsAccelMul = KoFloatInVec(1.0f);
    }
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

// Surface effects and tyre marks wait until the ending is over.
void Revenge_Avatars::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    if (m_pParentRacer->m_pSurfaceFX != nullptr)
        m_pParentRacer->m_pSurfaceFX->SetEnabled(true);
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr)
        vehicle->m_bEnableTyreMarks = true;
}

void Revenge_Avatars::DebugRender()
{
    for (const BKTDynamicObject* assistant : m_pAvatarAssistants)
        if (assistant != nullptr)
            assistant->DebugDrawHierarchy();
}
