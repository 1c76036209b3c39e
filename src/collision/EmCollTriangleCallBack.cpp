/*
 * Tests mesh triangles one at a time against a convex object. The mesh object wears each triangle
 * as its shape override while the algorithm for the pair runs, and contacts found come back
 * through OnAddPoint, which ties them to the current triangle. ProcessTriangle takes a single
 * triangle; the ProcessTriangleArray forms take a run of indices and first drop triangles by flags
 * and bounds. The override is put back and the callback cleared once the work is done.
 */
#include "collision/EmCollTriangleCallBack.h"

#include "collision/CollisionAabb.h"
#include "collision/EmCollShapeMesh.h"
#include "collision/EmCollShapeTriangle.h"
#include "collision/EmCollisionAlgorithm.h"
#include "collision/EmCollisionCache.h"
#include "collision/EmCollisionObject.h"
#include "collision/EmCollisionWorld.h"

void EmCollTriangleCallBack::Collide(const EmCollisionAlgorithm& algorithm, EmCollShapeTriangle& triangle)
{
    // Both must be set before ProcessCollision, since OnAddPoint reads them while it runs. The
    // caller sets the algorithm's callback and restores the override.
    m_uCurrTriangleIndex = triangle.m_triangleIndex;
    m_pCurrTriangle = &triangle;
    m_pConcave->m_pShapeOverride = &triangle;
    // The solver names the objects of a contact by their shapes' owners, so the triangle has to
    // point to the mesh object.
    triangle.m_pOwner = m_pConcave;
    algorithm.ProcessCollision(m_pConcave, m_pConvex, m_world);
}

void EmCollTriangleCallBack::ProcessTriangle(EmCollShapeTriangle& triangle)
{
    EmCollisionAlgorithm* algorithm = m_world.FindAlgorithm(&triangle, m_pConvex->GetEffectiveShape());
    if (algorithm == nullptr)
        return;
    EmCollShape* oldOverride = m_pConcave->m_pShapeOverride;
    algorithm->m_pCallBack = this;
    Collide(*algorithm, triangle);
    algorithm->m_pCallBack = nullptr;
    // Restored rather than nulled: when the mesh is a child of a group, the old override is the
    // mesh shape itself.
    m_pConcave->m_pShapeOverride = oldOverride;
    m_pCurrTriangle = nullptr;
}

template <typename Index>
void EmCollTriangleCallBack::ProcessRun(int count, EmCollShapeTriangle* triangles, const Index* indices,
                                        uint16_t searchFlags)
{
    if (count <= 0)
        return;
    const EmCollShape* convexShape = m_pConvex->GetEffectiveShape();
    if (!convexShape->HasAABBSlot())
        return;
    const EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(convexShape->GetAABBIndex());
    // Looked up once by type, as the whole run pairs triangles with the same convex shape.
    EmCollisionAlgorithm* algorithm = m_world.FindAlgorithm(eTRIANGLE_TYPE, convexShape);
    if (algorithm == nullptr)
        return;
    // The first triangle's mesh supplies the records and vertices for the whole run, so a run must
    // not mix meshes.
    const EmCollShapeMesh& mesh = *triangles[indices[0]].m_pMyMesh;
    EmCollShape* oldOverride = m_pConcave->m_pShapeOverride;
    algorithm->m_pCallBack = this;
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<uint32_t>(indices[i]);
        const EmCollShapeMesh::TriangleRecord& record = mesh.GetTriangle(index);
        // One flag in common is enough to keep a triangle.
        if ((record.flags & searchFlags) == 0)
            continue;
        const KoVector3 p0 = mesh.GetVertex(record.v[0]);
        const KoVector3 p1 = mesh.GetVertex(record.v[1]);
        const KoVector3 p2 = mesh.GetVertex(record.v[2]);
        const KoVector3 lo = KoVector3::GetMin(p0, KoVector3::GetMin(p1, p2));
        const KoVector3 hi = KoVector3::GetMax(p0, KoVector3::GetMax(p1, p2));
        // Being apart on one axis is enough to skip. The comparisons are strict, so bounds that
        // just touch still go to the solver.
        if (hi.AnyLessThan(box.m_WorldMin) || lo.AnyGreaterThan(box.m_WorldMax))
            continue;
        Collide(*algorithm, triangles[index]);
    }
    // The algorithm outlives this callback, which ProcessCollision builds on its stack, so the
    // pointer must not stay behind.
    algorithm->m_pCallBack = nullptr;
    m_pConcave->m_pShapeOverride = oldOverride;
    m_pCurrTriangle = nullptr;
}

void EmCollTriangleCallBack::ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const uint16_t* indices,
                                                  uint16_t searchFlags)
{
    ProcessRun(count, triangles, indices, searchFlags);
}

void EmCollTriangleCallBack::ProcessTriangleArray(int count, EmCollShapeTriangle* triangles, const int32_t* indices,
                                                  uint16_t searchFlags)
{
    ProcessRun(count, triangles, indices, searchFlags);
}

void EmCollTriangleCallBack::OnAddPoint(EmCollisionResult& result, EmCollisionPoint* point)
{
    point->m_pTri = m_pCurrTriangle;
    const KoVector3 n = m_pCurrTriangle->m_pMyMesh->GetNormal(m_uCurrTriangleIndex);
    // The mesh's face normal replaces the solver's direction. For a convex object in front of the
    // face, the sign makes it point from object B towards object A whichever of the two is the
    // mesh.
    point->m_normal.m_vDir = result.m_pObjB == m_pConvex ? -n : n;
}
