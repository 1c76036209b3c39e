#pragma once

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

class EmCollShapeConvex;
struct EmCollisionRayCastResult;

// A segment against one placed convex shape, through the shape's support
// function alone (a GJK ray cast over the Minkowski difference of the ray
// point and the shape).
class EmCollisionConvexRayCast {
public:
    // Casts pos .. pos + dir. On a hit writes the distance (0 at pos, 1 at
    // the end), the shape's outward unit normal, the point and a null
    // triangle; a miss leaves `result` untouched. A segment starting inside
    // reports distance 0 with the normal against `dir`.
    static void PerformRayCast(EmCollisionRayCastResult& result, const EmCollShapeConvex* pConvex,
                               const KoVector3& pos, const KoVector3& dir, const KoMatrix44& convexTransform);
};
