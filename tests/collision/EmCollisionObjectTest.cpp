/*
 * Follows a collision object through its life: flags and ids at construction, taking a shape,
 * being moved, entering the broad phase and being destroyed. A position shows up in several
 * places, namely the object's transform, the shape's cached box, the broad phase's bounds and the
 * centre-of-mass transform, and the tests pin down which of them each call refreshes. Joining a
 * world and entering its broad phase are separate steps, in that order. Slot counts taken around
 * shape changes show that an object deletes the shape it was given.
 */
#include "collision/world/EmCollisionObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CollisionTestCache.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/world/EmCollisionWorld.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// Counts calls of the shape hook, so a test can tell a shape being set from one being cleared.
class CountingObject : public EmCollisionObject {
public:
    using EmCollisionObject::EmCollisionObject;
    void OnSetShape() override { ++m_shapesSet; }
    int m_shapesSet = 0;
};

const EmAABB& CachedBox(const EmCollShape& shape)
{
    return EmCollisionCache::ms_pInstance->GetAABB(shape.GetAABBIndex());
}

// The broad phase's X bounds of an object's box.
std::pair<float, float> BroadPhaseX(EmCollisionWorld& world, const EmCollisionObject& o)
{
    // Read through the object's handle, so the object must be in the broad phase. These bounds can
    // lag behind the cached box, which is why the tests look at both.
    const EmCollisionSweepAndPrune& sap = world.GetSweepAndPrune();
    return {sap.GetMin(o.m_uSAPHandle, eSAP_XAxis), sap.GetMax(o.m_uSAPHandle, eSAP_XAxis)};
}

class CollisionObject : public CollisionTest {
protected:
    EmCollisionObjSetup m_setup{0x1234};
    EmCollisionWorld m_world;
};

TEST_F(CollisionObject, StartsActiveOutsideAnyWorldWithItsDebugFlags)
{
    EmCollisionObject o(&m_setup);
    EXPECT_EQ(o.m_uSAPType, EmSAPObject::kSAPCollisionObject);
    EXPECT_EQ(o.m_pSetupObj, &m_setup);
    EXPECT_TRUE(o.m_bIsActive);
    EXPECT_EQ(o.m_pWorld, nullptr);
    EXPECT_FALSE(o.IsInBroadPhase());
    EXPECT_EQ(o.m_pShape, nullptr);
    EXPECT_EQ(o.m_uiObjFlags, 0x88000000u); // debug render, activation state 2
    EXPECT_TRUE(o.GetDebugRender());
    EXPECT_EQ(o.GetActiveState(), 2u);
    o.SetActiveState(0x3F);
    // The state sits in bits 26 to 30, below the debug-render bit 31. 0x3F is cut to 0x1F, and
    // 0x1F << 26 is 0x7C000000; with bit 31 still set that gives 0xFC000000.
    EXPECT_EQ(o.m_uiObjFlags, 0xFC000000u); // five bits only
    o.SetDebugRender(false);
    EXPECT_EQ(o.m_uiObjFlags, 0x7C000000u);
}

TEST_F(CollisionObject, PerRacerActivityIgnoresIndicesPastSeven)
{
    EmCollisionObject o(&m_setup);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(o.GetIsActivePerRacer(i));
    o.SetIsActivePerRacer(false, 3);
    // Writes past index seven must leave the eight real entries alone, so only racer 3 ends up
    // inactive. Reads past seven give false, even after the attempt to set one true.
    o.SetIsActivePerRacer(false, 8);
    o.SetIsActivePerRacer(true, 0xFFFFFFFFu);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(o.GetIsActivePerRacer(i), i != 3) << i;
    EXPECT_FALSE(o.GetIsActivePerRacer(8));
    EXPECT_FALSE(o.GetIsActivePerRacer(0xFFFFFFFFu));
}

TEST_F(CollisionObject, IdsFollowACounterAndNeverRepeatAmongLiveObjects)
{
    auto first = std::make_unique<EmCollisionObject>(&m_setup);
    const uint16_t id = first->m_uUniqueId;
    {
        EmCollisionObject next(&m_setup);
        EXPECT_EQ(next.m_uUniqueId, static_cast<uint16_t>(id + 1));
    }
    // Round the counter once: with the first object alive its id is skipped.
    for (uint32_t i = 0; i < 65534; ++i)
        EmCollisionObject passing(&m_setup);
    {
        EmCollisionObject wrapped(&m_setup);
        EXPECT_EQ(wrapped.m_uUniqueId, static_cast<uint16_t>(id + 1));
    }
    // Once it is gone, the counter's next round gives its id again.
    first.reset();
    for (uint32_t i = 0; i < 65534; ++i)
        EmCollisionObject passing(&m_setup);
    EmCollisionObject reused(&m_setup);
    EXPECT_EQ(reused.m_uUniqueId, id);
}

TEST_F(CollisionObject, SetShapePlacesTheShapeAndSetShapeNullDeletesIt)
{
    CountingObject o(&m_setup);
    // The transform is set before there is a shape, so SetShape itself has to place the bounds and
    // centre of mass: x 10-1=9 for the box, and (10, 1, 0) for the centre.
    o.SetWorldTransform(Translation(10, 0, 0), true);
    const uint32_t slotsBefore = SlotsInUse();
    auto* box = new EmCollShapeBox(KoVector3(1, 2, 3));
    box->m_vLocalCOM = KoVector3(0, 1, 0);
    o.SetShape(box);
    EXPECT_EQ(box->m_pOwner, &o);
    EXPECT_EQ(o.m_shapesSet, 1);
    EXPECT_VEC3_NEAR(CachedBox(*box).m_WorldMin, 9, -2, -3, 0.01f);
    EXPECT_VEC3_NEAR(o.m_mCOMTransform.GetRowW().AsKoVector3(), 10, 1, 0, 1e-6f);

    o.SetShape(nullptr);
    EXPECT_EQ(o.m_pShape, nullptr);
    // Clearing the shape does not call the hook, so the count stays at 1.
    EXPECT_EQ(o.m_shapesSet, 1);
    EXPECT_EQ(SlotsInUse(), slotsBefore);
    o.SetWorldTransform(Translation(20, 0, 0), true); // shapeless: only the transform changes
    EXPECT_EQ(o.m_mWorldTransform.GetRowW().x, 20.0f);
    // Without a shape the centre-of-mass transform is not recomputed and keeps the 10 from the
    // earlier placement.
    EXPECT_EQ(o.m_mCOMTransform.GetRowW().x, 10.0f);
}

TEST_F(CollisionObject, WorldTransformMovesBoundsAndWithUpdateTheBroadPhaseAndCentreOfMass)
{
    EmCollisionObject o(&m_setup);
    auto* box = new EmCollShapeBox(KoVector3(1, 1, 1));
    box->m_vLocalCOM = KoVector3(1, 0, 0);
    o.SetShape(box);
    m_world.Add(&o);
    // The broad phase must hold the object before the move; otherwise there would be no handle to
    // read its bounds through.
    o.UpdateSAPVisibility(true);
    ASSERT_TRUE(o.IsInBroadPhase());

    KoMatrix44 turned;
    turned.SetToYRotation(3.14159265f / 2); // x goes to -z
    turned.SetTranslation(KoVector3(5, 0, 0));
    o.SetWorldTransform(turned, true);
    // A quarter turn leaves the cube's extents as they were, so min x is 5-1=4. The local centre
    // (1, 0, 0) turns to (0, 0, -1) and lands at (5, 0, -1).
    EXPECT_NEAR(BroadPhaseX(m_world, o).first, 4.0f, 0.01f);
    EXPECT_VEC3_NEAR(o.m_mCOMTransform.GetRowW().AsKoVector3(), 5, 0, -1, 1e-5f);

    const KoMatrix44 comBefore = o.m_mCOMTransform;
    // With false, the transform and the cached box move (30-1=29), while the broad phase stays at
    // 4 and the centre of mass keeps its old place.
    o.SetWorldTransform(Translation(30, 0, 0), false);
    EXPECT_EQ(o.m_mWorldTransform.GetRowW().x, 30.0f);
    EXPECT_NEAR(CachedBox(*box).m_WorldMin.x, 29.0f, 0.01f);
    EXPECT_NEAR(BroadPhaseX(m_world, o).first, 4.0f, 0.01f);
    EXPECT_EQ(o.m_mCOMTransform.GetRowW().AsKoVector3(), comBefore.GetRowW().AsKoVector3());
    m_world.Remove(&o);
}

TEST_F(CollisionObject, AnOverrideShapeStandsInForBoundsAndCentreOfMass)
{
    EmCollisionObject o(&m_setup);
    o.SetShape(new EmCollShapeBox(KoVector3(1, 1, 1)));
    EmCollShapeBox stand(KoVector3(4, 4, 4));
    stand.m_vLocalCOM = KoVector3(0, 0, 2);
    o.m_pShapeOverride = &stand;
    EXPECT_EQ(o.GetEffectiveShape(), &stand);
    o.SetWorldTransform(Translation(0, 0, 0), true);
    EXPECT_NEAR(CachedBox(stand).m_WorldMax.x, 4.0f, 0.01f);
    EXPECT_NEAR(CachedBox(*o.m_pShape).m_WorldMax.x, 1.0f, 0.01f); // untouched since SetShape
    EXPECT_VEC3_NEAR(o.m_mCOMTransform.GetRowW().AsKoVector3(), 0, 0, 2, 1e-6f);
    o.m_pShapeOverride = nullptr;
}

TEST_F(CollisionObject, VisibilityEntersAndLeavesTheBroadPhaseOnce)
{
    EmCollisionObject outside(&m_setup);
    outside.UpdateSAPVisibility(true); // no world: nothing
    EXPECT_FALSE(outside.IsInBroadPhase());

    m_setup.m_uPhysObjectType = 0x1; // of a type that collides, so the two pair
    EmCollisionObject o(&m_setup);
    EmCollisionObject shapeless(&m_setup);
    o.SetShape(new EmCollShapeBox(KoVector3(1, 1, 1)));
    m_world.Add(&o);
    m_world.Add(&shapeless);
    EXPECT_EQ(o.m_pWorld, &m_world);
    // Adding to a world only links the object to it; UpdateSAPVisibility is what gives it a
    // broad-phase box.
    EXPECT_FALSE(o.IsInBroadPhase());
    o.UpdateSAPVisibility(false);
    EXPECT_FALSE(o.IsInBroadPhase());
    o.UpdateSAPVisibility(true);
    const uint32_t handle = o.m_uSAPHandle;
    // A repeated request must keep the handle. A second entry would leave an extra box behind,
    // which the count below would show.
    o.UpdateSAPVisibility(true);
    EXPECT_EQ(o.m_uSAPHandle, handle);
    const EmCollisionSweepAndPrune& sap = m_world.GetSweepAndPrune();
    // Each box in the sweep has two end points per axis, so half the list plus the boxes held
    // apart is the number of boxes.
    EXPECT_EQ(sap.GetEndPoints(eSAP_XAxis).Size() / 2 + sap.GetNumBoxesApart(), 1u);
    shapeless.UpdateSAPVisibility(true); // a zero box, inside o's box
    EXPECT_EQ(BroadPhaseX(m_world, shapeless), (std::pair<float, float>(0.0f, 0.0f)));
    EXPECT_EQ(m_world.GetSweepAndPrune().GetPairManager().GetNumPairs(), 1u);

    o.UpdateSAPVisibility(false);
    EXPECT_FALSE(o.IsInBroadPhase());
    // The one box left belongs to the shapeless object; the pair went away together with the box
    // that left.
    EXPECT_EQ(sap.GetEndPoints(eSAP_XAxis).Size() / 2 + sap.GetNumBoxesApart(), 1u);
    EXPECT_EQ(m_world.GetSweepAndPrune().GetPairManager().GetNumPairs(), 0u);
    m_world.Remove(&o);
    m_world.Remove(&shapeless);
}

TEST_F(CollisionObject, DestroyingAnObjectTakesItOutOfItsWorld)
{
    auto o = std::make_unique<EmCollisionObject>(&m_setup);
    o->SetShape(new EmCollShapeSphere(1.0f));
    m_world.Add(o.get());
    o->UpdateSAPVisibility(true);
    const uint32_t slotsWithShape = SlotsInUse();
    // Destruction alone must undo everything: the world's object list, the end points in the
    // sweep, and the one cache slot the sphere used.
    o.reset();
    EXPECT_EQ(m_world.GetNumObjects(), 0u);
    EXPECT_EQ(m_world.GetSweepAndPrune().GetEndPoints(eSAP_YAxis).Size(), 0u);
    EXPECT_EQ(SlotsInUse(), slotsWithShape - 1);
}

} // namespace
