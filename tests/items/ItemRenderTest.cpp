#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../engine/ForestFixtures.h"
#include "ItemFixture.h"
#include "ModelText.h"
#include "engine/light/KoLightManager.h"
#include "engine/tree/KoRenderInstance.h"
#include "objects/BKTDynamicObject.h"

namespace {

constexpr const char* kModels = "forest crates\n"
                                "tree crate\n"
                                "branch lid crate at 0 1 0\n";

// Items of the fixture with a crate model each.
class ItemDrawing : public ItemFixture {
protected:
    ItemDrawing()
    {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_TRUE(model::ParseModelText(kModels, forests, error)) << error;
        m_forest = std::make_unique<LoadedForest>(model::BuildForest(forests.at(0).second));
    }
    ~ItemDrawing() override { ItemManager::Cleanup(false); } // the models go before their forest

    Item* WithModel()
    {
        Item* item = Make("Plain");
        item->m_pDynObjectModel = BKTDynamicObject::CreateObject(m_forest->forest, Hash("crate"), "crate");
        return item;
    }
    // Marks the model's root as not prepared; a preparation rewrites it.
    static void Unprepare(Item& item) { item.m_pDynObjectModel->m_pInstance->m_pWorldMatrices[0].SetRowW(kMark); }
    static bool Prepared(const Item& item)
    {
        const KoVector4 w = item.m_pDynObjectModel->m_pInstance->m_pWorldMatrices[0].GetRowW();
        return !(w.x == kMark.x && w.y == kMark.y && w.z == kMark.z);
    }

    static constexpr KoVector4 kMark{123.0f, 456.0f, 789.0f, 1.0f};
    std::unique_ptr<LoadedForest> m_forest;
};

// Only an active item, or one forced for this frame (a new one is), prepares; a model that
// neither moves nor animates keeps last frame's pose unless forced, and the
// force lasts one frame. Away from any track the item draws unlit.
TEST_F(ItemDrawing, ActiveMovingOrForcedItemsPrepareTheirModels)
{
    Item* item = WithModel();
    BKTDynamicObject& model = *item->m_pDynObjectModel;
    model.m_vOldPosition = KoVector3(0.0f, 0.0f, 0.0f);
    model.m_vPosition = KoVector3(4.0f, 0.0f, 0.0f);
    const KoFloatInVec half(0.5f);

    // A new item is forced once, so it shows where it was made.
    item->SetFlag(CollidableBody::kActive, false);
    item->PrepareForRendering(half);
    EXPECT_FALSE(item->Get(Item::kForcePrepareForRenderThisFrame));
    Unprepare(*item);
    item->PrepareForRendering(half);
    EXPECT_FALSE(Prepared(*item)) << "inactive";

    item->SetFlag(CollidableBody::kActive, true);
    KoLightManager::ms_bPCRT_SH_Enabled = true;
    item->PrepareForRendering(half);
    EXPECT_TRUE(Prepared(*item)) << "moving";
    EXPECT_FALSE(KoLightManager::ms_bPCRT_SH_Enabled) << "no track, no lighting sample";

    model.m_vOldPosition = model.m_vPosition;
    Unprepare(*item);
    item->PrepareForRendering(half);
    EXPECT_FALSE(Prepared(*item)) << "still";

    item->SetFlag(CollidableBody::kActive, false);
    item->Set(Item::kForcePrepareForRenderThisFrame, true);
    item->PrepareForRendering(half);
    EXPECT_TRUE(Prepared(*item)) << "forced";
    EXPECT_FALSE(item->Get(Item::kForcePrepareForRenderThisFrame));
    Unprepare(*item);
    item->PrepareForRendering(half);
    EXPECT_FALSE(Prepared(*item)) << "the force lasts one frame";
}

// Without visibility data every item of every list is prepared and drawn,
// counted for the frame's overlay; a new frame starts both counts again.
TEST_F(ItemDrawing, WithoutVisibilityDataEveryItemIsPreparedAndDrawn)
{
    for (int i = 0; i < 3; ++i)
        WithModel()->SetFlag(CollidableBody::kActive, true);
    ItemManager::AddItem(Hash("Plain"), true, false, false, 0, 0); // static, no model
    ItemManager::PrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_EQ(ItemManager::dbgLogItemsPrepared, 4u);
    ItemManager::Render();
    ItemManager::Render();
    EXPECT_EQ(ItemManager::dbgLogItemsRendered, 8u) << "once for each view drawn";
    ItemManager::PrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_EQ(ItemManager::dbgLogItemsRendered, 0u);
}

} // namespace
