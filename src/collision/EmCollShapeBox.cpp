/*
 * A box centred on its object's origin and described wholly by its half extents, from which its
 * bounds, inertia, corners and support vertex are worked out.
 */
#include "collision/EmCollShapeBox.h"

#include "collision/CollisionAabb.h"

EmCollShapeBox::EmCollShapeBox(const KoVector3& halfExtents) : EmCollShapeConvex(true), m_vHalfExtents(halfExtents) {}

void EmCollShapeBox::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    // The margin comes after the rotation: the box grows by exactly 0.001.
    const KoVector3 extent = RotatedExtent(transform, m_vHalfExtents) + KoVector3(kEmBoundsMargin);
    box.SetFromCentreAndExtent(transform.m_vTran.AsKoVector3(), extent);
}

void EmCollShapeBox::GetLocalInertia(float mass, KoVector3& inertia) const
{
    inertia = SolidBoxInertia(mass, m_vHalfExtents * 2.0f);
}

void EmCollShapeBox::DebugRender(uint32_t, const KoMatrix44&) const {}

void EmCollShapeBox::GetLocalVertex(uint32_t index, KoVector3& vertex) const
{
    // Bits 0, 1 and 2 of the index pick the negative side of x, y and z: 0 is (h.x, h.y, h.z) and
    // 5 is (-h.x, h.y, -h.z).
    const KoVector3& h = m_vHalfExtents;
    vertex = KoVector3((index & 1) != 0 ? -h.x : h.x, (index & 2) != 0 ? -h.y : h.y, (index & 4) != 0 ? -h.z : h.z);
}

void EmCollShapeBox::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    // Only the signs matter, so the direction need not be unit length; a zero component takes the
    // positive side.
    const KoVector3& h = m_vHalfExtents;
    vertex = KoVector3(direction.x < 0.0f ? -h.x : h.x, direction.y < 0.0f ? -h.y : h.y,
                       direction.z < 0.0f ? -h.z : h.z);
}
