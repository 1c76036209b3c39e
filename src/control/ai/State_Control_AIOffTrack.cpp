/*
 * Drives an AI racer back into its corridor with a small state machine: forwards, then reversing
 * if it is stuck, then a short stop, then forwards again. Each update reads a fresh frame, leaves
 * the state if the racer is back inside, samples progress, and lets the current sub-state set the
 * pedals. The timers and the progress sample are shared by the sub-states, so each change of
 * sub-state resets them.
 */
#include "control/ai/State_Control_AIOffTrack.h"

#include <algorithm>

#include "control/ai/AIProfiles.h"
#include "control/ai/AIRecoveryFrame.h"
#include "control/Control.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Inside these across values the racer is back in its corridor.
constexpr float kCorridorInner = 0.01f;
constexpr float kCorridorOuter = 0.99f;
constexpr float kOffTrackTopSpeed = 67.05f;   // 150 mph
constexpr float kReturnLookAheadMin = 25.0f;
constexpr float kReturnLookAheadPerMps = 0.75f;
// Heading back slowly for this long shortens the look-ahead.
constexpr float kSlowReturnTime = 2.0f;
constexpr float kSlowReturnSpeed = 20.0f;
constexpr float kReturnLookAheadShrink = 0.25f;

} // namespace

void State_Control_AIOffTrack::OnMsg(Message* msg)
{
    if (!AIRecoveryPassesAutopilotOff(*this, msg))
        State_Control_Base::OnMsg(msg);
}

void State_Control_AIOffTrack::OnEnter()
{
    State_Control_Base::OnEnter();
    if (m_pRacer->m_bWorldTransformDirty)
        m_pRacer->BuildWorldTransform();
    FullReset(m_pRacer->GetWorldTransform().GetRowW().AsKoVector3());
}

// Clearing the flag matters as much as restarting the window: REVERSING ends on m_bNoProgress, so
// a flag left over from FORWARDS would end it at its first step.
void State_Control_AIOffTrack::ResetProgress(const KoVector3& position)
{
    m_vNoProgressPos = position;
    m_fNoProgressTimer = kProgressInterval;
    m_bNoProgress = false;
}

void State_Control_AIOffTrack::FullReset(const KoVector3& position)
{
    ResetProgress(position);
    m_fTimeout = kForwardsTime;
    m_fMovingForwardTime = 0.0f;
    m_fMovingForwardScale = 1.0f;
    m_eSubState = FORWARDS;
}

void State_Control_AIOffTrack::OnUpdate()
{
    State_Control_Base::OnUpdate();
    MonitorRacingLine();
    UpdateTrappedCheck();
    AIRecoveryFrame frame;
    // Without a segment there is nothing to steer by; the timers stand still as well.
    if (!frame.Read(*this))
        return;
    if (frame.acrossSeg > kCorridorInner && frame.acrossSeg < kCorridorOuter) {
        ReturnState();
        return;
    }
    const float dt = GameTime::ms_fLastFrameTime;
    m_fNoProgressTimer -= dt;
    // Compares positions 2 s apart, and the flag holds its value until the next sample. A racer
    // stuck from the start is flagged at 2 s and reverses once the 3 s of FORWARDS are over.
    if (m_fNoProgressTimer <= 0.0f) {
        m_bNoProgress = (frame.position - m_vNoProgressPos).GetLength().v < kProgressDist;
        m_vNoProgressPos = frame.position;
        m_fNoProgressTimer = kProgressInterval;
    }
    // The travel velocity is a distance per logic step: 0.5 in a step of 0.02 s becomes 25 metres
    // per second. A step of zero length counts as standing still.
    const float logicTime = GameTime::ms_fLogicTime.v;
    const KoVector3 velocity =
        logicTime > 0.0f ? m_pRacer->m_vTravelVelocity * KoFloatInVec(1.0f / logicTime) : KoVector3(0.0f, 0.0f, 0.0f);
    const float forwardSpeed = frame.forward.DotProduct(velocity).v;
    // Both pedals are released first because each sub-state presses only one of them.
    m_pControlData->SetAccelerator(0.0f);
    m_pControlData->SetBrake(0.0f);

    switch (m_eSubState) {
    case FORWARDS:
        m_fTimeout -= dt;
        if (m_fTimeout < 0.0f && m_bNoProgress) {
            ResetProgress(frame.position);
            m_fTimeout = kReversingTime;
            m_eSubState = REVERSING;
        }
        // Still runs on the step that switches to REVERSING; the new sub-state drives from the
        // next update.
        DriveForwards(frame, velocity, forwardSpeed);
        break;
    case REVERSING:
        m_fTimeout -= dt;
        // The 1.5 s timer is shorter than the 2 s progress window restarted with it, so it is the
        // timer that ends the reversing.
        if (m_fTimeout < 0.0f || m_bNoProgress) {
            ResetProgress(frame.position);
            m_fTimeout = kStopTime;
            m_eSubState = STOP;
        }
        DriveReversing(frame, forwardSpeed);
        break;
    case STOP:
        m_fTimeout -= dt;
        if (m_fTimeout < 0.0f) {
            FullReset(frame.position);
            break;
        }
        // Presses the pedal that works against the current motion, to take the speed off before
        // driving forwards.
        if (forwardSpeed > 0.0f)
            m_pControlData->SetBrake(1.0f);
        else
            m_pControlData->SetAccelerator(1.0f);
        if (velocity.GetLength().v < kRecoveryStoppedSpeed)
            FullReset(frame.position);
        break;
    }
}

void State_Control_AIOffTrack::DriveForwards(const AIRecoveryFrame& frame, const KoVector3& velocity,
                                             float forwardSpeed)
{
    const float dt = GameTime::ms_fLastFrameTime;
    const bool facesRight = frame.FacesRight();
    float steering;
    float topSpeed = kRecoveryTurnSpeed;
    // Facing along the track while pointing at the half the racer is not in means it is closing on
    // the corridor.
    if (frame.FacesAlong() && frame.InRightHalf() != facesRight) {
        // Heading back towards the corridor.
        m_fMovingForwardTime += dt;
        const float speed = velocity.GetLength().v;
        const float lookAhead = std::max(kReturnLookAheadPerMps * speed, kReturnLookAheadMin);
        // The time counts all heading back since the last full reset, fast or slow. One slow
        // second past the first two brings the scale to 0.75, so at 10 metres per second the
        // look-ahead of 25 becomes 18.75.
        if (m_fMovingForwardTime > kSlowReturnTime && speed < kSlowReturnSpeed)
            m_fMovingForwardScale -= kReturnLookAheadShrink * dt;
        steering = AISteerTowardsPoint(*this, frame, ReturnTarget(velocity, lookAhead), forwardSpeed);
        topSpeed = kOffTrackTopSpeed;
    } else if (frame.FacesAlong()) {
        // Pointing away from the corridor: full lock back towards it.
        steering = facesRight ? -1.0f : 1.0f;
    } else {
        // Facing back down the track, left and right swap, so turning right in the right half
        // brings the racer round through the corridor side.
        steering = frame.InRightHalf() ? 1.0f : -1.0f;
    }
    if (forwardSpeed < 0.0f)
        steering = 0.0f;
    m_pControlData->SetLeftRight(steering);
    m_pControlData->SetAccelerator(forwardSpeed < topSpeed ? 1.0f : 0.0f);
}

// The lock is the opposite of the one used forwards, because a vehicle rolling backwards swings
// its nose the other way. It is applied only once the racer really rolls back. The brake pedal
// doubles as reverse and is held up to the turn speed.
void State_Control_AIOffTrack::DriveReversing(const AIRecoveryFrame& frame, float forwardSpeed)
{
    float steering = frame.InRightHalf() ? 1.0f : -1.0f;
    if (!frame.FacesAlong())
        steering = -steering;
    if (forwardSpeed >= 0.0f)
        steering = 0.0f;
    m_pControlData->SetLeftRight(steering);
    m_pControlData->SetBrake(forwardSpeed > -kRecoveryTurnSpeed ? 1.0f : 0.0f);
}

// On the ground this is one lookup with the shrinking scale. In the air it probes further and
// further out until the point lies far enough ahead along the flight direction. Starting at 25
// with an increment of 10 and a maximum of 40, it probes 25 and 35, and the point at 35 stands
// because 45 is past the maximum.
KoVector3 State_Control_AIOffTrack::ReturnTarget(const KoVector3& velocity, float lookAhead) const
{
    if (!m_pRacer->IsAirborne())
        return AIPointDownRacingLine(*this, lookAhead * m_fMovingForwardScale);
    const AIProfile_Handling* handling = m_pControl->GetProfileHandling();
    const KoVector3 heading = velocity.SafeGetNormalised();
    const KoVector3 position = m_pRacer->GetWorldTransform().GetRowW().AsKoVector3();
    NavRacingLineLocation target;
    for (;;) {
        float offset = 0.0f;
        m_pRacingLineTracker->GetPointDownRacingLineWithCollision(lookAhead, &target, &offset, nullptr, false);
        // An increment of zero or less must end the loop here, as the look-ahead would never reach
        // the maximum.
        if (handling == nullptr || handling->m_fSteeringJumpingDistInc <= 0.0f ||
            heading.DotProduct(target.m_vWorldPos - position).v > handling->m_fSteeringJumpingMinDist)
            break;
        lookAhead += handling->m_fSteeringJumpingDistInc;
        if (lookAhead > handling->m_fSteeringJumpingDistMax)
            break;
    }
    return target.m_vWorldPos;
}
