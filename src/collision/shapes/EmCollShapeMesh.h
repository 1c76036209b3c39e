#pragma once

#include <cstdint>

#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShape.h"
#include "foundation/VornHash.h"
#include "resources/formats/CollisionMeshImage.h"

struct CollisionHeader;
class EmCollShapeTriangle;

// A triangle mesh over a loaded collision-mesh image (a COLI chunk, checked
// and swapped to host order when its file was linked). The image must
// outlive the shape; loading writes the triangles' surface flags into it.
// Queries work in the mesh's own coordinates: neither the query box nor the
// segment is transformed.
class EmCollShapeMesh final : public EmCollShapeConcave {
public:
    using MeshHeader = Viff::CollisionData::CollisionMeshHeader_V1_1;
    using OctreeNode = Viff::CollisionData::OctreeNode_V1_1;
    using TriangleRecord = Viff::CollisionData::Triangle;

    // Leaves handed on per batch by the queries; a query meeting more
    // processes each full batch and goes on.
    static constexpr uint32_t kLeafBatch = 128;

    // Binds `header` when given (see SetCollisionMeshData).
    explicit EmCollShapeMesh(CollisionHeader* header);
    ~EmCollShapeMesh() override;

    // Binds an image of layout 0x00010002: the box from its corners (in
    // order), one triangle shape per triangle, each triangle's flags from
    // its surface type (reset, water, known surface, barrier), and the used
    // marks of those surfaces. Another version leaves the mesh empty, with a
    // line on the game channel; null does nothing.
    void SetCollisionMeshData(CollisionHeader* header);

    // The mesh's box under `transform`, no margin.
    void UpdateAABB(const KoMatrix44& transform, EmAABB& box) const override;
    void GetLocalInertia(float mass, KoVector3& inertia) const override;
    eEmCollShapeType GetType() const override { return eMESH_TYPE; }
    // The whole mesh, unless its node shapes stand for it (a track's).
    void DebugRender(uint32_t colour, const KoMatrix44& transform) const override;
    // Every triangle under `node` not yet drawn in this pass, filled or as
    // wire, in `colour` or as the collision debug switches colour it, with
    // its normal when they ask.
    void DebugRenderNode(const OctreeNode* node, const Aabb& nodeBox, uint32_t colour,
                         const KoMatrix44& transform) const;
    // A new debug drawing pass (one per view and frame): every triangle may
    // be drawn once more.
    static void BeginDebugRenderPass() { ++ms_uDebugRenderPass; }

    // Both queries do nothing while collisions are disabled or no image is
    // bound; otherwise they start at the root with the image's box.
    bool HandsOutNothing() const override { return m_bDisableMeshCollisions || m_pCollisionMesh == nullptr; }
    void ProcessTriangles(const EmAABB& queryBox, EmTriangleCallBack& callback) const override;
    void RayCast(const EmAABB& queryBox, EmRayCastTriangleCallBack& callback) const override;

    // Hands the callback the triangle run of every leaf under `node` (whose
    // box is `nodeBox`) that the query box overlaps (touching counts): the
    // leaves in depth-first order, each as one ProcessTriangleArray call
    // with the callback's own search flags. A leaf's children are never
    // visited.
    void ProcessTrianglesStartingAtNode(const OctreeNode* node, const Aabb& nodeBox, const EmAABB& queryBox,
                                        EmTriangleCallBack& callback) const;
    // Tests the callback's segment against the triangles of the same leaves
    // that share a flag with its search flags (and, single-sided, face the
    // segment), keeping the nearest hit in its result; the result's object
    // is left to the caller.
    void RayCastStartingAtNode(const OctreeNode* node, const Aabb& nodeBox, const EmAABB& queryBox,
                               EmRayCastTriangleCallBack& callback) const;

    const MeshHeader* GetMeshHeader() const { return m_pCollisionMesh; }
    const OctreeNode* GetRootNode() const { return m_pCollisionMesh->m_pOctreeNodes; }
    const TriangleRecord& GetTriangle(uint32_t index) const { return m_pCollisionMesh->m_pTriangles[index]; }
    // The four floats of a vertex or a face normal, the fourth as the pad.
    KoVector3 GetVertex(uint32_t index) const { return AsVector(m_pCollisionMesh->m_pVertices[index]); }
    KoVector3 GetNormal(uint32_t index) const { return AsVector(m_pCollisionMesh->m_pTriangleNormals[index]); }
    EmCollShapeTriangle* GetTriangles() const { return m_pTriangles; }

    // Surface names whose triangles are barriers, by hash.
    static constexpr uint32_t kBarrierHashes[] = {
        Hash("barrier"),
        Hash("barrier_Lava"),
        Hash("barrier_bouncy"),
        Hash("barrier_castlebrick"),
        Hash("barrier_egyptstone"),
        Hash("barrier_greyconcrete"),
        Hash("barrier_hedgerow"),
        Hash("barrier_ice"),
        Hash("barrier_low_bounce"),
        Hash("barrier_metal"),
        Hash("barrier_metalgate"),
        Hash("barrier_pinball"),
        Hash("barrier_rock"),
        Hash("barrier_sandstone"),
        Hash("barrier_shinymetalrail"),
        Hash("barrier_snow"),
        Hash("barrier_stone"),
        Hash("barrier_stonebeige"),
        Hash("barrier_stonegreen"),
        Hash("barrier_volcano"),
        Hash("barrier_whitechips"),
        Hash("barrier_wirefence"),
        Hash("barrier_woodsplinters"),
        Hash("barrier_woodsplintersred"),
        Hash("invisible"),
        Hash("reset"),
        Hash("watersplash"),
    };

    EmAABB m_vLocalAABB;
    Aabb m_meshBounds; // the octree's root box, the image's corners as stored
    bool m_bDisableMeshCollisions = false;

private:
    static KoVector3 AsVector(const KoVector4Image& v)
    {
        KoVector3 r(v.x, v.y, v.z);
        r.pad = v.w;
        return r;
    }

    template <typename OnLeaf>
    void ForEachLeaf(const OctreeNode* node, const Aabb& nodeBox, const EmAABB& queryBox, OnLeaf onLeaf) const;
    void RayCastLeaf(const OctreeNode& leaf, const Aabb& query, EmRayCastTriangleCallBack& callback) const;

    void DebugRenderTriangle(uint32_t index, uint32_t colour, const KoMatrix44& transform) const;

    MeshHeader* m_pCollisionMesh = nullptr;
    EmCollShapeTriangle* m_pTriangles = nullptr;
    // The pass in which each triangle was last drawn; made at the first
    // debug drawing.
    mutable uint32_t* m_pDebugDrawn = nullptr;
    static uint32_t ms_uDebugRenderPass;
};
