/*
 * Turns the AI driver's speed decisions into accelerator and brake. UpdateSpeed first runs the
 * timers of the race start, then lets UpdateSpeed_Behaviour pick a throttle and a catch-up from
 * the gap to a reference racer, and lets ChooseAccelerationRate turn that throttle into an
 * acceleration rate for the line ahead. m_fThrottle carries the result from one step to the next,
 * so the behaviour step has to run first. Traffic racers skip the behaviour and the start timers
 * and drive on the throttle they already have.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/ControlGameServices.h"
#include "control/ai/State_Control_AIRacing.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Rolling backwards, boosting or catching up hard: flat out.
constexpr float kFlatOut = 100.0f;
// The speed look-ahead is never shorter than this, metres.
constexpr float kMinAccelLookAhead = 80.0f;
// Catch-up is withheld this far before a jump, metres.
constexpr float kJumpRange = 350.0f;
// Forced catch-up of the developer switch.
constexpr float kForcedCatchup = 0.6f;
// Miles per hour to metres per second.
constexpr float kMphToMps = 0.447f;
// Relative-to values: the leading human, or its special move's object.
constexpr int32_t kRelativeToLeadHuman = 0;
// The one negative value that still names a reference; UpdateSpeed_Behaviour treats it like 0.
// Other negative values mean no reference and full throttle, positive ones a place among the AI
// racers.
constexpr int32_t kRelativeToLeadHumanRevenge = -2;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

void State_Control_AIRacing::UpdateSpeed()
{
    const float dt = GameTime::ms_fLastFrameTime;
    if (m_fNoSteeringTimeout > 0.0f) {
        m_fNoSteeringTimeout -= dt;
        m_pControlData->SetLeftRight(0.0f);
        if (m_fNoSteeringTimeout <= 0.0f) {
            // Steering starts in the lane the racer started in.
            m_fRacingLineOffset = m_pRacingLineTracker->GetDistFrom(kOffsetSearchDist, RacerPosition());
            // A running don't-clamp timeout lets a racer that stands further out than
            // kMaxRacingLineOffset keep its real offset.
            if (m_fRacingLineOffsetDontClampTimeout <= 0.0f)
                m_fRacingLineOffset = std::clamp(m_fRacingLineOffset, -kMaxRacingLineOffset, kMaxRacingLineOffset);
            m_fRacingLineOffsetTarget = m_fRacingLineOffset;
            m_fRacingLineOffsetTimeout = Rand(4.0f, 8.0f);
        }
    }
    if (!m_pRacer->m_bIsTraffic) {
        UpdateSpeed_Behaviour();
        // The start delay and the flat-out period run one after the other: the return keeps
        // m_fDezoZerTimeout from counting until the delay is spent. Both overwrite the throttle
        // that UpdateSpeed_Behaviour has just chosen, but leave its catch-up as set.
        if (m_fStartingAccelTimeout > 0.0f) {
            m_fStartingAccelTimeout -= dt;
            m_fThrottle = 0.0f;
            m_pControlData->SetAccelerator(0.0f);
            m_pControlData->SetBrake(0.0f);
            return;
        }
        if (m_fDezoZerTimeout > 0.0f) {
            m_fDezoZerTimeout -= dt;
            m_fThrottle = 1.0f;
            m_pControlData->SetAccelerator(1.0f);
            m_pControlData->SetBrake(0.0f);
            // Off the grid the pack ignores each other until it has spread.
            if (m_fDezoZerTimeout > 0.0f)
                m_NavObjectCluster.m_uiIgnore |= NavObjectCluster::kIgnoreRacers;
            else
                m_NavObjectCluster.m_uiIgnore &= ~NavObjectCluster::kIgnoreRacers;
            return;
        }
    }
    float accelerator = 0.0f, brake = 0.0f;
    // Only the sign of the rate counts here: positive accelerates, zero coasts, and negative
    // brakes once the accelerator has come down to 0.1.
    const float rate = ChooseAccelerationRate();
    if (rate > 0.0f)
        accelerator = m_fTimeSinceLastCrash < Behaviour().m_fSpinOutSlowdownTime ? 0.5f : 1.0f;
    else if (rate < 0.0f && m_pRacer->m_fAccelerator.v <= 0.1f)
        brake = 1.0f; // lift off first, then brake
    m_pControlData->SetAccelerator(accelerator);
    m_pControlData->SetBrake(brake);
}

float State_Control_AIRacing::ChooseAccelerationRate()
{
    m_pRacer->m_vScaledLinearVelocity = m_pRacer->m_vLinearVelocity * GameTime::ms_fLogicTime;
    const float forward = m_pRacer->GetWorldTransform().GetRowZ().AsKoVector3().DotProduct(
        m_pRacer->m_vScaledLinearVelocity).v;
    if (forward < 0.0f)
        return kFlatOut;
    const AIProfile_Handling& handling = Handling();
    // std::clamp needs its lower bound not to exceed the upper, hence the inner max. The outer one
    // then lifts the result to 80: a profile range of 20 to 60 always gives 80, while a range up
    // to 120 lets a product of 100 through.
    const float lookAhead =
        std::max(std::clamp(forward * handling.m_fAccelLookAheadTime, handling.m_fAccelLookAheadDistMin,
                            std::max(handling.m_fAccelLookAheadDistMin, handling.m_fAccelLookAheadDistMax)),
                 kMinAccelLookAhead);
    const float globalScale = m_pRacer->IsControlType_Human() ? 1.0f : AIProfileManager::ms_fGlobalTargetSpeedScaler;
    // Starts at the largest value, so a rate left untouched reads as "accelerate".
    float rate = FLT_MAX;
    // The factors are multiplied, so a throttle of 0 passes a scale of 0 whatever the other two
    // are.
    m_pRacingLineTracker->SetAccel(&rate, lookAhead, globalScale * m_fThrottle * m_fTargetSpeedScaler);
    // This replaces the line's rate even when that rate asked for braking.
    if (m_pRacer->GetIsBoosting() || m_pRacer->GetCatchupScore().v > Behaviour().m_fMaxCatchup)
        rate = kFlatOut;
    return rate;
}

// Adds an aim-ahead distance to the reference racer's position and compares the result with this
// racer's own. A positive gap (behind the aim) gives catch-up, a negative one (ahead of it) can
// cut the throttle to 0. The early returns with full throttle leave the catch-up controls at their
// last values.
void State_Control_AIRacing::UpdateSpeed_Behaviour()
{
    const float dt = GameTime::ms_fLastFrameTime;
    const NavRacingLineTracker& tracker = *m_pRacingLineTracker;
    if (ms_bForceCatchupTest) {
        m_pControlData->SetCatchup(tracker.IsJumpWithinRange(kJumpRange) ? 0.0f : kForcedCatchup);
        m_pControlData->m_bSlidingEnabled = false;
        m_pControlData->m_bSuperSteeringEnabled = true;
        return;
    }
    const AIProfile_Behaviour& behaviour = Behaviour();
    const int32_t relativeTo = behaviour.m_iRelativeTo;
    if (relativeTo < 0 && relativeTo != kRelativeToLeadHumanRevenge) {
        m_fThrottle = 1.0f;
        return;
    }
    ControlGameServices& race = ControlGameServices::Get();
    float leadHumanDist = 0.0f;
    Racer* leadHuman = race.GetLead(kControlType_Human, &leadHumanDist);
    m_fStats_DistanceToHuman = 0.0f;
    m_fStats_DistanceToTarget = 0.0f;

    Racer* reference = nullptr;
    float referenceDist = 0.0f;
    if (relativeTo == kRelativeToLeadHuman || relativeTo == kRelativeToLeadHumanRevenge) {
        reference = leadHuman;
        referenceDist = leadHumanDist;
    } else {
        reference = AIRacing_PackManager::GetAIRacerByPosition(relativeTo);
        if (reference == nullptr) {
            m_fThrottle = 1.0f;
            return;
        }
        // The front drivers race flat out behind a leading human.
        const int place = AIRacing_PackManager::GetAIRacersPositionAmoungAI(m_pRacer);
        // With m_iElimHardDrivers at 2, the AI racers in places 1 and 2 go flat out as long as the
        // leading human is ahead of them.
        if (leadHuman != nullptr && leadHumanDist - m_pRacer->GetRaceDist() > 0.0f && place >= 1 &&
            place <= behaviour.m_iElimHardDrivers) {
            m_fThrottle = 1.0f;
            return;
        }
        referenceDist = reference->GetRaceDist();
    }
    if (reference != nullptr)
        m_fStats_DistanceToHuman = m_fStats_DistanceToTarget = tracker.GetTrackDistTo(referenceDist);
    // A racer that is its own reference takes the leading AI racer instead, together with that
    // racer's distance. If it leads the AI racers itself, it stays its own reference.
    if (reference == m_pRacer)
        reference = race.GetLead(kControlType_Ai, &referenceDist);
    if (reference == nullptr) {
        m_fThrottle = 1.0f;
        return;
    }

    // How far through the race the racer is, for the aim's growth.
    const uint32_t id = m_pRacer->m_uRacerID;
    float travelled = 0.0f, span = 0.0f;
    // Mode 1 measures against a fixed distance, mode 0 against a share of the race: 2250 travelled
    // of 9000 with a share of 0.5 gives a progress of 0.5. Another mode leaves the span at 0, so
    // the progress is 0 and the aim does not grow.
    if (behaviour.m_iAimAheadTravelAdjUseRealDist == 1) {
        travelled = race.GetCurrentRelativeTrackDistance(id);
        span = behaviour.m_fAimAheadTravelDistance;
    } else if (behaviour.m_iAimAheadTravelAdjUseRealDist == 0) {
        travelled = race.GetCurrentTrackDistance(id);
        span = race.GetTotalRaceLength() * behaviour.m_fAimAheadTravelRaceProgress;
    }
    const float progress = span > 0.0f ? Clamp01(travelled / span) : 0.0f;
    // Shared by all racers: it holds the progress of the racer updated last.
    AIRacing_PackManager::ms_fProgress = progress;
    const float performance = AIRacing_PackManager::GetHumanPerformance();

    float aimAhead;
    if (behaviour.m_bUseTargetOffsetLevels) {
        aimAhead = behaviour.GetTargetOffset(progress, performance);
    } else {
        const float a0 = behaviour.m_fAimAheadDistance;
        // Blends the good and bad adjustments by performance and moves towards the blend with
        // progress. With a0 20, good 60, bad 10, performance 0.75 and progress 0.5 this is 20 +
        // 0.5 * (40 * 0.75 - 10 * 0.25) = 33.75.
        aimAhead = a0 + progress * ((behaviour.m_fAimAheadTravelAdjustmentGood - a0) * performance +
                                    (behaviour.m_fAimAheadTravelAdjustmentBad - a0) * (1.0f - performance));
    }
    const float elimination[] = {behaviour.m_fElimRemaining2, behaviour.m_fElimRemaining3, behaviour.m_fElimRemaining4,
                                 behaviour.m_fElimRemaining5, behaviour.m_fElimRemaining6, behaviour.m_fElimRemaining7};
    const uint32_t left = race.GetEliminatorRacersLeft();
    // Four racers left picks index 2, m_fElimRemaining4. Outside 2 to 7 the aim computed above
    // stands, and the range test also keeps the index inside the array.
    if (left >= 2 && left <= 7)
        aimAhead = elimination[left - 2];
    m_fStats_TargetOffset = aimAhead;
    const float aim = referenceDist + aimAhead;
    m_fStats_DistanceToTarget = tracker.GetTrackDistTo(aim);

    // The gap is looked at only every so often.
    const float myDist = race.GetCurrentTrackDistance(id);
    float gap = aim - myDist;
    // Clamping at 0 is what makes the exact comparison below work. Until the timeout runs out,
    // catch-up and slow-down both use the stored gap, even though the aim itself has moved on.
    m_fCachedTargetDistTimeout = std::max(m_fCachedTargetDistTimeout - dt, 0.0f);
    if (m_fCachedTargetDistTimeout == 0.0f) {
        m_fCachedTargetDist = gap;
        m_fCachedTargetDistTimeout =
            Rand(behaviour.m_fDistanceToTargetCacheTimeMin, behaviour.m_fDistanceToTargetCacheTimeMax);
    } else {
        gap = m_fCachedTargetDist;
    }

    // From 100 to 300 with a maximum of 0.5, a value of 200 gives 0.25. Equal ends would divide by
    // zero, so they make a step at that value instead; ends in reverse order give a falling ramp.
    auto ramp = [&](float value, float from, float to) {
        return to != from ? Clamp01((value - from) / (to - from)) * behaviour.m_fMaxCatchup
                          : (value > from ? behaviour.m_fMaxCatchup : 0.0f);
    };
    float catchup = gap > 0.0f ? ramp(gap, behaviour.m_fCatchupRangeMin, behaviour.m_fCatchupRangeMax) : 0.0f;
    if (catchup > 0.0f) {
        float rearHumanDist = 0.0f;
        if (race.GetLast(kControlType_Human, &rearHumanDist) != nullptr && rearHumanDist - myDist < 0.0f)
            catchup = 0.0f; // every human is behind
    }
    // Distance to the nearest human can only lower the catch-up, never raise it. Without such a
    // human the value from the gap stands.
    if (const Racer* nearest = race.GetNearestHumanRacer_AnyLap(m_pRacer); nearest != nullptr) {
        const float near = std::fabs(m_pRacer->GetTrackDistTo(nearest));
        catchup = std::min(
            catchup, ramp(near, behaviour.m_fCatchupNearAnyHumanRangeMin, behaviour.m_fCatchupNearAnyHumanRangeMax));
    }
    if (catchup > 0.0f) {
        // Near a jump only the catch-up drops to 0; the sliding and steering switches stay as for
        // catching up.
        m_pControlData->SetCatchup(tracker.IsJumpWithinRange(kJumpRange) ? 0.0f : catchup);
        m_pControlData->m_bSlidingEnabled = false;
        m_pControlData->m_bSuperSteeringEnabled = true;
    } else {
        m_pControlData->SetCatchup(0.0f);
        m_pControlData->m_bSlidingEnabled = true;
        m_pControlData->m_bSuperSteeringEnabled = false;
    }

    // Ahead of the aim point the racer may go no faster than its reference,
    // less a share of the slow-down that grows with the lead.
    float lowest = FLT_MAX;
    if (gap < 0.0f) {
        // The slow-down rises fast at first and then levels off. With a range of 40, a gap of -20
        // gives t 0.5 and slow 0.75; at 20 mph that takes about 6.7 m/s off the reference's speed.
        // A range of 0 applies the whole amount at once.
        const float t = behaviour.m_fAheadSlowDownRange > 0.0f ? Clamp01(-gap / behaviour.m_fAheadSlowDownRange) : 1.0f;
        const float slow = 1.0f - (1.0f - t) * (1.0f - t);
        const float referenceSpeed = reference->m_fSpeed.v / GameTime::ms_fLogicTime.v;
        lowest = std::max(referenceSpeed - slow * kMphToMps * behaviour.m_fAheadSlowDownAmoutMPH, 0.0f);
    }
    // Keeps the limit from falling below a share of the line's maximum speed. When the racer is
    // not ahead of the aim, lowest is still FLT_MAX and the throttle comes out as 1.
    lowest = std::max(lowest, tracker.m_fMaxSpeed * behaviour.m_fAheadSlowDownAmoutMin);
    m_fThrottle = GetRacerSpeedMps() < lowest ? 1.0f : 0.0f;
    // Where respotting is not allowed the racer does not lift, however far ahead it is.
    if (!tracker.IsRespottingAllowed())
        m_fThrottle = 1.0f;
}
