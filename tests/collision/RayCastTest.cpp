#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../platform/AssertCounter.h"
#include "CollisionMeshFixture.h"
#include "FakeBody.h"
#include "collision/body/BktSuspensionRay.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionRay.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using CB = CollidableBody;

// A 4 x 4 ground grid (flags 0x0001, one triangle 0x8000) and objects above
// it, active in a world.
class RayCasts : public CollisionMeshTest {
protected:
    RayCasts()
    {
        CollisionMeshSource ground = Grid("ground.CollisionData", 4);
        ground.triangles[10].flags = 0x8000; // the cell at x 1..2, z 1..2
        m_file = std::make_unique<LinkedMeshFile>(std::vector<ViffPayload>{Payload(ground)});
        m_ground = AddObject(new EmCollShapeMesh(LinkedMeshFile::Find("ground.CollisionData")), KoVector3(0, 0, 0),
                             0x1);
    }
    ~RayCasts() override { m_bodies.clear(); }

    EmCollisionObject* AddObject(EmCollShape* shape, const KoVector3& position, uint32_t type)
    {
        m_setups.push_back(std::make_unique<EmCollisionObjSetup>(static_cast<uint32_t>(m_setups.size() + 1)));
        m_setups.back()->m_uPhysObjectType = type;
        m_bodies.push_back(std::make_unique<FakeBody>());
        FakeBody* body = m_bodies.back().get();
        body->SetFlag(CB::kAutoMove, false);
        body->SetPosition(position);
        EmCollisionObject* o = body->Attach(shape, m_setups.back().get(), &m_world);
        body->SetIsActive(true);
        return o;
    }
    static void Move(EmCollisionObject* o, const KoVector3& position)
    {
        o->m_pBody->SetPosition(position);
        o->SetWorldTransform(o->m_pBody->GetEmCollisionObjectWorldTransform(*o), true);
    }

    EmCollisionWorld m_world;
    std::unique_ptr<LinkedMeshFile> m_file;
    std::vector<std::unique_ptr<EmCollisionObjSetup>> m_setups;
    std::vector<std::unique_ptr<FakeBody>> m_bodies;
    EmCollisionObject* m_ground;
};

TEST_F(RayCasts, TheWorldCastFindsTheNearestObjectItsMaskAdmits)
{
    EmCollisionObject* crate = AddObject(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), KoVector3(3.5f, 1, 3.5f), 0x4);
    EmCollisionRayCastResult result;
    EXPECT_TRUE(m_world.RayCast(result, KoVector3(3.5f, 5, 3.5f), KoVector3(0, -10, 0), 0xFFFFFFFF));
    EXPECT_EQ(result.m_pObject, crate);
    EXPECT_NEAR(result.m_fIntersectDistance.v, 0.35f, 1e-4f);
    EXPECT_EQ(result.m_pTriangle, nullptr);
    EXPECT_EQ(m_world.GetNumRayCasts(), 1u);

    // The ground alone when the mask leaves the crate out.
    EmCollisionRayCastResult ground;
    EXPECT_TRUE(m_world.RayCast(ground, KoVector3(3.5f, 5, 3.5f), KoVector3(0, -10, 0), 0x1));
    EXPECT_EQ(ground.m_pObject, m_ground);
    EXPECT_NE(ground.m_pTriangle, nullptr);
    EXPECT_NEAR(ground.m_fIntersectDistance.v, 0.5f, 1e-5f);
    EXPECT_VEC3_NEAR(ground.m_vContactNormal, 0, 1, 0, 1e-6f);

    // A preset distance keeps hits beyond it out.
    EmCollisionRayCastResult near;
    near.m_fIntersectDistance = 0.3f;
    EXPECT_FALSE(m_world.RayCast(near, KoVector3(3.5f, 5, 3.5f), KoVector3(0, -10, 0), 0xFFFFFFFF));
    EXPECT_EQ(near.m_pObject, nullptr);

    // A mask without track bits does not see the ground.
    EmCollisionRayCastResult none;
    EXPECT_FALSE(m_world.RayCast(none, KoVector3(0.5f, 5, 0.5f), KoVector3(0, -10, 0), 0x4));
    m_world.Update();
    EXPECT_EQ(m_world.GetNumRayCasts(), 0u);
}

TEST_F(RayCasts, SearchFlagsAndFacesFollowTheMask)
{
    m_setups[0]->m_uPhysObjectType = 0x1 | 0x4;
    // Mask 0x4 selects no triangle flag: only the 0x8000 triangle is hit.
    const KoVector3 down(0, -10, 0);
    EmCollisionRayCastResult hit, miss;
    ASSERT_TRUE(m_world.RayCast(hit, KoVector3(1.2f, 5, 1.2f), down, 0x4));
    EXPECT_EQ(hit.m_pTriangle->m_triangleIndex, 10u);
    EXPECT_FALSE(m_world.RayCast(miss, KoVector3(0.5f, 5, 0.5f), down, 0x4));

    // From below: the back of the ground is missed, unless a single-object
    // test's result allows both sides; the normal stays the stored one.
    const KoVector3 up(0, 10, 0);
    EmCollisionRayCastResult back;
    EXPECT_FALSE(m_world.RayCast(back, KoVector3(0.5f, -5, 0.5f), up, 0x1));
    EXPECT_FALSE(m_world.RayTestSingleObject(back, m_ground, KoVector3(0.5f, -5, 0.5f), up, false, 0x1));
    EmCollisionRayCastResult both;
    both.m_bAllowDoubleSided = true;
    EXPECT_TRUE(m_world.RayTestSingleObject(both, m_ground, KoVector3(0.5f, -5, 0.5f), up, false, 0x1));
    EXPECT_VEC3_NEAR(both.m_vContactNormal, 0, 1, 0, 1e-6f);
    EXPECT_FALSE(both.m_bAllowDoubleSided); // the fresh local result's flag came back
}

TEST_F(RayCasts, TheBoundsTestComesBeforeTheShape)
{
    EmCollisionObject* crate = AddObject(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), KoVector3(0, 10, 0), 0x4);
    EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(crate->m_pShape->GetAABBIndex());
    const EmAABB placed = box;
    box.m_WorldMin = KoVector3(50, 50, 50); // the cached box elsewhere
    box.m_WorldMax = KoVector3(51, 51, 51);
    const KoVector3 start(0, 12, 0), dir(0, -4, 0);
    EmCollisionRayCastResult bounded, direct;
    EXPECT_FALSE(m_world.RayTestSingleObject(bounded, crate, start, dir, true, 0x4));
    EXPECT_TRUE(m_world.RayTestSingleObject(direct, crate, start, dir, false, 0x4));
    box = placed;
    EXPECT_TRUE(m_world.RayTestSingleObject(bounded, crate, start, dir, true, 0x4));
    // A segment lying inside the box is tested (and starts inside).
    EmCollisionRayCastResult inside;
    EXPECT_TRUE(m_world.RayTestSingleObject(inside, crate, KoVector3(0.1f, 10, 0), KoVector3(0.2f, 0, 0), true, 0x4));
    EXPECT_EQ(inside.m_fIntersectDistance.v, 0.0f);
    // Sideways past the box, beyond one corner.
    EmCollisionRayCastResult past;
    EXPECT_FALSE(m_world.RayTestSingleObject(past, crate, KoVector3(-2, 11, 0), KoVector3(4, 2, 0), true, 0x4));

    EmCollisionRayCastList list;
    list.m_pObjects.Push(m_ground);
    list.m_pObjects.Push(crate);
    EmCollisionRayCastResult listed;
    EXPECT_TRUE(m_world.RayTestObjects(listed, list, KoVector3(0.2f, 20, 0.2f), KoVector3(0, -30, 0), 0xFF));
    EXPECT_EQ(listed.m_pObject, crate);
}

TEST_F(RayCasts, AGroupChildHitNamesTheGroupAndLeavesItAsItWas)
{
    auto* group = new EmCollShapeGroup(2);
    group->AddShape(Translation(-2, 0, 0), new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)));
    group->AddShape(Translation(2, 0, 0), new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)));
    EmCollisionObject* o = AddObject(group, KoVector3(0, 10, 0), 0x4);
    const uint32_t counted = m_world.GetNumRayCasts();
    EmCollisionRayCastResult result;
    EXPECT_TRUE(m_world.RayTestSingleObject(result, o, KoVector3(2, 20, 0), KoVector3(0, -20, 0), true, 0x4));
    EXPECT_EQ(result.m_pObject, o);
    EXPECT_NEAR(result.m_fIntersectDistance.v, 9.5f / 20, 1e-4f);
    EXPECT_EQ(m_world.GetNumRayCasts(), counted + 3); // the object and each child
    EXPECT_EQ(o->m_pShapeOverride, nullptr);
    EXPECT_EQ(o->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 10, 0));
    EXPECT_EQ(group->GetEntry(1).m_pShape->m_pOwner, nullptr);
}

TEST_F(RayCasts, ACollisionRayEntersTheBroadPhaseOnce)
{
    EmCollisionObject* crate = AddObject(new EmCollShapeBox(KoVector3(0.5f, 0.5f, 0.5f)), KoVector3(0, 0, 0), 0x4);
    const EmCollisionSweepAndPrune& sap = m_world.GetSweepAndPrune();
    auto boxes = [&] { return sap.GetEndPoints(eSAP_XAxis).Size() / 2 + sap.GetNumBoxesApart(); };
    const uint32_t before = boxes();
    {
        EmCollisionRay ray;
        ray.UpdateInSweepAndPrune(&m_world, true);
        ray.UpdateInSweepAndPrune(&m_world, true);
        EXPECT_EQ(boxes(), before + 1);
        bool crateListed = false; // its box holds the ray's zero box at the origin
        for (const EmCollisionPair& pair : ray.m_pairs)
            crateListed = crateListed || pair.m_pObj1 == static_cast<EmSAPObject*>(crate) ||
                          pair.m_pObj2 == static_cast<EmSAPObject*>(crate);
        EXPECT_TRUE(crateListed);
        ray.UpdateInSweepAndPrune(nullptr, false);
        EXPECT_FALSE(ray.IsInBroadPhase());
        EXPECT_EQ(boxes(), before);
        ray.UpdateInSweepAndPrune(&m_world, true);
    }
    EXPECT_EQ(boxes(), before);
}

// A wheel's ray over the ground.
class Suspension : public RayCasts {
protected:
    Suspension() { m_ray.AddToSweepAndPrune(&m_world); }
    bool Cast(const KoVector3& start, EmCollisionObject* ignore = nullptr)
    {
        return m_ray.RayCast(start, KoVector3(0, -1, 0), 2.0f, 0xFFFFFFFF, ignore, false, false);
    }
    BktSuspensionRay m_ray;
};

TEST_F(Suspension, EveryCastIsFullWithIntervalsOfOne)
{
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f)));
    EXPECT_EQ(m_ray.m_lastResult.m_pObject, m_ground);
    EXPECT_NEAR(m_ray.m_lastResult.m_fIntersectDistance.v, 0.5f, 1e-5f); // along the ray, in metres
    // Each cast sees a crate dropped in its way at once.
    EmCollisionObject* crate = AddObject(new EmCollShapeBox(KoVector3(0.1f, 0.1f, 0.1f)), KoVector3(0.3f, 0.2f, 0.2f), 0x4);
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f)));
    EXPECT_EQ(m_ray.m_lastResult.m_pObject, crate);
    EXPECT_EQ(m_ray.m_lastResult.m_pTriangle, nullptr);
    EXPECT_NEAR(m_ray.m_lastResult.m_fIntersectDistance.v, 0.2f, 1e-4f);
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f), crate)); // ignored: the ground below it
    EXPECT_EQ(m_ray.m_lastResult.m_pObject, m_ground);
}

TEST_F(Suspension, BetweenFullTestsOnlyTheCachedTriangleIsTried)
{
    m_ray.SetFullTestInterval(4);
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f))); // cast 1: a full test (nothing cached)
    EmCollShapeTriangle* cached = m_ray.m_lastResult.m_pTriangle;
    ASSERT_NE(cached, nullptr);
    AddObject(new EmCollShapeBox(KoVector3(0.1f, 0.1f, 0.1f)), KoVector3(0.3f, 0.2f, 0.2f), 0x4);
    for (int cast = 2; cast <= 3; ++cast) {
        EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f))); // the crate is not seen
        EXPECT_EQ(m_ray.m_lastResult.m_pTriangle, cached);
        EXPECT_NEAR(m_ray.m_lastResult.m_fIntersectDistance.v, 0.5f, 1e-5f);
    }
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f))); // cast 4: full, the crate
    EXPECT_EQ(m_ray.m_lastResult.m_pTriangle, nullptr);
    // A convex hit is never re-used: cast 5 tests in full and, the crate
    // gone, finds the ground.
    m_bodies.pop_back();
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f)));
    EXPECT_EQ(m_ray.m_lastResult.m_pObject, m_ground);
    // Sliding off the cached triangle: the quick test misses and a full test
    // on the same cast finds the next one.
    EXPECT_TRUE(Cast(KoVector3(0.8f, 0.5f, 0.7f)));
    EXPECT_NE(m_ray.m_lastResult.m_pTriangle, nullptr);
    EXPECT_NE(m_ray.m_lastResult.m_pTriangle, cached);
    // Ignored, also through the cache.
    EXPECT_FALSE(Cast(KoVector3(0.8f, 0.5f, 0.7f), m_ground));
    EXPECT_EQ(m_ray.m_lastResult.m_pObject, nullptr);
}

TEST_F(Suspension, ZeroLengthDrivableObjectsAndZeroIntervals)
{
    m_ray.SetFullTestInterval(4);
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f)));
    EXPECT_FALSE(m_ray.RayCast(KoVector3(0.3f, 0.5f, 0.2f), KoVector3(0, -1, 0), 0.0f, 0xFFFFFFFF, nullptr, false, false));
    EXPECT_FALSE(m_ray.m_bLastResultValid);

    // A drivable-marked object near the ray forces full tests.
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f)));
    EmCollisionObject* ramp = AddObject(new EmCollShapeBox(KoVector3(0.1f, 0.1f, 0.1f)), KoVector3(0.3f, 0.2f, 0.2f),
                                        0x20000004);
    EXPECT_TRUE(Cast(KoVector3(0.3f, 0.5f, 0.2f)));
    EXPECT_TRUE(m_ray.m_bSAPTestFoundObjectsThatPreventQuickTest);
    EXPECT_EQ(m_ray.m_lastResult.m_pObject, ramp);

    AssertCounter asserts;
    m_ray.SetFullTestInterval(0);
    m_ray.SetSAPTestInterval(0);
    EXPECT_EQ(asserts.Failures(), 2);
    EXPECT_EQ(m_ray.m_uFullTestInterval, 4u);
    EXPECT_EQ(m_ray.m_uSAPTestInterval, 1u);
    EXPECT_TRUE(m_ray.m_bSAPTestFoundObjectsThatPreventQuickTest);
    m_ray.SetSAPTestInterval(2);
    EXPECT_FALSE(m_ray.m_bSAPTestFoundObjectsThatPreventQuickTest);
}

} // namespace
