#include <cmath>
#include <limits>
#include <memory>

#include "ItemFixture.h"
#include "TTYCapture.h"
#include "foundation/random/MTRandom.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"

namespace {

using ItemManagerTest = ItemFixture;

// Item numbers run modulo 2047, skipping the locator items' numbers when
// they wrap, whichever path hands them out.
TEST_F(ItemManagerTest, ItemNumbersWrapPastTheLocatorItems)
{
    struct Row {
        uint32_t count, increment, expected;
    };
    ItemManager::SetDynamicItemStartIndex(5);
    for (const Row& row : {Row{2046, 2, 6}, Row{2046, 1, 5}, Row{2044, 2, 2046}, Row{10, 2, 12}})
        EXPECT_EQ(ItemManager::GetItemCountWhenIncreasedBy(row.count, row.increment), row.expected)
            << row.count << " + " << row.increment;

    ItemManager::SetItemCreateCount(2046);
    Item* launched = Take("Plain");
    EXPECT_EQ(launched->m_uUniqueID, 2046u);
    EXPECT_EQ(ItemManager::GetItemCreateCount(), 1u + 5u);

    ItemManager::SetItemCreateCount(2046);
    Item* placed = ItemManager::AddItem(Hash("Plain"), true, true, false, 0, 0);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->m_uUniqueID, 2046u);
    EXPECT_EQ(ItemManager::GetItemCreateCount(), 0u + 5u);
}

// Inactive items of the set-up are reused, except while a collision event
// still names them; an unregistered set-up launches nothing.
TEST_F(ItemManagerTest, ReuseSkipsItemsWhoseCollisionIsInFlight)
{
    Item* first = Take("Plain");
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 1u);
    EXPECT_EQ(Take("Plain"), first);

    for (const Item::FlagA inFlight : {Item::kCollisionEventSent, Item::kCollisionEventPending}) {
        first->Set(inFlight, true);
        Item* other = Take("Plain");
        EXPECT_NE(other, first);
        first->Set(inFlight, false);
        EXPECT_EQ(Take("Plain"), first);
        ItemManager::RemoveItem(other);
    }
    first->Activate(false, false);
    EXPECT_NE(Take("Plain"), first);
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 2u);

    TTYCapture tty(tty::kGame);
    EXPECT_EQ(ItemManager::GetNextInactiveItemOfSetupType(Hash("Nothing"), nullptr), nullptr);
    EXPECT_NE(tty.Take().find("Requested ItemSetup not registered with SetupManager so no Items launched\n"),
              std::string::npos);
    ItemManager::g_bDynamicPoolManagement = false;
    EXPECT_EQ(ItemManager::GetNextInactiveItemOfSetupType(Hash("Timed"), nullptr), nullptr);
    ItemManager::g_bDynamicPoolManagement = true;
}

// The purge runs on every 251st call and takes the dynamic items idle for
// more than 20 seconds.
TEST_F(ItemManagerTest, ThePurgeTakesItemsIdleForMoreThanTwentySeconds)
{
    Item* longIdle = Make("Timed");
    Item* justIdle = Make("Timed");
    longIdle->m_fDeactivationTime = KoFloatInVec(20.5f);
    justIdle->m_fDeactivationTime = KoFloatInVec(20.0f);
    for (uint32_t i = 0; i < ItemManager::kPurgeCallInterval; ++i)
        ItemManager::ManageDynamicPools();
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 2u);
    ItemManager::ManageDynamicPools();
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 1u);
    EXPECT_EQ(ItemManager::GetDynamicList(0)->GetFirst(), justIdle);
}

// Only items whose set-up allows it gather idle time, while inactive and
// not counting down to a respawn.
TEST_F(ItemManagerTest, IdleTimeGathersOnlyWhereThePoolMayDeleteTheItem)
{
    Item* timed = Make("Timed");
    Item* plain = Make("Plain");
    for (int i = 0; i < 10; ++i)
        ItemManager::UpdateLogic();
    EXPECT_NEAR(timed->m_fDeactivationTime.v, 10 * kStep, 1e-5f);
    EXPECT_EQ(plain->m_fDeactivationTime.v, 0.0f);
    EXPECT_NEAR(ItemManager::GetSequencerFrameTimer(), 10 * kStep, 1e-5f);
    EXPECT_EQ(ItemManager::GetForceToGroundDelay_MasterTimer(), 10);
}

// The rows of items under another console's control: a full row and a
// racer id of 8 or more record nothing, and removing an item the row lacks
// changes nothing.
TEST_F(ItemManagerTest, NetworkRowsIgnoreFullRowsAndUnknownRacers)
{
    Item* items[ItemManager::kNetItemsPerRacer + 1];
    for (Item*& item : items)
        item = Make("Plain");
    auto racer = std::make_unique<Racer>();
    racer->m_uRacerID = 3;
    for (Item* item : items)
        ItemManager::AddItemToNetRacerArray(item, racer.get());
    EXPECT_EQ(ItemManager::GetNetRacerItemCount(3), ItemManager::kNetItemsPerRacer);
    ItemManager::RemoveItemFromNetRacerArray(items[ItemManager::kNetItemsPerRacer], racer.get());
    EXPECT_EQ(ItemManager::GetNetRacerItemCount(3), ItemManager::kNetItemsPerRacer);
    ItemManager::RemoveItemFromNetRacerArray(items[0], racer.get());
    EXPECT_EQ(ItemManager::GetNetRacerItemCount(3), ItemManager::kNetItemsPerRacer - 1);
    EXPECT_EQ(ItemManager::GetNetRacerItem(3, 0), items[1]);
    // Destroying an item takes it off its launcher's row.
    ItemManager::RemoveItem(items[1]);
    EXPECT_EQ(ItemManager::GetNetRacerItemCount(3), ItemManager::kNetItemsPerRacer - 2);
    EXPECT_EQ(ItemManager::GetNetRacerItem(3, 0), items[2]);
    racer->m_uRacerID = 8;
    ItemManager::AddItemToNetRacerArray(items[0], racer.get());
    EXPECT_EQ(ItemManager::GetNetRacerItemCount(8), 0u);
}

// A launch places the item at the matrix and sends it along its forward
// row at the speed given a logic step; a forward row of zero or a speed
// that overflows gives no velocity.
TEST_F(ItemManagerTest, ALaunchMovesAlongTheForwardRowOrNotAtAll)
{
    struct Row {
        const char* name;
        KoVector3 forward;
        float speed;
        KoVector3 velocity;
    };
    const float huge = std::numeric_limits<float>::max();
    const Row rows[] = {
        {"forward", KoVector3(0.0f, 0.0f, 2.0f), 0.5f, KoVector3(0.0f, 0.0f, 0.5f / kStep)},
        {"zero forward row", KoVector3(0.0f, 0.0f, 0.0f), 0.5f, KoVector3(0.0f, 0.0f, 0.0f)},
        {"infinite speed", KoVector3(0.0f, 0.0f, 1.0f), huge, KoVector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KoMatrix44 at;
        at.SetToIdentity();
        at.GetRowZ() = KoVector4(row.forward, 0.0f);
        at.GetRowW() = KoVector4(KoVector3(1.0f, 2.0f, 3.0f), 1.0f);
        Item* item = ItemManager::LaunchNewDynamicItem(Hash("Timed"), &at, nullptr, row.speed);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->GetFlag(CollidableBody::kActive));
        EXPECT_TRUE(item->Get(Item::kNoRespawnUntilActivate));
        EXPECT_EQ(item->m_vPosition.x, 1.0f);
        EXPECT_EQ(item->m_vPosition.z, 3.0f);
        EXPECT_NEAR(item->m_vLinearVelocity.z, row.velocity.z, 1e-3f);
        EXPECT_EQ(item->m_vLinearVelocity.x, 0.0f);
    }
    EXPECT_EQ(ItemManager::LaunchNewDynamicItem(Hash("Timed"), nullptr, nullptr, 1.0f), nullptr);
}

// A random pick among no items draws no random number; among some, one.
TEST_F(ItemManagerTest, APickAmongNoItemsDrawsNoRandomNumber)
{
    const auto nextDraw = [](bool pickFirst, bool withItems) {
        RandGame.initRandMT(99u);
        if (pickFirst)
            ItemManager::PickRandomStaticItemOfSetupType(Hash("Plain"), withItems);
        return RandGame.getRandMT_uint32_t();
    };
    ItemManager::AddItem(Hash("Plain"), true, false, false, 0, 0);
    // Inactive items count only when the active flag is ignored.
    EXPECT_EQ(nextDraw(true, false), nextDraw(false, false));
    EXPECT_NE(nextDraw(true, true), nextDraw(false, true));
    EXPECT_EQ(ItemManager::PickRandomStaticItemOfSetupType(Hash("Timed"), true), nullptr);
}

// Queries write no more than their array holds.
TEST_F(ItemManagerTest, ArrayQueriesKeepToTheirCapacity)
{
    for (int i = 0; i < 4; ++i)
        ItemManager::AddItem(Hash("Plain"), true, false, false, 0, 0)->Activate(false, false);
    ItemManager::AddItem(Hash("Plain"), true, false, false, 0, 0);
    Item* found[3] = {};
    EXPECT_EQ(ItemManager::PlaceAllActiveItemsInArray(Hash("Plain"), found, 2), 2u);
    EXPECT_EQ(found[2], nullptr);
    EXPECT_EQ(ItemManager::FindAllItemsBySetupHash(Hash("Plain"), found, 3, false), 3u);
    Item* all[8] = {};
    EXPECT_EQ(ItemManager::FindAllItemsBySetupHash(Hash("Plain"), all, 8, false), 5u);
    EXPECT_EQ(ItemManager::PlaceAllActiveItemsInArray(Hash("Plain"), all, 8), 4u);
}

// Destroying an item lets go of it everywhere: items that targeted it, were
// targeted by it or were launched by it, and the homing list.
TEST_F(ItemManagerTest, DestroyingAnItemClearsEveryReferenceToIt)
{
    Item* dying = Make("Plain");
    Item* hunter = Make("Plain");
    Item* prey = Make("Plain");
    Item* child = Make("Plain");
    hunter->m_pTargetedItem = dying;
    dying->m_pTargetedByItem = hunter;
    dying->m_pTargetedItem = prey;
    prey->m_pTargetedByItem = dying;
    child->m_pLaunchItem = dying;
    ItemManager::AddItemToHomingTargetItemList(hunter);
    ItemManager::AddItemToHomingTargetItemList(dying);
    ItemManager::AddItemToHomingTargetItemList(dying);
    EXPECT_EQ(ItemManager::GetHomingTargetItemListSize(), 3u);

    ItemManager::RemoveItem(dying);
    EXPECT_EQ(hunter->m_pTargetedItem, nullptr);
    EXPECT_EQ(prey->m_pTargetedByItem, nullptr);
    EXPECT_EQ(child->m_pLaunchItem, nullptr);
    EXPECT_EQ(ItemManager::GetHomingTargetItemListSize(), 1u);
    EXPECT_EQ(ItemManager::GetFirstHomingTargetItemListNode()->pItem, hunter);
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 3u);
}

// A clean-up deactivates and destroys every item and restarts the numbers;
// the lists are left empty for the next race.
TEST_F(ItemManagerTest, CleanupEmptiesTheListsForTheNextRace)
{
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "new race");
        ItemManager::SetDynamicItemStartIndex(7);
        Take("Timed")->Activate(false, false);
        ItemManager::AddItem(Hash("Plain"), true, true, false, 0, 0)->Activate(false, false);
        ItemManager::Cleanup(restart);
        EXPECT_EQ(ItemManager::GetStaticList(0)->GetFirst(), nullptr);
        EXPECT_EQ(ItemManager::GetDynamicList(0)->GetFirst(), nullptr);
        EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 0u);
        EXPECT_EQ(ItemManager::GetItemCreateCount(), 0u);
        EXPECT_EQ(ItemManager::GetItemCountWhenIncreasedBy(2046, 1), 0u); // start index 0 again
    }
}

} // namespace
