#include "collision/EmCollisionGjkEpa_Bullet.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "collision/EmCollShape.h"

namespace {

btVector3 ToBullet(const KoVector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

KoVector3 FromBullet(const btVector3& v)
{
    return KoVector3(v.x(), v.y(), v.z());
}

// One of our convex shapes as the solver sees it: support vertices in the
// frame of the transform's rotation, the transform's row scales applied.
class SupportShape final : public btConvexInternalShape {
public:
    SupportShape(const EmCollShapeConvex* shape, const KoVector3& scale) : m_pShape(shape), m_vScale(scale)
    {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        setMargin(0.0f);
    }

    // The scaled shape's point farthest along d is the scale applied to
    // the shape's point farthest along d scaled.
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& d) const override
    {
        KoVector3 vertex;
        m_pShape->GetLocalSupporVert(FromBullet(d) * m_vScale, vertex);
        return ToBullet(vertex * m_vScale);
    }
    btVector3 localGetSupportingVertex(const btVector3& d) const override
    {
        return localGetSupportingVertexWithoutMargin(d);
    }
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                           int count) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
    }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "EmCollShapeConvex"; }

private:
    const EmCollShapeConvex* m_pShape;
    KoVector3 m_vScale;
};

// Splits a row-vector transform into the solver's column-vector rotation
// and origin, and the row scales.
btTransform ToBullet(const KoMatrix44& m, KoVector3& scale)
{
    const KoVector3 rows[3] = {m.GetRowX().AsKoVector3(), m.GetRowY().AsKoVector3(), m.GetRowZ().AsKoVector3()};
    KoVector3 unit[3];
    float s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = rows[i].GetLength().v;
        unit[i] = s[i] > 0.0f ? rows[i] / KoFloatInVec(s[i]) : rows[i];
    }
    scale = KoVector3(s[0], s[1], s[2]);
    // The basis maps local to world as a column vector: its columns are
    // our rows.
    const btMatrix3x3 basis(unit[0].x, unit[1].x, unit[2].x, unit[0].y, unit[1].y, unit[2].y, unit[0].z, unit[1].z,
                            unit[2].z);
    return btTransform(basis, ToBullet(m.GetRowW().AsKoVector3()));
}

} // namespace

bool EmCollisionGjkEpa_Bullet::Collide(const EmCollShapeConvex* shapeA, const KoMatrix44& transA,
                                       const EmCollShapeConvex* shapeB, const KoMatrix44& transB, sResults& results)
{
    KoVector3 scaleA, scaleB;
    const btTransform placeA = ToBullet(transA, scaleA);
    const btTransform placeB = ToBullet(transB, scaleB);
    const SupportShape a(shapeA, scaleA);
    const SupportShape b(shapeB, scaleB);
    btGjkEpaSolver2::sResults solved;
    const bool penetrating =
        btGjkEpaSolver2::Penetration(&a, placeA, &b, placeB, btVector3(1, 0, 0), solved, false);
    results.status = solved.status;
    results.witnesses[0] = FromBullet(solved.witnesses[0]);
    results.witnesses[1] = FromBullet(solved.witnesses[1]);
    results.normal = FromBullet(solved.normal);
    results.depth = -solved.distance;
    return penetrating;
}
