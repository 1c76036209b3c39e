/*
 * Tests a segment against mesh triangles one at a time and narrows a shared result down to the
 * nearest hit. Both array forms resolve their indices and pass each triangle to ProcessTriangle,
 * which reads the corners from the owning mesh, runs IntersectSegment and, after the facing test,
 * offers the hit to TakeHit. The result's distance is the running limit, so it must be set before
 * the first triangle arrives.
 */
#include "collision/shapes/EmTriangleCallBack.h"

#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"

bool EmRayCastTriangleCallBack::IntersectSegment(const KoVector3& start, const KoVector3& dir, const KoVector3& p0,
                                                 const KoVector3& p1, const KoVector3& p2, float* t)
{
    const KoVector3 e1 = p1 - p0;
    const KoVector3 e2 = p2 - p0;
    const KoVector3 p = dir.CrossProduct(e2);
    // Near zero the segment runs parallel to the plane and the division below would blow up.
    // Either sign goes on, so back faces count as hits here.
    const float det = e1.DotProduct(p).v;
    if (det > -KoFloatInVecConstants::g_EPSILON.v && det < KoFloatInVecConstants::g_EPSILON.v)
        return false;
    const float inv = 1.0f / det;
    const KoVector3 s = start - p0;
    const float u = inv * s.DotProduct(p).v;
    if (u < 0.0f || u > 1.0f)
        return false;
    const KoVector3 r = s.CrossProduct(e1);
    const float v = inv * dir.DotProduct(r).v;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // The hit is a fraction of `dir`: from (0.25, 0.25, 4) along (0, 0, -10), the triangle
    // (0,0,0), (1,0,0), (0,1,0) gives det 10, u and v 0.25, and a hit at 0.4.
    const float hit = inv * e2.DotProduct(r).v;
    if (hit < 0.0f || hit > 1.0f)
        return false;
    *t = hit;
    return true;
}

void EmRayCastTriangleCallBack::ProcessTriangle(EmCollShapeTriangle& triangle)
{
    const EmCollShapeMesh& mesh = *triangle.m_pMyMesh;
    const uint32_t index = triangle.m_triangleIndex;
    const auto& record = mesh.GetTriangle(index);
    float t = 0.0f;
    if (!IntersectSegment(m_start, m_dir, mesh.GetVertex(record.v[0]), mesh.GetVertex(record.v[1]),
                          mesh.GetVertex(record.v[2]), &t))
        return;
    const KoVector3 normal = mesh.GetNormal(index);
    // A normal at right angles to the segment gives 0 and is dropped too.
    if (m_bSingleSided && !(normal.DotProduct(m_dir).v < 0.0f))
        return;
    TakeHit(t, triangle, normal);
}

void EmRayCastTriangleCallBack::TakeHit(float t, EmCollShapeTriangle& triangle, const KoVector3& normal)
{
    if (!(t < m_result.m_fIntersectDistance.v))
        return;
    m_result.m_fIntersectDistance = t;
    m_result.m_pTriangle = &triangle;
    m_result.m_vContactNormal = normal;
    m_result.m_vContactPoint = m_start + m_dir * t;
}

void EmRayCastTriangleCallBack::ProcessTriangleArray(int count, EmCollShapeTriangle* triangles,
                                                     const uint16_t* indices, uint16_t)
{
    for (int i = 0; i < count; ++i)
        ProcessTriangle(triangles[indices[i]]);
}

void EmRayCastTriangleCallBack::ProcessTriangleArray(int count, EmCollShapeTriangle* triangles,
                                                     const int32_t* indices, uint16_t)
{
    for (int i = 0; i < count; ++i)
        ProcessTriangle(triangles[indices[i]]);
}
