/*
 * Extracts the view's six clip planes from the hardware camera's matrix and tests spheres and
 * oriented boxes against them. The planes must be refreshed when the view or the loaded world
 * matrix changes. The sphere tests compare plane distances with the radius, which works only with
 * unit normals. The box test asks the sphere first and goes plane by plane only when that answer
 * is Partial.
 */
#include "engine/tree/KoIntersection.h"

#include <cmath>

#include "engine/camera/KoHWCamera.h"
#include "foundation/maths/KoFloatInVec.h"

namespace {

using Plane = KoVector4 KoClipPlanes::*;

// Near first: most culled objects lie behind the camera.
constexpr Plane kSphereOrder[] = {&KoClipPlanes::m_Near, &KoClipPlanes::m_Left,   &KoClipPlanes::m_Right,
                                  &KoClipPlanes::m_Top,  &KoClipPlanes::m_Bottom, &KoClipPlanes::m_Far};
// The order changes only how soon a miss is found, not the result.
constexpr Plane kBoxOrder[] = {&KoClipPlanes::m_Near, &KoClipPlanes::m_Bottom, &KoClipPlanes::m_Top,
                               &KoClipPlanes::m_Left, &KoClipPlanes::m_Right,  &KoClipPlanes::m_Far};

float Dot3(const KoVector4& a, const KoVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Distance(const KoVector4& plane, const KoVector4& sphere) { return Dot3(plane, sphere) + plane.w; }

KoVector4 Row(const Mtx44 m, int row) { return KoVector4(m[row][0], m[row][1], m[row][2], m[row][3]); }

// Scales d along with the normal, so that plane distances come out in world units: (0, 0, 2, 6)
// becomes about (0, 0, 1, 3).
KoVector4 Normalised(const KoVector4& plane)
{
    const float scale = KoRecipSqrtEstimate(Dot3(plane, plane));
    return plane * KoVector4(scale);
}

} // namespace

void KoIntersection::UpdateClipPlanes(KoClipPlanes& planes)
{
    const auto& m = *g_hwCamera.GetHWMatScreenWorld();
    const KoVector4 r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
    // A point is right of the left edge when x >= -w in clip space, that is (r3 + r0)·p >= 0; the
    // other sides follow the same pattern.
    planes.m_Left = Normalised(r3 + r0);
    planes.m_Right = Normalised(r3 - r0);
    planes.m_Top = Normalised(r3 - r1);
    planes.m_Bottom = Normalised(r3 + r1);
    planes.m_Near = Normalised(r3 + r2);
    // The chip's clip depth runs from -w at the near plane to 0 at the far.
    planes.m_Far = Normalised(KoVector4(0.0f) - r2);
}

bool KoIntersection::IntersectSphereFrustum(const KoClipPlanes& planes, const KoVector4& sphere)
{
    for (const Plane plane : kSphereOrder) {
        // With radius 2, a centre at distance -3 is rejected, while one at -2 still touches the
        // plane and is kept.
        if (Distance(planes.*plane, sphere) < -sphere.w) {
            return false;
        }
    }
    return true;
}

KoIntersectionResult KoIntersection::IntersectSphereFrustumComplete(const KoClipPlanes& planes, const KoVector4& sphere)
{
    bool partial = false;
    for (const Plane plane : kSphereOrder) {
        const float d = Distance(planes.*plane, sphere);
        if (d < -sphere.w) {
            return Outside;
        }
        // One straddled plane rules out Inside, but the loop goes on because a later plane may
        // still answer Outside.
        if (d < sphere.w) {
            partial = true;
        }
    }
    return partial ? Partial : Inside;
}

bool KoIntersection::IntersectOBBFrustum(const KoMatrix44& box, const KoVector4& halfExtents,
                                         const KoClipPlanes& planes, const KoVector4& sphere)
{
    switch (IntersectSphereFrustumComplete(planes, sphere)) {
    case Inside:
        return true;
    case Outside:
        return false;
    case Partial:
        break;
    }
    for (const Plane member : kBoxOrder) {
        const KoVector4& plane = planes.*member;
        const KoVector4 centre = box.GetRowW();
        const float centreDistance = Dot3(plane, centre) + plane.w * centre.w;
        // How far the box reaches along the plane's normal: half extents (1, 2, 3) on unscaled
        // world axes reach 2 against the normal (0, 1, 0).
        const float projectedRadius = halfExtents.x * std::fabs(Dot3(plane, box.GetRowX())) +
                                      halfExtents.y * std::fabs(Dot3(plane, box.GetRowY())) +
                                      halfExtents.z * std::fabs(Dot3(plane, box.GetRowZ()));
        // Unlike the sphere test, a box that just touches the plane counts as outside, and so does
        // a NaN.
        if (!(centreDistance > -projectedRadius)) {
            return false;
        }
    }
    return true;
}
