// The vehicle's logic step.
#include <cmath>

#include "audio/game/CommentaryManager.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMagicPush.h"
#include "vehicle/VehicleMaths.h"

namespace {

// Pedals count as pressed above this for the auto-reverse request.
constexpr float kReversePedal = 0.1f;
// Share of the gap to 1 the turning-circle falloff closes each step.
constexpr float kFalloffRecovery = 0.04f;
// The predicted landing time during an assisted jump.
constexpr float kSpecialJumpLandingTime = 2.0f;
// A jump marker is passed at this progress.
constexpr float kJumpPassed = 0.975f;
// Trails fade in and out over these many seconds.
constexpr float kTrailsFadeIn = 0.1f;
constexpr float kTrailsFadeOut = 0.3f;

} // namespace

// Runs one logic step: last step's turn is undone first, then either the normal driving steps or a
// rails mode moves the car, and the air, sound, jump and trail state is brought up to date from
// the result.
void Vehicle::Update()
{
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    RacerBody& racer = *m_pRacer;
    m_vOldGroundNormal = m_vGroundNormal;
    m_bDynamicObjectUpdated = false;
    // Must come before anything else reads or adds to the velocities, or last step's turn would be
    // counted again.
    TakeBackTurn();
    UpdateCollisionStatus();
    CommentaryManager::UpdateRaceEvents(racer.m_uRacerID);

    // A rails mode drives in place of the engine, control and mode steps.
    if (m_eRailsMode == RM_OFF) {
        // A traffic car's pedals act in its own mode step.
        if (m_eMode != kAsTraffic)
            UpdateDrivingForces(true);
        UpdateSteeringBookkeeping();
        UpdateDrivingMode();
        // The last subtraction can leave the timer slightly below zero, so a finished breakdown is
        // zero or less, not exactly zero.
        if (m_fBreakdownTimer > 0.0f)
            m_fBreakdownTimer -= dt.v;
        if (m_pMagicPush != nullptr)
            m_pMagicPush->Update();
    } else if (m_eRailsMode == RM_UNIT_OFFSET) {
        UpdateRailsAutopilot();
    } else if (m_eRailsMode == RM_ORBITOP) {
        UpdateRailsOrbitop();
    }

    UpdateAirBookkeeping();
    const KoVector3 x = m_mBaseTransform.GetRowX().AsKoVector3();
    // Angle of the base frame's right axis above the horizontal, in radians. The second argument
    // cannot be negative, so the result stays within a quarter turn either way. A right axis of
    // (0.8, 0.6, 0) gives about 0.64.
    m_fCamberAngle = std::atan2(x.y, std::sqrt(x.x * x.x + x.z * x.z));
    // Cleared once the driving steps are over, so force gathered in this step does not carry into
    // the next.
    m_vForce = KoVector3(0.0f, 0.0f, 0.0f);
    UpdateAudio_Vehicle();
    Rumble_UpdateSurfaceVibration();
    ReleasePassedJump();
    UpdateTrails();
}

// Engine, controls and gravity change the velocity in that order, and sideways friction comes last
// so that it acts on their sum. Without controls only the engine and gravity parts run.
void Vehicle::UpdateDrivingForces(bool withControls)
{
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    RacerBody& racer = *m_pRacer;
    UpdateEngineBoost();
    racer.CalculateTravelDirection();
    const KoFloatInVec accelerator = racer.m_fAccelerator;
    const KoFloatInVec brake = racer.m_fBrake;
    if (m_pCarEngine != nullptr)
        UpdateDriveTrain(brake, accelerator);
    if (withControls) {
        if (m_bOnGround)
            ApplyControlsToEngine(dt);
        ApplyInAirJinkForce(dt);
    }
    ApplyGravity();
    if (withControls && m_bOnGround) {
        // The scaled velocity is a per-step copy that goes stale whenever the linear velocity
        // changes, so it is rebuilt after gravity.
        racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * dt;
        ApplySidewaysFriction(true);
    }
}

void Vehicle::UpdateSteeringBookkeeping()
{
    const bool braking = m_pControlData != nullptr && m_pControlData->GetBrake() > 0.0f;
    // Counts unbroken braking only: one step without the brake sets it back to zero.
    m_fBrakeHeldTime = braking ? m_fBrakeHeldTime + GameTime::ms_fLogicTime : KoFloatInVec(0.0f);
    UpdateTurningCircleBoostFalloff();
    CalcCurrentTrackCurve();
}

void Vehicle::UpdateDrivingMode()
{
    if (m_eMode == kOnWheels)
        UpdateOnWheels();
    else if (m_eMode == kInAir)
        UpdateInAir();
    else if (m_eMode == kAsTraffic)
        UpdateAsTraffic();
}

// Removes the turn's share from both velocities and clears the deltas, so that a second call takes
// nothing more. The linear delta is in distance per step, hence the scaling by dt and back: at
// 1/60 s a velocity of 60 scales to 1, and a delta of 0.1 along it leaves 54. A result that is not
// finite stops the car instead of spreading.
void Vehicle::TakeBackTurn()
{
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    racer.m_vRotationalVelocity -= m_vTurnDeltaAngularVelocity;
    racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * dt;
    const KoVector3 candidate = racer.m_vScaledLinearVelocity - m_vTurnDeltaLinearVelocity;
    racer.m_vLinearVelocity = IsFinite(candidate) ? candidate / dt : KoVector3(0.0f, 0.0f, 0.0f);
    m_vTurnDeltaAngularVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vTurnDeltaLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
}

void Vehicle::UpdateDriveTrain(const KoFloatInVec& brake, const KoFloatInVec& accelerator)
{
    BKTCarEngine& engine = *m_pCarEngine;
    engine.Update(GameTime::ms_fLogicTime);

    // The driven wheel turning fastest either way; the first wins ties.
    m_fFastestDriveWheelAngVel = 0.0f;
    m_uFastestDriveWheel = 0;
    const VehicleParams& p = *m_pVehicleParams;
    for (uint32_t i = 0; i < GetNumWheels(); ++i) {
        // A front ratio of 0 drives the rear wheels alone, 1 the front wheels alone, and a value
        // between drives them all.
        const bool drives = p.bIsFrontWheel[i] ? p.fFrontDriveRatio > 0.0f : p.fFrontDriveRatio < 1.0f;
        // Sizes are compared but the signed value is kept, so wheels at 20 and -30 give -30. If no
        // driven wheel turns, the speed stays 0 and the index stays 0.
        if (drives && m_fWheelAngVel[i].GetAbs() > m_fFastestDriveWheelAngVel.GetAbs()) {
            m_fFastestDriveWheelAngVel = m_fWheelAngVel[i];
            m_uFastestDriveWheel = i;
        }
    }

    m_fCurrentRpm = engine.CalculateRPMFromAngularVelocity(m_fFastestDriveWheelAngVel);
    engine.m_fWheelAngVel = m_fFastestDriveWheelAngVel;
    // The engine's own revs are tied to the wheels only while the drive is engaged; m_fCurrentRpm
    // follows the wheels regardless.
    if (engine.IsDriveEngaged())
        engine.SetRPM(m_fCurrentRpm);
    engine.m_bAutoReverse = !engine.IsDashing() && brake > kReversePedal && accelerator < kReversePedal &&
                            engine.m_eEngineStatus == e_ENGINE_RUNNING;
}

// Adds one step of gravity to the linear velocity, or nothing during a special jump or an allowed
// space warp.
void Vehicle::ApplyGravity()
{
    RacerBody& racer = *m_pRacer;
    const uint32_t triggers = racer.m_uTriggerFlags;
    const bool spaceWarp = CollidableBody::ms_bSpaceWarpGravityAllowed && (triggers & RacerBody::kTriggerSpaceWarp);
    if (spaceWarp || (triggers & RacerBody::kTriggerSpecialJump) != 0)
        return;
    KoVector3 g = racer.m_vMyGravity;
    // Sticky track pulls into the road.
    if (m_bOnGround && racer.IsOnStickyTrack())
        g = -m_vGroundNormal * g.GetLength();
    // On the ground the pull along the travel direction is taken out: all
    // of it at a standstill, half of it from a quarter of the top speed.
    if (m_bOnGround && m_pVehicleParams != nullptr) {
        const KoFloatInVec share = racer.m_fSpeed / (m_pVehicleParams->fApproxMaxSpeed * 0.25f);
        // Clamped so that reversing counts as a standstill and high speed never removes less than
        // half. With a top speed of 80 the full share is reached at 20; at 10 the share is 0.5 and
        // 0.75 of the pull along the road is removed.
        const KoFloatInVec c = KoFloatInVec::GetMin(KoFloatInVec::GetMax(share, 0.0f), 1.0f);
        const KoVector3 f = m_mTravelTransform.GetRowZ().AsKoVector3();
        g -= f * g.DotProduct(f) * (1.0f - 0.5f * c);
    }
    // Gravity is held as a change in distance per step, so dividing by the step time turns it into
    // a change in velocity: 0.003 at 1/60 s adds 0.18.
    racer.m_vLinearVelocity += g / GameTime::ms_fLogicTime;
}

void Vehicle::UpdateTurningCircleBoostFalloff()
{
    const eRevengeMode_t revenge = m_pRacer->GetRevengeMode();
    const bool revengeShowing = revenge == kRevengeCutscene || revenge == kRevengePlaying || revenge == kRevengeEnding;
    const bool boosting = m_pCarEngine != nullptr && m_pCarEngine->IsDashing() && !m_pCarEngine->m_bRevengeDashActive;
    const KoFloatInVec boostFalloff = m_pVehicleParams != nullptr ? m_pVehicleParams->fTurningDriftFalloff : 1.0f;
    KoFloatInVec& falloff = m_fTurningCircleBoostFalloff;
    // A boost, or the autopilot during a revenge sequence, holds the falloff at the vehicle's own
    // value. The landing time read below is the one left by the previous step, since Update
    // refreshes it later.
    if ((revengeShowing && m_pRacer->GetControlStateID() == STATE_Control_AIRacing_Autopilot) || boosting)
        falloff = boostFalloff;
    else if (!m_bOnGround && m_fPredictedTimeToLand > GameTime::ms_fLogicTime)
        falloff = 1.0f;
    else if (falloff < 1.0f)
        falloff += (1.0f - falloff) * kFalloffRecovery;
    else
        falloff = 1.0f;
}

void Vehicle::UpdateAirBookkeeping()
{
    RacerBody& racer = *m_pRacer;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    if (m_bOnGround) {
        m_fTimeOffGround = 0.0f;
        m_fPredictedTimeToLand = 0.0f;
        m_fFallTime = 0.0f;
        return;
    }
    m_fPredictedTimeToLand = racer.EstimateTimeToLanding();
    // Replaces the estimate, because ApplyGravity adds no gravity while this trigger is set.
    if ((racer.m_uTriggerFlags & RacerBody::kTriggerSpecialJump) != 0)
        m_fPredictedTimeToLand = kSpecialJumpLandingTime;
    m_fTimeOffGround += dt;
    racer.m_vScaledLinearVelocity = racer.m_vLinearVelocity * dt;
    // Falling: moving along gravity.
    m_fFallTime = racer.m_vScaledLinearVelocity.DotProduct(racer.m_vMyGravity) > 0.0f ? m_fFallTime + dt
                                                                                     : KoFloatInVec(0.0f);
}

void Vehicle::ReleasePassedJump()
{
    // Clearing the marker makes this happen once per jump, and both pointers are dropped before
    // the rails mode is stopped.
    if (m_pJumpMarker != nullptr && m_pJumpMarker->GetProgress(m_pRacer->m_vPosition, false) > kJumpPassed) {
        m_pJumpMarker = nullptr;
        m_pRailsJump = nullptr;
        // A rails mode asked to stop mid-jump stops with it.
        if (m_bRailsModeWaitingToEnd)
            StopRailsMode();
    }
}

void Vehicle::UpdateTrails()
{
    RacerBody& racer = *m_pRacer;
    BKTDynamicObject* model = racer.GetVehicleModel();
    if (model == nullptr)
        return;
    // Disabled trails are switched off with a fade time of zero, unlike the timed fade when a
    // boost ends.
    if (!racer.m_bTrailsEnabled) {
        model->SetTrailsActive(false, 0.0f);
        return;
    }
    const BKTCarEngine* engine = m_pCarEngine;
    const bool boosting = engine != nullptr && (engine->IsDashing() || engine->m_bMiniBoostActive ||
                                                engine->m_bRevengeDashActive);
    if (racer.GetIsRevengeVehicleTrailEnabled() && boosting)
        model->SetTrailsActive(true, kTrailsFadeIn);
    else
        model->SetTrailsActive(false, kTrailsFadeOut);
    // Set on the fade-out path too, so trails that are still fading keep following the speed.
    model->SetTrailsAlpha(m_fSpeedFactor.v);
}
