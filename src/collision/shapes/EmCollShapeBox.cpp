/*
 * Gives a box its bounds, inertia, debug outline and support points, all worked out from its half
 * extents. Bounds and outline are placed by the caller's transform, while vertices and support
 * points stay in the box's own frame. None of these calls changes the shape.
 */
#include "collision/shapes/EmCollShapeBox.h"

#include "collision/world/CollisionAabb.h"
#include "engine/debug/KoDebugPrims.h"

namespace {

// The edges as pairs of unit corners: corner i has +1 on x, y, z where bit
// 0, 1, 2 of i is set, else -1.
constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {4, 5}, {4, 6},
                               {6, 7}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

EmCollShapeBox::EmCollShapeBox(const KoVector3& halfExtents) : EmCollShapeConvex(true), m_vHalfExtents(halfExtents) {}

void EmCollShapeBox::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    // The margin comes after the rotation: the box grows by exactly 0.001.
    const KoVector3 extent = RotatedExtent(transform, m_vHalfExtents) + KoVector3(kEmBoundsMargin);
    box.SetFromCentreAndExtent(transform.m_vTran.AsKoVector3(), extent);
}

void EmCollShapeBox::GetLocalInertia(float mass, KoVector3& inertia) const
{
    // The formula takes full side lengths, hence the doubling: half extents (1, 2, 3) go in as (2,
    // 4, 6).
    inertia = SolidBoxInertia(mass, m_vHalfExtents * 2.0f);
}

void EmCollShapeBox::DebugRender(uint32_t colour, const KoMatrix44& transform) const
{
    KoVector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Set bits mean plus here but minus in GetLocalVertex, so corner 0 is that method's vertex
        // 7.
        const KoVector3 unit((i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f, (i & 4) != 0 ? 1.0f : -1.0f);
        corners[i] = (unit * m_vHalfExtents).MatrixMultiply(transform);
    }
    for (const auto& edge : kEdges)
        Debug_DrawLine3D(corners[edge[0]], corners[edge[1]], colour, colour);
}

void EmCollShapeBox::GetLocalVertex(uint32_t index, KoVector3& vertex) const
{
    const KoVector3& h = m_vHalfExtents;
    vertex = KoVector3((index & 1) != 0 ? -h.x : h.x, (index & 2) != 0 ? -h.y : h.y, (index & 4) != 0 ? -h.z : h.z);
}

void EmCollShapeBox::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    const KoVector3& h = m_vHalfExtents;
    // Only the signs count, so the direction need not be unit length: (0.2, -5, 0) gives (h.x,
    // -h.y, h.z).
    vertex = KoVector3(direction.x < 0.0f ? -h.x : h.x, direction.y < 0.0f ? -h.y : h.y,
                       direction.z < 0.0f ? -h.z : h.z);
}
