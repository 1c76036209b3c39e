// Items riding an animated locator: the tree of the locators' forest that
// the item's logic locator names carries the item on its branch 1.
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../engine/ForestFixtures.h"
#include "ItemFixture.h"
#include "ItemScriptCall.h"
#include "ModelText.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/formats/LogicDataImage.h"

namespace {

using Viff::LogicData::Locator;

// "lift" stands at x = 100; over its 60-frame clip its seat rises nowhere,
// runs 10 m along x and turns a quarter about the up axis. "crane" has a
// jib and a hook: no branch 1 alone to ride.
constexpr const char* kLocators = "forest item_attach_locators.Forest\n"
                                  "tree lift at 100 0 0\n"
                                  "branch seat lift at 0 2 0\n"
                                  "clip Auto 60 4\n"
                                  "key seat 0 translate 0 2 0\n"
                                  "key seat 59 translate 10 2 0\n"
                                  "key seat 0 rotate 0 1 0 0\n"
                                  "key seat 59 rotate 0 1 0 90\n"
                                  "tree crane\n"
                                  "branch jib crane at 0 5 0\n"
                                  "branch hook jib at 3 0 0\n"
                                  "clip Auto 60 4\n"
                                  "key jib 0 translate 0 5 0\n"
                                  "key jib 59 translate 0 9 0\n";

constexpr float kNear = 1e-3f;
// The script's action that takes the item off its parent, and its query
// whether the parent still plays.
constexpr uint32_t kLeaveParent = 0x207A91F4;
constexpr uint32_t kParentPlays = 0x50074D4E;

uint32_t MainHeapUsed()
{
    HeapStats stats;
    MainHeap()->GetStats(&stats);
    return stats.m_totalUsed;
}

class ItemParentLocator : public ItemFixture {
protected:
    ItemParentLocator()
    {
        SetupManager::FindItemSetup(Hash("Plain"))->m_eSetupLoadFlag = kSetupLoad_Finished;
        RegisterGameChunkHandlers(m_loader);
        SetForestHooks(KoForestHooks());
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_TRUE(model::ParseModelText(kLocators, forests, error)) << error;
        const model::ModelFile file = model::BuildModelFile(forests);
        m_vif = std::make_unique<GameBuffer>(file.vif);
        m_vig = std::make_unique<GameBuffer>(file.vig);
        EXPECT_TRUE(m_loader.LinkFile(Handle(), "locators.vif"));
    }
    ~ItemParentLocator() override
    {
        ItemManager::Cleanup(false); // the items' parents go before their forest
        m_loader.UnlinkFile(Handle());
        SetForestHooks({});
    }
    KViffFileHandle Handle() const
    {
        return {reinterpret_cast<ChunkHeader*>(m_vif->Data()), static_cast<int32_t>(m_vif->Size()), m_vig->Data(),
                m_vig->Size()};
    }

    // A locator far from its parent, so that a ridden item is seen to
    // leave the locator's own place.
    static Locator On(const char* parent, float speed, uint32_t flags = 0)
    {
        Locator locator{};
        locator.m_uLocatorNameHash = Hash("stop");
        locator.m_uSetupObjectNameHash = Hash("Plain");
        locator.m_uAnimatedInstanceNameHash = Hash(parent);
        locator.m_fAnimatedInstancePlaybackSpeed = speed;
        locator.m_uFlags = flags;
        locator.m_fPositionAsFloats[0] = -50.0f;
        locator.m_fRotationAsFloats[3] = 1.0f;
        return locator;
    }
    static void Activate(Item& item) { item.ChangeUpdateState(Item::kState_Activated, false, false, true); }
    static void ExpectAt(Item& item, const KoVector3& at, const KoVector3& forward, const char* when)
    {
        EXPECT_NEAR(item.m_vPosition.x, at.x, kNear) << when;
        EXPECT_NEAR(item.m_vPosition.y, at.y, kNear) << when;
        EXPECT_NEAR(item.m_vPosition.z, at.z, kNear) << when;
        // The rotation kept agrees with the frame taken.
        item.m_bWorldTransformDirty = true;
        const KoVector4 z = item.GetWorldTransform().GetRowZ();
        EXPECT_NEAR(z.x, forward.x, kNear) << when;
        EXPECT_NEAR(z.y, forward.y, kNear) << when;
        EXPECT_NEAR(z.z, forward.z, kNear) << when;
    }

    KViffLoader m_loader;
    std::unique_ptr<GameBuffer> m_vif;
    std::unique_ptr<GameBuffer> m_vig;
};

// The item rides the seat from its first pose to its last, at the locator's
// playback speed, leaves play when the clip has run out and then stays put;
// each activation rides from the start again.
TEST_F(ItemParentLocator, AnItemRidesItsLocatorOnceEachActivation)
{
    const Locator locator = On("lift", 2.0f);
    Item* item = ItemManager::InstanceLocatorAsItem(&locator);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_pParentLocatorInstance, nullptr);
    EXPECT_FLOAT_EQ(item->m_fSequenceFrameSpacingTimeSingle, 0.5f) << "one ride at double speed";
    EXPECT_FLOAT_EQ(item->m_fSequenceFrameSpacingTimeActual, 0.5f);
    EXPECT_EQ(ItemManager::FindItemByLocatorNameHash(Hash("lift")), item) << "found by its parent's name";

    for (int ride = 0; ride < 2; ++ride) {
        Activate(*item);
        ASSERT_TRUE(item->Get(Item::kFollowingValidParentLocatorInstance));
        ExpectAt(*item, KoVector3(100.0f, 2.0f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f), "on activation");
        int steps = 0;
        float x = item->m_vPosition.x;
        while (item->GetFlag(CollidableBody::kActive) && steps < 200) {
            Step(*item);
            ++steps;
            EXPECT_GE(item->m_vPosition.x, x - kNear) << "step " << steps;
            EXPECT_NEAR(item->m_vPosition.y, 2.0f, kNear) << "step " << steps;
            x = item->m_vPosition.x;
            if (steps == 10) {
                EXPECT_GT(x, 100.5f) << "under way";
                EXPECT_EQ(Info(*item, kParentPlays).m_data.vali, 1);
            }
        }
        EXPECT_EQ(steps, 25) << "59 frames at 2.4 frames a step";
        ExpectAt(*item, KoVector3(110.0f, 2.0f, 0.0f), KoVector3(1.0f, 0.0f, 0.0f), "at the end");
        EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
        EXPECT_EQ(Info(*item, kParentPlays).m_data.vali, 0);
        for (int k = 0; k < 5; ++k)
            Step(*item);
        ExpectAt(*item, KoVector3(110.0f, 2.0f, 0.0f), KoVector3(1.0f, 0.0f, 0.0f), "after the ride");
    }
}

// A locator's playback speed that is not a number plays the parent at the
// usual speed.
TEST_F(ItemParentLocator, ASpeedThatIsNotANumberRidesAtTheUsualSpeed)
{
    for (const float speed : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Locator locator = On("lift", speed);
        Item* item = ItemManager::InstanceLocatorAsItem(&locator);
        ASSERT_NE(item, nullptr);
        EXPECT_FLOAT_EQ(item->m_fSequenceFrameSpacingTimeActual, 1.0f) << speed;
        Activate(*item);
        int steps = 0;
        for (; item->GetFlag(CollidableBody::kActive) && steps < 200; ++steps)
            Step(*item);
        EXPECT_EQ(steps, 50) << "59 frames at 1.2 a step, for speed " << speed;
        ExpectAt(*item, KoVector3(110.0f, 2.0f, 0.0f), KoVector3(1.0f, 0.0f, 0.0f), "at the end");
        ItemManager::RemoveItem(item);
    }
}

// Only a locator that allows it lets a script take the item off: the item
// then stays where it was, and the parent, played out slowly, still ends
// the item's turn in play.
TEST_F(ItemParentLocator, AScriptTakesTheItemOffOnlyWhereTheLocatorAllows)
{
    for (const uint32_t flags : {0u, Item::kLocator_ParentCanBeLeft}) {
        const bool leaves = flags != 0;
        const Locator locator = On("lift", 1.0f, flags);
        Item* item = ItemManager::InstanceLocatorAsItem(&locator);
        ASSERT_NE(item, nullptr);
        Activate(*item);
        for (int k = 0; k < 10; ++k)
            Step(*item);
        const KoVector3 left = item->m_vPosition;
        EXPECT_EQ(Act(*item, kLeaveParent), 1);
        EXPECT_EQ(item->Get(Item::kFollowingValidParentLocatorInstance), !leaves) << flags;
        for (int k = 0; k < 10; ++k)
            Step(*item);
        if (leaves) {
            EXPECT_EQ(item->m_vPosition, left) << "stays where it was taken off";
        } else {
            EXPECT_GT(item->m_vPosition.x, left.x + 0.5f) << "rides on";
        }
        EXPECT_TRUE(item->GetFlag(CollidableBody::kActive)) << flags;
        ItemManager::RemoveItem(item);
    }
}

// A parent without a single carrying branch is not ridden: the item stands
// on its locator and stays in play. A ridden item removed mid-ride gives
// back its parent with everything else it held.
TEST_F(ItemParentLocator, AnUnridableParentIsIgnoredAndARemovedRiderReleasesItsParent)
{
    const Locator crane = On("crane", 1.0f);
    Item* standing = ItemManager::InstanceLocatorAsItem(&crane);
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(standing->m_pParentLocatorInstance, nullptr);
    Activate(*standing);
    for (int k = 0; k < 60; ++k)
        Step(*standing);
    EXPECT_FALSE(standing->Get(Item::kFollowingValidParentLocatorInstance));
    EXPECT_TRUE(standing->GetFlag(CollidableBody::kActive));
    ExpectAt(*standing, KoVector3(-50.0f, 0.0f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f), "on its locator");

    const Locator lift = On("lift", 1.0f);
    const uint32_t before = MainHeapUsed();
    Item* rider = ItemManager::InstanceLocatorAsItem(&lift);
    ASSERT_NE(rider, nullptr);
    Activate(*rider);
    Step(*rider);
    ASSERT_TRUE(rider->Get(Item::kFollowingValidParentLocatorInstance));
    ItemManager::RemoveItem(rider);
    EXPECT_EQ(MainHeapUsed(), before);
}

} // namespace
