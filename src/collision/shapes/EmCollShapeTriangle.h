#pragma once

#include "collision/shapes/EmCollShape.h"

class EmCollShapeMesh;

// One triangle of a collision mesh, as the narrow phase sees it. The mesh
// makes one per triangle of its image and fills in the two fields; the
// vertices and the surface are read from the image. Triangles never enter
// the broad phase, so they take no cache slot and report no box.
class EmCollShapeTriangle final : public EmCollShapeConvex {
public:
    EmCollShapeTriangle() : EmCollShapeConvex(false) {}

    void UpdateAABB(const KoMatrix44&, EmAABB&) const override {}
    void GetLocalInertia(float mass, KoVector3& inertia) const override;
    eEmCollShapeType GetType() const override { return eTRIANGLE_TYPE; }
    void DebugRender(uint32_t, const KoMatrix44&) const override {}

    uint32_t GetNumVerts() const override { return 3; }
    // The mesh vertex named by entry `index` (0 to 2) of the triangle record.
    void GetLocalVertex(uint32_t index, KoVector3& vertex) const override;
    // The vertex farthest along `direction`; ties go to the lower index.
    void GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const override;

    // The face normal the mesh image stores for the triangle.
    KoVector3 GetLocalNormal() const;
    // The normal of the face a body is pushed out through: the front's, or
    // the back's while the body being collided came from behind.
    KoVector3 GetLocalPushNormal() const { return m_bFromBehind ? -GetLocalNormal() : GetLocalNormal(); }
    // The name hash of the triangle's surface type.
    int32_t GetSurfaceType() const;

    EmCollShapeMesh* m_pMyMesh = nullptr;
    uint32_t m_triangleIndex = 0;
    // Set while the narrow phase collides a body that stood behind the
    // triangle's plane when the step began (EmCollTriangleCallBack).
    bool m_bFromBehind = false;
};
