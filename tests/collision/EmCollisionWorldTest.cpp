#include "collision/EmCollisionWorld.h"

#include <gtest/gtest.h>

#include "CollisionTestCache.h"
#include "collision/CollisionAabb.h"
#include "collision/EmCollShapeBox.h"
#include "collision/EmCollisionObject.h"
#include "collision/EmSAPObject.h"
#include "resources/CollidableBodySetup.h"

namespace {

// A broad-phase object with a pair list of its own, as rays have.
class ListeningObject : public EmSAPObject {
public:
    explicit ListeningObject(uint32_t sapType) : EmSAPObject(sapType) {}
    EmCollisionPairManager* GetPairManager() override { return &m_pairs; }
    EmCollisionPairManager m_pairs;
};

EmAABB UnitBox()
{
    EmAABB box;
    box.m_WorldMin = KoVector3(0, 0, 0);
    box.m_WorldMax = KoVector3(1, 1, 1);
    return box;
}

class CollisionWorld : public CollisionTest {
protected:
    uint32_t Add(EmSAPObject& o)
    {
        const EmAABB box = UnitBox();
        return m_world.GetSweepAndPrune().AddObject(&box, &o);
    }
    uint32_t BroadPhasePairs() { return m_world.GetSweepAndPrune().GetPairManager().GetNumPairs(); }

    EmCollisionWorld m_world;
};

TEST_F(CollisionWorld, PairsOfCollisionObjectsGoToTheBroadPhaseTableUnlessBothAreOfTheSelfExcludedKind)
{
    constexpr uint32_t kObject = EmSAPObject::kSAPCollisionObject;
    constexpr uint32_t kSelfExcluded = EmSAPObject::kSAPNoPairWithSameKind;
    struct Case {
        uint32_t typeA, typeB;
        bool paired;
    };
    const Case cases[] = {
        {kObject, kObject, true},
        {kObject | kSelfExcluded, kObject, true},
        {kObject | kSelfExcluded, kObject | kSelfExcluded, false},
        {kObject, 0, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        EmCollisionWorld world;
        EmSAPObject a(c.typeA), b(c.typeB);
        const EmAABB box = UnitBox();
        world.GetSweepAndPrune().AddObject(&box, &a);
        world.GetSweepAndPrune().AddObject(&box, &b);
        EXPECT_EQ(world.GetSweepAndPrune().GetPairManager().GetNumPairs(), c.paired ? 1u : 0u)
            << c.typeA << " " << c.typeB;
    }
}

TEST_F(CollisionWorld, ARayLikeObjectsPairsGoToItsOwnList)
{
    EmSAPObject object(EmSAPObject::kSAPCollisionObject);
    ListeningObject ray(EmSAPObject::kSAPRayLike);
    ListeningObject otherRay(EmSAPObject::kSAPRayLike);
    const uint32_t hObject = Add(object);
    const uint32_t hRay = Add(ray);
    Add(otherRay);
    EXPECT_EQ(BroadPhasePairs(), 0u);
    EXPECT_EQ(otherRay.m_pairs.GetNumPairs(), 1u); // with the object, not with the other ray
    ASSERT_EQ(ray.m_pairs.GetNumPairs(), 1u);
    const EmCollisionPair& p = ray.m_pairs.GetPair(0);
    EXPECT_EQ(p.m_pObj1, &ray); // argument order: the moving box first
    EXPECT_EQ(p.m_pObj2, &object);
    EXPECT_NE(ray.m_pairs.FindPair(static_cast<uint16_t>(hObject), static_cast<uint16_t>(hRay), nullptr), nullptr);

    EmAABB away = UnitBox();
    away.m_WorldMin.x = away.m_WorldMax.x = 50.0f;
    m_world.GetSweepAndPrune().UpdateObject(away, hObject);
    EXPECT_EQ(ray.m_pairs.GetNumPairs(), 0u);
    EXPECT_EQ(otherRay.m_pairs.GetNumPairs(), 0u);
}

TEST_F(CollisionWorld, AddKeepsObjectsOutOfTheBroadPhaseAndRemoveLetsThemGo)
{
    EmCollisionObjSetup setup(1);
    EmCollisionObject a(&setup), b(&setup), c(&setup);
    for (EmCollisionObject* o : {&a, &b, &c}) {
        o->SetShape(new EmCollShapeBox(KoVector3(1, 1, 1)));
        m_world.Add(o);
        EXPECT_EQ(o->m_pWorld, &m_world);
        EXPECT_FALSE(o->IsInBroadPhase());
    }
    EXPECT_EQ(m_world.GetNumObjects(), 3u);
    for (EmCollisionObject* o : {&a, &b, &c})
        o->UpdateSAPVisibility(true);
    EXPECT_EQ(BroadPhasePairs(), 3u);
    const EmCollisionPair& p = m_world.GetSweepAndPrune().GetPairManager().GetPair(0);
    EXPECT_EQ(p.m_pObj1, static_cast<EmSAPObject*>(&b));
    EXPECT_EQ(p.m_pObj2, static_cast<EmSAPObject*>(&a));

    m_world.Remove(&a);
    EXPECT_EQ(a.m_pWorld, nullptr);
    EXPECT_FALSE(a.IsInBroadPhase());
    EXPECT_EQ(BroadPhasePairs(), 1u);
    EXPECT_EQ(m_world.GetNumObjects(), 2u);
    EXPECT_EQ(m_world.GetObject(0), &c); // the last moved into the freed place
    m_world.Remove(&a); // not in the world: nothing
    EXPECT_EQ(m_world.GetNumObjects(), 2u);
}

TEST_F(CollisionWorld, ObjectsOutliveTheirWorldSafely)
{
    EmCollisionObjSetup setup(1);
    EmCollisionObject o(&setup);
    o.SetShape(new EmCollShapeBox(KoVector3(1, 1, 1)));
    {
        EmCollisionWorld world;
        world.Add(&o);
        o.UpdateSAPVisibility(true);
    }
    EXPECT_EQ(o.m_pWorld, nullptr);
    EXPECT_FALSE(o.IsInBroadPhase());
}

} // namespace
