/*
 * Sphere and cylinder shapes, given by a radius and, for the cylinder, a half height along its
 * local y axis. Bounds and inertia come from these measures, and the support vertices are worked
 * out in the shape's own frame for the convex solver.
 */
#include "collision/EmCollShapeInfinte.h"

#include "collision/CollisionAabb.h"

void EmCollShapeSphere::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    // The margin goes in before the rotation here, so it is turned and scaled along with the
    // radius.
    const float h = m_fRadius + kEmBoundsMargin;
    box.SetFromCentreAndExtent(transform.m_vTran.AsKoVector3(), RotatedExtent(transform, KoVector3(h, h, h)));
}

void EmCollShapeSphere::GetLocalInertia(float mass, KoVector3& inertia) const
{
    // A solid sphere: mass 10 and radius 0.5 give 0.4 * 10 * 0.25 = 1 about each axis.
    const float i = 0.4f * mass * m_fRadius * m_fRadius;
    inertia = KoVector3(i, i, i);
}

void EmCollShapeSphere::DebugRender(uint32_t, const KoMatrix44&) const {}

void EmCollShapeSphere::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    const float lengthSquared = direction.GetLengthSquared().v;
    if (!(lengthSquared > 0.0f)) {
        vertex = KoVector3(1.0f, 0.0f, 0.0f);
        return;
    }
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
    // Mass 12, radius 1 and half height 1 give 3 + 4 = 7 about x and z, and 6 about y.
    const float side = mass * m_fRadius * m_fRadius / 4.0f + mass * height * height / 12.0f;
    inertia = KoVector3(side, mass * m_fRadius * m_fRadius / 2.0f, side);
}

void EmCollShapeCylinder::DebugRender(uint32_t, const KoMatrix44&) const {}

void EmCollShapeCylinder::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    // The farthest point lies on a rim: the sign of y picks the end, and the horizontal part,
    // stretched to the radius, picks the place on it. Straight along y the whole rim ties, so the
    // point at +x is taken and a division by zero avoided.
    const float y = direction.y >= 0.0f ? m_fHalfHeight : -m_fHalfHeight;
    const float s = KoFloatInVec(direction.x * direction.x + direction.z * direction.z).GetSqrt().v;
    if (s != 0.0f)
        vertex = KoVector3(m_fRadius * direction.x / s, y, m_fRadius * direction.z / s);
    else
        vertex = KoVector3(m_fRadius, y, 0.0f);
}
