/*
 * Bounds one octree node's box in the world: the centre is moved by the transform, the half
 * extents are rotated, and the result is clamped before it is copied to the box's world pair.
 */
#include "collision/shapes/BktCollShapeMeshNode.h"

void BktCollShapeMeshNode::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    const KoVector3 centre = (m_nodeAabb.m_vMins + m_nodeAabb.m_vMaxs) * 0.5f;
    const KoVector3 half = (m_nodeAabb.m_vMaxs - m_nodeAabb.m_vMins) * 0.5f + KoVector3(kEmBoundsMargin);
    const KoVector3 placed = centre.MatrixMultiply(transform);
    const KoVector3 extent = RotatedExtent(transform, half);
    const KoVector3 lo = placed - extent;
    const KoVector3 hi = placed + extent;
    // A NaN bound fails the comparison too, so it turns into the empty-box value.
    box.m_Min = KoVector3(lo.x < EmAABB::kEmpty ? lo.x : EmAABB::kEmpty, lo.y < EmAABB::kEmpty ? lo.y : EmAABB::kEmpty,
                          lo.z < EmAABB::kEmpty ? lo.z : EmAABB::kEmpty);
    box.m_Max = KoVector3(hi.x > -EmAABB::kEmpty ? hi.x : -EmAABB::kEmpty,
                          hi.y > -EmAABB::kEmpty ? hi.y : -EmAABB::kEmpty,
                          hi.z > -EmAABB::kEmpty ? hi.z : -EmAABB::kEmpty);
    box.CopyLocalToWorld();
}
