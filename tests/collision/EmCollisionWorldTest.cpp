/*
 * Checks which overlapping boxes the collision world turns into pairs, and which table each pair
 * lands in. Boxes enter through the sweep-and-prune, which returns a handle; the same handle later
 * moves or removes the box and appears as an id in its pairs. Pairs of two collision objects are
 * counted in the broad phase's own table, while a pair with a ray-like object is looked up in that
 * object's list. One long random run compares two ways of removing pairs step by step, and the
 * closing tests cover how objects join, leave and outlive a world.
 */
#include "collision/world/EmCollisionWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "CollisionTestCache.h"
#include "collision/body/BktSuspensionRay.h"
#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmSAPObject.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// A broad-phase object with a pair list of its own, as rays have.
class ListeningObject : public EmSAPObject {
public:
    explicit ListeningObject(uint32_t sapType) : EmSAPObject(sapType) {}
    // Pairs routed to a ray-like object are stored through this call, so a test can read them
    // straight from m_pairs.
    EmCollisionPairManager* GetPairManager() override { return &m_pairs; }
    EmCollisionPairManager m_pairs;
};

// The corners are taken as given, not sorted, so callers pass the smaller one first.
EmAABB CornerBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    EmAABB box;
    box.m_WorldMin = KoVector3(x0, y0, z0);
    box.m_WorldMax = KoVector3(x1, y1, z1);
    return box;
}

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
        // Every object gets the same box, so overlap is a given and only the types decide whether
        // a pair appears.
        const EmAABB box = UnitBox();
        return m_world.GetSweepAndPrune().AddObject(&box, &o);
    }
    // Counts the broad phase's own table only; pairs held in a ray-like object's list don't show
    // up here.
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
    // The collision flag is needed on both sides, and the self-excluded flag blocks a pair only
    // when both carry it: one flagged object still pairs with a plain one.
    const Case cases[] = {
        {kObject, kObject, true},
        {kObject | kSelfExcluded, kObject, true},
        {kObject | kSelfExcluded, kObject | kSelfExcluded, false},
        {kObject, 0, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        // A new world for each case starts the count at zero, so no pair carries over from the
        // case before.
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
    // The lookup names the object's handle first although the pair stores the ray first, so it
    // must succeed with the ids in this order too.
    EXPECT_NE(ray.m_pairs.FindPair(static_cast<uint16_t>(hObject), static_cast<uint16_t>(hRay), nullptr), nullptr);

    EmAABB away = UnitBox();
    // Only x changes, to a zero-width box at 50, while y and z still overlap: parting on one axis
    // has to end the pair. The single update must clear the lists of both rays.
    away.m_WorldMin.x = away.m_WorldMax.x = 50.0f;
    m_world.GetSweepAndPrune().UpdateObject(away, hObject);
    EXPECT_EQ(ray.m_pairs.GetNumPairs(), 0u);
    EXPECT_EQ(otherRay.m_pairs.GetNumPairs(), 0u);
}

// A box with no object pairs with nothing, whatever crosses it: the world
// never hears of it, and the boxes beside it pair as they would alone.
TEST_F(CollisionWorld, ABoxWithNoObjectIsNeverPaired)
{
    ListeningObject object(EmSAPObject::kSAPCollisionObject), ray(EmSAPObject::kSAPRayLike);
    EmCollisionSweepAndPrune& sap = m_world.GetSweepAndPrune();
    const EmAABB box = UnitBox();
    // The empty entry shares the others' bounds, so it overlaps both of them from the start.
    sap.AddObject(&box, nullptr);
    const uint32_t hObject = sap.AddObject(&box, &object);
    const uint32_t hRay = sap.AddObject(&box, &ray);
    ASSERT_EQ(BroadPhasePairs(), 0u);
    ASSERT_EQ(ray.m_pairs.GetNumPairs(), 1u);
    // The box with no object stays at 0 to 1 on x. Start values -3 and 4 put the others clear of
    // it on either side, and 0.5 and 0.25 bring them back across it.
    for (const float x : {-3.0f, 0.5f, 4.0f, 0.25f}) {
        const EmAABB moved = CornerBox(x, 0.0f, 0.0f, x + 1.0f, 1.0f, 1.0f);
        // The two move one after the other, so between these calls they are apart. At -3, for
        // instance, the object spans -3 to -2 while the ray is still at 0 to 1. The second call
        // must leave exactly one pair again.
        sap.UpdateObject(moved, hObject);
        sap.UpdateObject(moved, hRay);
        EXPECT_EQ(BroadPhasePairs(), 0u) << x;
        ASSERT_EQ(ray.m_pairs.GetNumPairs(), 1u) << x;
        // Comparing the sum of the ids avoids depending on which handle the pair stores first.
        EXPECT_EQ(ray.m_pairs.GetPair(0).m_pairId0 + ray.m_pairs.GetPair(0).m_pairId1, hObject + hRay) << x;
    }
}

// Only objects that can collide are paired: both must touch the other's
// type, unless one is a racer's, whose queries read every pair it is in.
// A ray-like object pairs only with objects its casts may take. A pair
// left out is left out alike when the boxes part.
TEST_F(CollisionWorld, ObjectsThatCannotCollideAreNeverPaired)
{
    struct Case {
        uint32_t typeA, touchesA, typeB, touchesB;
        bool paired;
    };
    // The type of one is tested against the touch mask of the other. In the third case 0x8 is in
    // the first mask, but 0x4 is not in 0x2, so the match is one-sided and no pair forms. In the
    // last case both masks are empty and type 0x2 alone brings the pair about.
    const Case cases[] = {
        {0x4, 0x2, 0x4, 0x2, false},   // two rockets: each touches racers only
        {0x8, 0x8, 0x8, 0x8, true},    // two of a kind that touch each other
        {0x4, 0x8, 0x8, 0x2, false},   // one way only
        {0x4, 0x2, 0x2, 0x84F, true},  // a rocket and a racer's hull
        {0x4, 0x0, 0x2, 0x0, true},    // a racer's object touching nothing
    };
    for (const Case& c : cases) {
        EmCollisionWorld world;
        EmCollisionObjSetup setupA(1), setupB(2);
        setupA.m_uPhysObjectType = c.typeA;
        setupA.m_uPhysCollideTypesFlag = c.touchesA;
        setupB.m_uPhysObjectType = c.typeB;
        setupB.m_uPhysCollideTypesFlag = c.touchesB;
        EmCollisionObject a(&setupA), b(&setupB);
        EmCollisionSweepAndPrune& sap = world.GetSweepAndPrune();
        const EmAABB box = UnitBox();
        sap.AddObject(&box, &a);
        const uint32_t hB = sap.AddObject(&box, &b);
        EXPECT_EQ(sap.GetPairManager().GetNumPairs(), c.paired ? 1u : 0u) << c.typeA << " " << c.typeB;
        EmAABB away = UnitBox();
        away.m_WorldMin.x = away.m_WorldMax.x = 50.0f;
        // This also runs for cases that never paired, where the parting must pass without
        // disturbing the empty table.
        sap.UpdateObject(away, hB);
        EXPECT_EQ(sap.GetPairManager().GetNumPairs(), 0u);
    }

    EmCollisionObjSetup road(3), rocket(4);
    road.m_uPhysObjectType = 0x1;
    road.m_uPhysCollideTypesFlag = 0xFFFFFFFFu;
    rocket.m_uPhysObjectType = 0x4;
    rocket.m_uPhysCollideTypesFlag = 0x2;
    EmCollisionObject roadObject(&road), rocketObject(&rocket);
    BktSuspensionRay ray;
    // The mask picks by object type: 0x1 & 0x801 is nonzero, so the road is taken, while 0x4 &
    // 0x801 is zero, so the rocket is not.
    ray.m_uPairTypesMask = 0x801;
    Add(roadObject);
    Add(rocketObject);
    Add(ray);
    ASSERT_EQ(ray.m_pairs.GetNumPairs(), 1u);
    EXPECT_TRUE(ray.m_pairs.GetPair(0).m_pObj1 == &roadObject || ray.m_pairs.GetPair(0).m_pObj2 == &roadObject);
}

// The world's routing with removals that search every table a pair could
// be in: the broad phase's and the list of each ray-like object named.
class RemovingFromEveryTable : public EmCollisionWorldSAPAddPairs {
public:
    void RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b) override
    {
        // The qualified call skips the routing in EmCollisionWorldSAPAddPairs. Additions are still
        // inherited from it, so the two sides differ in removal alone. For a ray and a collision
        // object this first search finds nothing, so removing an absent pair must change nothing.
        EmCollisionSAPPairAddInterface::RemovePair(idA, idB, a, b);
        for (EmSAPObject* o : {a, b})
            if (o != nullptr && o->HasSAPType(EmSAPObject::kSAPRayLike))
                o->GetPairManager()->RemovePair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), nullptr);
    }
};

// Boxes jumping past each other (which leaves pairs of boxes apart on one
// axis), zero-width boxes, removals and indices handed out again: after
// every step the world's removals, which search only the table a pair was
// routed to, leave every table as removals from every table do.
TEST(CollisionWorldPairRemoval, SearchingTheRoutedTableMatchesSearchingEveryTable)
{
    struct Side {
        explicit Side(EmCollisionSAPPairAddInterface* iface) : sap(iface) {}
        EmCollisionSweepAndPrune sap;
        // Owns the objects that the sweep refers to by plain pointer; unique_ptr keeps their
        // addresses fixed when the vector grows. A removed object stays here until its handle is
        // handed out again.
        std::vector<std::unique_ptr<ListeningObject>> byHandle;
    };
    // Both interfaces are declared before the sides that hold pointers to them, so they are
    // destroyed after them.
    EmCollisionWorldSAPAddPairs routed;
    RemovingFromEveryTable everyTable;
    Side fast(&routed), full(&everyTable);
    // Lists handles, since each side has objects of its own and pointers would differ. The slots
    // are not sorted, so equality demands the same order in the table as well as the same pairs.
    auto pairsOf = [](const EmCollisionPairManager& table) {
        std::vector<std::pair<uint16_t, uint16_t>> ids;
        for (uint32_t slot = 0; slot < table.GetNumPairs(); ++slot)
            ids.emplace_back(table.GetPair(slot).m_pairId0, table.GetPair(slot).m_pairId1);
        return ids;
    };

    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(-6.0f, 6.0f);
    std::uniform_real_distribution<float> size(0.0f, 2.0f);
    std::vector<EmAABB> boxes;
    std::vector<bool> live, used;
    // Sizes are never negative, so min stays at or below max. Scaling y to within 1.8 of zero
    // crowds the boxes on that axis and makes overlaps more frequent.
    auto randomBox = [&] {
        const float x = position(random), y = position(random) * 0.3f, z = position(random);
        const float w = random() % 4 == 0 ? 0.0f : size(random);
        return CornerBox(x, y, z, x + w, y + size(random), z + size(random));
    };
    int reused = 0;
    int apart = 0;
    for (int step = 0; step < 2000; ++step) {
        const uint32_t action = random() % 8;
        uint32_t liveCount = 0;
        for (const bool l : live)
            liveCount += l ? 1u : 0u;
        // Of eight actions two add, one removes and five move. Fewer than eight live boxes forces
        // an add, which also guarantees that the search for a live handle below comes to an end.
        if (action < 2 || liveCount < 8) {
            const uint32_t kinds[] = {EmSAPObject::kSAPCollisionObject,
                                      EmSAPObject::kSAPCollisionObject | EmSAPObject::kSAPNoPairWithSameKind,
                                      EmSAPObject::kSAPRayLike};
            const uint32_t kind = kinds[random() % 3];
            const EmAABB box = randomBox();
            uint32_t h = 0;
            for (Side* side : {&fast, &full}) {
                auto object = std::make_unique<ListeningObject>(kind);
                // Both sides see the same calls in the same order and so must return the same
                // handle; boxes, live and used are shared on that footing.
                h = side->sap.AddObject(&box, object.get());
                if (h >= side->byHandle.size())
                    side->byHandle.resize(h + 1);
                side->byHandle[h] = std::move(object);
            }
            if (h >= boxes.size()) {
                boxes.resize(h + 1);
                live.resize(h + 1);
                used.resize(h + 1);
            }
            // Must be read before used[h] is set below, or every add would count as a reuse.
            reused += used[h] ? 1 : 0;
            boxes[h] = box;
            live[h] = used[h] = true;
        } else if (action < 3) {
            uint32_t h = random() % boxes.size();
            while (!live[h])
                h = (h + 1) % boxes.size();
            fast.sap.RemoveObject(h);
            full.sap.RemoveObject(h);
            live[h] = false;
        } else {
            for (uint32_t h = 0; h < boxes.size(); ++h) {
                if (!live[h] || random() % 3 != 0)
                    continue;
                // The shift reaches up to 4 units per axis for a quarter of the moves and 0.5 for
                // the rest. Boxes are at most 2 wide, so a long one can carry a box right past
                // another.
                const float jump = random() % 4 == 0 ? 4.0f : 0.5f;
                const KoVector3 d(position(random) * jump / 6.0f, position(random) * jump / 6.0f,
                                  position(random) * jump / 6.0f);
                boxes[h].m_WorldMin += d;
                boxes[h].m_WorldMax += d;
                fast.sap.UpdateObject(boxes[h], h);
                full.sap.UpdateObject(boxes[h], h);
            }
        }
        // Stops at the first difference, because later steps build on the tables as they stand.
        ASSERT_EQ(pairsOf(fast.sap.GetPairManager()), pairsOf(full.sap.GetPairManager())) << "step " << step;
        for (uint32_t h = 0; h < boxes.size(); ++h) {
            if (live[h] && fast.byHandle[h]->HasSAPType(EmSAPObject::kSAPRayLike)) {
                ASSERT_EQ(pairsOf(fast.byHandle[h]->m_pairs), pairsOf(full.byHandle[h]->m_pairs)) << "step " << step;
            }
        }
        for (const EmCollisionPair& p : fast.sap.GetPairManager()) {
            const EmAABB& a = boxes[p.m_pairId0];
            const EmAABB& b = boxes[p.m_pairId1];
            // Touching faces count as overlap. A pair that stays behind is counted again at each
            // step, so the total shows that such pairs occurred, not how many there were.
            const bool overlap =
                a.m_WorldMin.AllLessThanEqual(b.m_WorldMax) && b.m_WorldMin.AllLessThanEqual(a.m_WorldMax);
            apart += overlap ? 0 : 1;
        }
    }
    EXPECT_GT(reused, 0);
    EXPECT_GT(apart, 0); // pairs left by jumps were there to be removed
}

TEST_F(CollisionWorld, AddKeepsObjectsOutOfTheBroadPhaseAndRemoveLetsThemGo)
{
    EmCollisionObjSetup setup(1);
    setup.m_uPhysObjectType = 0x1; // of a type that collides, so they pair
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
    // Joining the world made no pairs; becoming visible does. Three overlapping objects give a-b,
    // a-c and b-c.
    EXPECT_EQ(BroadPhasePairs(), 3u);
    const EmCollisionPair& p = m_world.GetSweepAndPrune().GetPairManager().GetPair(0);
    EXPECT_EQ(p.m_pObj1, static_cast<EmSAPObject*>(&b));
    EXPECT_EQ(p.m_pObj2, static_cast<EmSAPObject*>(&a));

    m_world.Remove(&a);
    EXPECT_EQ(a.m_pWorld, nullptr);
    EXPECT_FALSE(a.IsInBroadPhase());
    // Both pairs with a are gone and b-c remains.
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
        // The object is still in the broad phase when the world is destroyed at the end of this
        // block, so the world itself has to clear the object's link and broad-phase state;
        // otherwise m_pWorld would point at a dead world.
        o.UpdateSAPVisibility(true);
    }
    EXPECT_EQ(o.m_pWorld, nullptr);
    EXPECT_FALSE(o.IsInBroadPhase());
}

} // namespace
