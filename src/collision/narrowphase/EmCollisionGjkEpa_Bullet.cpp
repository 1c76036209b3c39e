#include "collision/narrowphase/EmCollisionGjkEpa_Bullet.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "collision/shapes/EmCollShape.h"

namespace {

// A penetration whose depth differs by more than this from the distance the
// shapes must move apart along its normal is wrong (metres): the solver
// stopped on the wrong side of the overlap, or short of its bottom.
constexpr btScalar kDepthAgreement = 0.01f;
// A separation whose distance differs by more than this from the gap
// between the shapes along its direction is wrong: the first phase can
// stop on a support point it met before and call overlapping shapes apart.
constexpr btScalar kGapAgreement = 0.001f;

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
// Counts the support queries, one per solver iteration.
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
        ++m_iQueries;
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

    int Queries() const { return m_iQueries; }

private:
    const EmCollShapeConvex* m_pShape;
    KoVector3 m_vScale;
    mutable int m_iQueries = 0;
};

// A placed shape.
struct Placed {
    const SupportShape& shape;
    const btTransform& place;

    // The world point of the shape farthest along the world direction.
    btVector3 Support(const btVector3& dir) const
    {
        return place(shape.localGetSupportingVertexWithoutMargin(place.getBasis().transpose() * dir));
    }
    // The middle of the shape's local box, in the world: the origin of a
    // primitive, the middle of a mesh triangle.
    btVector3 Centre() const
    {
        btVector3 centre;
        for (int i = 0; i < 3; ++i) {
            btVector3 axis(0, 0, 0);
            axis[i] = 1;
            centre[i] = (shape.localGetSupportingVertexWithoutMargin(axis)[i] +
                         shape.localGetSupportingVertexWithoutMargin(-axis)[i]) * btScalar(0.5);
        }
        return place(centre);
    }
};

// How far A must move along the unit direction n to clear B.
btScalar Separation(const Placed& a, const Placed& b, const btVector3& n)
{
    return n.dot(b.Support(n)) - n.dot(a.Support(-n));
}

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

// Whether a separation holds: the gap between the shapes along the line
// between its witnesses is its distance.
bool Apart(const Placed& a, const Placed& b, const btGjkEpaSolver2::sResults& solved)
{
    btVector3 n = solved.witnesses[1] - solved.witnesses[0];
    const btScalar length = n.length();
    if (!(length > 0))
        return false;
    n /= length;
    return btFabs(Separation(a, b, -n) + length) <= kGapAgreement;
}

enum class Answer { kSeparated, kPenetration, kFailed };

// One query from the search direction `guess`: the first phase alone, and
// for shapes that overlap both phases, counting the support queries of each
// run. A separation that does not hold leaves its claimed gap in
// *falseGap.
Answer Solve(const Placed& a, const Placed& b, const btVector3& guess, EmCollisionGjkEpa_Bullet::sResults& results,
             btVector3* falseGap)
{
    btGjkEpaSolver2::sResults solved;
    int before = a.shape.Queries();
    const bool separated = btGjkEpaSolver2::Distance(&a.shape, a.place, &b.shape, b.place, -guess, solved);
    results.gjk_iterations += a.shape.Queries() - before;
    if (separated) {
        if (Apart(a, b, solved))
            return Answer::kSeparated;
        *falseGap = solved.witnesses[1] - solved.witnesses[0];
        return Answer::kFailed;
    }
    before = a.shape.Queries();
    const bool penetrating = btGjkEpaSolver2::Penetration(&a.shape, a.place, &b.shape, b.place, guess, solved, false);
    results.epa_iterations += a.shape.Queries() - before;
    results.status = solved.status;
    results.witnesses[0] = FromBullet(solved.witnesses[0]);
    results.witnesses[1] = FromBullet(solved.witnesses[1]);
    results.normal = FromBullet(solved.normal);
    results.depth = -solved.distance;
    return penetrating ? Answer::kPenetration : Answer::kFailed;
}

// Whether the answer's depth is the distance the shapes must move apart
// along the normal it gives (from A's witness to B's). A normal the wrong
// way round would need the shapes' whole width.
bool Agrees(const Placed& a, const Placed& b, const EmCollisionGjkEpa_Bullet::sResults& results)
{
    btVector3 n = ToBullet(results.witnesses[1] - results.witnesses[0]);
    const btScalar length = n.length();
    if (!(length > 0))
        return false; // no direction to check it by
    n /= length;
    return btFabs(Separation(a, b, n) - results.depth) <= kDepthAgreement;
}

} // namespace

bool EmCollisionGjkEpa_Bullet::Collide(const EmCollShapeConvex* shapeA, const KoMatrix44& transA,
                                       const EmCollShapeConvex* shapeB, const KoMatrix44& transB, sResults& results)
{
    KoVector3 scaleA, scaleB;
    const btTransform placeA = ToBullet(transA, scaleA);
    const btTransform placeB = ToBullet(transB, scaleB);
    const SupportShape supportA(shapeA, scaleA);
    const SupportShape supportB(shapeB, scaleB);
    const Placed a{supportA, placeA};
    const Placed b{supportB, placeB};
    results.gjk_iterations = 0;
    results.epa_iterations = 0;

    // The solver's search starts best along the line between the shapes'
    // middles. An answer that does not hold is asked again from each axis
    // in turn, then along the gap a wrong separation claimed and against
    // it; an overlap that no start answers is refused rather than answered
    // wrongly.
    btVector3 falseGap(0, 0, 0);
    const btVector3 axes[4] = {b.Centre() - a.Centre(), btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
    for (int attempt = 0; attempt < 6; ++attempt) {
        const btVector3 guess = attempt < 4 ? axes[attempt] : attempt == 4 ? falseGap : -falseGap;
        if (!(guess.length2() > 0))
            continue; // the middles meet, or no separation was wrong
        switch (Solve(a, b, guess, results, &falseGap)) {
        case Answer::kSeparated:
            return false;
        case Answer::kPenetration:
            if (Agrees(a, b, results))
                return true;
            break;
        case Answer::kFailed:
            break;
        }
    }
    return false;
}
