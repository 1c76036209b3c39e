#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarbour.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"

namespace {

// The harbour's props by the road, placed as every race places them: still
// items whose bodies are attached groups of the shapes their models'
// collision volumes give, on the sample disc as the build makes it.
class PropHarbour : public ItemHarbour {
protected:
    void SetUp() override
    {
        ItemHarbour::SetUp();
        ItemManager::AddAllLocatorItems(Hash("l_Hazards"), false);
        // The countdown over: the racers drive.
        manager->ActivateRacers();
        manager->ChangeControlState(RacerBody::kControls_Race, kRacers);
    }
    static Item* Prop(const char* locator) { return ItemManager::FindItemByLocatorNameHash(Hash(locator)); }
    static EmCollisionObject* Body(const Item& item) { return item.m_EmCollisionObjectList.GetFirst(); }
    // Whether the world holds a contact with points between the two objects.
    static bool Touching(const EmCollisionObject* a, const EmCollisionObject* b)
    {
        EmCollisionResultPairManager& store = g_pCollisionWorld->GetResults();
        for (const EmCollisionPair& pair : store) {
            const EmCollisionObject* one = EmCollisionResultPairManager::Object1(pair);
            const EmCollisionObject* two = EmCollisionResultPairManager::Object2(pair);
            const EmCollisionResult* result = store.GetResult(pair);
            if (((one == a && two == b) || (one == b && two == a)) && result != nullptr && result->m_uValidPoints > 0)
                return true;
        }
        return false;
    }
};

// Each prop stands where its locator puts it, still, with one body of the
// shapes its model gives, each where its part of the model stands.
TEST_F(PropHarbour, EachPropsBodyIsAGroupOfItsModelsShapes)
{
    struct Expected {
        const char* locator;
        std::vector<eEmCollShapeType> shapes;
        float height; // of the highest shape's top over the quay
    };
    const Expected props[] = {
        {"crates", {eBOX_TYPE, eBOX_TYPE, eBOX_TYPE}, 2.0f},
        {"bollards", {eBOX_TYPE, eSPHERE_TYPE, eBOX_TYPE, eSPHERE_TYPE, eBOX_TYPE, eSPHERE_TYPE, eBOX_TYPE, eSPHERE_TYPE},
         0.7f},
        {"spare_buoy", {eBOX_TYPE, eSPHERE_TYPE, eSPHERE_TYPE}, 4.05f},
    };
    EXPECT_EQ(ItemManager::GetGroupItemCount(Hash("l_Hazards")), 3u);
    for (const Expected& expected : props) {
        SCOPED_TRACE(expected.locator);
        Item* prop = Prop(expected.locator);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->GetSetupObjNameHash(), Hash("HarbourProp"));
        EXPECT_TRUE(prop->GetFlag(CollidableBody::kIsStatic));
        EXPECT_TRUE(prop->GetFlag(CollidableBody::kActive));
        ASSERT_EQ(prop->m_uEmCollisionObjectNum, 1u);
        const EmCollisionObject* body = Body(*prop);
        ASSERT_EQ(body->GetEffectiveShape()->GetType(), eATTACHED_GROUP_TYPE);
        const auto& group = static_cast<const EmCollAttachedShapeGroup&>(*body->GetEffectiveShape());
        ASSERT_EQ(group.GetNumShapes(), expected.shapes.size());
        float top = 0.0f;
        for (uint32_t i = 0; i < group.GetNumShapes(); ++i) {
            const EmCollShape& shape = *group.GetEntry(i).m_pShape;
            EXPECT_EQ(shape.GetType(), expected.shapes[i]) << i;
            // Each shape follows its branch, within a few metres of the prop.
            ASSERT_NE(shape.m_pWorldTransformOverrideMatrix, nullptr) << i;
            const KoVector3 at = shape.m_pWorldTransformOverrideMatrix->GetRowW().AsKoVector3();
            EXPECT_LT((at - prop->m_vPosition).GetLength().v, 4.0f) << i;
            const float reach = shape.GetType() == eSPHERE_TYPE
                                    ? static_cast<const EmCollShapeSphere&>(shape).m_fRadius
                                    : static_cast<const EmCollShapeBox&>(shape).m_vHalfExtents.y;
            top = std::max(top, at.y + reach);
        }
        EXPECT_NEAR(top, expected.height, 1e-3f);
    }
}

// A kart driven at a bollard of the row is stopped by it: the kart's hull
// meets the row's body, and the kart comes no further than the bollard's
// face, where without the row it would have run on over the inner verge.
TEST_F(PropHarbour, AKartDrivenAtTheBollardsIsStoppedByThem)
{
    Item& bollards = *Prop("bollards");
    const KoVector3 row = bollards.m_vPosition; // along z, the road on its -x side
    Racer& racer = *manager->GetRacer(0);
    const KoVector3 across(1.0f, 0.0f, 0.0f);
    racer.DoRespot(row + KoVector3(-5.0f, 0.3f, 1.0f), across, KoVector3(0.0f, 1.0f, 0.0f), 0.3f); // 15 m/s
    const EmCollisionObject* hull = racer.m_EmCollisionObjectList.GetFirst();
    bool touched = false;
    float furthest = racer.m_vPosition.x;
    for (int step = 0; step < 50; ++step) {
        RaceSteps(1);
        touched = touched || Touching(hull, Body(bollards));
        furthest = std::max(furthest, racer.m_vPosition.x);
    }
    EXPECT_TRUE(touched);
    // The hull's nose (0.9 m ahead of its middle) at the cap's side (0.25 m
    // short of the bollard's axis), less the solver's give.
    EXPECT_LT(furthest, row.x - 0.25f - 0.9f + 0.3f);
    EXPECT_LT(racer.m_vLinearVelocity.x, 2.0f) << "stopped, or bounced back";
}

// A rocket fired at a crate of the stack is met by its travel ray: the hit
// names the stack's body and no triangle (a convex shape of its group), and
// the crate's side is a wall to it, where its run ends.
TEST_F(PropHarbour, ARocketsTravelRayMeetsTheCrates)
{
    DiscItemScripts scripts;
    Item& crates = *Prop("crates");
    const auto& group = static_cast<const EmCollAttachedShapeGroup&>(*Body(crates)->GetEffectiveShape());
    const KoVector3 crate = group.GetEntry(0).m_pShape->m_pWorldTransformOverrideMatrix->GetRowW().AsKoVector3();
    // Racer 0 on the road 8 m out from the crate, its nose at the crate.
    const KoVector3 inward = (KoVector3(100.0f, 0.0f, 0.0f) - crates.m_vPosition).GetNormalised();
    Racer& racer = *manager->GetRacer(0);
    racer.DoRespot(KoVector3(crate.x, 0.3f, crate.z) - inward * 8.0f, inward, KoVector3(0.0f, 1.0f, 0.0f), 0.0f);
    RaceSteps(1);
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    bool met = false;
    for (int step = 0; step < 40 && !met && rocket->GetFlag(CollidableBody::kActive); ++step) {
        RaceSteps(1);
        const EmCollisionRayCastResult& hit = rocket->m_itemRay.m_lastResult;
        met = rocket->m_itemRay.m_bLastResultValid && hit.m_pObject == Body(crates);
        if (met) {
            EXPECT_EQ(hit.m_pTriangle, nullptr);
            EXPECT_LT(hit.m_vContactNormal.DotProduct(inward).v, -0.9f) << "the crate's side, facing the rocket";
        }
    }
    ASSERT_TRUE(met);
    EXPECT_FALSE(rocket->GetFlag(CollidableBody::kActive)) << "its run ends at the crate";
    EXPECT_LT(rocket->m_vPosition.y, 1.0f) << "not up the crate's side";
}

} // namespace
