/*
 * Tests the primitive collision shapes, box, sphere and cylinder, together with the behaviour they
 * share through their base classes. Bounds are checked by passing a transform to UpdateAABB and
 * comparing both corner pairs of the box it fills. Support vertices and inertia are compared with
 * values worked out by hand, and a small convex shape defined here exercises the generic bounds
 * that go over a vertex list. The last tests cover the cache slot a shape takes on construction
 * and gives back on destruction, and the override bits stored beside its index.
 */
#include "collision/shapes/EmCollShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CollisionTestCache.h"
#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"

namespace {

using EmCollShapeTest = CollisionTest;

// 45 degrees about z, 90 degrees about x, exactly as far as floats go.
const float kCos45 = static_cast<float>(std::sqrt(0.5));
const KoMatrix44 kTurnZ45{KoVector4(kCos45, kCos45, 0, 0), KoVector4(-kCos45, kCos45, 0, 0), KoVector4(0, 0, 1, 0),
                          KoVector4(0, 0, 0, 1)};
// Puts a cylinder's height, which runs along y, onto the z axis. For a shape centred on the origin
// the direction of the turn makes no difference to its bounds.
const KoMatrix44 kTurnX90{KoVector4(1, 0, 0, 0), KoVector4(0, 0, 1, 0), KoVector4(0, -1, 0, 0), KoVector4(0, 0, 0, 1)};
const KoMatrix44& kIdentityMatrix = KoMatrix44Constants::g_IDENTITY;

void ExpectPairsEqual(const EmAABB& box)
{
    EXPECT_EQ(box.m_WorldMin, box.m_Min);
    EXPECT_EQ(box.m_WorldMax, box.m_Max);
}

TEST_F(EmCollShapeTest, PrimitiveBoundsUnderTransforms)
{
    struct Case {
        const char* what;
        std::unique_ptr<EmCollShape> shape;
        KoMatrix44 transform;
        KoVector3 min, max;
    };
    // The sphere's cube is widened to 1.001 first and turned afterwards: 1.001 * 1.41421 =
    // 1.41563. Adding the margin after the turn would give 1.41521, which the tolerance of 2e-5
    // below tells apart.
    const float diagonal = 1.41563f; // 1.001 (cos 45 + sin 45)
    Case cases[] = {
        {"box, identity: margin after the rotation", std::make_unique<EmCollShapeBox>(KoVector3(1, 2, 3)),
         kIdentityMatrix, KoVector3(-1.001f, -2.001f, -3.001f), KoVector3(1.001f, 2.001f, 3.001f)},
        {"box, moved", std::make_unique<EmCollShapeBox>(KoVector3(1, 1, 1)), Translation(10, -5, 0),
         KoVector3(8.999f, -6.001f, -1.001f), KoVector3(11.001f, -3.999f, 1.001f)},
        {"sphere, turned 45 degrees about z: the cube's box grows", std::make_unique<EmCollShapeSphere>(1.0f),
         kTurnZ45, KoVector3(-diagonal, -diagonal, -1.001f), KoVector3(diagonal, diagonal, 1.001f)},
        {"cylinder, upright", std::make_unique<EmCollShapeCylinder>(2.0f, 0.5f), kIdentityMatrix,
         KoVector3(-2.001f, -0.501f, -2.001f), KoVector3(2.001f, 0.501f, 2.001f)},
        {"cylinder, laid down about x: height along z", std::make_unique<EmCollShapeCylinder>(2.0f, 0.5f),
         kTurnX90, KoVector3(-2.001f, -2.001f, -0.501f), KoVector3(2.001f, 2.001f, 0.501f)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmAABB box;
        c.shape->UpdateAABB(c.transform, box);
        EXPECT_VEC3_NEAR(box.m_Min, c.min.x, c.min.y, c.min.z, 2e-5f);
        EXPECT_VEC3_NEAR(box.m_Max, c.max.x, c.max.y, c.max.z, 2e-5f);
        ExpectPairsEqual(box);
    }
}

TEST_F(EmCollShapeTest, BoxFarFromTheOriginKeepsTheEmptyBoxClamp)
{
    EmCollShapeBox box(KoVector3(1, 1, 1));
    EmAABB out;
    // The true minimum would be near 1999999, but the bounds start from an empty box whose minimum
    // is 1000000 and can only be lowered. The maximum starts far below and is raised normally, so
    // the resulting box is much too long in x but still contains the shape.
    box.UpdateAABB(Translation(2000000.0f, 0, 0), out);
    EXPECT_EQ(out.m_Min.x, 1000000.0f); // the empty box's minimum is never beaten
    EXPECT_EQ(out.m_Max.x, 2000000.0f + 1.001f);
    EXPECT_FLOAT_EQ(out.m_Min.y, -1.001f);
    ExpectPairsEqual(out);
}

TEST_F(EmCollShapeTest, BoxVerticesAreNumberedByTheirNegativeAxes)
{
    EmCollShapeBox box(KoVector3(1, 2, 3));
    ASSERT_EQ(box.GetNumVerts(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        KoVector3 v;
        box.GetLocalVertex(i, v);
        // Bits 0, 1 and 2 of the index make x, y and z negative. Vertex 5 has bits 0 and 2 set and
        // is (-1, 2, -3).
        EXPECT_EQ(v, KoVector3(i & 1 ? -1.0f : 1.0f, i & 2 ? -2.0f : 2.0f, i & 4 ? -3.0f : 3.0f)) << i;
    }
}

TEST_F(EmCollShapeTest, SupportVertices)
{
    EmCollShapeBox box(KoVector3(1, 2, 3));
    EmCollShapeSphere sphere(2.0f);
    EmCollShapeCylinder cylinder(2.0f, 0.5f);
    struct Case {
        const char* what;
        const EmCollShapeConvex* shape;
        KoVector3 direction, expected;
    };
    // A zero component counts as positive for the box and for the cylinder's height. The sphere
    // scales the unit direction: (0, 3, 4) has length 5 and gives 2 * (0, 0.6, 0.8). The cylinder
    // normalises x and z only, so (3, 0, -4) gives 2 * (0.6, -0.8) on the rim, and with no
    // sideways part it falls back to +x.
    const Case cases[] = {
        {"box, zero direction: all positive", &box, KoVector3(0, 0, 0), KoVector3(1, 2, 3)},
        {"box, mixed signs", &box, KoVector3(-0.5f, 0.0f, -1.0f), KoVector3(-1, 2, -3)},
        {"sphere, zero direction: the unit x axis, unscaled", &sphere, KoVector3(0, 0, 0), KoVector3(1, 0, 0)},
        {"sphere, along (0, 3, 4)", &sphere, KoVector3(0, 3, 4), KoVector3(0, 1.2f, 1.6f)},
        {"cylinder, zero direction: rim on +x, top", &cylinder, KoVector3(0, 0, 0), KoVector3(2, 0.5f, 0)},
        {"cylinder, straight down", &cylinder, KoVector3(0, -1, 0), KoVector3(2, -0.5f, 0)},
        {"cylinder, sideways", &cylinder, KoVector3(3, 0, -4), KoVector3(1.2f, 0.5f, -1.6f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KoVector3 v;
        c.shape->GetLocalSupporVert(c.direction, v);
        EXPECT_VEC3_NEAR(v, c.expected.x, c.expected.y, c.expected.z, 1e-6f);
    }
}

TEST_F(EmCollShapeTest, InertiaDiagonals)
{
    EmCollShapeBox box(KoVector3(1, 2, 3));
    EmCollShapeSphere sphere(2.0f);
    EmCollShapeCylinder cylinder(2.0f, 1.5f);
    struct Case {
        const char* what;
        const EmCollShape* shape;
        KoVector3 expected;
    };
    // With mass 12 the box's x entry is 12 / 12 * (16 + 36) = 52, from full sides rather than half
    // extents. The sphere gives 0.4 * 12 * 4 = 19.2. The cylinder gives 12 * 4 / 2 = 24 about its
    // y axis and 12 / 12 * (3 * 4 + 9) = 21 about the others.
    const Case cases[] = {
        {"box, sides 2, 4, 6", &box, KoVector3(52, 40, 20)},
        {"sphere", &sphere, KoVector3(19.2f, 19.2f, 19.2f)},
        {"cylinder, height 3", &cylinder, KoVector3(21, 24, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts negative so that a component the shape fails to write cannot pass for a result.
        KoVector3 inertia(-1.0f);
        c.shape->GetLocalInertia(12.0f, inertia);
        EXPECT_VEC3_NEAR(inertia, c.expected.x, c.expected.y, c.expected.z, 1e-4f);
    }
}

// A convex shape with an explicit vertex list and no bounds of its own.
class PointPair final : public EmCollShapeConvex {
public:
    // The count is free so that the same class can also stand for a shape without vertices.
    explicit PointPair(uint32_t count) : EmCollShapeConvex(true), m_count(count) {}
    void GetLocalInertia(float, KoVector3&) const override {}
    eEmCollShapeType GetType() const override { return eBOX_TYPE; }
    void DebugRender(uint32_t, const KoMatrix44&) const override {}
    uint32_t GetNumVerts() const override { return m_count; }
    void GetLocalVertex(uint32_t i, KoVector3& v) const override
    {
        v = i == 0 ? KoVector3(1, 0, 0) : KoVector3(-2, 3, -1);
    }
    void GetLocalSupporVert(const KoVector3&, KoVector3&) const override {}

private:
    uint32_t m_count;
};

TEST_F(EmCollShapeTest, GenericConvexBoundsHoldTheTransformedVerticesWithoutMargin)
{
    PointPair pair(2);
    EmAABB box;
    // The vertices move to (1, 10, 0) and (-2, 13, -1), and the box is taken over them per axis.
    // Exact comparison holds because this path adds no margin.
    pair.UpdateAABB(Translation(0, 10, 0), box);
    EXPECT_EQ(box.m_Min, KoVector3(-2, 10, -1));
    EXPECT_EQ(box.m_Max, KoVector3(1, 13, 0));
    ExpectPairsEqual(box);

    PointPair none(0);
    // The box still holds the previous result, so the call has to start afresh. Without vertices
    // it leaves the empty box, whose minimum lies above its maximum.
    none.UpdateAABB(Translation(0, 10, 0), box);
    EXPECT_EQ(box.m_Min, KoVector3(1000000.0f, 1000000.0f, 1000000.0f));
    EXPECT_EQ(box.m_Max, KoVector3(-1000000.0f, -1000000.0f, -1000000.0f));
}

TEST_F(EmCollShapeTest, ShapesHoldTheirCacheSlotForTheirLifetime)
{
    // Counted relative to what is in use already, so the test does not depend on an empty cache.
    const uint32_t inUse = SlotsInUse();
    uint32_t slot;
    {
        EmCollShapeSphere sphere(1.0f);
        slot = sphere.GetAABBIndex();
        EXPECT_TRUE(sphere.HasAABBSlot());
        EXPECT_LT(slot, Cache().GetNumSlots());
        EXPECT_EQ(SlotsInUse(), inUse + 1);
    }
    EXPECT_EQ(SlotsInUse(), inUse);
    EmCollShapeBox next(KoVector3(1, 1, 1));
    // The slot freed at the end of the block above is the one handed out next, so an index kept
    // after its shape is gone may soon refer to another shape's box.
    EXPECT_EQ(next.GetAABBIndex(), slot);
}

TEST_F(EmCollShapeTest, OverrideBitsShareTheWordWithTheSlotIndex)
{
    EmCollShapeBox box(KoVector3(1, 1, 1));
    // Read before the bits are touched, because the index shares a word with them. Setting or
    // clearing either bit must leave both the index and the other bit as they were.
    const uint32_t slot = box.GetAABBIndex();
    EXPECT_FALSE(box.IsCOMOverridden());
    EXPECT_FALSE(box.HasTransformOverride());
    box.SetOverrideCOM(true);
    box.SetTransformOverride(true);
    EXPECT_TRUE(box.IsCOMOverridden());
    EXPECT_TRUE(box.HasTransformOverride());
    EXPECT_EQ(box.GetAABBIndex(), slot);
    box.SetOverrideCOM(false);
    EXPECT_FALSE(box.IsCOMOverridden());
    EXPECT_TRUE(box.HasTransformOverride());
    EXPECT_EQ(box.GetAABBIndex(), slot);
}

} // namespace
