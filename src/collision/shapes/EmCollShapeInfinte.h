#pragma once

#include "collision/shapes/EmCollShape.h"

// Base of the curved shapes: support vertices only, no vertex list.
class EmCollShapeInfinte : public EmCollShapeConvex {
public:
    EmCollShapeInfinte() : EmCollShapeConvex(true) {}

    uint32_t GetNumVerts() const override { return 0; }
    void GetLocalVertex(uint32_t, KoVector3&) const override {}
};

// A sphere about its origin.
class EmCollShapeSphere final : public EmCollShapeInfinte {
public:
    explicit EmCollShapeSphere(float radius) : m_fRadius(radius) {}

    // The box of the cube around the sphere (margin 0.001 before the
    // rotation), so it grows under rotation: cheap and never too small.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;
    void GetLocalInertia(float mass, KoVector3& inertia) const override;
    eEmCollShapeType GetType() const override { return eSPHERE_TYPE; }
    void DebugRender(uint32_t colour, const KoMatrix44& transform) const override;
    // The zero direction gives (1, 0, 0), not scaled by the radius.
    void GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const override;

    float m_fRadius;
};

// An upright cylinder about its origin: axis local y.
class EmCollShapeCylinder final : public EmCollShapeInfinte {
public:
    EmCollShapeCylinder(float radius, float halfHeight) : m_fRadius(radius), m_fHalfHeight(halfHeight) {}

    // The box around the cylinder, margin 0.001 before the rotation.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;
    void GetLocalInertia(float mass, KoVector3& inertia) const override;
    eEmCollShapeType GetType() const override { return eCYLINDER_TYPE; }
    void DebugRender(uint32_t colour, const KoMatrix44& transform) const override;
    // A rim point; the top rim for direction.y >= 0. A direction along the
    // axis gives the rim point on +x.
    void GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const override;

    float m_fRadius;
    float m_fHalfHeight;
};
