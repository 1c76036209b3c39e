#include "collision/EmCollisionGJK.h"

#include "collision/EmCollShape.h"
#include "collision/EmCollShapeTriangle.h"
#include "collision/EmCollisionGjkEpa_Bullet.h"

uint32_t EmCollisionGJK::ms_uUpdatesThisFrame = 0;

namespace {

// Shapes farther apart than this along some axis (metres) cannot make a
// contact: the solver calls shapes overlapping only when its search comes
// within a tenth of a millimetre of closing the gap between them, and the
// rounding of track coordinates is smaller still.
constexpr float kSurelyApart = 0.01f;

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
    const Extent f = ExtentAlong(face, faceTransform, axis);
    const Extent o = ExtentAlong(other, otherTransform, axis);
    return o.low - f.high > kSurelyApart || f.low - o.high > kSurelyApart;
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

} // namespace

void EmCollisionGJK::SolveClosestPoints(EmCollisionGJKCallback& callback)
{
    ++ms_uUpdatesThisFrame;
    if (ApartAcrossAFace(*this))
        return; // the solver would find them apart
    EmCollisionGjkEpa_Bullet::sResults results;
    if (!EmCollisionGjkEpa_Bullet::Collide(m_pShapeA, *m_transA, m_pShapeB, *m_transB, results))
        return;
    if (!(results.depth > kMinDepth))
        return;
    KoVector3 n = results.witnesses[1] - results.witnesses[0];
    if (!(n.GetLengthSquared().v > 0.0f))
        return;
    n.Normalise();
    callback.OnAddResult(m_pShapeA->m_pOwner, m_pShapeB->m_pOwner, n, results.witnesses[0], results.witnesses[1],
                         results.depth);
}
