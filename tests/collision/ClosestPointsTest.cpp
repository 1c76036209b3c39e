#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CollisionTestCache.h"
#include "PenetrationQuery.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/narrowphase/EmCollisionGJK.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmSimplex.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using Contact = GjkContact;

// Two owned shapes placed by two transforms, solved once.
class Penetration : public CollisionTest {
protected:
    std::vector<Contact> Solve(EmCollShapeConvex& a, const KoMatrix44& ta, EmCollShapeConvex& b,
                               const KoMatrix44& tb)
    {
        return SolvePenetration(a, ta, &m_objA, b, tb, &m_objB);
    }
    // One contact of the given depth and normal, the normal being the unit
    // direction between the witnesses.
    void ExpectContact(const std::vector<Contact>& contacts, float depth, const KoVector3& normal)
    {
        ASSERT_EQ(contacts.size(), 1u);
        const Contact& c = contacts[0];
        EXPECT_EQ(c.a, &m_objA);
        EXPECT_EQ(c.b, &m_objB);
        EXPECT_NEAR(c.depth, depth, 1e-3f);
        EXPECT_VEC3_NEAR(c.normal, normal.x, normal.y, normal.z, 1e-3f);
        const KoVector3 between = c.onB - c.onA;
        EXPECT_NEAR(between.GetLength().v, c.depth, 1e-3f);
        EXPECT_NEAR(c.normal.GetLengthSquared().v, 1.0f, 1e-6f);
        EXPECT_NEAR(c.normal.DotProduct(between).v, between.GetLength().v, 1e-5f);
    }

    EmCollisionObjSetup m_setup{1};
    EmCollisionObject m_objA{&m_setup};
    EmCollisionObject m_objB{&m_setup};
};

TEST_F(Penetration, ShallowOverlapsMakeNoContactAndDeeperOnesOne)
{
    EmCollShapeBox a(KoVector3(1, 1, 1)), b(KoVector3(1, 1, 1));
    const uint32_t solves = EmCollisionGJK::ms_uUpdatesThisFrame;
    EXPECT_TRUE(Solve(a, Translation(0, 0, 0), b, Translation(0, 1.9995f, 0)).empty());
    EXPECT_TRUE(Solve(a, Translation(0, 0, 0), b, Translation(0, 3, 0)).empty());
    EXPECT_EQ(EmCollisionGJK::ms_uUpdatesThisFrame, solves + 2);
    // B above A: A's witness is on its top face, B's on its bottom face.
    ExpectContact(Solve(a, Translation(0, 0, 0), b, Translation(0.3f, 1.5f, 0.2f)), 0.5f, KoVector3(0, -1, 0));
    ExpectContact(Solve(a, Translation(0, 0, 0), b, Translation(0, 1.99f, 0)), 0.01f, KoVector3(0, -1, 0));
}

TEST_F(Penetration, HandComputedDepthsAndNormals)
{
    EmCollShapeBox box(KoVector3(1, 1, 1));
    EmCollShapeSphere sphere(1.0f);
    EmCollShapeCylinder cylinder(0.5f, 1.0f);
    // A sphere resting 0.2 deep on the box's top: pushed up.
    ExpectContact(Solve(sphere, Translation(0, 1.8f, 0), box, Translation(0, 0, 0)), 0.2f, KoVector3(0, 1, 0));
    // An upright cylinder 0.1 into the box's side.
    ExpectContact(Solve(cylinder, Translation(1.4f, 0, 0), box, Translation(0, 0, 0)), 0.1f, KoVector3(1, 0, 0));

    // A box turned 45 degrees about z stands on an edge 0.1 into the box
    // below (shorter along z, so that no faces lie in one plane).
    KoMatrix44 turned;
    turned.SetToZRotation(3.14159265f / 4);
    turned.SetTranslation(KoVector3(0, 1 + std::sqrt(2.0f) - 0.1f, 0));
    EmCollShapeBox edge(KoVector3(1, 1, 0.5f));
    ExpectContact(Solve(edge, turned, box, Translation(0, 0, 0)), 0.1f, KoVector3(0, 1, 0));
    EmCollShapeBox top(KoVector3(1, 1, 1));

    // A unit box stretched to half height 2 by its transform, 0.1 into the
    // box below.
    KoMatrix44 stretched = Translation(0, 2.9f, 0);
    stretched.Scale(KoVector3(1, 2, 1));
    ExpectContact(Solve(top, stretched, box, Translation(0, 0, 0)), 0.1f, KoVector3(0, 1, 0));
    // Stretched and turned a quarter about x: the long axis along z.
    KoMatrix44 lying;
    lying.SetToXRotation(3.14159265f / 2);
    lying.Scale(KoVector3(1, 2, 1));
    lying.SetTranslation(KoVector3(0, 0, 2.9f));
    ExpectContact(Solve(top, lying, box, Translation(0, 0, 0)), 0.1f, KoVector3(0, 0, 1));
}

// Simplex vertices with the points of A and B that made them: A's point is
// w + (10, 0, 0), B's is (10, 0, 0).
void Add(EmSimplex& s, const KoVector3& w)
{
    s.AddVertex(w, w + KoVector3(10, 0, 0), KoVector3(10, 0, 0));
}

TEST(Simplex, ASegmentWhoseClosestPointIsItsEndKeepsOnlyThatEnd)
{
    EmSimplex s;
    EXPECT_FALSE(s.UpdateClosest());
    Add(s, KoVector3(3, 1, 0));
    Add(s, KoVector3(1, 1, 0));
    EXPECT_TRUE(s.UpdateClosest());
    EXPECT_EQ(s.m_uNumVerts, 1u);
    EXPECT_EQ(s.m_simplexVertW[0], KoVector3(1, 1, 0));
    EXPECT_VEC3_NEAR(s.m_vCurrentV, 1, 1, 0, 1e-6f);
    EXPECT_VEC3_NEAR(s.m_vCurrSupportA, 11, 1, 0, 1e-6f);

    // Crossing the origin's perpendicular: both ends support the point.
    EmSimplex t;
    Add(t, KoVector3(-1, 1, 0));
    Add(t, KoVector3(3, 1, 0));
    EXPECT_TRUE(t.UpdateClosest());
    EXPECT_EQ(t.m_uNumVerts, 2u);
    EXPECT_VEC3_NEAR(t.m_vCurrentV, 0, 1, 0, 1e-6f);
}

TEST(Simplex, ATriangleClosestOnEdgeBCMovesCIntoTheSlotOfA)
{
    EmSimplex s;
    const KoVector3 a(0, 3, 0), b(-1, 1, 0), c(1, 1, 0);
    Add(s, a);
    Add(s, b);
    Add(s, c);
    EXPECT_TRUE(s.UpdateClosest());
    EXPECT_EQ(s.m_uNumVerts, 2u);
    EXPECT_EQ(s.m_simplexVertW[0], c);
    EXPECT_EQ(s.m_simplexVertW[1], b);
    EXPECT_VEC3_NEAR(s.m_vCurrentV, 0, 1, 0, 1e-6f);
    EXPECT_VEC3_NEAR(s.m_vCurrSupportB, 10, 0, 0, 1e-6f);
}

TEST(Simplex, ClosestPointTriangleRegions)
{
    const KoVector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case {
        KoVector3 p, closest;
        bool usedA, usedB, usedC;
    };
    const Case cases[] = {
        {{-1, -1, 2}, {0, 0, 0}, true, false, false},   // beyond a
        {{5, -1, 0}, {4, 0, 0}, false, true, false},    // beyond b
        {{-1, 5, 0}, {0, 4, 0}, false, false, true},    // beyond c
        {{2, -3, 1}, {2, 0, 0}, true, true, false},     // edge ab
        {{-3, 2, 0}, {0, 2, 0}, true, false, true},     // edge ac
        {{3, 3, -2}, {2, 2, 0}, false, true, true},     // edge bc
        {{1, 1, 7}, {1, 1, 0}, true, true, true},       // face
    };
    for (const Case& k : cases) {
        EmBaryCentrics bc;
        EXPECT_TRUE(EmSimplex::ClosestPointTriangle(k.p, a, b, c, bc));
        EXPECT_VEC3_NEAR(bc.m_vClosestPontOnSimplex, k.closest.x, k.closest.y, k.closest.z, 1e-6f);
        EXPECT_EQ(bc.m_bVertexUsed[0], k.usedA);
        EXPECT_EQ(bc.m_bVertexUsed[1], k.usedB);
        EXPECT_EQ(bc.m_bVertexUsed[2], k.usedC);
        const KoVector3 recombined = a * bc.m_fCoords[0] + b * bc.m_fCoords[1] + c * bc.m_fCoords[2];
        EXPECT_VEC3_NEAR(recombined, k.closest.x, k.closest.y, k.closest.z, 1e-6f);
    }
}

// Triangles of no area still give a point on them with finite coordinates
// that sum to 1.
TEST(Simplex, TrianglesWithoutAreaGiveFiniteAnswers)
{
    const KoVector3 p(1, 2, 3);
    const KoVector3 triangles[][3] = {
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},   // a point
        {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}},   // collinear
        {{0, 0, 0}, {0, 0, 0}, {4, 0, 0}},   // two vertices the same
        {{3, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& t : triangles) {
        EmBaryCentrics bc;
        EmSimplex::ClosestPointTriangle(p, t[0], t[1], t[2], bc);
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(bc.m_fCoords[i].v));
            EXPECT_GE(bc.m_fCoords[i].v, 0.0f);
            sum += bc.m_fCoords[i].v;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        const KoVector3 q = bc.m_vClosestPontOnSimplex;
        const KoVector3 on = t[0] * bc.m_fCoords[0] + t[1] * bc.m_fCoords[1] + t[2] * bc.m_fCoords[2];
        EXPECT_VEC3_NEAR(q, on.x, on.y, on.z, 1e-6f);
    }
    EmSimplex s;
    Add(s, KoVector3(1, 1, 1));
    Add(s, KoVector3(2, 2, 2));
    Add(s, KoVector3(3, 3, 3));
    EXPECT_TRUE(s.UpdateClosest());
    EXPECT_VEC3_NEAR(s.m_vCurrentV, 1, 1, 1, 1e-6f);
    EXPECT_EQ(s.m_uNumVerts, 1u);
}

TEST(Simplex, TetrahedraAroundTheOriginFlatAndBeyondAFace)
{
    EmSimplex inside;
    for (const KoVector3& w : {KoVector3(1, -1, -1), KoVector3(-1, -1, -1), KoVector3(0, 2, -1), KoVector3(0, 0, 2)})
        Add(inside, w);
    inside.m_vCurrSupportA = KoVector3(7, 7, 7);
    EXPECT_TRUE(inside.UpdateClosest());
    EXPECT_EQ(inside.m_vCurrentV, KoVector3(0, 0, 0));
    EXPECT_EQ(inside.m_uNumVerts, 4u);
    EXPECT_EQ(inside.m_vCurrSupportA, KoVector3(7, 7, 7)); // nothing else changes

    EmSimplex flat;
    for (const KoVector3& w : {KoVector3(1, 1, 1), KoVector3(3, 1, 1), KoVector3(1, 3, 1), KoVector3(2, 2, 1)})
        Add(flat, w);
    flat.m_vCurrentV = KoVector3(5, 5, 5);
    EXPECT_FALSE(flat.UpdateClosest());
    EXPECT_EQ(flat.m_vCurrentV, KoVector3(5, 5, 5));
    EXPECT_EQ(flat.m_uNumVerts, 4u);

    // The origin beyond face acd only: the answer maps onto a, c and d.
    const KoVector3 a(1, 1, -1), b(1, 3, 1), c(1, 1, 2), d(-2, 1, 0);
    EmBaryCentrics bc;
    EXPECT_TRUE(EmSimplex::ClosestPointTetrahedron(KoVector3(0, 0, 0), a, b, c, d, bc));
    EXPECT_FALSE(bc.m_bVertexUsed[1]);
    EXPECT_EQ(bc.m_fCoords[1].v, 0.0f);
    const KoVector3 recombined = a * bc.m_fCoords[0] + c * bc.m_fCoords[2] + d * bc.m_fCoords[3];
    EXPECT_VEC3_NEAR(recombined, bc.m_vClosestPontOnSimplex.x, bc.m_vClosestPontOnSimplex.y,
                     bc.m_vClosestPontOnSimplex.z, 1e-5f);
    EXPECT_NEAR(bc.m_vClosestPontOnSimplex.y, 1.0f, 1e-5f); // face acd lies in y = 1
}

} // namespace
