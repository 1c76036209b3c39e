/*
 * Tests how a shape group stores its children, bounds them, averages their centres of mass,
 * derives its inertia and frees them. The tests fill plain and attached groups through AddShape,
 * which hands the child over to the group, and compare the results with values worked out by hand.
 * Boxes live in slots of the shared cache, so a child's box can be read there and a leak shows as
 * slots still in use.
 */
#include "collision/shapes/EmCollShapeGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "../platform/AssertCounter.h"
#include "CollisionTestCache.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"

namespace {

using EmCollShapeGroupTest = CollisionTest;

const KoMatrix44& kIdentity = KoMatrix44Constants::g_IDENTITY;

std::vector<uint32_t> CapacitiesWhileFilling(EmCollShapeGroupBase& group, int children)
{
    std::vector<uint32_t> capacities{group.GetCapacity()};
    for (int i = 0; i < children; ++i) {
        group.AddShape(kIdentity, new EmCollShapeSphere(1.0f));
        if (capacities.back() != group.GetCapacity())
            capacities.push_back(group.GetCapacity());
    }
    return capacities;
}

TEST_F(EmCollShapeGroupTest, ChildListGrowsByHalfFromItsReservedCapacity)
{
    EmCollShapeGroup empty(0);
    // Growth adds half the capacity, rounded down: the first child takes 0 to 4, the 5th gives 6,
    // the 7th gives 9, the 10th gives 9 + 4 = 13, and the 13th just fits.
    EXPECT_EQ(CapacitiesWhileFilling(empty, 13), (std::vector<uint32_t>{0, 4, 6, 9, 13}));
    EmCollAttachedShapeGroup three(3);
    EXPECT_EQ(CapacitiesWhileFilling(three, 5), (std::vector<uint32_t>{3, 4, 6}));
    EXPECT_EQ(three.GetNumShapes(), 5u);
}

TEST_F(EmCollShapeGroupTest, BoxAndCentreOfMassOfAnOffsetChild)
{
    struct Case {
        const char* what;
        EmCollShapeGroupBase* group;
        KoVector3 min, max;
    };
    EmCollShapeGroup plain(1);
    EmCollAttachedShapeGroup attached(1);
    // Both boxes carry a margin of 0.001. The plain one spans 5 - 1.001 to 5 + 1.001; the attached
    // one reaches 2 * 1 + 0.001 each way, so the margin is not doubled and the offset of 5 drops
    // out.
    const Case cases[] = {
        {"plain: the child where it sits", &plain, KoVector3(3.999f, -1.001f, -1.001f),
         KoVector3(6.001f, 1.001f, 1.001f)},
        {"attached: twice the child, about the origin", &attached, KoVector3(-2.001f, -2.001f, -2.001f),
         KoVector3(2.001f, 2.001f, 2.001f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* child = new EmCollShapeBox(KoVector3(1, 1, 1));
        c.group->AddShape(Translation(5, 0, 0), child);
        EmAABB box;
        c.group->UpdateAABB(kIdentity, box);
        EXPECT_VEC3_NEAR(box.m_Min, c.min.x, c.min.y, c.min.z, 1e-5f);
        EXPECT_VEC3_NEAR(box.m_Max, c.max.x, c.max.y, c.max.z, 1e-5f);
        // The child's own slot holds the box it was bounded by.
        const EmAABB& childBox = Cache().GetAABB(child->GetAABBIndex());
        EXPECT_EQ(childBox.m_Min, box.m_Min);
        EXPECT_EQ(childBox.m_WorldMax, box.m_Max);
        EXPECT_VEC3_NEAR(c.group->m_vLocalCOM, 5.0f, 0.0f, 0.0f, 0.0f);
    }
}

TEST_F(EmCollShapeGroupTest, CentreOfMassIsThePlainAverageOfTheChildren)
{
    EmCollShapeGroup group(2);
    auto* offCentre = new EmCollShapeSphere(1.0f);
    offCentre->m_vLocalCOM = KoVector3(0, 0, 2);
    group.AddShape(Translation(2, 0, 0), offCentre);
    group.AddShape(Translation(0, 4, 0), new EmCollShapeBox(KoVector3(10, 10, 10)));
    // The sphere's (2, 0, 0) plus its own (0, 0, 2), averaged with the box's (0, 4, 0), gives (1,
    // 2, 1); the far larger box weighs no more.
    EXPECT_VEC3_NEAR(group.m_vLocalCOM, 1.0f, 2.0f, 1.0f, 0.0f);

    EmCollShapeGroup fixed(2);
    // Must be set before the child is added, or AddShape would replace the centre with the
    // child's, (2, 0, 0).
    fixed.SetOverrideCOM(true);
    fixed.m_vLocalCOM = KoVector3(7, 7, 7);
    fixed.AddShape(Translation(2, 0, 0), new EmCollShapeSphere(1.0f));
    EXPECT_VEC3_NEAR(fixed.m_vLocalCOM, 7.0f, 7.0f, 7.0f, 0.0f);
}

TEST_F(EmCollShapeGroupTest, GroupBoxFollowsTheGroupTransform)
{
    EmCollShapeGroup group(1);
    group.AddShape(Translation(5, 0, 0), new EmCollShapeBox(KoVector3(1, 2, 3)));
    // A quarter turn about y (x goes to -z) and a lift of 10.
    const KoMatrix44 turn{KoVector4(0, 0, -1, 0), KoVector4(0, 1, 0, 0), KoVector4(1, 0, 0, 0),
                          KoVector4(0, 10, 0, 1)};
    EmAABB box;
    group.UpdateAABB(turn, box);
    // The child's centre turns to z = -5, its half size 1 now lies along z and its 3 along x, so z
    // runs from -5 - 1.001 to -5 + 1.001.
    EXPECT_VEC3_NEAR(box.m_Min, -3.001f, 7.999f, -6.001f, 1e-5f);
    EXPECT_VEC3_NEAR(box.m_Max, 3.001f, 12.001f, -3.999f, 1e-5f);
    EXPECT_EQ(box.m_WorldMin, box.m_Min);
}

TEST_F(EmCollShapeGroupTest, OrientedBoxReplacesTheAttachedGroupsBox)
{
    EmCollAttachedShapeGroup group(1);
    group.AddShape(Translation(5, 0, 0), new EmCollShapeBox(KoVector3(9, 9, 9)));
    group.SetOOBB(kIdentity, KoVector4(1, 2, 3, 99));
    EXPECT_EQ(group.GetOverallAABB().m_Min, KoVector3(-1, -2, -3));
    EXPECT_EQ(group.GetOverallAABB().m_Max, KoVector3(1, 2, 3));
    EXPECT_EQ(group.GetOverallAABB().m_WorldMax, KoVector3(1, 2, 3));

    const KoMatrix44 turnAndMove{KoVector4(0, 1, 0, 0), KoVector4(-1, 0, 0, 0), KoVector4(0, 0, 1, 0),
                                 KoVector4(10, 0, 0, 1)};
    group.SetOOBB(turnAndMove, KoVector4(1, 2, 3, 0));
    // Half size 2 now lies along x, giving 10 - 2 to 10 + 2. The earlier box is replaced rather
    // than merged, or the least x would be -1.
    EXPECT_EQ(group.GetOverallAABB().m_Min, KoVector3(8, -1, -3));
    EXPECT_EQ(group.GetOverallAABB().m_Max, KoVector3(12, 1, 3));
}

TEST_F(EmCollShapeGroupTest, InertiaIsThatOfTheGroupsBox)
{
    EmCollShapeGroup group(1);
    group.AddShape(kIdentity, new EmCollShapeBox(KoVector3(1, 2, 3)));
    KoVector3 inertia;
    group.GetLocalInertia(12.0f, inertia);
    // Sides 2.002, 4.002, 6.002 with the children's margins.
    EXPECT_VEC3_NEAR(inertia, 4.002f * 4.002f + 6.002f * 6.002f, 2.002f * 2.002f + 6.002f * 6.002f,
                     2.002f * 2.002f + 4.002f * 4.002f, 1e-3f);

    EmCollShapeGroup empty(0); // the empty box's sides are -2000000
    empty.GetLocalInertia(3.0f, inertia);
    // Squaring drops the sign of the inverted sides: 4e12 + 4e12 = 8e12, so a group without
    // children gets a huge inertia, not zero.
    EXPECT_FLOAT_EQ(inertia.x, 3.0f * 8e12f / 12.0f);
    EXPECT_FLOAT_EQ(inertia.z, 3.0f * 8e12f / 12.0f);
}

TEST_F(EmCollShapeGroupTest, NullChildAndNegativeCapacityAreRefused)
{
    // Declared before the group, because the negative capacity already fails an assert in the
    // constructor; the null child is the second failure.
    AssertCounter asserts;
    EmCollShapeGroup group(-2);
    EXPECT_EQ(group.GetCapacity(), 0u);
    group.AddShape(kIdentity, nullptr);
    EXPECT_EQ(asserts.Failures(), 2);
    EXPECT_EQ(group.GetNumShapes(), 0u);
    EXPECT_EQ(group.GetLocalAABB().m_Min, KoVector3(1000000.0f, 1000000.0f, 1000000.0f));
}

TEST_F(EmCollShapeGroupTest, GroupDeletesItsChildren)
{
    const uint32_t inUse = SlotsInUse();
    auto* group = new EmCollAttachedShapeGroup(0);
    group->AddShape(kIdentity, new EmCollShapeSphere(1.0f));
    group->AddShape(kIdentity, new EmCollShapeCylinder(1.0f, 1.0f));
    EXPECT_EQ(SlotsInUse(), inUse + 3); // two children and the group
    EmCollShape* asShape = group;
    // Deleting through the base pointer must still run the group's own destructor, or the
    // children's slots would stay taken.
    delete asShape;
    EXPECT_EQ(SlotsInUse(), inUse);
}

} // namespace
