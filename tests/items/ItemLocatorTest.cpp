/*
 * Checks how ItemManager turns a track's locators into items: which ones it makes for a player
 * count and set-up load state, and how it then numbers, seeds, switches and holds them. Tests of
 * whole groups build locators with At and pass them to Track, which gives ItemManager a logic
 * header, before AddAllLocatorItems makes the items. Two tests hand a single locator straight to
 * InstanceLocatorAsItem instead. The fixture owns the header and the locators while the manager is
 * given a plain pointer, so tear-down clears the items first and that pointer next.
 */
#include <memory>
#include <vector>

#include "ItemFixture.h"
#include "camera/BKTCameraManager.h"
#include "items/manager/ItemGameServices.h"
#include "race/handler/RaceItemServices.h"
#include "resources/formats/LogicDataImage.h"

namespace {

using Viff::LogicData::Locator;
using Viff::LogicData::LogicHeader;

// Logic data of the locators given, in game memory as a loaded track's is.
class ItemLocators : public ItemFixture {
protected:
    ItemLocators()
    {
        // A locator's set-up, its own or the one named like its mesh tree, is passed over until
        // its load flag says finished, so these three are marked before a test makes items.
        for (const char* name : {"Plain", "Timed", "Watched"})
            SetupManager::FindItemSetup(Hash(name))->m_eSetupLoadFlag = kSetupLoad_Finished;
    }
    ~ItemLocators() override
    {
        // The items go before the locators they stand on.
        ItemManager::Cleanup(false);
        // The header and the locator array are members, freed as soon as this body ends and before
        // the base fixture's destructor runs, so the pointer to them has to be dropped here.
        ItemManager::SetLogicDataPtr(nullptr);
        BKTCameraManager::ms_uNumPlayers = m_savedPlayers;
    }

    static Locator At(const char* name, const char* group, const char* setup, uint32_t flags = 0)
    {
        Locator locator{};
        locator.m_uLocatorNameHash = Hash(name);
        locator.m_uGroupNameHash = Hash(group);
        locator.m_uSetupObjectNameHash = Hash(setup);
        locator.m_uFlags = flags;
        locator.m_fPositionAsFloats[0] = 4.0f;
        locator.m_fRotationAsFloats[3] = 1.0f;
        return locator;
    }
    void Track(const std::vector<Locator>& locators)
    {
        // The vector is a temporary at the call, so the locators are copied into an array that
        // lives as long as the fixture. Call Track before AddAllLocatorItems, which receives a
        // group hash and no locators.
        m_locators = std::make_unique<Locator[]>(locators.size());
        for (size_t i = 0; i < locators.size(); ++i)
            m_locators[i] = locators[i];
        m_header = std::make_unique<LogicHeader>();
        m_header->m_numLocators = static_cast<uint32_t>(locators.size());
        m_header->m_pLocators = m_locators.get();
        ItemManager::SetLogicDataPtr(m_header.get());
    }

    std::unique_ptr<Locator[]> m_locators;
    std::unique_ptr<LogicHeader> m_header;
    // Read when the fixture is constructed, before a test changes the static count, so the
    // destructor can put it back for later tests.
    uint32_t m_savedPlayers = BKTCameraManager::ms_uNumPlayers;
};

// Locators for split screen: 0x400 stays out with two players, 0x800 with
// more, 0x100 always.
TEST_F(ItemLocators, LocatorsAreLeftOutForTheNumberOfPlayers)
{
    struct Row {
        uint32_t players, flags;
        bool instanced;
    };
    // One player keeps both kinds. The row with three players and 0x400 shows that this flag means
    // exactly two players, not two or more.
    const Row rows[] = {
        {1, 0x400, true},  {1, 0x800, true},  {2, 0x400, false}, {2, 0x800, true},  {3, 0x400, true},
        {3, 0x800, false}, {4, 0x800, false}, {4, 0x400, true},  {1, 0x100, false}, {2, 0x000, true},
    };
    for (const Row& row : rows) {
        BKTCameraManager::ms_uNumPlayers = row.players;
        const Locator locator = At("box", "boxes", "Plain", row.flags);
        Item* item = ItemManager::InstanceLocatorAsItem(&locator);
        EXPECT_EQ(item != nullptr, row.instanced) << row.players << " players, flags " << row.flags;
        // The locator lasts for one pass of the loop, so its item is removed before the locator
        // goes out of scope.
        if (item != nullptr)
            ItemManager::RemoveItem(item);
    }
}

// A locator's own set-up serves once loaded; else the set-up named like its
// mesh tree, once loaded; else "GenericTrackObject" however far it loaded.
TEST_F(ItemLocators, ASetupStillLoadingFallsBackToTheTreeThenTheGenericObject)
{
    Locator locator = At("crate", "props", "Timed");
    locator.m_uMeshTreeNameHash = Hash("Plain");
    const auto setupOf = [&locator] {
        Item* item = ItemManager::InstanceLocatorAsItem(&locator);
        // 0 stands for "no item was made", the result expected below while no set-up is usable.
        const uint32_t setup = item != nullptr ? item->GetSetupObjNameHash() : 0;
        if (item != nullptr)
            ItemManager::RemoveItem(item);
        return setup;
    };
    EXPECT_EQ(setupOf(), Hash("Timed"));
    SetupManager::FindItemSetup(Hash("Timed"))->m_eSetupLoadFlag = kSetupLoad_Started;
    EXPECT_EQ(setupOf(), Hash("Plain"));
    SetupManager::FindItemSetup(Hash("Plain"))->m_eSetupLoadFlag = kSetupLoad_Requested;
    EXPECT_EQ(setupOf(), 0u);
    // Registered without touching its load flag, which is enough for this last fallback.
    SetupManager::RegisterItemSetup("GenericTrackObject", nullptr);
    EXPECT_EQ(setupOf(), Hash("GenericTrackObject"));
}

// Placing a group: each item takes the next number with no owner, sits on
// its locator, is seeded from the set-up generator in locator order, and
// is activated unless asked not to; later numbers skip the locators'.
TEST_F(ItemLocators, AddingAGroupNumbersSeedsAndPlacesItsItems)
{
    // "b" shares the set-up but not the group, so counting it would show that the group was
    // ignored. Flag 0x8 makes "c" dynamic, while "a" is static.
    Track({At("a", "boxes", "Timed"), At("b", "other", "Timed"), At("c", "boxes", "Timed", 0x8)});
    for (const bool leaveInactive : {true, false}) {
        SCOPED_TRACE(leaveInactive ? "left inactive" : "activated");
        // Restarts the item numbers, so the second pass expects 0 and 1 again.
        ItemManager::Cleanup(true);
        ItemManager::SetItemSetupRandom(0x12345);
        ItemManager::AddAllLocatorItems(Hash("boxes"), leaveInactive);
        EXPECT_EQ(ItemManager::GetGroupItemCount(Hash("boxes")), 2u);
        EXPECT_EQ(ItemManager::GetGroupItemCount(Hash("other")), 0u);
        EXPECT_EQ(ItemManager::GetGroupItemCount(0), 2u);
        // 2046 + 1 wraps at 2047 to 0, and the two locator items' numbers are then skipped, giving
        // 2.
        EXPECT_EQ(ItemManager::GetItemCountWhenIncreasedBy(2046, 1), 2u); // past the two locator items

        SimpleRandom setupRandom;
        // 0x2345 is the low 16 bits of the 0x12345 set above; the higher bit must not change the
        // draws.
        setupRandom.SetSeed(0x2345);
        const char* names[] = {"a", "c"};
        for (uint32_t i = 0; i < 2; ++i) {
            Item* item = ItemManager::FindItemByLocatorNameHash(Hash(names[i]));
            ASSERT_NE(item, nullptr) << names[i];
            EXPECT_EQ(item->m_uUniqueID, i);
            EXPECT_EQ(item->m_collidableUniqueID.GetCollidableIdx(), i);
            EXPECT_EQ(item->m_collidableUniqueID.GetRacerOwner(), 31u);
            EXPECT_EQ(item->GetFlag(CollidableBody::kIsStatic), i == 0);
            EXPECT_EQ(item->m_vPosition.x, 4.0f);
            EXPECT_EQ(item->GetFlag(CollidableBody::kActive), !leaveInactive);
            SimpleRandom expected;
            // One set-up draw seeds one item. The loop draws for "a" and then "c", so a draw spent
            // on the unplaced "b" would make the seed of "c" differ.
            expected.SetSeed(setupRandom.GetInt());
            EXPECT_EQ(item->m_randNetEvents.GetInt(), expected.GetInt()) << names[i];
        }
        EXPECT_EQ(ItemManager::GetItemsFromLocatorGroupByIndex(Hash("boxes"), 2), nullptr);
        EXPECT_NE(ItemManager::GetItemsFromLocatorGroupByIndex(Hash("boxes"), 1), nullptr);
        Item* one[1] = {};
        EXPECT_EQ(ItemManager::GetGroupItems(Hash("boxes"), one, 1), 1u);
    }
}

// Switching an item off by its locator fades an active one out and stops
// an inactive one's respawn countdown.
TEST_F(ItemLocators, SwitchingOffByNameFadesOutOrStopsTheCountdown)
{
    Track({At("watched", "g", "Watched"), At("timed", "g", "Timed")});
    ItemManager::AddAllLocatorItems(0, false);
    ItemManager::ActivateItemByHash(Hash("watched"), false);
    EXPECT_EQ(static_cast<uint32_t>(Global("lastState")), Item::kState_FadeOut);

    Item* timed = ItemManager::FindItemByLocatorNameHash(Hash("timed"));
    timed->Deactivate(false);
    // Stops the test if no countdown began, since the check that it was stopped would then pass
    // without proving anything.
    ASSERT_TRUE(timed->Get(Item::kInRespawnCountdown));
    ItemManager::ActivateItemByHash(Hash("timed"), false);
    EXPECT_FALSE(timed->Get(Item::kInRespawnCountdown));
    EXPECT_EQ(timed->m_fCurrentSpawnTime, 0.0f);
    ItemManager::ActivateItemByHash(Hash("timed"), true);
    EXPECT_TRUE(timed->GetFlag(CollidableBody::kActive));
    ItemManager::ActivateItemByHash(Hash("nobody"), true); // names no item: nothing happens
}

// The character introduction switches the chosen locator items off and
// exactly those back on.
TEST_F(ItemLocators, TheIntroductionSwitchesExactlyItsItemsBackOn)
{
    Track({At("on", "g", "Plain"), At("sequenced", "g", "Plain"), At("off", "g", "Plain")});
    ItemManager::AddAllLocatorItems(0, false);
    Item* on = ItemManager::FindItemByLocatorNameHash(Hash("on"));
    Item* sequenced = ItemManager::FindItemByLocatorNameHash(Hash("sequenced"));
    Item* off = ItemManager::FindItemByLocatorNameHash(Hash("off"));
    sequenced->Set(Item::kHasSequenceData, true);
    // Already inactive before the introduction, so enabling must go by what the disable call
    // switched off, not by what is inactive.
    off->Deactivate(true);

    ItemManager::SyncLocatorItemsReset();
    ItemManager::SyncLocatorItemsDisable(false);
    EXPECT_FALSE(on->GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(sequenced->GetFlag(CollidableBody::kActive));
    // Set to a non-zero time so that the 0 read at the end shows that enabling resets the timer.
    ItemManager::SetSequencerFrameTimer(3.0f);
    ItemManager::SyncLocatorItemsEnable(false);
    EXPECT_TRUE(on->GetFlag(CollidableBody::kActive));
    EXPECT_FALSE(off->GetFlag(CollidableBody::kActive));
    EXPECT_EQ(ItemManager::GetSequencerFrameTimer(), 0.0f);
}

// The race holds and resumes the locator items through the item services.
TEST_F(ItemLocators, TheRacesHoldReachesTheLocatorItems)
{
    Track({At("box", "g", "Plain")});
    ItemManager::AddAllLocatorItems(0, false);
    Item* box = ItemManager::FindItemByLocatorNameHash(Hash("box"));
    InstallItemGameServices();
    RaceItemServices& race = RaceItemServices::Get();
    race.SyncLocatorItemsReset();
    // The first argument switches on or off, the second picks sequenced items or the others.
    race.SyncLocatorItems(false, false);
    EXPECT_FALSE(box->GetFlag(CollidableBody::kActive));
    race.SyncLocatorItems(true, true);
    EXPECT_FALSE(box->GetFlag(CollidableBody::kActive)) << "not a sequenced item";
    race.SyncLocatorItems(true, false);
    EXPECT_TRUE(box->GetFlag(CollidableBody::kActive));
    // A failed EXPECT does not end the test, so the services are removed even then.
    RemoveItemGameServices();
}

} // namespace
