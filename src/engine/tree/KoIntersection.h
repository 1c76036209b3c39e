#pragma once

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"

// Six planes (a, b, c, d) bounding the view; a point is on the inner side of
// a plane when a·x + b·y + c·z + d >= 0.
struct KoClipPlanes {
    KoVector4 m_Left;
    KoVector4 m_Right;
    KoVector4 m_Top;
    KoVector4 m_Bottom;
    KoVector4 m_Near;
    KoVector4 m_Far;
};

enum KoIntersectionResult {
    Inside = 0,
    Partial = 1,
    Outside = 2,
};

// Frustum tests for culling. Spheres are (centre x, y, z, radius).
namespace KoIntersection {
// The planes of the hardware camera's current view, in the object space of
// the world matrix loaded last, with unit normals.
void UpdateClipPlanes(KoClipPlanes& planes);
// False when a plane has the whole sphere on its outer side.
bool IntersectSphereFrustum(const KoClipPlanes& planes, const KoVector4& sphere);
KoIntersectionResult IntersectSphereFrustumComplete(const KoClipPlanes& planes, const KoVector4& sphere);
// A box given by its matrix (rows 0-2 its axes, row 3 its centre) and half
// extents, with its bounding sphere for the quick answers.
bool IntersectOBBFrustum(const KoMatrix44& box, const KoVector4& halfExtents, const KoClipPlanes& planes,
                         const KoVector4& sphere);
} // namespace KoIntersection
