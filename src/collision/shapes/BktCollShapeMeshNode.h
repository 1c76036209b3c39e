#pragma once

#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeMesh.h"

// One octree node of a track's collision mesh as a shape of its own, so the
// track enters the broad phase piece by piece and each query on it starts at
// its node. It reports itself as a mesh. The mesh and its image must outlive
// the node; neither is owned.
class BktCollShapeMeshNode final : public EmCollShapeConcave {
public:
    BktCollShapeMeshNode(EmCollShapeMesh* mesh, EmCollShapeMesh::OctreeNode* node, const Aabb& nodeBox)
        : m_mesh(mesh), m_node(node), m_nodeAabb(nodeBox)
    {
    }

    // The node's box grown by 0.001 on each side, under `transform`; the
    // minimum held at or below 1000000 and the maximum at or above -1000000.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;
    // The track never moves.
    void GetLocalInertia(float, KoVector3& inertia) const override { inertia = KoVector3(0.0f, 0.0f, 0.0f); }
    eEmCollShapeType GetType() const override { return eMESH_TYPE; }
    // The node's triangles, as the mesh draws them.
    void DebugRender(uint32_t colour, const KoMatrix44& transform) const override;

    // The mesh's queries, from this node and its box.
    void ProcessTriangles(const EmAABB& queryBox, EmTriangleCallBack& callback) const override
    {
        m_mesh->ProcessTrianglesStartingAtNode(m_node, m_nodeAabb, queryBox, callback);
    }
    void RayCast(const EmAABB& queryBox, EmRayCastTriangleCallBack& callback) const override
    {
        m_mesh->RayCastStartingAtNode(m_node, m_nodeAabb, queryBox, callback);
    }

    EmCollShapeMesh* m_mesh;
    EmCollShapeMesh::OctreeNode* m_node;
    Aabb m_nodeAabb;
};
