#pragma once

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

class EmCollShapeConvex;

// The one door to the physics library's GJK/EPA penetration solver. The
// solver sees a shape only through its support vertices, without margins;
// only this adapter's source includes the library's headers.
class EmCollisionGjkEpa_Bullet {
public:
    struct sResults {
        int status = 0;
        KoVector3 witnesses[2]; // on A and on B, world space
        KoVector3 normal;
        float depth = 0.0f; // positive when the shapes overlap
        int epa_iterations = 0; // support queries of the penetration runs (both phases)
        int gjk_iterations = 0; // support queries of the first-phase runs
    };

    // True when the placed shapes overlap and a penetration was evaluated
    // that holds: its depth is how far the shapes must move apart along its
    // normal, as a separation's distance is the gap along its direction.
    // The search starts along the line between the shapes' middles, then
    // from each axis in turn while answers do not hold; an overlap that no
    // start answers is refused rather than answered wrongly.
    // A transform's rows may carry a scale: the solver takes the rotation
    // and translation, and the scale is folded into the support.
    static bool Collide(const EmCollShapeConvex* shapeA, const KoMatrix44& transA, const EmCollShapeConvex* shapeB,
                        const KoMatrix44& transB, sResults& results);
};
