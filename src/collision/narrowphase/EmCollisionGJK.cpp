#include "collision/narrowphase/EmCollisionGJK.h"

#include <algorithm>
#include <cmath>

#include "collision/shapes/EmCollShape.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionGjkEpa_Bullet.h"

uint32_t EmCollisionGJK::ms_uUpdatesThisFrame = 0;

namespace {

// Shapes farther apart than this along some axis cannot make a contact:
// the solver calls shapes overlapping only when its search comes within a
// tenth of a millimetre of closing the gap between them, or when the origin
// falls inside a simplex of support points. Both the solver's support points
// and the spans below are off by rounding only, a few parts in ten million
// of the coordinates involved; the margin is a centimetre plus far more than
// that rounding.
constexpr float kSurelyApart = 0.01f;
constexpr float kRoundingPerMetre = 1.0f / 65536.0f;

float LargestCoordinate(const KoVector3& v)
{
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

struct Extent {
    float low, high;
};

// The span of a placed shape along a world direction. The transform's rows
// take the direction into the shape's frame (a row's scale included), where
// the support vertices along and against it bound the shape.
Extent ExtentAlong(const EmCollShapeConvex& shape, const KoMatrix44& transform, const KoVector3& axis)
{
    const KoVector3 local(transform.GetRowX().AsKoVector3().DotProduct(axis).v,
                          transform.GetRowY().AsKoVector3().DotProduct(axis).v,
                          transform.GetRowZ().AsKoVector3().DotProduct(axis).v);
    KoVector3 high, low;
    shape.GetLocalSupporVert(local, high);
    shape.GetLocalSupporVert(-local, low);
    const float offset = transform.GetRowW().AsKoVector3().DotProduct(axis).v;
    return {low.DotProduct(local).v + offset, high.DotProduct(local).v + offset};
}

// Whether `other` lies wholly on one side of the plane of the mesh triangle
// `face`, surely apart from it. Most triangles a moving body's box meets on
// the ground are decided so, without the solver.
bool ClearOfFace(const EmCollShapeTriangle& face, const KoMatrix44& faceTransform, const EmCollShapeConvex& other,
                 const KoMatrix44& otherTransform)
{
    KoVector3 axis = face.GetLocalNormal().MatrixMultiply33(faceTransform);
    if (!(axis.GetLengthSquared().v > 0.0f))
        return false;
    axis.Normalise();
    Extent f{0.0f, 0.0f};
    float largest = LargestCoordinate(otherTransform.GetRowW().AsKoVector3());
    for (uint32_t i = 0; i < 3; ++i) {
        KoVector3 corner;
        face.GetLocalVertex(i, corner);
        corner = corner.MatrixMultiply(faceTransform);
        const float along = axis.DotProduct(corner).v;
        f = i == 0 ? Extent{along, along} : Extent{std::min(f.low, along), std::max(f.high, along)};
        largest = std::max(largest, LargestCoordinate(corner));
    }
    const Extent o = ExtentAlong(other, otherTransform, axis);
    const float margin = kSurelyApart + largest * kRoundingPerMetre;
    return o.low - f.high > margin || f.low - o.high > margin;
}

const EmCollShapeTriangle* AsTriangle(const EmCollShapeConvex* shape)
{
    return shape->GetType() == eTRIANGLE_TYPE ? static_cast<const EmCollShapeTriangle*>(shape) : nullptr;
}

// Whether a triangle of the pair leaves the other shape clear of its plane.
bool ApartAcrossAFace(const EmCollisionGJK& pair)
{
    if (const EmCollShapeTriangle* a = AsTriangle(pair.m_pShapeA))
        return ClearOfFace(*a, *pair.m_transA, *pair.m_pShapeB, *pair.m_transB);
    if (const EmCollShapeTriangle* b = AsTriangle(pair.m_pShapeB))
        return ClearOfFace(*b, *pair.m_transB, *pair.m_pShapeA, *pair.m_transA);
    return false;
}

// A shape overlapping a mesh triangle comes out through the face it is
// pushed out through (the front, unless it came from behind), even where
// the other is nearer: along that face's normal n, by the depth behind the
// face of its deepest point. False for a face without a normal.
bool OutThroughFront(const EmCollShapeTriangle& face, const KoMatrix44& faceTransform, const EmCollShapeConvex& other,
                     const KoMatrix44& otherTransform, KoVector3& n, KoVector3& onOther, float& depth)
{
    n = face.GetLocalPushNormal().MatrixMultiply33(faceTransform);
    const float length = std::sqrt(n.GetLengthSquared().v);
    if (!(length > 0.0f))
        return false;
    n /= KoFloatInVec(length);
    const KoVector3 against(-otherTransform.GetRowX().AsKoVector3().DotProduct(n).v,
                            -otherTransform.GetRowY().AsKoVector3().DotProduct(n).v,
                            -otherTransform.GetRowZ().AsKoVector3().DotProduct(n).v);
    other.GetLocalSupporVert(against, onOther);
    onOther = onOther.MatrixMultiply(otherTransform);
    KoVector3 corner;
    face.GetLocalVertex(0, corner);
    depth = (corner.MatrixMultiply(faceTransform) - onOther).DotProduct(n).v;
    return true;
}

} // namespace

void EmCollisionGJK::SolveClosestPoints(EmCollisionGJKCallback& callback)
{
    ++ms_uUpdatesThisFrame;
    if (ApartAcrossAFace(*this))
        return; // the solver would find them apart
    EmCollisionGjkEpa_Bullet::sResults results;
    if (!EmCollisionGjkEpa_Bullet::Collide(m_pShapeA, *m_transA, m_pShapeB, *m_transB, results))
        return;
    const EmCollShapeTriangle* faceA = AsTriangle(m_pShapeA);
    const EmCollShapeTriangle* faceB = AsTriangle(m_pShapeB);
    if (faceA != nullptr || faceB != nullptr) {
        KoVector3 n, onOther;
        float depth = 0.0f;
        const bool found = faceA != nullptr
                               ? OutThroughFront(*faceA, *m_transA, *m_pShapeB, *m_transB, n, onOther, depth)
                               : OutThroughFront(*faceB, *m_transB, *m_pShapeA, *m_transA, n, onOther, depth);
        if (!found || !(depth > kMinDepth))
            return;
        const KoVector3 onFace = onOther + n * depth;
        if (faceA != nullptr)
            callback.OnAddResult(m_pShapeA->m_pOwner, m_pShapeB->m_pOwner, -n, onFace, onOther, depth);
        else
            callback.OnAddResult(m_pShapeA->m_pOwner, m_pShapeB->m_pOwner, n, onOther, onFace, depth);
        return;
    }
    if (!(results.depth > kMinDepth))
        return;
    KoVector3 n = results.witnesses[1] - results.witnesses[0];
    if (!(n.GetLengthSquared().v > 0.0f))
        return;
    n.Normalise();
    callback.OnAddResult(m_pShapeA->m_pOwner, m_pShapeB->m_pOwner, n, results.witnesses[0], results.witnesses[1],
                         results.depth);
}
