/*
 * Implements the sphere and the cylinder, which have no vertex list and so answer from their
 * dimensions. Bounds rotate an enclosing box grown by the margin, rather than walking vertices as
 * the convex base does. Support points are worked out in the shape's own frame, from a direction
 * that need not be unit length.
 */
#include "collision/shapes/EmCollShapeInfinte.h"

#include <algorithm>

#include "collision/world/CollisionAabb.h"
#include "engine/debug/KoDebugPrims.h"

namespace {

// The cylinder's outline: eight points round its bottom rim, at 45 degree
// steps from local z towards x, then the same round its top rim.
constexpr float kDiagonal = 0.707107f;
constexpr float kRim[8][2] = {{0, 1},  {kDiagonal, kDiagonal},   {1, 0},  {kDiagonal, -kDiagonal},
                              {0, -1}, {-kDiagonal, -kDiagonal}, {-1, 0}, {-kDiagonal, kDiagonal}};

} // namespace

void EmCollShapeSphere::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    const float h = m_fRadius + kEmBoundsMargin;
    // The cube is rotated, not the sphere, so a 45 degree turn about one axis widens a radius of 1
    // to about 1.416 on the other two.
    box.SetFromCentreAndExtent(transform.m_vTran.AsKoVector3(), RotatedExtent(transform, KoVector3(h, h, h)));
}

void EmCollShapeSphere::GetLocalInertia(float mass, KoVector3& inertia) const
{
    const float i = 0.4f * mass * m_fRadius * m_fRadius;
    inertia = KoVector3(i, i, i);
}

void EmCollShapeSphere::DebugRender(uint32_t colour, const KoMatrix44& transform) const
{
    const KoVector3 centre = transform.GetRowW().AsKoVector3();
    const float scale = std::max({transform.GetRowX().AsKoVector3().GetLength().v,
                                  transform.GetRowY().AsKoVector3().GetLength().v,
                                  transform.GetRowZ().AsKoVector3().GetLength().v});
    Debug_DrawSphere3d(centre.x, centre.y, centre.z, m_fRadius * scale, colour);
}

void EmCollShapeSphere::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    const float lengthSquared = direction.GetLengthSquared().v;
    // Written as a negation so that a NaN length also lands here instead of reaching the
    // reciprocal root.
    if (!(lengthSquared > 0.0f)) {
        vertex = KoVector3(1.0f, 0.0f, 0.0f);
        return;
    }
    // One factor both normalises the direction and scales it to the radius; as the root is an
    // estimate, the point lies only approximately on the surface.
    const float scale = KoRecipSqrtEstimate(lengthSquared) * m_fRadius;
    vertex = KoVector3(direction.x * scale, direction.y * scale, direction.z * scale);
}

void EmCollShapeCylinder::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    const float r = m_fRadius + kEmBoundsMargin;
    const KoVector3 half(r, m_fHalfHeight + kEmBoundsMargin, r);
    box.SetFromCentreAndExtent(transform.m_vTran.AsKoVector3(), RotatedExtent(transform, half));
}

void EmCollShapeCylinder::GetLocalInertia(float mass, KoVector3& inertia) const
{
    const float height = 2.0f * m_fHalfHeight;
    // With mass 12, radius 1 and half height 1, the side term is 3 + 4 = 7 and the axis term is 6.
    const float side = mass * m_fRadius * m_fRadius / 4.0f + mass * height * height / 12.0f;
    inertia = KoVector3(side, mass * m_fRadius * m_fRadius / 2.0f, side);
}

// Both rims and eight uprights joining them: 24 lines.
void EmCollShapeCylinder::DebugRender(uint32_t colour, const KoMatrix44& transform) const
{
    KoVector3 points[16];
    for (int k = 0; k < 8; ++k) {
        const float x = kRim[k][0] * m_fRadius;
        const float z = kRim[k][1] * m_fRadius;
        points[k] = KoVector3(x, -m_fHalfHeight, z).MatrixMultiply(transform);
        points[k + 8] = KoVector3(x, m_fHalfHeight, z).MatrixMultiply(transform);
    }
    // j trails k by one and starts at 7, so the first pass closes the ring.
    for (int j = 7, k = 0; k < 8; j = k++) {
        Debug_DrawLine3D(points[j], points[k], colour, colour);
        Debug_DrawLine3D(points[j + 8], points[k + 8], colour, colour);
        Debug_DrawLine3D(points[k], points[k + 8], colour, colour);
    }
}

void EmCollShapeCylinder::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    const float y = direction.y >= 0.0f ? m_fHalfHeight : -m_fHalfHeight;
    const float s = KoFloatInVec(direction.x * direction.x + direction.z * direction.z).GetSqrt().v;
    // Dividing by s puts the point on the rim: radius 2 and direction (3, -1, 4) give s = 5 and
    // the point (1.2, -m_fHalfHeight, 1.6).
    if (s != 0.0f)
        vertex = KoVector3(m_fRadius * direction.x / s, y, m_fRadius * direction.z / s);
    else
        vertex = KoVector3(m_fRadius, y, 0.0f);
}
