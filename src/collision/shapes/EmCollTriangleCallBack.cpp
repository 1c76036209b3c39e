#include "collision/shapes/EmCollTriangleCallBack.h"

#include <xmmintrin.h>

#include "collision/body/CollidableBody.h"
#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionAlgorithm.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"

// Inline: the run's loop asks them of every triangle it is handed.
namespace {

// How far a body behind a triangle may poke through its plane and still
// count as behind it (metres): the overlap a contact pushed back the step
// before leaves.
constexpr float kBehindSlop = 0.05f;

// The convex object's world box as vector lanes: x, y and z, then the pad.
struct LaneBox {
    explicit LaneBox(const EmAABB& box) : lo(_mm_load_ps(&box.m_WorldMin.x)), hi(_mm_load_ps(&box.m_WorldMax.x)) {}
    __m128 lo;
    __m128 hi;
};

// Whether the box of a triangle's vertices meets `box` (touching counts),
// the three axes at once. A mesh image's vertices are finite numbers
// (checked when its file is linked), so the lanes' plain minima and maxima
// are the vertex box (the sign of a zero end changes no comparison), and a
// bound that is not a number keeps the triangle, as it always did.
inline bool VertexBoxMeets(const KoVector4Image& p0, const KoVector4Image& p1, const KoVector4Image& p2,
                           const LaneBox& box)
{
    const __m128 a = _mm_loadu_ps(&p0.x);
    const __m128 b = _mm_loadu_ps(&p1.x);
    const __m128 c = _mm_loadu_ps(&p2.x);
    const __m128 top = _mm_max_ps(a, _mm_max_ps(b, c));
    const __m128 bottom = _mm_min_ps(a, _mm_min_ps(b, c));
    const __m128 apart = _mm_or_ps(_mm_cmplt_ps(top, box.lo), _mm_cmpgt_ps(bottom, box.hi));
    constexpr int kXYZ = 0x7; // the fourth lanes are pads
    return (_mm_movemask_ps(apart) & kXYZ) == 0;
}

} // namespace

EmCollTriangleCallBack::EmCollTriangleCallBack(EmCollisionWorld& world, EmCollisionObject* convex,
                                               EmCollisionObject* concave)
    : m_world(world), m_pConvex(convex), m_pConcave(concave)
{
    if (const CollidableBody* body = convex->m_pBody)
        m_vConvexMove = body->m_vPosition - body->m_vOldPosition;
}

// A triangle is one-sided for what comes from its front. A body that stood
// behind its plane when the step began, poking no more than a slop through
// it, and whose centre is still behind it where the step's move took it,
// came from behind (or was pushed back behind it a step before): the
// triangle pushes it out through its back face. A body that comes from the
// front, that was put down mostly through it, or whose move carried its
// centre back over the plane (a kart whose suspension lifts it out of the
// road it was left sunk in) is pushed out through the front.
bool EmCollTriangleCallBack::CameFromBehind(const EmCollShapeTriangle& triangle) const
{
    const KoMatrix44& mesh = m_pConcave->m_mWorldTransform;
    KoVector3 n = triangle.GetLocalNormal().MatrixMultiply33(mesh);
    if (!(n.GetLengthSquared().v > 0.0f))
        return false;
    n.Normalise();
    KoVector3 corner;
    triangle.GetLocalVertex(0, corner);
    const float plane = n.DotProduct(corner.MatrixMultiply(mesh)).v;
    // Where the body stood along n when the step began: its own step has
    // moved it since.
    const float moved = n.DotProduct(m_vConvexMove).v;
    const KoMatrix44& placed = m_pConvex->m_mWorldTransform;
    const float centre = n.DotProduct(placed.GetRowW().AsKoVector3()).v;
    if (centre >= plane || centre - moved >= plane)
        return false;
    const KoVector3 along(placed.GetRowX().AsKoVector3().DotProduct(n).v,
                          placed.GetRowY().AsKoVector3().DotProduct(n).v,
                          placed.GetRowZ().AsKoVector3().DotProduct(n).v);
    KoVector3 front;
    static_cast<const EmCollShapeConvex*>(m_pConvex->GetEffectiveShape())->GetLocalSupporVert(along, front);
    return n.DotProduct(front.MatrixMultiply(placed)).v - moved < plane + kBehindSlop;
}

void EmCollTriangleCallBack::Collide(const EmCollisionAlgorithm& algorithm, EmCollShapeTriangle& triangle)
{
    m_uCurrTriangleIndex = triangle.m_triangleIndex;
    m_pCurrTriangle = &triangle;
    m_pConcave->m_pShapeOverride = &triangle;
    triangle.m_pOwner = m_pConcave;
    triangle.m_bFromBehind = CameFromBehind(triangle);
    algorithm.ProcessCollision(m_pConcave, m_pConvex, m_world);
    triangle.m_bFromBehind = false;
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
    const LaneBox box(EmCollisionCache::ms_pInstance->GetAABB(convexShape->GetAABBIndex()));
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
    const KoVector3 n = m_pCurrTriangle->GetLocalPushNormal();
    point->m_normal.m_vDir = result.m_pObjB == m_pConvex ? -n : n;
}
