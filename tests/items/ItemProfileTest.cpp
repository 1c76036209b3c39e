#include "items/manager/ItemProfileManager.h"

#include "ItemFixture.h"
#include "ItemProfileWorkbook.h"
#include "foundation/VornHash.h"

namespace {

using IPM = ItemProfileManager;

// One column per model, its radius telling the columns apart.
std::string Sheet(const std::vector<std::pair<std::string, float>>& models)
{
    std::string header = "name";
    std::string radius = "NavObjectRadius:float";
    for (const auto& [model, r] : models) {
        header += "," + model + ":float";
        radius += "," + std::to_string(r);
    }
    return header + "\n" + radius + "\n";
}

class ItemProfiles : public ::testing::Test {
protected:
    ~ItemProfiles() override { IPM::Shutdown(); }

    static void Load(const ItemProfileWorkbook::Sheets& sheets)
    {
        IPM::Shutdown();
        const ItemProfileWorkbook workbook(sheets);
        IPM::Init(workbook.Data());
    }
    // The radius of the profile found, -1 for none.
    static float RadiusOf(const char* model, const char* level)
    {
        const ItemProfile* profile = IPM::FindProfile(model, level != nullptr ? Hash(level) : 0u);
        EXPECT_EQ(profile, IPM::FindProfile(Hash(model), level != nullptr ? Hash(level) : 0u));
        return profile != nullptr ? profile->m_NavObjectInfo.m_fRadius : -1.0f;
    }
};

// The track's own sheet wins, then "mission", then "common".
TEST_F(ItemProfiles, TheMostSpecificSheetWins)
{
    Load({{"common", Sheet({{"rocket", 1.0f}})},
          {"mission", Sheet({{"rocket", 2.0f}})},
          {"pemberly_easy", Sheet({{"rocket", 3.0f}})},
          {"dicegarden_hard", Sheet({{"rocket", 4.0f}, {"mine", 5.0f}})},
          {"harbour", Sheet({{"rocket", 9.0f}})}}); // not a sheet of the workbook's list: never read
    EXPECT_EQ(RadiusOf("rocket", "pemberly_easy"), 3.0f);
    EXPECT_EQ(RadiusOf("rocket", "cumbio_easy"), 2.0f);
    EXPECT_EQ(RadiusOf("rocket", nullptr), 4.0f); // any track sheet: the one read last
    EXPECT_EQ(RadiusOf("mine", "pemberly_easy"), -1.0f);
    EXPECT_EQ(RadiusOf("mine", nullptr), 5.0f);
    EXPECT_EQ(RadiusOf("box", nullptr), -1.0f);

    Load({{"common", Sheet({{"rocket", 1.0f}})}});
    EXPECT_EQ(RadiusOf("rocket", "pemberly_easy"), 1.0f);
}

// Only the first "Empty" column makes a profile; the walk by sheet starts
// at the head or after the profile given.
TEST_F(ItemProfiles, OneEmptyProfileAndTheWalkBySheet)
{
    Load({{"common", Sheet({{"Empty", 1.0f}, {"rocket", 2.0f}})},
          {"pemberly_easy", Sheet({{"Empty", 3.0f}, {"rocket", 4.0f}, {"mine", 5.0f}})}});
    EXPECT_EQ(RadiusOf("Empty", nullptr), 1.0f);
    uint32_t profiles = 0;
    for (ItemProfile_Base* p = IPM::ms_pItemProfiles; p != nullptr; p = p->m_pNext)
        ++profiles;
    EXPECT_EQ(profiles, 4u);

    const uint32_t track = Hash("pemberly_easy");
    ItemProfile* first = IPM::GetNextProfileTrack(nullptr, track);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->m_szModelTreeName, "mine"); // later columns nearer the head
    ItemProfile* second = IPM::GetNextProfileTrack(first, track);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->m_szModelTreeName, "rocket");
    EXPECT_EQ(IPM::GetNextProfileTrack(second, track), nullptr);
    EXPECT_EQ(IPM::GetNextProfileTrack(nullptr, Hash("mission")), nullptr);
}

// The rows: keywords to types and flag groups, missing rows to their
// defaults, names cut to their fields.
TEST_F(ItemProfiles, RowsFillTheProfile)
{
    const std::string longName(40, 'a');
    Load({{"common", "name,                      box:float, rocket:float, bare:float\n"
                     "NavObjectType:string,      pickup,    weapon,       bogus\n"
                     "NavObjectThreat:string,    positive,  positive,     Positive\n"
                     "NavObjectPriority:string,  high,      high\n"
                     "NavObjectProjection:string, ,         racing_line\n"
                     "HasNavTracker:int,         0,         1\n"
                     "NavTrackerCollisionObjectName:string, , body\n"
                     "AudioItemName:string,      " + longName + ", rocket\n"
                     "AudioPoolQty:int,          2,         3\n"
                     "DestroysWeapons:uint,      1\n"
                     "TargetedByRockets:uint,    0,         1,            0\n"}});
    const ItemProfile* box = IPM::FindProfile("box", 0);
    const ItemProfile* rocket = IPM::FindProfile("rocket", 0);
    const ItemProfile* bare = IPM::FindProfile("bare", 0);
    ASSERT_TRUE(box != nullptr && rocket != nullptr && bare != nullptr);
    EXPECT_EQ(box->m_NavObjectInfo.m_eType, NAVOBJ_PICKUP);
    EXPECT_EQ(box->m_NavObjectInfo.m_uiFlags, 0x44u);
    EXPECT_EQ(rocket->m_NavObjectInfo.m_uiFlags, 0x444u);
    EXPECT_EQ(bare->m_NavObjectInfo.m_eType, NAVOBJ_IGNORE); // unknown keyword
    EXPECT_EQ(bare->m_NavObjectInfo.m_uiFlags, 0u);           // keywords are case-sensitive
    EXPECT_TRUE(rocket->m_bHasNavTracker);
    EXPECT_EQ(rocket->m_uiNavTrackerCollisionObjectName, Hash("body"));
    EXPECT_EQ(std::string(box->m_AudioItemName), longName.substr(0, 15));
    EXPECT_EQ(rocket->m_AudioPoolQty, 3u);
    EXPECT_TRUE(box->m_bDestroysWeapons);
    EXPECT_FALSE(rocket->m_bDestroysWeapons); // no row: false
    EXPECT_FALSE(rocket->m_bTakesDamageFromShields);
    EXPECT_TRUE(rocket->m_bTargetedByRockets);
}

using ItemProfileOfItem = ItemFixture;

// An item takes the profile of its model's tree, else of its set-up's
// name, else the "Empty" one; only the first sets the tree-name flag. A
// profile may give it a tracker and put it on the homing list.
TEST_F(ItemProfileOfItem, TreeThenSetupThenEmpty)
{
    SetupManager::FindItemSetup(Hash("Timed"))->m_uModelTreeNameHash = Hash("timed_tree");
    {
        const ItemProfileWorkbook workbook(
            ItemProfileWorkbook::Sheets{{"common", "name,                   Empty:int, Plain:int, timed_tree:int\n"
                                                   "TargetedByRockets:uint, 0,         1,         0\n"
                                                   "HasNavTracker:int,      0,         0,         1\n"}});
        ItemProfileManager::Init(workbook.Data());
    }
    Item* plain = Make("Plain");
    ASSERT_NE(plain->m_pItemProfile, nullptr);
    EXPECT_STREQ(plain->m_pItemProfile->m_szModelTreeName, "Plain");
    EXPECT_FALSE(plain->Get(Item::kItemProfileFromTreeNameHash));
    EXPECT_EQ(ItemManager::GetFirstHomingTargetItemListNode()->pItem, plain);

    Item* timed = Make("Timed");
    EXPECT_STREQ(timed->m_pItemProfile->m_szModelTreeName, "timed_tree");
    EXPECT_TRUE(timed->Get(Item::kItemProfileFromTreeNameHash));
    EXPECT_NE(timed->m_pNavTracker, nullptr);
    EXPECT_EQ(ItemManager::GetHomingTargetItemListSize(), 1u);

    Item* watched = Make("Watched");
    EXPECT_STREQ(watched->m_pItemProfile->m_szModelTreeName, "Empty");

    ItemProfileManager::Shutdown();
    ItemManager::FixupAllItemResourcePointers();
    EXPECT_EQ(plain->m_pItemProfile, nullptr);
}

} // namespace
