/*
 * Turns an AI racer that faces the wrong way until it points along the track again, then returns
 * to the state beneath. OnUpdate assesses the position, drives a timed turn forwards or in
 * reverse, and assesses again when the time is up; Turn switches to STOP near an edge. The tests
 * for leaving the track and for being done come before the sub-states, so they apply in each of
 * them. m_eSubState and m_fTimeout belong together and are set as a pair.
 */
#include "control/ai/State_Control_AIWrongWay.h"

#include <algorithm>
#include <cmath>

#include "control/ai/AIRecoveryFrame.h"
#include "control/Control.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"

namespace {

constexpr float kReturnTolerance = 0.523599f; // 30 degrees
constexpr float kTurnPedal = 0.8f;
// Turning stops this close to an edge.
constexpr float kNearLeft = 0.15f;
constexpr float kNearRight = 0.85f;

} // namespace

// The racer may point up to 30 degrees to either side in mid-track, but less and less towards an
// edge it is near. At 0.25 across, the limits are sin(-15 degrees), about -0.26, and 0.5; at 0 no
// heading to the left passes. alongDot must be positive because a racer facing backwards can have
// the same rightDot.
bool State_Control_AIWrongWay::IsWithinReturnWindow(float acrossSeg, float alongDot, float rightDot)
{
    float lower, upper;
    if (acrossSeg < 0.5f) {
        lower = std::sin(-kReturnTolerance * std::clamp(2.0f * acrossSeg, 0.0f, 1.0f));
        upper = std::sin(kReturnTolerance);
    } else {
        lower = std::sin(-kReturnTolerance);
        upper = std::sin(kReturnTolerance * std::clamp(1.0f - 2.0f * (acrossSeg - 0.5f), 0.0f, 1.0f));
    }
    return alongDot > 0.0f && lower < rightDot && rightDot < upper;
}

void State_Control_AIWrongWay::OnMsg(Message* msg)
{
    if (!AIRecoveryPassesAutopilotOff(*this, msg))
        State_Control_Base::OnMsg(msg);
}

void State_Control_AIWrongWay::OnEnter()
{
    State_Control_Base::OnEnter();
    m_fTimeout = 0.0f;
    m_eSubState = ASSESS_SITUTATION;
}

void State_Control_AIWrongWay::OnUpdate()
{
    State_Control_Base::OnUpdate();
    MonitorRacingLine();
    UpdateTrappedCheck();
    AIRecoveryFrame frame;
    if (!frame.Read(*this))
        return;
    const float a = frame.acrossSeg;
    if (a <= 0.0f || a >= 1.0f) {
        GotoState(STATE_Control_AIOffTrack);
        return;
    }
    if (IsWithinReturnWindow(a, frame.forward.DotProduct(frame.along).v, frame.forward.DotProduct(frame.across).v)) {
        ReturnState();
        return;
    }
    const float logicTime = GameTime::ms_fLogicTime.v;
    const float speed = logicTime > 0.0f ? m_pRacer->m_fSpeed.v / logicTime : 0.0f;
    // Signed: negative while the racer rolls backwards, which Turn needs to limit the reversing
    // speed.
    const float forwardSpeed = frame.forward.DotProduct(m_pRacer->m_vTravelDirection).v * speed;
    m_pControlData->SetAccelerator(0.0f);
    m_pControlData->SetBrake(0.0f);

    if (m_eSubState == ASSESS_SITUTATION) {
        // At 0.8 across and facing right, the near edge lies ahead, so the racer reverses; facing
        // left it has room and drives forwards. Exactly 0.5 counts as room ahead.
        const bool facesNearerEdge = frame.FacesRight() ? a > 0.5f : a < 0.5f;
        m_eSubState = facesNearerEdge ? REVERSING : FORWARDS;
        m_fTimeout = facesNearerEdge ? kReversingTime : kForwardsTime;
    }
    switch (m_eSubState) {
    case ASSESS_SITUTATION:
        break;
    case FORWARDS:
    case REVERSING: {
        const bool reversing = m_eSubState == REVERSING;
        m_fTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fTimeout < 0.0f) {
            // The turn still drives this step; the next one assesses again.
            m_fTimeout = 0.0f;
            // Turn still runs after this and may replace the new sub-state with STOP and its own
            // time.
            m_eSubState = ASSESS_SITUTATION;
        }
        Turn(frame, reversing, forwardSpeed);
        break;
    }
    case STOP:
        m_fTimeout -= GameTime::ms_fLastFrameTime;
        if (m_fTimeout < 0.0f) {
            m_fTimeout = 0.0f;
            m_eSubState = ASSESS_SITUTATION;
            break;
        }
        // The brake pedal also drives the racer backwards, as Turn uses it, so a backward roll is
        // stopped with the accelerator.
        if (frame.forward.DotProduct(m_pRacer->m_vTravelVelocity).v > 0.0f)
            m_pControlData->SetBrake(1.0f);
        else
            m_pControlData->SetAccelerator(1.0f);
        if (speed < kRecoveryStoppedSpeed) {
            m_fTimeout = 0.0f;
            m_eSubState = ASSESS_SITUTATION;
        }
        break;
    }
}

void State_Control_AIWrongWay::Turn(const AIRecoveryFrame& frame, bool reversing, float forwardSpeed)
{
    // The pedal is released once the turning speed is reached and pressed again below it, which
    // holds the speed near that limit.
    if (reversing)
        m_pControlData->SetBrake(forwardSpeed > -kRecoveryTurnSpeed ? kTurnPedal : 0.0f);
    else
        m_pControlData->SetAccelerator(forwardSpeed < kRecoveryTurnSpeed ? kTurnPedal : 0.0f);
    // Forwards the racer steers away from the way it faces, backwards
    // towards it; either way it stops before the edge it closes on.
    const bool facesRight = frame.FacesRight();
    const bool steerRight = reversing ? facesRight : !facesRight;
    m_pControlData->SetLeftRight(steerRight ? 1.0f : -1.0f);
    // Facing right, the racer nears the right edge driving forwards and the left edge reversing;
    // facing left it is the other way round. At 0.9 across, facing right and driving forwards, it
    // stops.
    const bool closingOnRight = facesRight != reversing;
    if (closingOnRight ? frame.acrossSeg > kNearRight : frame.acrossSeg < kNearLeft) {
        m_eSubState = STOP;
        m_fTimeout = kStopTime;
    }
}
