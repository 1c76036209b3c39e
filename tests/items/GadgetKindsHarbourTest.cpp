#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ItemHarbour.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfileManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTTrail.h"
#include "objects/TrailShapeExtruderBase.h"
#include "racer/RevengeManagerBase.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"

namespace {

using namespace Gadget;

// The harbour race with what the disc's single race loads for its gadgets
// (the ammunition set-ups, their models and scripts) and the disc's item
// profiles, as the game has them.
class GadgetKindsHarbour : public ItemHarbour {
protected:
    void SetUp() override
    {
        ItemHarbour::SetUp();
        ASSERT_NE(SetupManager::RequestGameSetupLoad(Hash("SingleRace")), nullptr);
        SetupManager::TriggerLoadResources();
        for (int i = 0; i < 500 && !SetupManager::UpdateLoadResources(); ++i)
            ResourceManager::s_pResourceManager->Update();
        ASSERT_TRUE(SetupManager::IsResourceLoadingFinished());
        SetupManager::DoPostLoadTasks();
        std::ifstream file(std::string(KART_SAMPLE_DISC) + "/Resource/ItemProfiles.dat", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        m_profileBytes = std::make_unique<char[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_profileBytes.get());
        m_profiles.m_pBuffer = m_profileBytes.get();
        m_profiles.m_uBufferSize = static_cast<uint32_t>(bytes.size());
        ASSERT_TRUE(m_profiles.FixupData());
        ItemProfileManager::Init(m_profiles);
        m_scripts = std::make_unique<DiscItemScripts>();
        manager->ActivateRacers();
    }
    void TearDown() override
    {
        m_scripts.reset();
        ItemProfileManager::Shutdown();
        ItemHarbour::TearDown();
    }
    Racer& RacerAt(uint32_t id) { return *manager->GetRacer(id); }
    // The active items of set-up `setup` that `racer` launched.
    static std::vector<Item*> Launched(const Racer& racer, uint32_t setup)
    {
        std::vector<Item*> found;
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;
                 item = ItemManager::ItemList::GetNext(item))
                if (item->GetSetupObjNameHash() == setup && item->GetFlag(CollidableBody::kActive) &&
                    item->m_pLaunchRacer == &racer)
                    found.push_back(item);
        return found;
    }
    // Racer 0 is given `kind` and uses it; the use arrives through the
    // race's event manager a step later.
    void GiveAndUse(uint32_t kind)
    {
        Racer& racer = RacerAt(0);
        // What earlier uses left flying would meet the new shots.
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;) {
                Item* next = ItemManager::ItemList::GetNext(item);
                if (item->GetFlag(CollidableBody::kActive) && item->m_pLaunchRacer != nullptr)
                    item->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
                item = next;
            }
        RacerGadgets::ClearGadgets(racer);
        ASSERT_TRUE(RacerGadgets::AddGadgets(racer, kind, 0, 0.0f, true)) << std::hex << kind;
        RaceSteps(1);
        racer.m_fGadgetUseTimeout = 0.0f;
        racer.UseCurrentGadget(0, false, false);
        RaceSteps(2); // the use arrives as an event
    }

private:
    std::unique_ptr<DiscItemScripts> m_scripts;
    std::unique_ptr<char[]> m_profileBytes;
    ExcelData m_profiles;
};

// Every gadget kind on the harbour: given to racer 0 and used, each kind
// that fires launches an active item of its ammunition's set-up from the
// racer, and the others do what they are for.
TEST_F(GadgetKindsHarbour, EveryKindDoesWhatItIsFor)
{
    Racer& racer = RacerAt(0);
    struct Row {
        uint32_t kind;
        uint32_t ammo;    // the set-up of the item it launches; 0 for none
        size_t launched;  // how many of them one use launches
        std::function<void()> check = [] {};
    };
    const Row rows[] = {
        {kBullitSingle, Ammo::kBullitStandard, 1},
        {kBullit3Shot, Ammo::kBullitStandard, 1},
        {kRocketSingle, Ammo::kRocketStandard, 1},
        {kRocket3Shot, Ammo::kRocketStandard, 1},
        {kRocketManual, Ammo::kRocketManual, 1,
         [&] { EXPECT_EQ(racer.m_uGadgetTypeHash, kRocketDetonator) << "the detonator is handed over"; }},
        {kRocketDetonator, 0, 0, [&] { EXPECT_EQ(racer.m_uGadgetTypeHash, 0u) << "used up without a rocket"; }},
        {kScreenFlipSingle, Ammo::kRocketScreenFlip, 1},
        {kMortarSingle, Ammo::kMortarStandard, 1},
        {kMortar3Shot, Ammo::kMortarStandard, 1},
        {kMineSingle, Ammo::kMineStandard, 1},
        {kMine3Shot, Ammo::kMineStandard, 1},
        {kRainbowSingle, Ammo::kRainbow, 1},
        {kDashSingle, 0, 0, [&] { EXPECT_TRUE(racer.GetIsBoosting()); }},
        {kDash3Shot, 0, 0, [&] { EXPECT_TRUE(racer.GetIsBoosting()); }},
        {kDashSuper, 0, 0, [&] { EXPECT_TRUE(racer.GetIsBoosting()); }},
        {kSuperHornSingle, Ammo::kSuperHorn, 1},
        {kShield, Ammo::kShield, 1,
         [&] { EXPECT_NE(racer.m_uInvulnerabilityFlags & kShieldedBit, 0u) << "the shield's bit"; }},
        {kItemSeal, 0, 0,
         [&] {
             EXPECT_FALSE(racer.HasStatusEffect(Racer::kStatusItemSeal));
             EXPECT_TRUE(RacerAt(1).HasStatusEffect(Racer::kStatusItemSeal));
         }},
        {kRevenge, 0, 0, [&, uses = racer.m_uRevengeUseCount] { EXPECT_EQ(racer.m_uRevengeUseCount, uses + 1); }},
        {kRandomiser, 0, 0,
         [&] {
             // It spins a while; what it stops on arrives as a pickup.
             for (int i = 0; i < 500 && (racer.m_uGadgetTypeHash == kRandomiser || racer.m_uGadgetTypeHash == 0); ++i)
                 RaceSteps(1);
             EXPECT_NE(racer.m_uGadgetTypeHash, kRandomiser);
             EXPECT_TRUE(IsKind(racer.m_uGadgetTypeHash)) << std::hex << racer.m_uGadgetTypeHash;
         }},
        {kShowtime, 0, 0, [&] { EXPECT_EQ(racer.m_uGadgetTypeHash, 0u) << "used, not kept"; }},
        {kTickingBomb, 0, 0, [&] { EXPECT_NE(racer.m_uGadgetTypeHash, kTickingBomb) << "used as it is picked up"; }},
        {kFlagCarrier, 0, 0, [&] { EXPECT_EQ(racer.m_uGadgetTypeHash, kFlagCarrier) << "it cannot be used"; }},
    };
    static_assert(std::size(rows) == kNumKinds);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << IndexOf(row.kind));
        GiveAndUse(row.kind);
        if (row.ammo != 0) {
            EXPECT_EQ(Launched(racer, row.ammo).size(), row.launched);
        }
        row.check();
    }
}

// The manual rocket flies until its detonator, handed over in its place,
// sets it off; the slot is then empty.
TEST_F(GadgetKindsHarbour, TheDetonatorSetsOffTheManualRocket)
{
    Racer& racer = RacerAt(0);
    GiveAndUse(kRocketManual);
    const std::vector<Item*> rockets = Launched(racer, Ammo::kRocketManual);
    ASSERT_EQ(rockets.size(), 1u);
    EXPECT_EQ(racer.m_pManualRocketItem, rockets[0]);
    ASSERT_EQ(racer.m_uGadgetTypeHash, kRocketDetonator);
    RaceSteps(1);
    ASSERT_TRUE(rockets[0]->GetFlag(CollidableBody::kActive)) << "it flies on until set off";
    racer.m_fGadgetUseTimeout = 0.0f;
    racer.UseCurrentGadget(0, false, false);
    RaceSteps(2);
    EXPECT_FALSE(rockets[0]->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(racer.m_pManualRocketItem, nullptr);
    EXPECT_EQ(racer.m_uGadgetTypeHash, 0u);
}

// A raised shield sets its racer's shield bit for its ten seconds: a rocket
// striking the racer meanwhile is spent on it and flips nothing; once the
// shield has gone the bit is dropped and the next rocket flips the racer.
TEST_F(GadgetKindsHarbour, AShieldSpendsTheRocketsThatStrikeItsRacer)
{
    Racer& racer = RacerAt(0);
    GiveAndUse(kShield);
    ASSERT_EQ(Launched(racer, Ammo::kShield).size(), 1u);
    ASSERT_NE(racer.m_uInvulnerabilityFlags & kShieldedBit, 0u);
    const auto strike = [&] {
        Racer& shooter = RacerAt(1);
        const KoMatrix44 at = shooter.GetWorldTransform();
        Item* rocket = ItemManager::LaunchNewDynamicItem(Ammo::kRocketStandard, &at, &shooter, 0.0f);
        EXPECT_NE(rocket, nullptr);
        if (rocket == nullptr)
            return false;
        Touch(*rocket, racer);
        return !rocket->GetFlag(CollidableBody::kActive);
    };
    EXPECT_TRUE(strike()) << "spent on the shield";
    EXPECT_FALSE(racer.m_bLargeCollision) << "and nothing flipped";
    RaceSteps(static_cast<int>(10.0f / GameTime::ms_fLogicTime.v));
    EXPECT_TRUE(Launched(racer, Ammo::kShield).empty());
    EXPECT_EQ(racer.m_uInvulnerabilityFlags & kShieldedBit, 0u);
    EXPECT_TRUE(strike());
    EXPECT_TRUE(racer.m_bLargeCollision) << "flipped";
}

// What an item's trail gives its ribbon.
class ShapeRecorder : public TrailShapeExtruderBase {
public:
    bool Initialize(KoRenderMaterial* material, int samples) override
    {
        m_material = material;
        m_samples = samples;
        return true;
    }
    void SetExtrusionShape(int n, const KoVector3* points, const KoVector3*) override
    {
        m_points.assign(points, points + n);
    }
    void Update(const KoMatrix44&, float) override {}
    void Render(float, unsigned char, unsigned char, unsigned char) override {}
    KoRenderMaterial* m_material = nullptr;
    int m_samples = 0;
    std::vector<KoVector3> m_points;
};

// The weapons that leave a trail take it from the gadgets' forest, follow
// their model's "Trail_Node" and keep their own number of samples; the warp
// shot sweeps a diamond of its own, the others the gadgets' shape. A mine
// leaves none.
TEST_F(GadgetKindsHarbour, WeaponsLeaveTheirTrailsFromTheirTrailNode)
{
    constexpr uint32_t kWarpShot = 0xD0D38B75;
    ASSERT_NE(SetupManager::RequestItemSetupLoad(kWarpShot), nullptr);
    SetupManager::TriggerLoadResources();
    for (int i = 0; i < 500 && !SetupManager::UpdateLoadResources(); ++i)
        ResourceManager::s_pResourceManager->Update();
    SetupManager::DoPostLoadTasks();
    const TrailShapeExtruderCreator saved = GetTrailShapeExtruderCreator();
    SetTrailShapeExtruderCreator([]() -> TrailShapeExtruderBase* { return new ShapeRecorder; });
    struct Case {
        uint32_t setup;
        int samples;
        float shapeDepth; // z of the cross-section's points
    };
    const Case cases[] = {{Hash("Bullit_Standard"), 15, 0.0f},
                          {Hash("Rocket_Standard"), 15, 0.0f},
                          {Hash("Rocket_Manual"), 15, 0.0f},
                          {kWarpShot, 16, -0.5f}};
    Racer& racer = *manager->GetRacer(0);
    const KoMatrix44 at = racer.GetWorldTransform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        Item* item = ItemManager::LaunchNewDynamicItem(c.setup, &at, &racer, kLaunchSpeed);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->m_pDynObjectModel, nullptr);
        const BKTTrail* trail = item->m_pDynObjectModel->m_pTrail;
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->m_pNext, nullptr);
        const auto& ribbon = static_cast<const ShapeRecorder&>(*trail->m_pTrailExtruder);
        ASSERT_NE(ribbon.m_material, nullptr);
        EXPECT_STREQ(ribbon.m_material->m_pName.get(), "WeaponTrailShader");
        EXPECT_EQ(ribbon.m_samples, c.samples);
        ASSERT_EQ(ribbon.m_points.size(), 5u);
        for (const KoVector3& p : ribbon.m_points)
            EXPECT_EQ(p.z, c.shapeDepth);
        const KoRenderInstance& instance = *item->m_pDynObjectModel->m_pInstance;
        const uint32_t node = instance.m_pTree->GetBranchIndex(Hash("Trail_Node"));
        ASSERT_LT(node, instance.m_pTree->m_uNumBranches);
        EXPECT_EQ(trail->m_pTrailMatrix, &instance.m_pWorldMatrices[node]);
    }
    Item* mine = ItemManager::LaunchNewDynamicItem(Hash("Mine_Standard"), &at, &racer, 0.0f);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->m_pDynObjectModel, nullptr);
    EXPECT_EQ(mine->m_pDynObjectModel->m_pTrail, nullptr);
    SetTrailShapeExtruderCreator(saved);
}

} // namespace
