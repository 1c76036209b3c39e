#pragma once

#include "foundation/maths/KoFloatInVec.h"

class EmCollisionResult;
class EmCollisionResultPairManager;

// The contact solver: sequential impulses with accumulated, clamped
// impulses along each contact's normal and two friction directions, over
// the results the collision pass left, kIterations fixed iterations a step. The
// velocities answer the bounce and friction only; the penetration
// correction (and a gap the step's move would have closed) acts on the
// bodies' push velocities, which move the pose once in the post-physics
// update and are dropped, so it never stays in a body's motion. Racer
// contacts rub only along the direction nearer the racer's up axis, their
// sliding damped directly.
class BKTPhysics {
public:
    // The fraction of a penetration corrected per step.
    static constexpr float c_fPenetrationTol = 0.4f;
    // Normal and friction passes a step: a stack of five crates needs
    // this many for the ground to carry the top crate's weight.
    static constexpr int kIterations = 30;

    static void SolveConstraints(EmCollisionResultPairManager* results);
    // Ages the points, prepares the reacting bodies and works out each
    // point's targets, friction directions and effective masses.
    static void SolveSetup(EmCollisionResult* result);
    static void SolveNormal(EmCollisionResult* result);
    static void SolveFriction(EmCollisionResult* result);
};
