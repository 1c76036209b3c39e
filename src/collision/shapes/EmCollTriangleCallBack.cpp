#include "collision/shapes/EmCollTriangleCallBack.h"

#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionAlgorithm.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"

// Inline: the run's loop asks them of every triangle it is handed.
namespace {

// Whether the span of three values along an axis meets [lo, hi] (touching
// counts). The span's ends are picked with the vector minimum's and
// maximum's selection rule, so the answer is the vertex box test's.
inline bool SpanMeets(float a, float b, float c, float lo, float hi)
{
    using F = KoFloatInVec;
    return !(F::GetMax(a, F::GetMax(b, c)).v < lo) && !(F::GetMin(a, F::GetMin(b, c)).v > hi);
}

// Whether the box of a triangle's vertices meets `box`, axis by axis: most
// triangles a query hands on are told apart on the first axis they miss.
inline bool VertexBoxMeets(const KoVector4Image& p0, const KoVector4Image& p1, const KoVector4Image& p2,
                           const EmAABB& box)
{
    return SpanMeets(p0.x, p1.x, p2.x, box.m_WorldMin.x, box.m_WorldMax.x) &&
           SpanMeets(p0.y, p1.y, p2.y, box.m_WorldMin.y, box.m_WorldMax.y) &&
           SpanMeets(p0.z, p1.z, p2.z, box.m_WorldMin.z, box.m_WorldMax.z);
}

} // namespace

void EmCollTriangleCallBack::Collide(const EmCollisionAlgorithm& algorithm, EmCollShapeTriangle& triangle)
{
    m_uCurrTriangleIndex = triangle.m_triangleIndex;
    m_pCurrTriangle = &triangle;
    m_pConcave->m_pShapeOverride = &triangle;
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
    EmCollisionAlgorithm* algorithm = m_world.FindAlgorithm(eTRIANGLE_TYPE, convexShape);
    if (algorithm == nullptr)
        return;
    // The image's tables, resolved once for the run.
    const EmCollShapeMesh::MeshHeader& image = *triangles[indices[0]].m_pMyMesh->GetMeshHeader();
    const EmCollShapeMesh::TriangleRecord* records = image.m_pTriangles.get();
    const KoVector4Image* vertices = image.m_pVertices.get();
    EmCollShape* oldOverride = m_pConcave->m_pShapeOverride;
    algorithm->m_pCallBack = this;
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<uint32_t>(indices[i]);
        const EmCollShapeMesh::TriangleRecord& record = records[index];
        if ((record.flags & searchFlags) == 0)
            continue;
        if (!VertexBoxMeets(vertices[record.v[0]], vertices[record.v[1]], vertices[record.v[2]], box))
            continue;
        Collide(*algorithm, triangles[index]);
    }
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
    point->m_normal.m_vDir = result.m_pObjB == m_pConvex ? -n : n;
}
