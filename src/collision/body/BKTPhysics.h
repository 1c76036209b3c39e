#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

class EmCollisionResult;
class EmCollisionResultPairManager;

// The contact solver: sequential impulses with accumulated, clamped
// impulses along each contact's normal and two friction directions, over
// the results the collision pass left, kIterations fixed iterations a step.
// Stacks (ContactIslands) are solved after the rest: each contact starts
// from a share of its last step's normal impulse, and the taller the stack
// the more iterations it gets, so that the ground carries the whole stack's
// weight and a blow on its top reaches the bottom in the same step. The
// velocities answer the bounce and friction only; the penetration
// correction (and a gap the step's move would have closed) acts on the
// bodies' push velocities, which move the pose once in the post-physics
// update and are dropped, so it never stays in a body's motion. Racer
// contacts rub only along the direction nearer the racer's up axis, their
// sliding damped directly in the first kRacerSlideIterations iterations.
class BKTPhysics {
public:
    // The fraction of a penetration corrected per step.
    static constexpr float c_fPenetrationTol = 0.4f;
    // Normal and friction passes a step: a stack of five crates needs
    // this many for the ground to carry the top crate's weight.
    static constexpr int kIterations = 30;
    // Iterations that damp a racer's sliding: each takes the racer
    // friction's share of it (an eighth on the ground), so five leave about
    // half of a step's slide. Damped in every one of kIterations, a kart
    // the road rubs on a slope lost all of it each step and stood there.
    static constexpr int kRacerSlideIterations = 5;
    // A stack's iterations beyond kIterations, for each body it stands
    // above two high: a stack of eight needs them to stand.
    static constexpr int kStackIterationsPerHeight = 4;
    // The share of a stack contact's last normal impulse it starts with.
    static constexpr float kWarmStart = 0.9f;

    static void SolveConstraints(EmCollisionResultPairManager* results);
    // Ages the points, prepares the reacting bodies and works out each
    // point's targets, friction directions and effective masses.
    static void SolveSetup(EmCollisionResult* result);
    static void SolveNormal(EmCollisionResult* result);
    static void SolveFriction(EmCollisionResult* result);
    // Applies a stack contact's share of its last step's normal impulse.
    static void WarmStart(EmCollisionResult* result);
    // The normal and friction passes a stack of `height` bodies gets.
    static int StackIterations(uint32_t height);
};
