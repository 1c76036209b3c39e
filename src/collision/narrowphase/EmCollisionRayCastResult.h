#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class EmCollisionObject;
class EmCollShapeTriangle;

// The nearest hit of a segment query. A query only takes hits nearer than
// the distance already held, so a fresh result starts at the miss value.
struct EmCollisionRayCastResult {
    KoVector3 m_vContactPoint{0.0f, 0.0f, 0.0f}; // start + dir * t
    KoVector3 m_vContactNormal{0.0f, 0.0f, 0.0f}; // the surface's, as stored (not turned to the ray)
    // t along the segment, 0 at its start and 1 at its end; FLOATMAX: no hit.
    KoFloatInVec m_fIntersectDistance = KoFloatInVecConstants::g_FLOATMAX;
    EmCollisionObject* m_pObject = nullptr;
    EmCollShapeTriangle* m_pTriangle = nullptr; // the mesh triangle hit; null for a convex hit
    bool m_bAllowDoubleSided = false;            // input: false hits mesh triangles from the front only

    bool IsHit() const { return m_fIntersectDistance != KoFloatInVecConstants::g_FLOATMAX; }
};
