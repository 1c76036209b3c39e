#pragma once

#include "foundation/maths/KoVector3.h"

struct Message;
class StateBase;
class State_Control_Base;

// Speeds the recovery states turn and stop at, metres per second.
constexpr float kRecoveryTurnSpeed = 22.35f;    // 50 mph
constexpr float kRecoveryStoppedSpeed = 2.235f; // 5 mph

// What the recovery states (off track, wrong way, trapped) read of their
// racer each step: its axes against the current racing-line segment and
// where across the corridor it lies.
struct AIRecoveryFrame {
    // Reads the racer and its tracker; false without a current segment.
    bool Read(const State_Control_Base& state);

    bool FacesAlong() const { return forward.DotProduct(along).v > 0.0f; }
    bool FacesRight() const { return forward.DotProduct(across).v > 0.0f; }
    bool InRightHalf() const { return acrossSeg >= 0.5f; }

    KoVector3 position{0.0f, 0.0f, 0.0f};
    KoVector3 forward{0.0f, 0.0f, 1.0f};
    KoVector3 along{0.0f, 0.0f, 1.0f};  // the track's direction
    KoVector3 across{1.0f, 0.0f, 0.0f}; // from the corridor's left edge to its right
    float acrossSeg = 0.0f;             // 0 at the left edge, 1 at the right
};

// Steering towards the point `distance` metres down the racing line (or
// `target` itself), scaled by the handling profile; 0 within a degree of
// straight ahead and 0 while `forwardSpeed` is negative.
float AISteerTowardsPoint(const State_Control_Base& state, const AIRecoveryFrame& frame, const KoVector3& target,
                          float forwardSpeed);
KoVector3 AIPointDownRacingLine(const State_Control_Base& state, float distance);

// The autopilot-off messages make a recovery state return and hand the
// message to the state below, so that an autopilot underneath hears it too.
// True when `msg` was one of them.
bool AIRecoveryPassesAutopilotOff(StateBase& state, Message* msg);
