#pragma once

#include "collision/shapes/EmCollShape.h"

// A box centred on its origin. Vertex i is (±h.x, ±h.y, ±h.z), bit 0 of i
// giving -h.x, bit 1 -h.y and bit 2 -h.z; vertex 0 is (+h.x, +h.y, +h.z).
class EmCollShapeBox final : public EmCollShapeConvex {
public:
    explicit EmCollShapeBox(const KoVector3& halfExtents);

    // The rotated box grown by a margin of 0.001 on each side.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;
    void GetLocalInertia(float mass, KoVector3& inertia) const override;
    eEmCollShapeType GetType() const override { return eBOX_TYPE; }
    void DebugRender(uint32_t colour, const KoMatrix44& transform) const override;

    uint32_t GetNumVerts() const override { return 8; }
    void GetLocalVertex(uint32_t index, KoVector3& vertex) const override;
    // Per axis -h for a negative component, else +h (zero included).
    void GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const override;

    KoVector3 m_vHalfExtents;
};
