/*
 * Steers a rails ride with a button-started dash and flips racers the owner collides with while
 * the phase is playing. Create fills the rest and peak entries of m_xBoostAffects; UpdateRevenge
 * passes the dash timer to UpdateBoostAffects and copies the current entry to camera distance,
 * field of view and speed. AnimationStateChanged returns to a drive animation after the cut-scene
 * or a dash, and RestrictEnding waits for that. OnEndRevenge restores the lean and surface
 * effects, and OnEndEnding leaves the rails.
 */
#include "specialmoves/contact/Revenge_Rushcab.h"

#include <algorithm>
#include <cmath>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/SurfaceFX.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kRushcabPromptFlags = 2;
constexpr uint32_t kRushcabInvulnerability = 32;
constexpr uint32_t kRushcabHitEffect = 15; // "EffectEvent_RevengeHit_Dexro"
constexpr int32_t kRushcabAIDashChance = 10; // one step in this many asks for a dash
constexpr float kRushcabCameraDist = -3.5f;
constexpr float kRushcabCameraElevation = -0.1f; // radians
constexpr float kRushcabRestFov = 1.0f;
constexpr float kRushcabPeakFov = 1.75f;
constexpr float kRushcabLeanInputDeadZone = 0.2f;
constexpr float kRushcabAcrossMin = 0.1f;
constexpr float kRushcabAcrossMax = 0.9f;
constexpr float kRushcabBoostSpent = 0.001f;
constexpr RevengeRailsSteering kRushcabSteering{RevengeRailsSteering::kByRate, Revenge_Rushcab::ms_TurningSpeed};

} // namespace

// Runs from Create and again at the start of each active phase, so a dash or lean from an earlier
// use does not carry over.
void Revenge_Rushcab::ResetMembers()
{
    m_bEnding = false;
    m_bStomping = false;
    m_bFakeJumpPeaked = false;
    m_bStartRailsFakeJump = false;
    m_fCurrentFakeJumpTime = 0.0f;
    m_fCurrentHeightOffSet = 0.0f;
    m_fStopHeight = 0.0f;
    m_fBoostFOVMul = 1.0f;
    m_fFakeJumpTimeToPeak = ms_FakeJumpTime * 0.5f;
    m_fFakeJumpTimeFromPeak = ms_FakeJumpTime * 0.5f;
    m_fvTiltLRBlended = 0.0f;
    // No dash runs until the button starts one.
    m_fBoostTimer = kRushcabBoostSpent;
}

void Revenge_Rushcab::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kRushcabPromptFlags;
    m_uiInvulnFlag = kRushcabInvulnerability;
    ResetMembers();
    m_CameraOffsets.fMinDist = kRushcabCameraDist;
    m_CameraOffsets.fElevation = kRushcabCameraElevation;
    // Taken once, at the racer's set-up. The rest speed adds half the
    // multiplier's excess to v itself, not to v's multiple: kept as tuned.
    const float v = GetVehicleTopSpeedPerFrame();
    const float m = GetRevengeMaxSpeedMultiplier().v;
    // Entry 0 is rest, 1 the dash's peak and 2 the current state that UpdateRevenge reads, begun
    // at rest. With m = 1.5 the rest speed is v + 0.25 and the peak 1.5 * v; the camera distance
    // is the same in both.
    m_xBoostAffects[0] = {kRushcabRestFov, kRushcabCameraDist, v + 0.5f * (m - 1.0f)};
    m_xBoostAffects[1] = {kRushcabPeakFov, kRushcabCameraDist, v * m};
    m_xBoostAffects[2] = m_xBoostAffects[0];
}

// The ending waits until a drive animation is set, so a dash under way plays out first. A new
// state that does not lead back to a drive would hold the ending off.
bool Revenge_Rushcab::RestrictEnding()
{
    if (Revenge_Base::RestrictEnding())
        return true;
    const uint32_t anim = GetAnimState();
    return anim != kAnimDrive && anim != kAnimDriveB && anim != kAnimDriveC;
}

void Revenge_Rushcab::GetAIInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    // The cast can make the remainder negative, which does not matter as only zero counts.
    // UpdateRevenge starts a dash on the press flag, so the held flag alone would not do.
    if (static_cast<int32_t>(RandGame.getRandMT_uint32_t()) % kRushcabAIDashChance == 0) {
        input->bBtnDn = true;
        input->bBtnPressed = true;
    }
}

void Revenge_Rushcab::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    m_bEnding = false;
}

void Revenge_Rushcab::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    ResetMembers();
    LaunchDefaultRevengeBoost();
    m_pTraff = nullptr;
    m_fCurrOffset = 0.0f;
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (owner->m_pSurfaceFX != nullptr)
        owner->m_pSurfaceFX->SetEnabled(false);
    m_uiPromtFlags = kRushcabPromptFlags;
    // The rails themselves start on the first active step that allows them.
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        vehicle->m_fRailsAcrossMin = kRushcabAcrossMin;
        vehicle->m_fRailsAcrossMax = kRushcabAcrossMax;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
}

void Revenge_Rushcab::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    const bool dashing = UpdateBoostAffects(ms_fBoostDuration, m_fBoostTimer, dt);
    // A press counts only when no dash is running and the dash animation is over.
    // UpdateBoostAffects has already run this step, so the new timer reaches it on the next one.
    if (input.bBtnPressed && !dashing && GetAnimState() != kAnimDash) {
        m_fBoostTimer = ms_fBoostDuration;
        SetAnimState(kAnimDash);
    }
    const RevengeBoostAffects& current = m_xBoostAffects[2];
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(owner); camera != nullptr)
        camera->m_fDistMinOffset = current.m_fDist;
    m_fBoostFOVMul = current.m_fFov;
    if (owner->m_pVehicle != nullptr)
        owner->m_pVehicle->m_RailsMaxSpeed = current.m_fSpeed;
    SteerRails(kRushcabSteering, input.fLR, dt);

    // The lean follows the stick quickly and, near rest, fades by the frame.
    m_fvTiltLRBlended = std::clamp(m_fvTiltLRBlended.v + input.fLR * dt.v * s_fTiltSpeed, -1.0f, 1.0f);
    // Below the dead zone the lean shrinks in proportion to the frame: 0.5 with a frame of 0.02 s
    // becomes 0.49. Without this it would keep its last value once the stick is centred.
    if (std::fabs(input.fLR) < kRushcabLeanInputDeadZone)
        m_fvTiltLRBlended = m_fvTiltLRBlended.v * (1.0f - GameTime::ms_fLastFrameTime);
    owner->m_fSteeringLean = -m_fvTiltLRBlended.v * s_tiltMulLR;
    owner->m_fSteeringTilt = fSteeringTilt;
    owner->m_fSteeringLeanDampingMultiplier = 0.0f;
}

void Revenge_Rushcab::UpdateEnding(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kRushcabSteering, input.fLR, dt);
}

void Revenge_Rushcab::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (Racer* owner = m_pParentRacer; owner != nullptr) {
        owner->m_fSteeringLeanDampingMultiplier = 1.0f;
        owner->m_fSteeringLean = 0.0f;
        owner->m_fSteeringTilt = 0.0f;
        if (owner->m_pSurfaceFX != nullptr)
            owner->m_pSurfaceFX->SetEnabled(true);
    }
    ResetDefaultRevengeBoost();
    m_bEnding = true;
}

void Revenge_Rushcab::OnEndEnding()
{
    if (Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr; vehicle != nullptr) {
        // The rails outlast OnEndRevenge so that UpdateEnding can still steer on them.
        vehicle->StopRailsMode();
        vehicle->m_RailsAccelMul = 1.0f;
    }
    Revenge_Base::OnEndEnding();
}

void Revenge_Rushcab::OnMsg(Message* message)
{
    // Contacts count only in kRevengePlaying; in other modes a collision has no effect here.
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_RACER_COLLISION)
        return;
    // A contact without a sender touches nobody.
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr)
        return;
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    other->FlipOut(true);
    if (RacerEffectEvent* hit = other->m_effectEvents[kRushcabHitEffect]; hit != nullptr)
        hit->Begin(false);
}

void Revenge_Rushcab::AnimationStateChanged(uint32_t id, bool started)
{
    if (started || (id != 0 && id != kAnimDash))
        return;
    static constexpr uint32_t kDrives[] = {kAnimDrive, kAnimDriveB, kAnimDriveC};
    // The low 16 bits give 65536 values, one more than a multiple of three, so kAnimDrive gets
    // 21846 of them and the others 21845 each: in effect an even choice.
    SetAnimState(kDrives[(RandGame.getRandMT_uint32_t() & 0xFFFFu) % 3]);
}
