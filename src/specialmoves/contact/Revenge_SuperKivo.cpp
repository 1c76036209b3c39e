/*
 * The move swaps the driver's skins and hides the kart, steers along rails, runs timed boosts and
 * flips racers on contact. Create fills the boost table, the cut-scene and its clips bring in the
 * super form, and UpdateRevenge then reads the input once and feeds it to steering and boost.
 * SteerRails keeps the sideways position in m_fCurrAcrossTrack and is shared by the active phase
 * and the ending. Contacts arrive through OnMsg, with a cool-down per racer id that UpdateRevenge
 * counts down. Skins, kart and rails are put back in OnEndEnding.
 */
#include "specialmoves/contact/Revenge_SuperKivo.h"

#include <algorithm>

#include "audio/al0/XoVector3.h"
#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/body/CollidableBody.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kSuperKivoPromptFlags = 2;
constexpr uint32_t kSuperKivoInvulnerability = 2;
constexpr uint32_t kSuperKivoSkin1 = Hash("Skin1");
constexpr uint32_t kSuperKivoSkin2 = Hash("Skin2");
constexpr uint32_t kSuperKivoShake = 0x5837A5C8u;
constexpr uint32_t kSuperKivoLoopSound = 0x4D6D493Cu;
constexpr uint32_t kSuperKivoCollisionSound = 0x4B599846u;
constexpr uint32_t kSuperKivoTriggerSound = 0x1C3C7E3Bu;
// The collision objects of the super form, switched off as it ends.
constexpr uint32_t kSuperKivoFormObjects[] = {0xFBEC1D39u, 0x53A4CF86u};
constexpr uint32_t kSuperKivoAIButtonChance = 80; // one step in this many presses the button
constexpr float kSuperKivoCameraElevation = 0.0610865f; // 3.5 degrees
constexpr float kSuperKivoRestFov = 1.33f;
constexpr float kSuperKivoPeakFov = 2.2f;
constexpr float kSuperKivoRestDist = -5.0f;
constexpr float kSuperKivoPeakDist = -2.0f;
constexpr float kSuperKivoAcrossMin = 0.1f;
constexpr float kSuperKivoAcrossMax = 0.9f;
constexpr auto kSkinAuto = KoRenderInstance::VOT_AUTO;
constexpr auto kSkinOn = KoRenderInstance::VOT_ALWAYS_ON;
constexpr auto kSkinOff = KoRenderInstance::VOT_ALWAYS_OFF;

XoVector3 ToXoVector(const KoVector3& v) { return XoVector3{v.x, v.y, v.z}; }

} // namespace

// The skin changes of this class all pass through here, so m_bChangeSkins, false by default,
// switches them on or off at a single point.
void Revenge_SuperKivo::SetSkin(uint32_t branch, KoRenderInstance::VisibilityOverideTypes visibility)
{
    if (m_bChangeSkins)
        SetDriverBranchVisibility(branch, visibility);
}

void Revenge_SuperKivo::SetSkins(KoRenderInstance::VisibilityOverideTypes skin1,
                                 KoRenderInstance::VisibilityOverideTypes skin2)
{
    SetSkin(kSuperKivoSkin1, skin1);
    SetSkin(kSuperKivoSkin2, skin2);
}

// Touches the kart's models alone; the driver is handled by the skin branches. Without an owner or
// a render component it does nothing.
void Revenge_SuperKivo::SetVehicleModels(bool on)
{
    RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    if (render == nullptr)
        return;
    if (on)
        render->EnableObject(RacerRenderComponent::kVehicleModel, Revenge_Base::kAllModels);
    else
        render->DisableObject(RacerRenderComponent::kVehicleModel, Revenge_Base::kAllModels);
}

void Revenge_SuperKivo::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kSuperKivoPromptFlags;
    m_uiInvulnFlag = kSuperKivoInvulnerability;
    SetSkins(kSkinAuto, kSkinOff);
    m_fCurrAcrossTrack = 0.0f;
    // Each sound is obtained only if not yet held, so a repeated Create keeps the first ones.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kSuperKivoLoopSound, false);
    if (m_pRevengeCollision == nullptr)
        m_pRevengeCollision = ObtainAudioItem(kSuperKivoCollisionSound, false);
    if (m_pRevengeTrigger == nullptr)
        m_pRevengeTrigger = ObtainAudioItem(kSuperKivoTriggerSound, false);
    m_bBraking = false;
    m_fBoostTimer = 0.0f;
    m_fBoostFOVMul = 1.0f;
    m_CameraOffsets.fElevation = kSuperKivoCameraElevation;
    // The boost table takes its speeds from the values as they stand at Create; this class does
    // not refresh them when the move is played.
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    // The rest speed adds half the multiplier's excess to v itself, not to
    // v's multiple: kept as tuned.
    m_xBoostAffects[0] = {kSuperKivoRestFov, kSuperKivoRestDist, v + 0.5f * (m - 1.0f)};
    m_xBoostAffects[1] = {kSuperKivoPeakFov, kSuperKivoPeakDist, v * m};
    // Entry 2 holds the current values that UpdateRevenge reads. Starting it as a copy of entry 0
    // means view and speed are at rest before the first boost.
    m_xBoostAffects[2] = m_xBoostAffects[0];
}

void Revenge_SuperKivo::GetAIInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    // A remainder of 0 out of 80 presses the button: at 60 steps a second that averages 0.75
    // presses a second. The other fields keep their defaults. Each call takes a new number from
    // the game's generator, so an extra call would change the draws that follow.
    if (RandGame.getRandMT_uint32_t() % kSuperKivoAIButtonChance == 0) {
        input->bBtnDn = true;
        input->bBtnPressed = true;
    }
}

// Needs an owner: the racer is read without a check, and the callers test it first. The three
// sounds move together, whether they are playing or not.
void Revenge_SuperKivo::PlaceSounds()
{
    const XoVector3 position = ToXoVector(m_pParentRacer->m_vPosition);
    const XoVector3 velocity = ToXoVector(m_pParentRacer->m_vOldLinearVelocity);
    for (XoAL2_Noise* noise : {m_pRevengeTrigger, m_pRevengeLoop, m_pRevengeCollision})
        if (noise != nullptr)
            noise->SetPosition(position, velocity);
}

void Revenge_SuperKivo::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    m_bBraking = false;
    m_bHitSomeone = false;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Switched on again in OnEndEnding.
    SetKartTraces(false);
    if (m_pRevengeTrigger != nullptr) {
        PlaceSounds();
        m_pRevengeTrigger->Start();
    }
}

void Revenge_SuperKivo::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    m_fBoostFOVMul = kSuperKivoRestFov;
    // Cleared so that a racer hit late in an earlier run can be hit at once in this one; the
    // timeouts only count down while UpdateRevenge runs.
    std::fill(std::begin(m_fCollisionTimeout), std::end(m_fCollisionTimeout), 0.0f);
    m_fCurrAcrossTrack = 0.0f;
    m_bBraking = false;
    m_bHitSomeone = false;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(owner); camera != nullptr)
        camera->m_fDistMinOffset = kSuperKivoRestDist;
    BKTCameraManager::ShakeCamera(owner, kSuperKivoShake, true);
    if (m_pRevengeLoop != nullptr) {
        PlaceSounds();
        // Type and loop are set before Start, so the sound begins as a looping 3D one.
        m_pRevengeLoop->SetType(XoAL1_ChannelType_3D);
        m_pRevengeLoop->SetLoop(true);
        m_pRevengeLoop->Start();
    }
    Vehicle* vehicle = owner->m_pVehicle;
    if (vehicle == nullptr)
        return;
    // An airborne racer does not get its rails yet: SteerRails starts them in a later step, once
    // ShouldStartRails agrees. The settings below are written either way and so are ready by then.
    if (!owner->IsAirborne())
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
    vehicle->m_fRailsAcrossMin = kSuperKivoAcrossMin;
    vehicle->m_fRailsAcrossMax = kSuperKivoAcrossMax;
    vehicle->m_bRailsInAirMode = true;
    // Set from where the racer is, but the first step steers from
    // m_fCurrAcrossTrack (0), pulling it to the centre line.
    vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
}

void Revenge_SuperKivo::SteerRails(const RevengeInput& input, const KoFloatInVec& dt)
{
    Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr)
        return;
    // A step that finds the rails off at most starts them. Steering waits for the next step, and
    // m_fCurrAcrossTrack keeps its value meanwhile.
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF) {
        if (ShouldStartRails())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        return;
    }
    // At full stick and the default rate of 1.25, a step of 0.02 s adds 0.025, so going from the
    // centre to the limit of 1 takes 0.8 s.
    if (input.fLR != 0.0f) {
        m_fCurrAcrossTrack = std::clamp(m_fCurrAcrossTrack + s_RailsSteerSpeed * input.fLR * dt.v, -1.0f, 1.0f);
    } else {
        // Without input the offset fades towards the centre: a step of 0.02 s keeps 0.975 of it,
        // turning 0.4 into 0.39. At the default rate a step longer than 0.8 s would make the
        // factor negative and throw the racer to the other side, so it then goes straight to 0.
        const float keep = 1.0f - s_RailsSteerSpeed * dt.v;
        m_fCurrAcrossTrack = keep > 0.0f ? m_fCurrAcrossTrack * keep : 0.0f;
    }
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    vehicle->m_fRailsOffset = m_fCurrAcrossTrack;
    vehicle->m_RailsAccelMul = 2.0f * dt.v;
    // This speed holds during the ending. In the active phase UpdateRevenge replaces it with the
    // boost table's speed right after.
    vehicle->m_RailsMaxSpeed = v + 0.5f * (m - 1.0f);
}

void Revenge_SuperKivo::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // The list is rebuilt in each step, so it holds the owner's present position and not a trail
    // of old ones.
    ResetRevengeObjects();
    AddRevengeObject(owner->m_vPosition);
    for (float& timeout : m_fCollisionTimeout)
        if (timeout > 0.0f)
            timeout = std::max(0.0f, timeout - dt.v);
    PlaceSounds();
    // Read once a step: a computer racer's input is a draw.
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(input, dt);

    // One boost at a time: the button only starts one when none runs.
    const bool boosting = UpdateBoostAffects(ms_fBoostDuration, m_fBoostTimer, dt);
    // A press during a boost is dropped, not stored for later. The timer is set after
    // UpdateBoostAffects has run, so a new boost first shows in the view and speed of the next
    // step.
    if (input.bBtnPressed && !boosting) {
        m_fBoostTimer = ms_fBoostDuration;
        SetAnimState(kAnimBoost);
        if (m_pRevengeTrigger != nullptr)
            m_pRevengeTrigger->Start();
    }
    const RevengeBoostAffects& current = m_xBoostAffects[2];
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(owner); camera != nullptr)
        camera->m_fDistMinOffset = current.m_fDist;
    m_fBoostFOVMul = current.m_fFov;
    // Has to come after SteerRails, which writes a maximum speed of its own; the other way round
    // the boost would not speed up the rails.
    if (owner->m_pVehicle != nullptr)
        owner->m_pVehicle->m_RailsMaxSpeed = current.m_fSpeed;
}

void Revenge_SuperKivo::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

// Only steering goes on. The button is ignored, and the boost timer, the field of view and the
// cool-downs stand still.
void Revenge_SuperKivo::UpdateEnding(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(input, dt);
}

void Revenge_SuperKivo::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
    // Undoes what the cut-scene and its clips switched off. The kart is shown here as well as at
    // the start of state 1, so it comes back even if that clip never played.
    SetKartTraces(true);
    SetVehicleModels(true);
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    SetSkins(kSkinAuto, kSkinOff);
    for (uint32_t object : kSuperKivoFormObjects)
        owner->SetEmCollisionObjectActiveFlag(object, false);
}

// Clips drive the look of the move: the end of state 0 turns the driver into the super form, state
// 1 turns it back, and the transform and boost clips return to the form's own clip when they
// finish.
void Revenge_SuperKivo::AnimationStateChanged(uint32_t state, bool started)
{
    const RevengeManager* manager = GetManager();
    switch (state) {
    case 0:
        if (started) {
            SetSkin(kSuperKivoSkin2, kSkinAuto);
        } else if (manager != nullptr && !manager->m_bCancelRevenge) {
            // A cancelled move skips this, so the kart stays visible and no form clip is
            // requested.
            SetAnimState(kAnimSuperForm);
            SetSkins(kSkinOff, kSkinOn);
            SetVehicleModels(false);
        }
        break;
    case 1:
        if (started) {
            // During state 1 the kart is back and both skins are on automatic; the second skin is
            // switched off only as the clip ends.
            SetVehicleModels(true);
            SetSkins(kSkinAuto, kSkinAuto);
        } else {
            SetSkins(kSkinAuto, kSkinOff);
        }
        break;
    case kAnimSuperForm:
        if (started)
            SetSkins(kSkinOff, kSkinOn);
        break;
    case kAnimTransform:
        // During the ending the form clip must not be asked for again, as it would replace the
        // ending's own. A missing manager counts as not ending.
        if (!started && (manager == nullptr || manager->m_eRevengeMode != kRevengeEnding))
            SetAnimState(kAnimSuperForm);
        break;
    case kAnimBoost:
        if (!started)
            SetAnimState(kAnimSuperForm);
        break;
    default:
        break;
    }
}

void Revenge_SuperKivo::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    if (message->m_eType == MSG_RESPOT) {
        SetSkins(kSkinAuto, kSkinOff);
        return;
    }
    // A contact names the other racer itself; a contact without response
    // names the other racer's body.
    Racer* other = nullptr;
    if (message->m_eType == MSG_RACER_COLLISION)
        other = static_cast<Message_RacerCollision*>(message)->m_pHitByRacer;
    else if (message->m_eType == MSG_RACER_COLLISION_NORESPONSE && message->m_pFrom != nullptr)
        other = static_cast<Racer*>(static_cast<CollidableBody*>(message->m_pFrom));
    // A message without a racer, or one naming the owner, is ignored.
    if (other != nullptr && other != m_pParentRacer)
        HitRacer(*other);
}

void Revenge_SuperKivo::HitRacer(Racer& other)
{
    // Cool-downs are kept for the first 16 ids only; traffic (ids from 8)
    // beyond them is hit every time.
    float* coolDown = other.m_uRacerID < kMaxHitRacers ? &m_fCollisionTimeout[other.m_uRacerID] : nullptr;
    // When the flip is refused, no hit is noted and no sound plays.
    if (!FlipTouchedRacer(other, coolDown, kHitCoolDown, kSuperKivoShake))
        return;
    m_bHitSomeone = true;
    if (m_pRevengeCollision != nullptr)
        m_pRevengeCollision->Start();
}

// Replaces the caller's value with the setup's maximum, boost or no boost and whichever view asks.
// Without an owner or a setup the value passed in stays.
void Revenge_SuperKivo::ControlRadialBlur(float& blur, int)
{
    if (const RacerSetup* setup = m_pParentRacer != nullptr ? m_pParentRacer->GetRacerSetup() : nullptr)
        blur = setup->m_EngineParams.fBoost_RadialBlur_Max.v;
}
