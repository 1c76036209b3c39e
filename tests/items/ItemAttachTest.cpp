// Items riding on a racer: attached by their script to a branch of one of
// the racer's models, moved, updated and drawn by the racer instead of the
// item manager, and handed back when detached or when the racer goes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../engine/ForestFixtures.h"
#include "ItemFixture.h"
#include "ItemScriptCall.h"
#include "ModelText.h"
#include "items/manager/ItemGameServices.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "racer/Racer.h"
#include "racer/services/RacerItemServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"

namespace {

constexpr uint32_t kAttachRow = 0x929CCE1C;
constexpr uint32_t kDetachRow = 0x24701D0B;
constexpr uint32_t kSpinRow = 0x3A64D4EA; // degrees a step

// A kart whose "roof" stands a metre above its root, a driver with a
// "hand" and four passengers with a "seat".
constexpr const char* kRacerModels = "forest karts\n"
                                "tree kart\nbranch roof kart at 0 1 0\n"
                                "tree driver\nbranch hand driver at 0.5 0 0\n"
                                "tree passenger\nbranch seat passenger at 0 0 -1\n";

class ItemAttach : public ItemFixture {
protected:
    ItemAttach()
    {
        InstallItemGameServices();
        SetupManager::RegisterItemSetup("Shield", nullptr)->m_uBehaviourScriptNameHash = Hash("Watcher");
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_TRUE(model::ParseModelText(kRacerModels, forests, error)) << error;
        m_forest = std::make_unique<LoadedForest>(model::BuildForest(forests.at(0).second));
        m_racer = std::make_unique<Racer>();
        m_racer->m_pSetupObject = &m_setup;
        m_racer->m_pRenderComponent = new RacerRenderComponent(m_racer.get(), &m_factory);
        AddModel(RacerRenderComponent::kVehicleModel, "kart");
        AddModel(RacerRenderComponent::kDriverModel, "driver");
        for (int i = 0; i < 4; ++i)
            AddModel(RacerRenderComponent::kPassengerModel, "passenger");
    }
    ~ItemAttach() override
    {
        ItemManager::Cleanup(false); // the items keep their launcher
        m_racer.reset();
        m_factory.Clear();
        m_forest.reset();
        RemoveItemGameServices();
    }
    void AddModel(RacerRenderComponent::Render_t kind, const char* tree)
    {
        m_racer->m_pRenderComponent->AddDynamicObject(
            kind, BKTDynamicObject::CreateObject(m_forest->forest, Hash(tree), tree));
    }
    // An item in play, launched by the fixture's racer.
    Item* Launched(const char* setup)
    {
        Item* item = Make(setup);
        item->ChangeUpdateState(Item::kState_Activated, false, false, true);
        item->m_pLaunchRacer = m_racer.get();
        return item;
    }
    int32_t Attach(Item& item, const char* model, const char* branch)
    {
        return Act(item, kAttachRow, {U(Hash(model)), U(Hash(branch))});
    }
    // The racer's model pose for the step, and the racer's step that glues
    // its items to their branches.
    void MoveRacer(const KoVector3& at, const KoQuaternion& turn)
    {
        m_racer->m_vPositionForModels = at;
        m_racer->m_qRotationForModels = turn;
        m_racer->CollisionTransformUpdate(false);
    }
    static void ExpectNear(const KoVector3& a, const KoVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
    // The spin angle counts once per logic update the item gets.
    static float Spun(const Item& item) { return item.m_fAttachedItemRotateY_Total.v; }

    static inline const KoQuaternion kQuarterTurn{KoVector4(0.0f, 0.70710678f, 0.0f, 0.70710678f)};
    RacerSetup m_setup{Hash("Rider")};
    BKTObjectFactory m_factory;
    std::unique_ptr<LoadedForest> m_forest;
    std::unique_ptr<Racer> m_racer;
};

// Attached by its script, the item stands on the kart's roof wherever the
// kart goes, turned with it and by its own spin.
TEST_F(ItemAttach, AnAttachedItemFollowsItsBranchStepByStep)
{
    Item& item = *Launched("Plain");
    ASSERT_EQ(Attach(item, "Vehicle", "roof"), 1);
    EXPECT_EQ(item.GetAttachedToRacer(), m_racer.get());

    MoveRacer(KoVector3(10.0f, 0.0f, 5.0f), KoQuaternionConstants::g_IDENTITY);
    ExpectNear(item.m_vPosition, KoVector3(10.0f, 1.0f, 5.0f));
    MoveRacer(KoVector3(-4.0f, 2.0f, 0.0f), kQuarterTurn);
    ExpectNear(item.m_vPosition, KoVector3(-4.0f, 3.0f, 0.0f));
    // The item's z axis is the kart's: a quarter turn about y takes it to x.
    ExpectNear(item.GetWorldTransform().GetRowZ().AsKoVector3(), KoVector3(1.0f, 0.0f, 0.0f));

    // A quarter turn of its own on top of the kart's: z ends on -z.
    EXPECT_EQ(Act(item, kSpinRow, {F(90.0f)}), 1);
    RacerItemServices::Get().UpdateAttachedItemsLogic(*m_racer);
    MoveRacer(KoVector3(-4.0f, 2.0f, 0.0f), kQuarterTurn);
    ExpectNear(item.m_vPosition, KoVector3(-4.0f, 3.0f, 0.0f));
    ExpectNear(item.GetWorldTransform().GetRowZ().AsKoVector3(), KoVector3(0.0f, 0.0f, -1.0f));

    // Detached, the item stays where it was left.
    EXPECT_EQ(Act(item, kDetachRow), 1);
    MoveRacer(KoVector3(50.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY);
    ExpectNear(item.m_vPosition, KoVector3(-4.0f, 3.0f, 0.0f));
}

// While attached only the racer updates the item; detached, only the item
// manager does. Never both, never neither.
TEST_F(ItemAttach, EachStepReachesTheItemOnceFromItsRacerOrTheManager)
{
    Item& item = *Launched("Plain");
    EXPECT_EQ(Act(item, kSpinRow, {F(10.0f)}), 1);
    const auto step = [&] {
        ++GameTime::ms_uiLogicFrameCount;
        const float before = Spun(item);
        ItemManager::UpdateLogic();
        const bool byManager = Spun(item) != before;
        RacerItemServices::Get().UpdateAttachedItemsLogic(*m_racer);
        const bool byRacer = Spun(item) != before && !byManager;
        return std::pair{byManager, byRacer};
    };
    EXPECT_EQ(step(), std::pair(true, false));
    ASSERT_EQ(Attach(item, "Vehicle", "roof"), 1);
    EXPECT_EQ(step(), std::pair(false, true));
    // Made static on the way, it still rides: no list of the manager takes it.
    EXPECT_EQ(Act(item, 0x52EA1EB3), 1);
    EXPECT_TRUE(item.GetFlag(CollidableBody::kIsStatic));
    EXPECT_EQ(step(), std::pair(false, true));
    EXPECT_EQ(Act(item, kDetachRow), 1);
    EXPECT_EQ(item.GetAttachedToRacer(), nullptr);
    EXPECT_EQ(step(), std::pair(true, false));
    // Detaching again changes nothing (the item is not filed twice).
    EXPECT_EQ(Act(item, kDetachRow), 1);
    EXPECT_EQ(step(), std::pair(true, false));
}

// The racer's flags are the OR of the models its items ride on; a model
// the racer lacks, an unknown name or a fourth passenger attaches nothing.
TEST_F(ItemAttach, TypeFlagsFollowTheModelsItemsRideOn)
{
    const struct {
        const char* model;
        const char* branch;
        uint32_t passenger;
        uint32_t flag;
    } cases[] = {{"Vehicle", "roof", 0, 0x1},    {"Driver", "hand", 0, 0x2},     {"Passenger", "seat", 0, 0x4},
                 {"Passenger", "seat", 1, 0x8},  {"Passenger", "seat", 2, 0x10}, {"Passenger", "seat", 3, 0},
                 {"Passenger", "seat", 4, 0},    {"Roof", "roof", 0, 0}};
    std::vector<Item*> riding;
    uint32_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.passenger));
        Item& item = *Launched("Plain");
        EXPECT_EQ(Act(item, kAttachRow, {U(Hash(c.model)), U(Hash(c.branch)), U(c.passenger)}), c.flag != 0 ? 1 : 0);
        EXPECT_EQ(item.GetAttachedToRacerTypeFlag(), c.flag);
        if (c.flag != 0)
            riding.push_back(&item);
        expected |= c.flag;
        EXPECT_EQ(m_racer->m_uAttachedItemTypeFlags, expected);
    }
    EXPECT_EQ(m_racer->m_AttachedItemList, riding);
    // Without its launch racer an item has nothing to ride on.
    Item& stray = *Make("Plain");
    EXPECT_EQ(Attach(stray, "Vehicle", "roof"), 0);

    // Moving an item to another model leaves the first one's bit.
    Item& driverItem = *riding[1];
    ASSERT_EQ(Attach(driverItem, "Vehicle", "roof"), 1);
    EXPECT_EQ(m_racer->m_uAttachedItemTypeFlags, 0x1Du);
    EXPECT_EQ(std::count(m_racer->m_AttachedItemList.begin(), m_racer->m_AttachedItemList.end(), &driverItem), 1);
    for (Item* item : riding)
        EXPECT_EQ(Act(*item, kDetachRow), 1);
    EXPECT_EQ(m_racer->m_uAttachedItemTypeFlags, 0u);
    EXPECT_TRUE(m_racer->m_AttachedItemList.empty());
}

// Items are found by their network name among the attached ones only.
TEST_F(ItemAttach, AttachedItemsAreFoundByTheirNetworkName)
{
    CollidableUniqueID id;
    id.collidableUID = 0x0805;
    EXPECT_EQ(m_racer->FindItemFromCollidableUniqueID(id), nullptr);
    Item& loose = *Launched("Plain");
    loose.SetCollidableUniqueID(5, 1);
    EXPECT_EQ(m_racer->FindItemFromCollidableUniqueID(id), nullptr);
    Item& other = *Launched("Plain");
    other.SetCollidableUniqueID(6, 1);
    ASSERT_EQ(Attach(other, "Vehicle", "roof"), 1);
    ASSERT_EQ(Attach(loose, "Driver", "hand"), 1);
    EXPECT_EQ(m_racer->FindItemFromCollidableUniqueID(id), &loose);
}

// Using a gadget drops the shields: only items of the shield set-up are
// told to expire.
TEST_F(ItemAttach, ExpiringShieldsTellsOnlyShields)
{
    Item& shield = *Launched("Shield");
    Item& watched = *Launched("Watched"); // the same script, another set-up
    ASSERT_EQ(Attach(shield, "Vehicle", "roof"), 1);
    ASSERT_EQ(Attach(watched, "Driver", "hand"), 1);
    const int before = Global("expires");
    m_racer->ExpireAttachedShields();
    EXPECT_EQ(Global("expires"), before + 1);
    EXPECT_EQ(static_cast<uint32_t>(Global("lastState")), Item::kState_Expire);
}

// The manager's drawing passes the attached items by; the racer prepares
// them with itself, even when they have not moved (the kart may have
// turned under them).
TEST_F(ItemAttach, AttachedItemsArePreparedWithTheirRacer)
{
    Item& item = *Launched("Plain");
    item.m_pDynObjectModel = BKTDynamicObject::CreateObject(m_forest->forest, Hash("passenger"), "rider");
    ASSERT_EQ(Attach(item, "Vehicle", "roof"), 1);
    MoveRacer(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY);
    BKTDynamicObject& model = *item.m_pDynObjectModel;
    model.m_vOldPosition = model.m_vPosition;
    item.Set(Item::kForcePrepareForRenderThisFrame, false);
    const KoVector4 mark(123.0f, 456.0f, 789.0f, 1.0f);
    KoMatrix44& root = model.m_pInstance->m_pWorldMatrices[0];
    root.SetRowW(mark);

    ItemManager::PrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_EQ(ItemManager::dbgLogItemsPrepared, 0u);
    EXPECT_EQ(root.GetRowW().x, mark.x) << "left to the racer";
    m_racer->PostPrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_NE(root.GetRowW().x, mark.x) << "prepared with the racer";
}

// A racer that goes, or resets for the race's end, hands its items back to
// the manager out of play; items that go first leave the racer's list.
TEST_F(ItemAttach, ItemsAndRacersLetGoOfEachOther)
{
    Item& a = *Launched("Plain");
    Item& b = *Launched("Plain");
    ASSERT_EQ(Attach(a, "Vehicle", "roof"), 1);
    ASSERT_EQ(Attach(b, "Driver", "hand"), 1);
    m_racer->ResetForRaceEnd();
    EXPECT_EQ(m_racer->m_uAttachedItemTypeFlags, 0u);
    EXPECT_TRUE(m_racer->m_AttachedItemList.empty());
    for (Item* item : {&a, &b}) {
        EXPECT_EQ(item->GetAttachedToRacer(), nullptr);
        EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
        EXPECT_NE(item->m_pCurrentItemList, nullptr);
    }

    // Destroyed with the racer's list still holding one: the list lets go.
    a.ChangeUpdateState(Item::kState_Activated, false, false, true);
    a.m_pLaunchRacer = m_racer.get(); // the full deactivation forgot it
    ASSERT_EQ(Attach(a, "Vehicle", "roof"), 1);
    ItemManager::Cleanup(false);
    EXPECT_TRUE(m_racer->m_AttachedItemList.empty());
    EXPECT_EQ(m_racer->m_uAttachedItemTypeFlags, 0u);

    // The racer going first hands its item back.
    Item& c = *Launched("Plain");
    ASSERT_EQ(Attach(c, "Vehicle", "roof"), 1);
    m_racer.reset();
    EXPECT_EQ(c.GetAttachedToRacer(), nullptr);
    EXPECT_FALSE(c.GetFlag(CollidableBody::kActive));
}

} // namespace
