/*
 * Casts a segment against a convex shape by moving a point along the ray until it meets the shape.
 * Each pass asks Support for the shape's farthest point along v, advances the point if that plane
 * still separates them, and feeds the simplex, whose closest vector becomes the next v. The result
 * is written only after the loop, so an early return means a miss.
 */
#include "collision/narrowphase/EmCollisionConvexRayCast.h"

#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/narrowphase/EmSimplex.h"

namespace {

constexpr uint32_t kMaxIterations = 32;
// The loop ends once the ray point is this close (squared) to the shape.
constexpr float kConvergedSquared = 0.0001f;

// The shape's point farthest along world direction u, relative to the
// shape's origin, in world orientation. No margin.
KoVector3 Support(const EmCollShapeConvex* shape, const KoMatrix44& m, const KoVector3& u)
{
    const KoVector3 inShapeFrame(u.DotProduct(m.GetRowX().AsKoVector3()).v, u.DotProduct(m.GetRowY().AsKoVector3()).v,
                                 u.DotProduct(m.GetRowZ().AsKoVector3()).v);
    KoVector3 local;
    shape->GetLocalSupporVert(inShapeFrame, local);
    return local.MatrixMultiply33(m);
}

} // namespace

void EmCollisionConvexRayCast::PerformRayCast(EmCollisionRayCastResult& result, const EmCollShapeConvex* pConvex,
                                              const KoVector3& pos, const KoVector3& dir,
                                              const KoMatrix44& convexTransform)
{
    // Working relative to the shape's origin lets Support ignore the translation.
    const KoVector3 x0 = pos - convexTransform.GetRowW().AsKoVector3();
    const KoVector3& r = dir;
    float lambda = 0.0f;
    KoVector3 x = x0;
    KoVector3 normal(0.0f, 0.0f, 0.0f);
    EmSimplex simplex;

    KoVector3 p = Support(pConvex, convexTransform, r);
    KoVector3 v = x0 - p;
    float dist2 = v.GetLengthSquared().v;
    for (uint32_t iteration = 0; dist2 > kConvergedSquared && iteration < kMaxIterations; ++iteration) {
        p = Support(pConvex, convexTransform, v);
        KoVector3 w = x - p;
        const float vw = v.DotProduct(w).v;
        if (vw > 0.0f) {
            const float vr = v.DotProduct(r).v;
            if (vr >= -KoFloatInVecConstants::g_EPSILON.v)
                return; // running away from the shape or along its surface
            // Here vw > 0 and vr < 0, so lambda only grows. For a unit sphere at the origin, pos
            // (5,0,0) and dir (-10,0,0): v = (6,0,0), w = (4,0,0), lambda = 24/60 = 0.4 and x =
            // (1,0,0).
            lambda -= vw / vr;
            if (lambda > 1.0f)
                return;
            x = x0 + r * lambda;
            w = x - p;
            normal = v;
        }
        simplex.AddVertex(w, x, p);
        const bool ok = simplex.UpdateClosest();
        v = simplex.m_vCurrentV;
        // A failed update zeroes dist2, which ends the loop as a hit at the current lambda.
        dist2 = ok ? v.GetLengthSquared().v : 0.0f;
    }
    // The ray never advanced, so no separating direction was recorded.
    if (lambda == 0.0f && normal.AllEqual(KoVector3(0.0f, 0.0f, 0.0f)))
        normal = -dir;
    normal.Normalise();
    result.m_fIntersectDistance = lambda;
    result.m_vContactNormal = normal;
    result.m_pTriangle = nullptr;
    result.m_vContactPoint = pos + dir * lambda;
}
