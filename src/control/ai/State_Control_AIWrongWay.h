#pragma once

#include "control/states/State_Control_Base.h"

struct AIRecoveryFrame;

// Turns an AI racer that travels against the track round inside its
// corridor: forwards and backwards at full lock, stopping short of either
// edge, until it faces along the track within the return window. A racer
// that leaves the corridor is handed to the off-track state.
class State_Control_AIWrongWay : public State_Control_Base {
public:
    enum eSubState { ASSESS_SITUTATION = 0, FORWARDS = 1, REVERSING = 2, STOP = 3 };

    // Sub-state times, seconds.
    static constexpr float kForwardsTime = 2.0f;
    static constexpr float kReversingTime = 1.5f;
    static constexpr float kStopTime = 0.1f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;

    // Whether a racer at `acrossSeg` whose forward axis has `alongDot` with
    // the track direction and `rightDot` with the across direction faces
    // along the track within 30 degrees, the allowance towards the nearer
    // edge shrinking to nothing at that edge.
    static bool IsWithinReturnWindow(float acrossSeg, float alongDot, float rightDot);

    eSubState m_eSubState = ASSESS_SITUTATION;
    float m_fTimeout = 0.0f;

private:
    // FORWARDS and REVERSING: full lock one way, one pedal, a stop short of
    // the edge the racer is heading for.
    void Turn(const AIRecoveryFrame& frame, bool reversing, float forwardSpeed);
};
