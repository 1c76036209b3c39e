// What the racer makes of its input and its motion for the camera, the
// animations and the boosts: the smoothed steering, the lean and tilt after
// a collision with the landing jolt, air and wheelie stunts, and landing.
#include <algorithm>
#include <cmath>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "racer/anim/AnimStateChanged.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// Added on each step of a stunt or wheelie. It takes 4096 steps to make the one point that a
// completed air stunt adds at once.
constexpr float kStuntScorePerStep = 1.0f / 4096.0f;
constexpr float kWheelieMinMph = 64.0f;
// Counts the wheelies still to play and those already completed together.
constexpr uint32_t kMaxWheelieStunts = 3;
constexpr float kMinTimeToLandForStunt = 1.0f; // seconds

// Lean at low and high speed and tilt, from the halved set-up limits, by
// collision kind and side.
struct LeanShape {
    float low, high, tilt;
};

// Takes the halved minimum lean, maximum lean and maximum tilt. Lean is positive for a hit on the
// right and negative on the left; where low and high are equal, speed does not change the lean.
LeanShape CollisionLeanShape(const Racer& r, float a, float b, float c)
{
    switch (r.m_eCollisionType) {
    case Racer::kGlance:
        switch (r.m_eGlanceCollision) {
        case Racer::kGlanceCollRight:
            return {a, b, c / 16.0f};
        case Racer::kGlanceCollLeft:
            return {-a, -a, c / 16.0f};
        // With no known side the lean stays at the minimum whatever the speed, but the tilt is not
        // cut down as it is for a side hit.
        default:
            return {a, a, c};
        }
    case Racer::kShunt:
        switch (r.m_eShuntCollDir) {
        case Racer::kShuntCollDir_Right:
            return {a, b, c / 8.0f};
        case Racer::kShuntCollDir_Left:
            return {-a, -b, c / 8.0f};
        default:
            return {a, a, c};
        }
    case Racer::kFlipOut:
        return {a, b, 0.0f};
    // UpdateCollisionLean has already ruled out kNoCollision and kSpin, which would otherwise land
    // here and lean the kart.
    default: // kFlatten
        return {a, b, c};
    }
}

} // namespace

// Moves m_fSteering part of the way to the input on each call, faster at low speed. With damp set,
// a nearly centred input makes the steering die away instead of being followed.
void Racer::UpdateSteering(bool damp)
{
    const RacerSetup* setup = GetRacerSetup();
    if (setup == nullptr)
        return;
    const bool fineControl = IsMotionControlled() || IsSteeringWheel();
    const float raw = m_pControl != nullptr ? m_pControl->m_ControlData.GetLeftRightFloat() : 0.0f;
    // The steering has the opposite sign to the stick.
    float target = -raw;
    // Half stick gives a quarter of the steering, and full stick still gives all of it. Motion
    // control and wheels stay linear.
    if (!fineControl)
        target *= std::fabs(raw); // a sign-keeping square: fine control near the middle
    // While wheelies are playing or queued, only half the steering range is available.
    if (m_uWheelieStuntCount != 0)
        target = std::clamp(target, -0.5f, 0.5f);
    // 0 when reversing at 32 mph or faster, 0.25 at rest, 0.5 at 32 mph and 1 from 96 mph up.
    const float s = std::clamp((m_fSpeedMPH.v + 32.0f) / 128.0f, 0.0f, 1.0f);
    const float a = setup->m_VehicleParams.fSteeringInertia.v + 1.0f / 16.0f + (1.0f - s);
    // The share of the gap closed per step. With a steering inertia of 0 it is about 0.60 at rest
    // (a = 0.8125) and about 0.06 from 96 mph up (a = 0.0625). A larger fSteeringInertia raises
    // the rate.
    const float rate = 1.0f / 32.0f + a * 0.5f + a * a * 0.25f;
    // The factor kept per step while centring. It shrinks with speed, so a slow kart straightens
    // almost at once and a fast one gradually.
    const float straighten = setup->m_VehicleParams.fStraightenInertia.v * s;
    const float deadZone = fineControl ? 1.0f / 128.0f : 1.0f / 16.0f;
    const float cutOff = fineControl ? 1.0f / 128.0f : 1.0f / 32.0f;
    // The dead zone is tested after the squaring, so on a pad 1/16 here means a stick less than a
    // quarter of the way over.
    if (damp && std::fabs(target) < deadZone) {
        m_fSteering *= straighten;
        // Multiplying alone would only creep towards zero; the cut-off ends it.
        if (m_fSteering.GetAbs() < cutOff)
            m_fSteering = 0.0f;
    } else {
        m_fSteering += (target - m_fSteering) * rate;
    }
}

// Sets the collision part of the camera lean, which UpdateLogicWhenVisible adds up straight after.
// A landing is handled first and returns, so that step leaves the lean and tilt as they were.
void Racer::UpdateCollisionLean()
{
    if (m_pVehicle == nullptr)
        return;
    const Vehicle& v = *m_pVehicle;
    const RacerSetup* setup = GetRacerSetup();
    if (setup == nullptr)
        return;
    // No jolt for a landing in the first three seconds after a respot (the
    // respot drops the kart onto the road).
    if (v.m_eMode != kInAir && v.m_bVehicleLanded &&
        GameTime::ms_uiFrameCount - m_uLastRespotTime > 3u * GameTime::ms_uiLogicRate) {
        // SetIsLanding measures this speed along the ground normal, so a descent is negative and a
        // harder landing is a lower number. That is why the hardest limit is tested first and with
        // less-than.
        const float strength = m_fLandingSpeed < setup->m_FlightParams.fLandHardDescentSpeed     ? 1.0f
                               : m_fLandingSpeed < setup->m_FlightParams.fLandMediumDescentSpeed ? 0.7f
                                                                                                  : 0.4f;
        // The controller rumbles only if the wobble really began.
        if (RacerRaceServices::Get().BeginLandingWobble(*this, strength))
            m_pVehicle->Rumble_StartLandVibration(strength);
        return;
    }
    if (m_fCollisionTimer > 0.0f && m_eCollisionType != kNoCollision && m_eCollisionType != kSpin) {
        const CameraLeanParams& p = setup->m_CameraLeanParams;
        const LeanShape shape =
            CollisionLeanShape(*this, 0.5f * p.fMinCollisionLean.v, 0.5f * p.fMaxCollisionLean.v, 0.5f * p.fMaxCollisionTilt.v);
        // 0 up to 80 mph, 0.5 at 130 mph and 1 from 180 mph up.
        const float s = std::min(std::max(m_fSpeedMPH.v - 80.0f, 0.0f) / 100.0f, 1.0f);
        m_fCollisionLean = shape.low + (shape.high - shape.low) * s;
        // The tilt goes with the square, so it comes in later than the lean: at 130 mph the lean
        // is halfway between low and high but the tilt is a quarter of its limit.
        m_fCollisionTilt = -shape.tilt * s * s;
    } else {
        m_fCollisionLean = 0.0f;
        m_fCollisionTilt = 0.0f;
    }
    // Outside the branch above, so a spin rumbles too although it has no lean.
    if (m_fCollisionTimer > 0.0f)
        m_pVehicle->Rumble_StartCollisionVibration();
}

// Runs air stunts and motorbike wheelies together with AnimStateChange: this method starts them
// and pays for air stunts, while the animation's end decides whether they were completed. Called
// after the vehicle's update, so the ground and airborne tests see this step's result.
void Racer::UpdateStuntStatus()
{
    if (m_pVehicle == nullptr)
        return;
    Vehicle& v = *m_pVehicle;
    BKTCarEngine& e = *v.m_pCarEngine;
    // References into the engine's scores, so the additions below go straight to the mini boost.
    KoFloatInVec& stuntScore = e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt];
    KoFloatInVec& wheelieScore = e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Wheelie];
    const bool stuntPressed =
        m_pControl != nullptr && m_pControl->m_ControlData.IsButtonPressed(ControlData::BUTTON_STUNT);
    const bool moveIdle = m_pRevengeManager->m_eRevengeMode <= kRevengeIdle;

    if (m_bIsInStunt) {
        if (v.m_bOnGround) {
            // Landed before the stunt's animation ended: it failed, and so
            // does everything it would have paid for.
            v.ResetDrift();
            e.ResetMiniBoost();
            m_uWheelieStuntCount = 0;
            m_uWheelieStuntsCompleted = 0;
            m_bWheelieCompleted = false;
            m_bLargeCollision = true;
            RequestReaction(Hash("StuntFailed"), nullptr, 0.0f);
            if (v.m_eMode != kAsTraffic && (e.IsDashing() || e.m_bMiniBoostActive))
                e.ResetBoostMode();
            m_bIsInStunt = false;
            m_bStuntLanded = false;
            m_uNumStuntsForThisJump = 0;
        } else {
            stuntScore += kStuntScorePerStep;
        }
    } else if (m_bStuntLanded) {
        // AnimStateChange sets m_bStuntLanded when the animation plays out in the air, not on
        // touchdown. The stunt is counted and paid here on the next step, after which another may
        // start in the same jump.
        if (!v.m_bOnGround) {
            m_bStuntLanded = false;
            ++m_uNumStuntsForThisJump;
            RequestReaction(Hash("Stunt"), nullptr, 0.0f);
            stuntScore += 1.0f;
        }
    } else if (v.IsAirborne()) {
        // A stunt needs more than a second of predicted air time, as touching down before its
        // animation ends fails it.
        if (moveIdle && m_uDisabledFlags == 0 && v.m_fPredictedTimeToLand > kMinTimeToLandForStunt && stuntPressed)
            m_bIsInStunt = true;
    } else if (v.m_bOnGround && v.m_pOnWheelsParams != nullptr && v.m_pOnWheelsParams->eType == kMotorbike &&
               v.m_eMode == kOnWheels) {
        // Set by AnimStateChange when a wheelie run plays to its end, and used up here so that the
        // reaction is asked for once.
        if (m_bWheelieCompleted) {
            RequestReaction(Hash("WheelieStunt"), nullptr, 0.0f);
            m_bWheelieCompleted = false;
        }
        // Each press queues one more wheelie. With one completed and two still to play, a fourth
        // press is ignored until the run ends and both counts are cleared.
        if (moveIdle && m_uDisabledFlags == 0 && m_eDriftState == kNoDrift && m_fCollisionTimer <= 0.0f &&
            !e.IsJoltBoosting() && m_fSpeedMPH > kWheelieMinMph && stuntPressed &&
            m_uWheelieStuntCount + m_uWheelieStuntsCompleted < kMaxWheelieStunts && wheelieScore < 3.0f)
            ++m_uWheelieStuntCount;
        if (m_uWheelieStuntCount != 0)
            wheelieScore += kStuntScorePerStep;
    }

    if (v.m_bOnGround) {
        // True on the first grounded step after a jump with stunts; clearing the count keeps the
        // next steps from recording it again.
        if (m_uNumStuntsForThisJump != 0) {
            m_uNumStuntsForLastJump = m_uNumStuntsForThisJump;
            m_uNumStuntsForThisJump = 0;
            ++m_uTotalStunts;
        }
        m_fMaxJumpDistance = std::max(m_fMaxJumpDistance, m_fJumpDistance);
        m_fJumpDistance = 0.0f;
    } else {
        // m_fSpeed is the distance covered in one step, so the plain sum is the length of the
        // jump.
        m_fJumpDistance += m_fSpeed.v;
    }
    if (m_uWheelieStuntCount != 0)
        m_fWheelyTime += GameTime::ms_fLogicTime.v;
    else
        m_fMaxWheelyTime = std::max(m_fMaxWheelyTime, m_fWheelyTime);
}

// Carries the animation's progress back into the game state. One kind of change is handled per
// call, tested in this order: a new choice of animation, an animation playing to its end, then a
// state ending.
void Racer::AnimStateChange(const AnimStateChanged* change)
{
    const uint32_t from = change->m_uFromState;
    const uint32_t to = change->m_uToState;
    const uint32_t flags = change->m_uFlags;
    if ((flags & AnimStateChanged::kChoiceChanged) != 0) {
        if (from == kStateRevenge)
            m_pRevengeManager->RevengeAnimationStateChanged(change->m_uAnimationId, true);
        return;
    }
    if ((flags & AnimStateChanged::kPlayingToEnd) != 0) {
        if (from == kStateRevenge) {
            m_pRevengeManager->RevengeAnimationStateChanged(change->m_uAnimationId, false);
        } else if (from == kStateWheelieStunt && m_uWheelieStuntCount > 0) {
            // One queued wheelie becomes a completed one, so the sum that limits new presses stays
            // the same.
            --m_uWheelieStuntCount;
            ++m_uWheelieStuntsCompleted;
        }
        return;
    }
    if ((flags & AnimStateChanged::kEnded) == 0 || m_pVehicle == nullptr)
        return;
    BKTCarEngine& e = *m_pVehicle->m_pCarEngine;
    const bool endedAtItsEnd = (flags & AnimStateChanged::kEndedEarly) == 0;
    // The same state on both sides means that no other state follows, so just that state's own
    // flags are tidied. Changes to another state are handled further down.
    if (from == to) {
        switch (from) {
        case kStateBoost:
            e.m_bPlayIntoBoostAnim = false;
            break;
        case kStateShunt:
            m_eShuntCollDir = kShuntCollDir_Unknown;
            m_eShuntCollSeverity = kShuntCollSeverity_Unknown;
            break;
        case kStateLand:
            m_bLanding = false;
            break;
        case kStateStunt:
            // If the kart is already on the ground, m_bIsInStunt is left set so that
            // UpdateStuntStatus finds it there and fails the stunt.
            if (!m_pVehicle->m_bOnGround) {
                m_bStuntLanded = endedAtItsEnd;
                m_bIsInStunt = false;
            }
            break;
        default:
            break;
        }
        return;
    }
    if (from == kStateRaceIdle && to == kStateMovement) {
        e.StartEngine(true);
    } else if (from == kStateWheelieStunt) {
        // Only a run that was not cut short pays: one stunt point for each wheelie in it, so three
        // give 3.0.
        m_bWheelieCompleted = endedAtItsEnd;
        if (m_bWheelieCompleted) {
            e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt] += static_cast<float>(m_uWheelieStuntsCompleted);
            RacerProgressServices::Get().AchievementNotification(RacerProgressServices::Achievement::WheelyComplete,
                                                                 *this);
        }
        // Cleared for a broken run as well, so the next one has all three wheelies available
        // again.
        m_uWheelieStuntCount = 0;
        m_uWheelieStuntsCompleted = 0;
    }
}

void Racer::SetIsLanding(bool landing)
{
    // Sent before the checks below, so a racer without a landing animation reports its landing
    // too.
    if (landing)
        RacerProgressServices::Get().PostMissionMessage(RacerProgressServices::MissionMessage::RacerLanding, this,
                                                        nullptr, 0.0f);
    // Only a racer drawn with a landing animation takes the landing state.
    if (m_pRenderComponent == nullptr || !m_pRenderComponent->HasAnimNodeForState(kStateLand) || m_pVehicle == nullptr) {
        m_bLanding = false;
        return;
    }
    m_bLanding = landing;
    // The velocity per second becomes a distance per step before it is projected on the ground
    // normal; UpdateCollisionLean compares the result with the set-up's descent speeds.
    m_fLandingSpeed = (m_vLinearVelocity * GameTime::ms_fLogicTime).DotProduct(m_pVehicle->m_vGroundNormal);
}

// Worked out at most once per frame and then served from m_fTimeToLanding. The answer is 0 on the
// ground and for a racer with no vehicle or control.
float Racer::EstimateTimeToLanding()
{
    if (m_uTimeToLandingUpdateFrame == GameTime::ms_uiFrameCount)
        return m_fTimeToLanding;
    m_fTimeToLanding = 0.0f;
    if (m_pVehicle != nullptr && !m_pVehicle->m_bOnGround && m_pControl != nullptr) {
        // The travel velocity is per step; the division turns it into a speed per second.
        const KoVector3 velocity = m_vTravelVelocity / GameTime::ms_fLogicTime;
        const KoVector3 gravity = m_vMyGravity * 2500.0f;
        m_fTimeToLanding = m_pControl->m_RacingLineTracker.EstimateTimeToLanding(velocity, gravity);
    }
    // Stamped for a result of 0 too, so later calls in this frame do not try again.
    m_uTimeToLandingUpdateFrame = GameTime::ms_uiFrameCount;
    return m_fTimeToLanding;
}
