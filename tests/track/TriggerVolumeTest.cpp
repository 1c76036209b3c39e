/*
 * Exercises the trigger shapes that karts set off, by writing their public fields directly or
 * through Create, then calling Hit, Move, ReSize, Rotate and Draw and reading the fields back. Hit
 * takes the new position first and the old one second; the plane needs both ends of the step, the
 * box uses the old one only to notice leaving, and the cylinder ignores it. Results come back in
 * three places: the return value, the kHit bit in m_Flags and, for the plane, m_bForwards. Many
 * tests therefore seed a flag with the wrong value first, so that a Hit which failed to write it,
 * or wrote it when it should not, shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NavTestTrack.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/maths/KoMatrix33.h"
#include "track/triggers/TriggerBox.h"
#include "track/triggers/TriggerCylinder.h"
#include "track/triggers/TriggerPlane.h"
#include "track/triggers/TriggerSphere.h"

namespace {

// A gate 20 wide and 10 high standing on the origin in the plane z = 0,
// facing +z, wound as the game winds its gates: bottom right, bottom left,
// top left, top right (left being +x for a gate facing +z).
std::unique_ptr<TriggerPlane> Gate()
{
    auto plane = std::make_unique<TriggerPlane>();
    plane->m_Vertices[0] = KoVector3(-10, 0, 0);
    plane->m_Vertices[1] = KoVector3(10, 0, 0);
    plane->m_Vertices[2] = KoVector3(10, 10, 0);
    plane->m_Vertices[3] = KoVector3(-10, 10, 0);
    // The normal is written by hand because nothing here derives it from the corners, and it has
    // to agree with their winding. m_Position stays at the origin, the middle of the bottom edge,
    // which the editing test relies on.
    plane->m_Normal = KoVector3(0, 0, 1);
    return plane;
}

// m_Flags holds the shape's kind as well as the hit bit, so the bit has to be masked out rather
// than the whole word compared.
bool HitBit(const TriggerBase& t) { return (t.m_Flags & TriggerBase::kHit) != 0; }

TEST(TriggerVolumeTest, APlaneHitsStepsThatCrossItInsideItsEdges)
{
    struct Case {
        const char* what;
        KoVector3 from, to;
        bool hit, forwards;
    };
    // A point on the plane counts as in front of it. So z = 1 to 0 is no crossing while 0 to -1 is
    // one, and a kart that stops exactly on the plane and then drives on is hit once, not twice.
    // The rows beside and over the gate show that the direction is written for a crossing outside
    // the edges too. The slanting step meets the plane halfway, at (0, 5, 0), although both its
    // ends lie far beyond the gate's sides.
    const Case cases[] = {
        {"front to behind", {0, 5, 1}, {0, 5, -1}, true, false},
        {"behind to front", {0, 5, -1}, {0, 5, 1}, true, true},
        {"from on the plane to behind", {0, 5, 0}, {0, 5, -1}, true, false},
        {"from behind to on the plane", {0, 5, -1}, {0, 5, 0}, true, true},
        {"through the bottom edge", {0, 0, -1}, {0, 0, 1}, true, true},
        {"through a corner", {10, 10, 1}, {10, 10, -1}, true, false},
        {"beside the gate, behind to front", {10.5f, 5, -1}, {10.5f, 5, 1}, false, true},
        {"over the gate, front to behind", {0, 10.5f, 1}, {0, 10.5f, -1}, false, false},
        {"slanting through", {-30, 5, -3}, {30, 5, 3}, true, true},
        {"parallel in front", {0, 5, 1}, {3, 5, 2}, false, false},
        {"parallel behind", {0, 5, -1}, {3, 5, -2}, false, false},
        {"along the plane", {0, 5, 0}, {3, 5, 0}, false, false},
        {"from in front to on the plane", {0, 5, 1}, {0, 5, 0}, false, false},
    };
    for (const Case& c : cases) {
        auto gate = Gate();
        // The opposite of what the test must leave, to see both set.
        gate->m_bForwards = !c.forwards;
        gate->m_Flags |= c.hit ? 0 : TriggerBase::kHit;
        EXPECT_EQ(gate->Hit(c.to, c.from), c.hit) << c.what;
        EXPECT_EQ(gate->m_bForwards, c.forwards) << c.what;
        EXPECT_EQ(HitBit(*gate), c.hit) << c.what;
        // The kind must survive both the setting and the clearing of the hit bit.
        EXPECT_EQ(gate->GetKind(), TriggerBase::kKindPlane) << c.what;
    }
}

TEST(TriggerVolumeTest, APlaneWithAnEdgeOfNoLengthIsNeverHit)
{
    auto gate = Gate();
    // The corners left over form a triangle, and the step crosses at (5, 1, 0), inside it, since
    // the sloping edge is at y = 2.5 there. The miss thus comes from the edge without length and
    // not from the point lying outside. The direction is still written: front to behind turns the
    // seeded true into false.
    gate->m_Vertices[2] = gate->m_Vertices[1];
    gate->m_bForwards = true;
    EXPECT_FALSE(gate->Hit(KoVector3(5, 1, -1), KoVector3(5, 1, 1)));
    EXPECT_FALSE(gate->m_bForwards);
}

// Inside fires on every check, faces included; leaving clears the hit bit
// once, after which checks outside leave the flags alone; the direction is
// never touched.
TEST(TriggerVolumeTest, ABoxHitsWhileThePointIsInsideAndClearsItsBitOnLeaving)
{
    TriggerBox box;
    box.m_aabb.m_WorldMin = KoVector3(0, 0, 0);
    box.m_aabb.m_WorldMax = KoVector3(10, 10, 10);
    const KoVector3 inside(5, 5, 5), outside(5, 5, 11);
    // The constructor leaves this true, so false is the value that would expose a Hit writing it.
    box.m_bForwards = false;
    EXPECT_TRUE(box.Hit(inside, outside));
    EXPECT_TRUE(box.Hit(inside, inside));
    EXPECT_TRUE(HitBit(box));
    for (const KoVector3& face : {KoVector3(0, 5, 5), KoVector3(10, 10, 10), KoVector3(5, 0, 10)})
        EXPECT_TRUE(box.Hit(face, outside)) << face.x << " " << face.y << " " << face.z;
    // Both ends of this step are outside, so the bit set by the earlier hits must remain.
    EXPECT_FALSE(box.Hit(KoVector3(10.01f, 5, 5), outside));
    EXPECT_TRUE(HitBit(box)) << "neither end inside: the flags stay";

    EXPECT_FALSE(box.Hit(outside, inside));
    EXPECT_FALSE(HitBit(box));
    // Set by hand, because the step before has just cleared it and a bit left alone could not
    // otherwise be told from one cleared again.
    box.m_Flags |= TriggerBase::kHit;
    EXPECT_FALSE(box.Hit(outside, outside));
    EXPECT_TRUE(HitBit(box)) << "only the step that leaves clears the bit";
    EXPECT_FALSE(box.m_bForwards);
    // The local pair is not what the test reads.
    box.m_aabb.m_Min = KoVector3(100, 100, 100);
    EXPECT_TRUE(box.Hit(inside, inside));
}

TEST(TriggerVolumeTest, ACylinderHitsOnItsAxisSpanWithinItsRadiusFromTheNewPositionOnly)
{
    TriggerCylinder cylinder;
    cylinder.m_Position = KoVector3(0, 0, 0);
    cylinder.m_EndPoint = KoVector3(0, 10, 0);
    cylinder.m_Radius = 2.0f;
    struct Case {
        KoVector3 point;
        bool hit;
    };
    // The radius and both end caps are inclusive: (2, 5, 0) and (0, 10, 0) hit. The last row tells
    // a round section from a square one: 1.5 is below the radius on each axis, but the distance is
    // about 2.12.
    const Case cases[] = {
        {{0, 5, 0}, true},  {{2, 5, 0}, true},      {{0, 5, -2}, true},  {{1, 0, 1}, true},
        {{0, 10, 0}, true}, {{2.01f, 5, 0}, false}, {{0, -0.01f, 0}, false}, {{0, 10.01f, 0}, false},
        {{1.5f, 5, 1.5f}, false},
    };
    for (const Case& c : cases) {
        // The old position does not count; the bit is cleared on every miss.
        cylinder.m_Flags |= TriggerBase::kHit;
        EXPECT_EQ(cylinder.Hit(c.point, KoVector3(0, 5, 0)), c.hit) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_EQ(HitBit(cylinder), c.hit);
    }
    // A tilted axis.
    cylinder.m_EndPoint = KoVector3(10, 10, 0);
    EXPECT_TRUE(cylinder.Hit(KoVector3(5, 5, 0), KoVector3(100, 0, 0)));
    // The nearest point on the axis is (2.5, 2.5, 0), about 3.54 away and so beyond the radius of
    // 2. The old position lies on the axis and still does not count.
    EXPECT_FALSE(cylinder.Hit(KoVector3(0, 5, 0), KoVector3(5, 5, 0)));
}

TEST(TriggerVolumeTest, ACylinderWithoutLengthAndASphereAreNeverHit)
{
    TriggerCylinder flat;
    flat.m_Radius = 5.0f;
    EXPECT_FALSE(flat.Hit(KoVector3(0, 0, 0), KoVector3(0, 0, 0)));
    TriggerSphere sphere;
    sphere.m_Radius = 100.0f;
    // Set beforehand so that a Hit that cleared the bit on a miss, as the cylinder's does, would
    // be noticed.
    sphere.m_Flags |= TriggerBase::kHit;
    EXPECT_FALSE(sphere.Hit(KoVector3(0, 0, 0), KoVector3(1, 0, 0)));
    EXPECT_EQ(sphere.m_Flags, TriggerBase::kKindSphere | TriggerBase::kHit) << "inert";
    sphere.Move(1, 2, 3);
    sphere.ReSize(1, 2, 3);
    EXPECT_EQ(sphere.m_Radius, 100.0f);
    EXPECT_EQ(sphere.m_Position, KoVector3(0, 0, 0));
}

TEST(TriggerVolumeTest, ConstructedShapesHoldTheirKindsAndDefaults)
{
    TriggerBox box;
    // Comparing the whole word also proves that the hit bit starts clear.
    EXPECT_EQ(box.m_Flags, TriggerBase::kKindBox);
    // The local pair starts inside out, minimum above maximum, and so encloses nothing, while the
    // world pair starts as a single point at the origin.
    EXPECT_EQ(box.m_aabb.m_Min, KoVector3(1000000, 1000000, 1000000));
    EXPECT_EQ(box.m_aabb.m_Max, KoVector3(-1000000, -1000000, -1000000));
    EXPECT_EQ(box.m_aabb.m_WorldMin, KoVector3(0, 0, 0));
    EXPECT_EQ(box.m_aabb.m_WorldMax, KoVector3(0, 0, 0));
    TriggerCylinder cylinder;
    EXPECT_EQ(cylinder.m_Flags, TriggerBase::kKindCylinder);
    for (const TriggerBase* t : {static_cast<TriggerBase*>(&box), static_cast<TriggerBase*>(&cylinder)}) {
        EXPECT_TRUE(t->m_bForwards);
        EXPECT_FALSE(t->m_bDontDeleteEvents);
        EXPECT_EQ(t->m_pEvents, nullptr);
    }
}

// Created at a waypoint of a ring driven anticlockwise from +x: at +x the
// track runs toward +z.
TEST(TriggerVolumeTest, ShapesCreatedAtAPointTakeTheClosestWaypointsFrame)
{
    TestNav nav(ModelOf(RingTrack(16, 100.0f)));
    nav.Nav()->FixupPointers();
    const KoVector3 at(100, 0, 0);

    TriggerPlane plane;
    plane.Create(&at);
    EXPECT_EQ(plane.m_Position, at);
    EXPECT_NEAR(plane.m_Normal.z, 1.0f, 1e-4f);
    // The gate reaches 20 to each side of the waypoint, which puts corner 1 at x = 100 + 20 = 120.
    EXPECT_NEAR((plane.m_Vertices[1] - plane.m_Vertices[0]).GetLength().v, 40.0f, 1e-3f);
    EXPECT_NEAR((plane.m_Vertices[2] - plane.m_Vertices[1]).y, 22.0f, 1e-3f);
    EXPECT_NEAR(plane.m_Vertices[1].x, 120.0f, 1e-3f) << "the side, up x forward, is +x here";
    // The gate it stands up is hit by a kart driving through it.
    EXPECT_TRUE(plane.Hit(KoVector3(100, 1, 1), KoVector3(100, 1, -1)));
    EXPECT_TRUE(plane.m_bForwards);

    TriggerBox box;
    box.Create(&at);
    // The box extends 15 each way from the point on the ground axes, but rises 20 from it instead
    // of being centred in height.
    EXPECT_NEAR(box.m_aabb.m_WorldMin.x, 85.0f, 1e-3f);
    EXPECT_NEAR(box.m_aabb.m_WorldMax.x, 115.0f, 1e-3f);
    EXPECT_NEAR(box.m_aabb.m_WorldMin.y, 0.0f, 1e-3f);
    EXPECT_NEAR(box.m_aabb.m_WorldMax.y, 20.0f, 1e-3f);
    EXPECT_NEAR(box.m_aabb.m_WorldMin.z, -15.0f, 1e-3f);
    // Hit reads only the world pair, so Create has to fill both pairs with the same bounds.
    EXPECT_EQ(box.m_aabb.m_Min, box.m_aabb.m_WorldMin);
    EXPECT_EQ(box.m_aabb.m_Max, box.m_aabb.m_WorldMax);

    TriggerCylinder cylinder;
    cylinder.Create(&at);
    EXPECT_EQ(cylinder.m_Radius, 5.0f);
    EXPECT_NEAR(cylinder.m_EndPoint.y, 20.0f, 1e-4f);

    // Without navigation only the position is taken.
    Navigation::SetNavigation(nullptr);
    TriggerPlane lost;
    lost.Create(&at);
    EXPECT_EQ(lost.m_Position, at);
    // A normal still at zero shows that no frame was taken.
    EXPECT_EQ(lost.m_Normal, KoVector3(0, 0, 0));
}

TEST(TriggerVolumeTest, EditingMovesResizesAndRotatesEachShape)
{
    auto gate = Gate();
    gate->Move(4, 2, 99); // along the bottom edge by 2, up by 1; dz ignored
    EXPECT_EQ(gate->m_Vertices[0], KoVector3(-8, 1, 0));
    EXPECT_EQ(gate->m_Position, KoVector3(2, 1, 0));
    // The move left the gate at x -8 to 12 and y 1 to 11. Half of the 4 goes to each side, giving
    // -10 to 14, and the bottom edge stays at y = 1.
    gate->ReSize(4, 6, 99); // 4 wider, top 3 higher
    EXPECT_EQ(gate->m_Vertices[0], KoVector3(-10, 1, 0));
    EXPECT_EQ(gate->m_Vertices[1], KoVector3(14, 1, 0));
    EXPECT_EQ(gate->m_Vertices[2], KoVector3(14, 14, 0));
    EXPECT_EQ(gate->m_Vertices[3], KoVector3(-10, 14, 0));

    // A quarter turn about y: x goes to -z, z to x.
    const KoMatrix33 quarter(KoVector3(0, 0, -1), KoVector3(0, 1, 0), KoVector3(1, 0, 0));
    gate->Rotate(&quarter);
    EXPECT_EQ(gate->m_Normal, KoVector3(1, 0, 0));
    // The turn is about m_Position, (2, 1, 0): corner 1 was 12 away along x, and that offset
    // becomes 12 along -z.
    EXPECT_EQ(gate->m_Vertices[1], KoVector3(2, 1, -12));

    TriggerBox box;
    box.m_Position = KoVector3(0, 0, 0);
    box.m_aabb.m_WorldMin = KoVector3(0, 0, 0);
    box.m_aabb.m_WorldMax = KoVector3(2, 2, 4);
    // Unlike the gate, the box takes the full amount on each side, so x 0 to 2 becomes -1 to 3.
    box.ReSize(1, 1, 1); // the height grows upwards only
    EXPECT_EQ(box.m_aabb.m_WorldMin, KoVector3(-1, 0, -1));
    EXPECT_EQ(box.m_aabb.m_WorldMax, KoVector3(3, 3, 5));
    box.Rotate(&quarter);
    // The turn is about m_Position and not the box's centre. Since x goes to -z, the old x range
    // of -1 to 3 becomes z from -3 to 1, with its ends swapped to keep the minimum below the
    // maximum.
    EXPECT_EQ(box.m_aabb.m_WorldMin, KoVector3(-1, 0, -3));
    EXPECT_EQ(box.m_aabb.m_WorldMax, KoVector3(5, 3, 1));
    box.Move(1, 1, 1);
    EXPECT_EQ(box.m_aabb.m_Min, KoVector3(0, 1, -2));
    // Moving a box shifts its bounds by the full step but leaves m_Position behind, unlike the
    // gate and the cylinder.
    EXPECT_EQ(box.m_Position, KoVector3(0, 0, 0));

    TriggerCylinder cylinder;
    cylinder.m_EndPoint = KoVector3(0, 4, 0);
    cylinder.m_Radius = 1.0f;
    cylinder.ReSize(-1, 2, 0);
    EXPECT_EQ(cylinder.m_Radius, 0.5f) << "not below half a metre";
    // The added height moves only the end point; Move below carries both ends of the axis.
    EXPECT_EQ(cylinder.m_EndPoint, KoVector3(0, 6, 0));
    cylinder.Move(1, 0, 0);
    EXPECT_EQ(cylinder.m_Position, KoVector3(1, 0, 0));
    EXPECT_EQ(cylinder.m_EndPoint, KoVector3(1, 6, 0));
}

TEST(TriggerVolumeTest, EachShapeDrawsItsLines)
{
    Debug_InitDebugPrims(false);
    // The lambda below reads batch 0, so the drawing has to be directed there first.
    Debug_SetBatch(0);
    auto lines = [](TriggerBase& t) {
        // The count builds up across draws, so it is reset to measure one shape alone; two
        // vertices make one line.
        s3dLines[0].vertsUsed = 0;
        t.Draw();
        return s3dLines[0].vertsUsed / 2;
    };
    // The temporary gate lives until the end of the full expression, so the reference stays valid
    // while it draws.
    EXPECT_EQ(lines(*Gate()), 7u) << "four edges, two diagonals and the normal";
    TriggerBox box;
    EXPECT_EQ(lines(box), 12u);
    TriggerCylinder cylinder;
    cylinder.m_EndPoint = KoVector3(0, 5, 0);
    cylinder.m_Radius = 1.0f;
    EXPECT_EQ(lines(cylinder), 30u) << "two circles of ten and ten joining lines";
    TriggerSphere sphere;
    EXPECT_EQ(lines(sphere), 0u);
    Debug_DeleteDebugPrims();
}

} // namespace
