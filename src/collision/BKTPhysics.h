#pragma once

#include "foundation/maths/KoFloatInVec.h"

class EmCollisionResult;
class EmCollisionResultPairManager;

// The contact solver: sequential impulses with accumulated, clamped
// impulses along each contact's normal and two friction directions, over
// the results the collision pass left, five fixed iterations a step. It
// changes body velocities only; the bodies move in their post-physics
// update. Racer contacts rub only along the direction nearer the racer's up
// axis, their sliding damped directly.
class BKTPhysics {
public:
    // The fraction of a penetration corrected per step.
    static constexpr float c_fPenetrationTol = 0.4f;
    static constexpr int kIterations = 5;

    static void SolveConstraints(EmCollisionResultPairManager* results);
    // Ages the points, prepares the reacting bodies and works out each
    // point's targets, friction directions and effective masses.
    static void SolveSetup(EmCollisionResult* result);
    static void SolveNormal(EmCollisionResult* result);
    static void SolveFriction(EmCollisionResult* result);
};
