#include "collision/narrowphase/EmCollisionAlgorithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "CollisionMeshFixture.h"
#include "FakeBody.h"
#include "collision/world/CollisionEventManager.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/shapes/EmCollTriangleCallBack.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using CB = CollidableBody;

// Bodies placed by hand in a world, over the mesh fixture's surfaces.
class NarrowPhase : public CollisionMeshTest {
protected:
    ~NarrowPhase() override { m_bodies.clear(); }

    // An awake, active body at `position` with one object of shape `shape`.
    FakeBody* AddBody(EmCollShape* shape, const KoVector3& position, uint32_t type = 0x4,
                      ECollidableBodyType kind = kTypeItem)
    {
        m_setups.push_back(std::make_unique<EmCollisionObjSetup>(static_cast<uint32_t>(m_setups.size() + 1)));
        m_setups.back()->m_uPhysObjectType = type;
        m_bodies.push_back(std::make_unique<FakeBody>(kind));
        FakeBody* body = m_bodies.back().get();
        body->SetFlag(CB::kAutoMove, false);
        body->SetFlag(CB::kAtRest, false);
        body->SetPosition(position);
        body->Attach(shape, m_setups.back().get(), &m_world);
        body->SetIsActive(true);
        return body;
    }
    static EmCollisionObject* ObjectOf(FakeBody* body) { return body->m_EmCollisionObjectList.GetFirst(); }
    EmCollisionResultPairManager& Store() { return m_world.GetResults(); }
    EmCollisionResult* ResultOf(EmCollisionObject* a, EmCollisionObject* b)
    {
        const EmCollisionPair* pair = Store().FindPair(a->m_uUniqueId, b->m_uUniqueId, nullptr);
        return pair != nullptr ? Store().GetResult(*pair) : nullptr;
    }

    EmCollisionWorld m_world;
    std::vector<std::unique_ptr<EmCollisionObjSetup>> m_setups;
    std::vector<std::unique_ptr<FakeBody>> m_bodies;
};

EmCollShapeGroup* TwoBoxes(float gap)
{
    auto* group = new EmCollShapeGroup(2);
    group->AddShape(Translation(-1 - gap, 0, 0), new EmCollShapeBox(KoVector3(1, 1, 1)));
    group->AddShape(Translation(1 + gap, 0, 0), new EmCollShapeBox(KoVector3(1, 1, 1)));
    return group;
}

TEST_F(NarrowPhase, AnEmptyGroupMakesNoContactAndKeepsItsPlace)
{
    FakeBody* group = AddBody(new EmCollShapeGroup(0), KoVector3(0, 0, 0));
    AddBody(new EmCollShapeBox(KoVector3(1, 1, 1)), KoVector3(0, 0.5f, 0));
    const KoMatrix44 before = ObjectOf(group)->m_mWorldTransform;
    m_world.Update();
    EXPECT_EQ(Store().GetNumPairs(), 0u);
    EXPECT_EQ(ObjectOf(group)->m_mWorldTransform.GetRowW().AsKoVector3(), before.GetRowW().AsKoVector3());
}

TEST_F(NarrowPhase, ABoxAcrossTwoGroupChildrenGetsOneResultWithBothContacts)
{
    FakeBody* group = AddBody(TwoBoxes(0.25f), KoVector3(0, 0, 0));
    FakeBody* box = AddBody(new EmCollShapeBox(KoVector3(2, 0.5f, 1)), KoVector3(0, 1.45f, 0));
    m_world.Update();
    ASSERT_EQ(Store().GetNumPairs(), 1u);
    EmCollisionResult* result = ResultOf(ObjectOf(group), ObjectOf(box));
    ASSERT_NE(result, nullptr);
    // Each child's face gives the corners of its overlap with the box: the
    // result keeps four, on both children.
    ASSERT_EQ(result->m_uValidPoints, 4u);
    int left = 0, right = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const float x = result->m_points[i].m_vPointA.x;
        left += x <= -0.25f ? 1 : 0;
        right += x >= 0.25f ? 1 : 0;
        EXPECT_NEAR(result->m_points[i].m_fPenetration, 0.05f, 1e-3f);
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_EQ(left + right, 4);
    // The group object is whole again.
    EmCollisionObject* o = ObjectOf(group);
    EXPECT_EQ(o->m_pShapeOverride, nullptr);
    EXPECT_EQ(o->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 0));
    const auto* shape = static_cast<const EmCollShapeGroup*>(o->m_pShape);
    EXPECT_EQ(shape->GetEntry(0).m_pShape->m_pOwner, nullptr);
}

// Whichever order the world names the pair in, the group object is the
// first object of its children's pairs, and each point is turned to the
// result's own order.
TEST_F(NarrowPhase, TheGroupIsPassedFirstAndPointsFollowTheResultsOrder)
{
    FakeBody* box = AddBody(new EmCollShapeBox(KoVector3(1, 1, 1)), KoVector3(1.25f, 1.9f, 0));
    FakeBody* group = AddBody(TwoBoxes(0.25f), KoVector3(0, 0, 0));
    const EmCollisionAlgorithm* algorithm = m_world.FindAlgorithm(ObjectOf(group)->m_pShape, ObjectOf(box)->m_pShape);
    // The box first: the result is made (box, group) by the world's order.
    m_world.FindResult(ObjectOf(box), ObjectOf(group), nullptr);
    algorithm->ProcessCollision(ObjectOf(box), ObjectOf(group), m_world);
    EmCollisionResult* result = ResultOf(ObjectOf(box), ObjectOf(group));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->m_pObjA, ObjectOf(box));
    // The box (A, above) rests on one child's face: four corners, each
    // pushing it up along the impulse normal.
    ASSERT_EQ(result->m_uValidPoints, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_VEC3_NEAR(result->m_points[i].m_normal.m_vDir, 0, 1, 0, 1e-3f);
        EXPECT_NEAR(result->m_points[i].m_fPenetration, 0.1f, 1e-3f);
    }
}

TEST_F(NarrowPhase, GroupsInsideGroupsAndAttachedChildrenUnwind)
{
    auto* inner = TwoBoxes(0.25f);
    auto* outer = new EmCollShapeGroup(1);
    outer->AddShape(Translation(0, 0, 5), inner);
    FakeBody* group = AddBody(outer, KoVector3(0, 0, 0));
    FakeBody* box = AddBody(new EmCollShapeBox(KoVector3(1, 1, 1)), KoVector3(-1.25f, 1.9f, 5));
    m_world.Update();
    EmCollisionResult* result = ResultOf(ObjectOf(group), ObjectOf(box));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_uValidPoints, 4u); // the face the box rests on
    EXPECT_EQ(ObjectOf(group)->m_pShapeOverride, nullptr);
    EXPECT_EQ(inner->m_pOwner, nullptr);
    EXPECT_EQ(ObjectOf(group)->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 0));

    // An attached child with its own world matrix is placed by that.
    KoMatrix44 animated = Translation(40, 0, 0);
    auto* attached = new EmCollAttachedShapeGroup(1);
    auto* child = new EmCollShapeBox(KoVector3(1, 1, 1));
    child->SetTransformOverride(true);
    child->m_pWorldTransformOverrideMatrix = &animated;
    attached->AddShape(Translation(0, 0, 0), child);
    attached->SetOOBB(Translation(20, 0, 0), KoVector4(30, 30, 30, 0));
    FakeBody* rig = AddBody(attached, KoVector3(0, 0, 0), 0x8);
    FakeBody* probe = AddBody(new EmCollShapeBox(KoVector3(1, 1, 1)), KoVector3(40, 1.9f, 0), 0x8);
    m_world.Update();
    result = ResultOf(ObjectOf(rig), ObjectOf(probe));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_uValidPoints, 4u);
    EXPECT_EQ(ObjectOf(rig)->m_pShapeOverride, nullptr);
}

TEST_F(NarrowPhase, ShallowConvexOverlapsAddNothing)
{
    AddBody(new EmCollShapeBox(KoVector3(1, 1, 1)), KoVector3(0, 0, 0));
    AddBody(new EmCollShapeBox(KoVector3(1, 1, 1)), KoVector3(0, 1.9995f, 0));
    m_world.Update();
    EXPECT_EQ(Store().GetNumPairs(), 0u);
}

// A box resting 0.01 deep on a track mesh: one result whose points are found
// again step after step.
TEST_F(NarrowPhase, ABoxRestingOnAMeshKeepsStablePoints)
{
    LinkedMeshFile file({Payload(Grid("ground.CollisionData", 4))});
    FakeBody* track = AddBody(new EmCollShapeMesh(LinkedMeshFile::Find("ground.CollisionData")),
                              KoVector3(0, 0, 0), 0x1, kTypeCircuit);
    track->SetFlag(CB::kIsStatic, true);
    FakeBody* box = AddBody(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), KoVector3(2.1f, 0.49f, 1.7f));
    std::vector<KoVector3> previous;
    for (int step = 0; step < 40; ++step) {
        m_world.Update();
        ASSERT_EQ(Store().GetNumPairs(), 1u) << step;
        EmCollisionResult* result = ResultOf(ObjectOf(track), ObjectOf(box));
        ASSERT_NE(result, nullptr);
        ASSERT_GE(result->m_uValidPoints, 1u);
        ASSERT_LE(result->m_uValidPoints, 4u);
        std::vector<KoVector3> points;
        for (uint32_t i = 0; i < result->m_uValidPoints; ++i) {
            const EmCollisionPoint& p = result->m_points[i];
            EXPECT_NE(p.m_pTri, nullptr);
            EXPECT_NEAR(p.m_vPointB.y, -0.01f, 1e-3f) << step; // the box's underside
            EXPECT_VEC3_NEAR(p.m_normal.m_vDir, 0, -1, 0, 1e-5f); // mesh is A: B pushed up
            EXPECT_NEAR(p.m_fPenetration, 0.01f, 1e-3f);
            points.push_back(p.m_vLocalRelOnB);
        }
        if (step >= 10) {
            ASSERT_EQ(points.size(), previous.size()) << step;
            for (size_t i = 0; i < points.size(); ++i)
                EXPECT_EQ(points[i], previous[i]) << step;
        }
        previous = points;
    }
    EXPECT_EQ(box->m_detected, 1);
}

// The triangle callback on its own: flags, boxes and the normal's sign.
TEST_F(NarrowPhase, TheTriangleCallbackTestsFlagsAndBoxesAndTurnsTheNormal)
{
    CollisionMeshSource source = Grid("strip.CollisionData", 2);
    source.triangles[0].flags = 0x8000;
    source.triangles[1].flags = 0x0002;
    LinkedMeshFile file({Payload(source)});
    FakeBody* track = AddBody(new EmCollShapeMesh(LinkedMeshFile::Find("strip.CollisionData")),
                              KoVector3(0, 0, 0), 0x8, kTypeCircuit);
    track->SetFlag(CB::kIsStatic, true);
    FakeBody* box = AddBody(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), KoVector3(0.5f, 0.49f, 0.5f));
    EmCollisionObject* mesh = ObjectOf(track);
    EmCollisionObject* convex = ObjectOf(box);
    auto* shape = static_cast<EmCollShapeMesh*>(mesh->m_pShape);
    EmCollShapeTriangle* triangles = shape->GetTriangles();

    // No collide-type bit selects a triangle flag: only 0x8000 triangles.
    mesh->m_pSetupObj->m_uPhysCollideTypesFlag = 0x4;
    convex->m_pSetupObj->m_uPhysCollideTypesFlag = 0x8;
    m_world.Update();
    EmCollisionResult* result = ResultOf(mesh, convex);
    ASSERT_NE(result, nullptr);
    for (uint32_t i = 0; i < result->m_uValidPoints; ++i)
        EXPECT_EQ(result->m_points[i].m_pTri, &triangles[0]);
    EXPECT_GT(result->m_uValidPoints, 0u);

    // Directly: triangle 1 (flag 0x0002) only with a mask that has 0x0002.
    m_world.Setup(false);
    EmCollTriangleCallBack callback(m_world, convex, mesh);
    const uint16_t one[] = {1};
    callback.ProcessTriangleArray(1, triangles, one, 0x0001);
    EXPECT_EQ(Store().GetNumPairs(), 0u);
    callback.ProcessTriangleArray(1, triangles, one, 0x0002);
    ASSERT_EQ(Store().GetNumPairs(), 1u);
    result = ResultOf(mesh, convex);
    EXPECT_EQ(result->m_pObjA, mesh);
    EXPECT_VEC3_NEAR(result->m_points[0].m_normal.m_vDir, 0, -1, 0, 1e-6f);
    EXPECT_EQ(mesh->m_pShapeOverride, nullptr);
    EXPECT_EQ(callback.m_pCurrTriangle, nullptr);

    // The result the other way round: the face normal as it is.
    m_world.Setup(false);
    m_world.FindResult(convex, mesh, nullptr);
    callback.ProcessTriangle(triangles[1]);
    result = ResultOf(convex, mesh);
    EXPECT_EQ(result->m_pObjA, convex);
    EXPECT_VEC3_NEAR(result->m_points[0].m_normal.m_vDir, 0, 1, 0, 1e-6f);

    // A triangle whose box only touches the convex box is collided with
    // (one query each); with a gap of a millimetre it is not.
    EmAABB& bounds = EmCollisionCache::ms_pInstance->GetAABB(convex->m_pShape->GetAABBIndex());
    bounds.m_WorldMin = KoVector3(0, -0.01f, 0);
    bounds.m_WorldMax = KoVector3(1, 0.99f, 1);
    const int32_t beyond[] = {4, 5}; // the cell at x 0..1, z 1..2
    EmCollisionGJK::ms_uUpdatesThisFrame = 0;
    callback.ProcessTriangleArray(2, triangles, beyond, 0xFFFF);
    EXPECT_EQ(EmCollisionGJK::ms_uUpdatesThisFrame, 2u);
    bounds.m_WorldMax.z = 0.999f;
    callback.ProcessTriangleArray(2, triangles, beyond, 0xFFFF);
    EXPECT_EQ(EmCollisionGJK::ms_uUpdatesThisFrame, 2u);
}

// The triangle callback's box test against bounds at and just past each face
// of a triangle's vertex box, zeros of either sign, and bounds that are not
// numbers (they keep whatever the other bound keeps).
TEST_F(NarrowPhase, TheTriangleBoxTestMeetsTouchingBoxesOnEveryAxis)
{
    CollisionMeshSource source;
    source.name = "shards.CollisionData";
    source.vertices = {{-2, 1, 3}, {0, 2, 5}, {-1, 4, 4}, {-0.0f, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    source.triangles = {{{0, 1, 2}, "road", 0x0001}, {{3, 4, 5}, "road", 0x0001}};
    LinkedMeshFile file({Payload(source)});
    FakeBody* track = AddBody(new EmCollShapeMesh(LinkedMeshFile::Find("shards.CollisionData")),
                              KoVector3(0, 0, 0), 0x8, kTypeCircuit);
    track->SetFlag(CB::kIsStatic, true);
    FakeBody* box = AddBody(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), KoVector3(40, 40, 40));
    EmCollisionObject* mesh = ObjectOf(track);
    EmCollisionObject* convex = ObjectOf(box);
    EmCollShapeTriangle* triangles = static_cast<EmCollShapeMesh*>(mesh->m_pShape)->GetTriangles();
    EmAABB& bounds = EmCollisionCache::ms_pInstance->GetAABB(convex->m_pShape->GetAABBIndex());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto below = [](float v) { return std::nextafter(v, -1e9f); };
    auto above = [](float v) { return std::nextafter(v, 1e9f); };
    struct Case {
        uint16_t triangle;
        int axis;      // 0 x, 1 y, 2 z
        float lo, hi;  // the box's bounds on that axis; [-10, 10] on the others
        bool meets;
    };
    const Case cases[] = {
        // Triangle 0 spans x -2..0, y 1..4, z 3..5.
        {0, 0, 0.0f, 10, true}, {0, 0, above(0.0f), 10, false}, {0, 0, -10, -2, true}, {0, 0, -10, below(-2), false},
        {0, 1, 4, 10, true}, {0, 1, above(4), 10, false}, {0, 1, -10, 1, true}, {0, 1, -10, below(1), false},
        {0, 2, 5, 10, true}, {0, 2, above(5), 10, false}, {0, 2, -10, 3, true}, {0, 2, -10, below(3), false},
        {0, 1, 2.5f, 2.5f, true}, // a box of no thickness inside the span
        // Triangle 1 spans x -0..1 and is flat at y 0: zeros of either sign touch.
        {1, 0, -10, -0.0f, true}, {1, 0, -10, 0.0f, true}, {1, 0, -10, below(-0.0f), false},
        {1, 1, 0.0f, 0.0f, true}, {1, 1, -0.0f, -0.0f, true}, {1, 1, above(0.0f), 10, false},
        // A bound that is not a number keeps the triangle on its side only.
        {0, 0, nan, nan, true}, {0, 0, nan, -5, false}, {0, 0, 0.5f, nan, false}, {0, 0, nan, -1, true},
        {1, 1, nan, below(0.0f), false}, {1, 1, nan, 0.0f, true},
    };
    m_world.Setup(false);
    EmCollTriangleCallBack callback(m_world, convex, mesh);
    for (const Case& c : cases) {
        bounds.m_WorldMin = KoVector3(-10, -10, -10);
        bounds.m_WorldMax = KoVector3(10, 10, 10);
        bounds.m_WorldMin.pad = 1e9f; // pads that would miss every triangle take no part
        bounds.m_WorldMax.pad = -1e9f;
        float* lo[] = {&bounds.m_WorldMin.x, &bounds.m_WorldMin.y, &bounds.m_WorldMin.z};
        float* hi[] = {&bounds.m_WorldMax.x, &bounds.m_WorldMax.y, &bounds.m_WorldMax.z};
        *lo[c.axis] = c.lo;
        *hi[c.axis] = c.hi;
        EmCollisionGJK::ms_uUpdatesThisFrame = 0;
        const uint16_t run[] = {c.triangle};
        callback.ProcessTriangleArray(1, triangles, run, 0xFFFF);
        EXPECT_EQ(EmCollisionGJK::ms_uUpdatesThisFrame, c.meets ? 1u : 0u)
            << "triangle " << c.triangle << ", axis " << c.axis << ", bounds " << c.lo << " to " << c.hi;
    }
}

TEST(CollisionEvents, APoolOfFiftyFreeRecords)
{
    EXPECT_EQ(CollisionEventManager::s_pInstance, nullptr);
    {
        CollisionEventManager manager;
        EXPECT_EQ(CollisionEventManager::s_pInstance, &manager);
        auto count = [&] {
            int n = 0;
            for (CollisionEvent* e = manager.m_CollisionEventList.GetFirst(); e != nullptr;
                 e = manager.m_CollisionEventList.GetNext(e)) {
                EXPECT_FALSE(e->m_bInUse);
                EXPECT_EQ(e->m_pBodyA, nullptr);
                EXPECT_EQ(e->m_vVelocityBodyB, KoVector3(0, 0, 0));
                ++n;
            }
            return n;
        };
        EXPECT_EQ(count(), 50);
        EXPECT_EQ(manager.m_pCollisionEventListEnd, manager.m_CollisionEventList.GetFirst());
        CollisionEvent* second = manager.m_CollisionEventList.GetNext(manager.m_CollisionEventList.GetFirst());
        second->m_bInUse = true;
        second->m_vVelocityBodyB = KoVector3(1, 2, 3);
        manager.m_pCollisionEventListEnd = second;
        manager.CleanUp();
        EXPECT_EQ(count(), 50);
        EXPECT_EQ(manager.m_pCollisionEventListEnd, manager.m_CollisionEventList.GetFirst());
    }
    EXPECT_EQ(CollisionEventManager::s_pInstance, nullptr);
}

} // namespace
