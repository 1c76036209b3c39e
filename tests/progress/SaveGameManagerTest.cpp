#include "progress/SaveGameManager.h"

#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "foundation/VornHash.h"
#include "progress/SaveData.h"

namespace {

// The current profile's mission records, written directly.
class SaveGameManagerTest : public ProfileTest {
protected:
    SaveGameManagerTest() { g_SaveData.GetCurrentLicence().InitialiseLicence(); }
    ~SaveGameManagerTest() override { g_SaveData.ReInit(-1); }

    static MissionData& Record(uint32_t index)
    {
        return g_SaveData.GetCurrentLicence().m_LicenceData.m_MissionData[index];
    }
    // Record `index` holds mission `name`, unlocked with `flags` and `rank`.
    static void Set(uint32_t index, const char* name, uint8_t flags, uint8_t rank)
    {
        Record(index).hMissionNameHash = Hash(name);
        Record(index).uUnlockFlags = flags;
        Record(index).eBestRank = rank;
    }

    SaveGameManager m_progress;
};

constexpr uint8_t kOpen = MissionData::kUnlocked;
constexpr uint8_t kJust = MissionData::kUnlocked | MissionData::kJustUnlocked;

TEST_F(SaveGameManagerTest, TheNextMissionPrefersJustUnlockedThenUndoneThenAnyAfterTheCurrentOne)
{
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
        Record(i) = MissionData();
    Set(10, "cur", kOpen, 0);
    Set(5, "done", kOpen, 1);     // before the current one: reached by wrapping
    Set(20, "done2", kOpen, 2);   // done to rank A
    Set(30, "locked", MissionData::kLocked, 7);
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("done2")) << "the third pass: any unlocked";
    Set(4, "undone", kOpen, 3);
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("undone")) << "wraps for a rank worse than A";
    Set(3, "fresh", kJust, 7);
    Set(40, "unnamed", kJust, 7);
    Record(40).hMissionNameHash = 0;
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("fresh"));
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("nowhere")), 0u);

    m_progress.ClearMissionJustUnlockedFlags(Hash("fresh"));
    EXPECT_EQ(Record(3).uUnlockFlags, kOpen);
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("fresh")) << "still not done to rank A";
}

TEST_F(SaveGameManagerTest, UnlockingTakesTheFirstLockedRecordUntilNoneIsLeft)
{
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
        Set(i, "m", kOpen, 0);
    Set(0, "first", MissionData::kLocked, 7);
    Set(7, "seventh", MissionData::kLocked, 7);
    ASSERT_EQ(MissionPyramid::GetNumBlocks(), 2u);
    EXPECT_FALSE(m_progress.IsNextMissionToUnlockTheLast());
    EXPECT_EQ(m_progress.UnlockNextMission(), Hash("first"));
    EXPECT_TRUE(m_progress.IsNextMissionToUnlockTheLast()) << "index 7 is past the pyramid's last block";
    EXPECT_EQ(m_progress.UnlockNextMission(), Hash("seventh"));
    EXPECT_EQ(Record(7).uUnlockFlags, kJust);

    EXPECT_EQ(m_progress.UnlockNextMission(), 0u) << "every record unlocked";
    EXPECT_FALSE(m_progress.IsNextMissionToUnlockTheLast());
}

} // namespace
