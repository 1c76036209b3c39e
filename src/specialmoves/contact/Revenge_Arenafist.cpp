/*
 * Carries a stop-and-dash move from its cut-scene to its reset. During the cut-scene
 * UpdateCutscene brakes the kart through SlowDown until the entry animation nears its end, then
 * StartEarly swaps the models, fixes the camera and puts the kart on rails. UpdateRevenge then
 * steers on the rails under a speed limit that falls as the manager's timer runs, while OnMsg
 * flips racers that are hit. m_fvVelTimer serves two stages: it measures the braking, and after
 * StartEarly zeroes it, the wait for the racer camera. What the cut-scene switches on is released
 * piecemeal by the later callbacks, so each of them matters when a move is cut short.
 */
#include "specialmoves/contact/Revenge_Arenafist.h"

#include <algorithm>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/SimpleTargetCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "engine/animation/KoBaseAnimator.h"
#include "objects/AnimMixerBase.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavData.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kArenafistTriggerSound = Hash("COMMON_BOOST_S");
constexpr uint32_t kArenafistLoopSound = Hash("COMMON_BOOST_L");
constexpr uint32_t kArenafistEndSound = Hash("COMMON_BOOST_E");
constexpr uint32_t kArenafistEntryAnim = Hash("RevengeOn");
constexpr uint32_t kArenafistLeaveAnim = Hash("Disappear");
constexpr uint32_t kArenafistInvulnerability = 0x1;
constexpr uint32_t kArenafistHitEffect = 17;     // "EffectEvent_RevengeHit_Dorran"
constexpr uint32_t kArenafistDashEffect = 0;     // the world effect behind the kart
constexpr uint32_t kArenafistModelOwnPlacement = 0x2; // the move places the figure itself
constexpr float kArenafistEffectBehind = 5.0f;   // metres
constexpr float kArenafistLeaveBlend = 0.5f;
constexpr float kArenafistAcrossMin = 0.1f;
constexpr float kArenafistAcrossMax = 0.9f;
constexpr float kArenafistRailsAccelMul = 0.25f;
// Compared with a squared length, so it rejects up vectors shorter than about 0.0003.
constexpr float kArenafistUpEpsilon = 1e-7f;
constexpr RevengeRailsSteering kArenafistSteering{RevengeRailsSteering::kTowardInput, 1.0f};
constexpr uint32_t kPassenger = 0;
constexpr uint32_t kFighter = 1;

bool IsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

Revenge_Arenafist::~Revenge_Arenafist() { delete m_pRuvekCam; }

// Prepares what lasts across uses of the move. The camera is allocated only when there is none, so
// a second call keeps the first one instead of leaking it. The model pointers are cleared because
// OnBeginCutscene looks them up afresh for each use.
void Revenge_Arenafist::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    if (m_pRuvekCam == nullptr)
        m_pRuvekCam = new SimpleTargetCamera();
    m_pRuvekModels[kPassenger] = nullptr;
    m_pRuvekModels[kFighter] = nullptr;
    m_pRevengeTrigger = ObtainAudioItem(kArenafistTriggerSound, true);
    m_pRevengeLoop = ObtainAudioItem(kArenafistLoopSound, true);
    m_pRevengeEnd = ObtainAudioItem(kArenafistEndSound, true);
}

// Returns true to hold the move back. Missing data about where the racer is now holds it back too,
// while missing data about the predicted stopping point lets it through.
bool Revenge_Arenafist::RestrictBegin()
{
    const Racer* owner = m_pParentRacer;
    if (owner == nullptr || owner->IsAirborne())
        return true;
    if (owner->m_pControl == nullptr)
        return true;
    const NavRacingLineTracker& tracker = owner->m_pControl->m_RacingLineTracker;
    if (tracker.m_locationCurrent.m_pRacingLine == nullptr)
        return true;
    // Where braking evenly to a stop over the slow-down would end: a road
    // that nothing may stop on holds the move back.
    const float distance = owner->m_fSpeed.v / GameTime::ms_fLogicTime.v * fvSlowDownTime * 0.5f;
    // The look-ahead result goes into a copy, so the racer's tracked location is not the one
    // overwritten.
    NavRacingLineLocation stop = tracker.m_locationCurrent;
    tracker.GetPointDownRacingLine(distance, &stop, nullptr, nullptr, false);
    const Viff::NavData::NavRacingLine* line = stop.m_pRacingLine;
    if (line == nullptr || stop.m_uiSeg >= static_cast<uint32_t>(line->m_iSegments))
        return false;
    const Viff::NavData::NavWaypointLink* link = line->m_aSegments.get()[stop.m_uiSeg].m_pLink.get();
    if (link == nullptr)
        return false;
    auto flagged = [](const Viff::NavData::NavWaypoint* w) {
        return w != nullptr && (w->m_uiFlags & Viff::NavData::WAYPOINT_NO_LANDING) != 0;
    };
    // The stop falls somewhere between two waypoints, so a flag on either end of the link is
    // enough.
    return flagged(link->m_pFrom.get()) || flagged(link->m_pTo.get());
}

// Records the state the braking works from and sets up the models. The racer's own settings come
// first, so they take effect even when there is no render component and the rest is skipped.
void Revenge_Arenafist::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    owner->m_uInvulnerabilityFlags |= kArenafistInvulnerability;
    if (RevengeManager* manager = GetManager(); manager != nullptr)
        manager->m_bOverrideResetRevengeCutSceneCamera = true;
    owner->m_bForceStickyTrackOn = true;
    // End a boost effect that is already running before disabling it, so that none plays while the
    // kart brakes. OnBeginRevenge enables it again.
    if (RacerEffectEvent* boost = owner->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr) {
        boost->End();
        boost->m_bEnabled = false;
    }
    m_bInRacerCam = false;
    m_bStartBoostEarly = false;
    // Kept as movement per logic step: 30 a second with a step of 1/60 s is stored as 0.5.
    // SlowDown divides by the step again when it writes the linear velocity.
    m_vCutSceneVel = owner->m_vLinearVelocity * GameTime::ms_fLogicTime.v;
    owner->m_vScaledLinearVelocity = m_vCutSceneVel;
    m_fvVelTimer = 0.0f;
    m_fBoostFOV = 1.0f;
    RacerRenderComponent* render = owner->m_pRenderComponent;
    if (render == nullptr)
        return;
    m_pRuvekModels[kPassenger] = render->FindObject(RacerRenderComponent::kPassengerModel, 0);
    if (m_pRuvekModels[kPassenger] != nullptr)
        render->EnableObject(RacerRenderComponent::kPassengerModel, 0);
    m_pRuvekModels[kFighter] = render->FindObject(RacerRenderComponent::kRevengeModel, 0);
    if (BKTDynamicObject* fighter = m_pRuvekModels[kFighter]; fighter != nullptr) {
        render->EnableObject(RacerRenderComponent::kRevengeModel, 0);
        // The figure is enabled but flagged hidden, and its entry animation plays all the same,
        // because UpdateCutscene times the dash by that animation's frame. StartEarly lifts the
        // flag.
        fighter->m_uFlags |= BKTDynamicObject::kHidden;
        fighter->PlayAnimation(kArenafistEntryAnim, 1.0f, 0.0f, 0, 0.0f);
        if (RacerRenderComponent::AdditionalAnimControls* controls = render->GetRevengeAnimControls())
            controls->m_uiOverrideFlags |= kArenafistModelOwnPlacement;
    }
}

// Chooses between braking and dashing on each update. The flag latches, so once the dash is due
// SlowDown is not called again in this cut-scene, whatever the animation does next.
void Revenge_Arenafist::UpdateCutscene(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    BKTDynamicObject* fighter = m_pRuvekModels[kFighter];
    if (fighter != nullptr) {
        const KoBaseAnimator* animator = fighter->GetAnimator();
        const KoAnimation* entry = fighter->GetAnimByHash(kArenafistEntryAnim);
        // The frame number counts only while the entry is the current animation, as another clip's
        // frame would mean nothing here. A 120-frame entry triggers above frame 80, and one
        // shorter than 40 frames triggers on the first update that finds it playing.
        if (animator != nullptr && animator->GetTypeHash() == AnimMixerBase::kTypeHash && entry != nullptr &&
            animator->GetCurrentAnimation() == entry &&
            animator->GetCurrentFrame() > animator->GetNumFrames() - kEarlyStartFrames)
            m_bStartBoostEarly = true;
    }
    if (!m_bStartBoostEarly)
        SlowDown(dt);
    else if (owner->m_pVehicle != nullptr && owner->m_pVehicle->m_eRailsMode == Vehicle::RM_OFF)
        StartEarly();
}

// Holds the figure at the kart and lowers the speed in a straight line. Each step works from the
// velocity saved in OnBeginCutscene, not from the current one, so the reductions do not compound.
void Revenge_Arenafist::SlowDown(const KoFloatInVec& dt)
{
    Racer& owner = *m_pParentRacer;
    if (BKTDynamicObject* fighter = m_pRuvekModels[kFighter]; fighter != nullptr) {
        // World up stands in when there is no control to ask for the track's up direction.
        KoVector3 up(0.0f, 1.0f, 0.0f);
        if (owner.m_pControl != nullptr)
            owner.m_pControl->m_RacingLineTracker.m_locationCurrent.GetTrackUp(&up);
        const float lengthSq = up.x * up.x + up.y * up.y + up.z * up.z;
        // A near-zero vector is left unscaled, since dividing by its length would blow it up.
        if (lengthSq > kArenafistUpEpsilon)
            up = up * (1.0f / std::sqrt(lengthSq));
        BKTDynamicObject* kart = owner.m_pRenderComponent != nullptr ? owner.m_pRenderComponent->GetVehicleModel() : nullptr;
        // The drawn kart's pose is preferred to the racer's, so the figure lines up with what is
        // on screen.
        const KoVector3 at = kart != nullptr ? kart->m_vPosition : owner.m_vPosition;
        const KoQuaternion turn = kart != nullptr ? kart->m_qOrientation : owner.m_qRotation;
        fighter->UpdatePosition(at + up * fvVerticalFootOffest, turn, false);
    }
    m_fvVelTimer = m_fvVelTimer.v + dt.v;
    // The clamp keeps the factor below from going negative, which would drive the kart backwards
    // once the braking time is over. After 0.25 s three quarters of the starting velocity is left,
    // after 0.5 s half, and from 1 s on none.
    const float t = std::clamp(m_fvVelTimer.v / fvSlowDownTime, 0.0f, 1.0f);
    const KoVector3 v = m_vCutSceneVel * (1.0f - t);
    // A velocity that is not finite stops the kart instead of spreading.
    owner.m_vLinearVelocity = IsFinite(v) ? v * (1.0f / GameTime::ms_fLogicTime.v) : KoVector3(0.0f, 0.0f, 0.0f);
}

// Makes the switch from braking to dashing. The caller has checked the owner and vehicle, and the
// figure, render component and camera are each optional, so a missing one drops only its own part
// of the scene.
void Revenge_Arenafist::StartEarly()
{
    Racer& owner = *m_pParentRacer;
    if (BKTDynamicObject* fighter = m_pRuvekModels[kFighter]; fighter != nullptr)
        fighter->m_uFlags &= ~BKTDynamicObject::kHidden;
    if (owner.m_pRenderComponent != nullptr)
        owner.m_pRenderComponent->DisableObject(RacerRenderComponent::kPassengerModel, 0);
    // From here the timer measures the wait for the racer camera. SlowDown no longer adds to it,
    // so it stays at zero until UpdateRevenge begins counting.
    m_fvVelTimer = 0.0f;

    const KoVector4 forward = owner.GetWorldTransform().GetRowZ();
    WorldEffectParamData_Positioned dash;
    dash.m_fTime = 0.0f;
    dash.m_pNearestWaypoint = owner.GetCurrentToWaypoint();
    dash.m_rvPos = owner.m_vPosition - KoVector3(forward.x, forward.y, forward.z) * kArenafistEffectBehind;
    dash.m_rqRot = owner.m_qRotation;
    WorldEffectManager::Instance().SpawnEffect(kArenafistDashEffect, &dash);

    const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(&owner);
    if (view != BKTCameraManager::kNoView && view < KoCameraManager::ms_uNumViews && m_pRuvekCam != nullptr) {
        if (KoCamera* current = KoCameraManager::GetCurrentCamera(static_cast<int32_t>(view)); current != nullptr) {
            // Copying the current view's position, target and up vector lets the fixed camera take
            // over without a visible jump.
            m_pRuvekCam->m_Position = current->m_Position;
            m_pRuvekCam->m_Target = current->m_Target;
            const KoVector4 up = current->m_ViewMat.GetColumnY();
            m_pRuvekCam->m_vUp = KoVector3(up.x, up.y, up.z);
        }
        KoCameraManager::SetCamera(m_pRuvekCam, view);
    }

    Vehicle* vehicle = owner.m_pVehicle;
    if (vehicle == nullptr)
        return;
    vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
    vehicle->m_fRailsAcrossMin = kArenafistAcrossMin;
    vehicle->m_fRailsAcrossMax = kArenafistAcrossMax;
    // With the whole phase still to run the factor is 1.3, so the limit is 2.3 times the top
    // speed. UpdateRevenge recomputes it as the phase runs down.
    vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * (1.0f + GetBoostFactor());
    vehicle->m_RailsAccelMul = kArenafistRailsAccelMul;
    vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
}

// Share of the active phase still to run: with a duration of 4 and a timer of 1 it is 0.75. A
// missing manager or a zero duration counts as a full phase, which also avoids dividing by zero.
float Revenge_Arenafist::RemainingFraction() const
{
    const RevengeManager* manager = GetManager();
    if (manager == nullptr || manager->m_fvRevengeDuration.v == 0.0f)
        return 1.0f;
    return (manager->m_fvRevengeDuration.v - manager->m_fvRevengeTimer.v) / manager->m_fvRevengeDuration.v;
}

float Revenge_Arenafist::GetBoostFactor()
{
    // This takes precedence over the fade and can raise the factor: with a tenth of the phase left
    // the fade gives 0.13, but this gives 0.65.
    if (RestrictEnding())
        return fvMaxBoostMultiplier * 0.5f;
    return fvMaxBoostMultiplier * RemainingFraction();
}

// Begins the active phase. The speed-boost effect that OnBeginCutscene disabled becomes available
// again, and both sounds are placed at the owner before they start so that they are not first
// heard from an old position.
void Revenge_Arenafist::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    LaunchDefaultRevengeBoost();
    if (m_pParentRacer == nullptr)
        return;
    if (RacerEffectEvent* boost = m_pParentRacer->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr)
        boost->m_bEnabled = true;
    for (XoAL2_Noise* noise : {m_pRevengeTrigger, m_pRevengeLoop}) {
        if (noise != nullptr) {
            PlaceSoundAtOwner(noise);
            noise->Start();
        }
    }
}

// Runs the active phase. The speed limit and field of view are derived afresh from the manager's
// timer on each update, while the camera hand-over happens once, guarded by m_bInRacerCam.
void Revenge_Arenafist::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    Vehicle* vehicle = owner->m_pVehicle;
    if (vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * (1.0f + GetBoostFactor());
    SteerRails(kArenafistSteering, input.fLR, dt);
    const RevengeManager* manager = GetManager();
    // Goes from 2 at the start of the phase to 1 at its end. The duration is tested here as well
    // because RemainingFraction returns 1 for a zero duration, which would hold the view at 2.
    m_fBoostFOV = manager != nullptr && manager->m_fvRevengeDuration.v != 0.0f ? 1.0f + RemainingFraction() : 1.0f;

    if (!m_bInRacerCam) {
        // Waits for the entry to finish by itself, then blends into the leaving animation. Should
        // that finish before the camera returns, it is played again.
        if (BKTDynamicObject* fighter = m_pRuvekModels[kFighter]; fighter != nullptr && !fighter->IsAnimating())
            fighter->PlayAnimation(kArenafistLeaveAnim, 1.0f, kArenafistLeaveBlend, 0, 0.0f);
        m_fvVelTimer = m_fvVelTimer.v + dt.v;
        if (m_fvVelTimer.v > fvCutToRacerCamTime) {
            owner->m_bForceStickyTrackOn = false;
            // The cut-scene asked the manager to override its camera reset, so the racer camera
            // has to be restored explicitly.
            if (RevengeManager* moves = GetManager(); moves != nullptr)
                moves->RestoreRacerCamera();
            m_bInRacerCam = true;
        }
    }
    // The end sound is moved along too, although it is not started yet, so OnEndRevenge can start
    // it without placing it first.
    for (XoAL2_Noise* noise : {m_pRevengeTrigger, m_pRevengeLoop, m_pRevengeEnd})
        PlaceSoundAtOwner(noise);
}

void Revenge_Arenafist::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    if (m_pRevengeEnd != nullptr)
        m_pRevengeEnd->Start();
}

// The rails outlast the active phase and are released only here. The acceleration multiplier that
// StartEarly lowered to a quarter goes back to 1, and the sticky track is cleared again in case
// the phase ended before the camera hand-over did so.
void Revenge_Arenafist::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    ResetDefaultRevengeBoost();
    if (m_pParentRacer == nullptr)
        return;
    m_pParentRacer->m_bForceStickyTrackOn = false;
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr) {
        vehicle->StopRailsMode();
        vehicle->m_RailsAccelMul = 1.0f;
    }
}

// Cleans up even when the move was broken off in the cut-scene, where the figure would otherwise
// keep its hidden flag. The figure is looked up again, so this does not depend on OnBeginCutscene
// having filled the model pointers.
void Revenge_Arenafist::ResetRevenge()
{
    if (RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr)
        if (BKTDynamicObject* fighter = render->FindObject(RacerRenderComponent::kRevengeModel, 0); fighter != nullptr)
            fighter->m_uFlags &= ~BKTDynamicObject::kHidden;
    if (m_pParentRacer != nullptr)
        m_pParentRacer->m_bForceStickyTrackOn = false;
    Revenge_Base::ResetRevenge();
}

void Revenge_Arenafist::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    // Contact counts only in the active phase, so a collision while the kart brakes in the
    // cut-scene does not flip the other racer.
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_RACER_COLLISION)
        return;
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr)
        return;
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    // The effect comes from the struck racer's own table, so it plays on the victim and not on the
    // owner.
    if (RacerEffectEvent* hit = other->m_effectEvents[kArenafistHitEffect]; hit != nullptr)
        hit->Begin(false);
    other->FlipOut(true);
}

// Undoes the model swap when state 1 starts: the figure goes and the passenger comes back. The
// figure is now kept out of sight by being disabled, so its hidden flag can be cleared, ready for
// the next use.
void Revenge_Arenafist::AnimationStateChanged(uint32_t id, bool started)
{
    if (id != 1 || !started || m_pParentRacer == nullptr || m_pParentRacer->m_pRenderComponent == nullptr)
        return;
    RacerRenderComponent& render = *m_pParentRacer->m_pRenderComponent;
    if (BKTDynamicObject* fighter = m_pRuvekModels[kFighter]; fighter != nullptr) {
        render.DisableObject(RacerRenderComponent::kRevengeModel, 0);
        fighter->m_uFlags &= ~BKTDynamicObject::kHidden;
    }
    if (m_pRuvekModels[kPassenger] != nullptr)
        render.EnableObject(RacerRenderComponent::kPassengerModel, 0);
}
