/*
 * Checks how a mission record takes in a new result, and how the mission pyramid is built from a
 * worksheet and tracks the mission being played. The first fixture listens on the front-end
 * message port and keeps what is posted while a single MissionData is synchronised. The second
 * writes a "MissionParams" sheet of a chosen size and passes it to MissionPyramid::Setup. The last
 * test joins the two sides: a profile built over eight missions whose records UpdateAfterLoad
 * changes according to a game setting. The port, pyramid, settings and shared counts are global,
 * so they are put back afterwards.
 */
#include "progress/MissionData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "ProfileFixture.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/MissionPyramid.h"
#include "framework/FEMessagePort.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

// What the front end was told: sender, target, message, values.
struct Posted {
    uint32_t sender, target, message;
    std::vector<uint32_t> values;
};
// The listener captures nothing, so it finds the running test's list through this pointer.
std::vector<Posted>* g_posted = nullptr;

class MissionDataTest : public ::testing::Test {
protected:
    MissionDataTest()
    {
        // Set before connecting, because the listener writes through it on any message.
        g_posted = &m_posted;
        FEMessagePort::Connect([](uint32_t sender, uint32_t target, uint32_t message,
                                  const VrnScriptVM::VMValue& value) {
            Posted p{sender, target, message, {}};
            // The values arrive as a script array and are unpacked to plain numbers, so that they
            // compare directly with hashes.
            for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(value); ++i)
                p.values.push_back(VrnScriptVMArrayTypeHandler::Get(value, i)->get<unsigned int>());
            g_posted->push_back(p);
            return true;
        });
        m_mission.Create(Hash("m1"));
    }
    ~MissionDataTest() override
    {
        // Disconnecting comes first, so that no message can reach the listener once the pointer is
        // null.
        FEMessagePort::Disconnect();
        g_posted = nullptr;
    }

    std::vector<Posted> m_posted;
    MissionData m_mission;
};

TEST_F(MissionDataTest, ABetterRankIsKeptAndUnlocksTheRecord)
{
    // A lower rank number is better: 1 is AA, 3 is B, 5 is D. This call gives the record something
    // to beat, and the list is cleared so that only the next call's messages count.
    m_mission.Synchronise(Hash("m1"), 3, 50.0f); // B
    m_mission.uUnlockFlags = MissionData::kUnlocked | MissionData::kJustUnlocked;
    m_posted.clear();
    // Rank and score are judged separately. Rank 1 beats 3 and is stored, while 40 does not beat
    // 50, so the record ends with the new rank and the old score. The just-unlocked bit goes.
    m_mission.Synchronise(Hash("m1"), 1, 40.0f); // AA
    EXPECT_EQ(m_mission.eBestRank, 1);
    EXPECT_EQ(m_mission.uUnlockFlags, MissionData::kUnlocked);
    EXPECT_EQ(m_mission.fBestScore, 50.0f) << "the greater score stays";
    EXPECT_TRUE(m_posted.empty()) << "without the game-progress facade nothing unlocks";
}

TEST_F(MissionDataTest, AFailedMissionTellsTheFrontEnd)
{
    m_mission.Synchronise(Hash("m1"), 5, 10.0f); // D
    m_posted.clear();
    // Rank 4 improves on 5 and is kept, but a C still counts as a failed mission, so one message
    // is posted.
    m_mission.Synchronise(Hash("m1"), 4, 20.0f); // C
    EXPECT_EQ(m_mission.eBestRank, 4);
    EXPECT_EQ(m_mission.fBestScore, 20.0f);
    ASSERT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_posted[0].sender, Hash("MissionData"));
    EXPECT_EQ(m_posted[0].target, Hash("ingame_unlocks"));
    EXPECT_EQ(m_posted[0].message, Hash("SETUP_UNLOCK_TEXT"));
    EXPECT_EQ(m_posted[0].values, std::vector<uint32_t>{Hash("MISSION_FAILED")});

    // Locked by hand, so that an unlock would show. An equal rank posts nothing and unlocks
    // nothing, yet the score still rises from 20 to 30.
    m_mission.uUnlockFlags = MissionData::kLocked;
    m_mission.Synchronise(Hash("m1"), 4, 30.0f); // the same rank again
    EXPECT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_mission.uUnlockFlags, MissionData::kLocked);
    EXPECT_EQ(m_mission.fBestScore, 30.0f);

    // Rank 0 would beat the stored 4, but with hash 0 only the hash is taken over.
    m_mission.Synchronise(0, 0, 99.0f);
    EXPECT_EQ(m_mission.hMissionNameHash, 0u);
    EXPECT_EQ(m_mission.eBestRank, 4) << "hash 0 records nothing else";
}

// Worksheet "MissionParams": `realMissions` named columns, then the extra
// columns of `extraHeader` with only their "IsRealMission" cells
// (`extraReal`).
class PyramidTest : public ::testing::Test {
protected:
    ~PyramidTest() override
    {
        // Setup with an empty table clears the pyramid, so the blocks do not leak into later
        // tests.
        ExcelData none;
        MissionPyramid::Setup(none);
    }
    // Only column 1 is unlocked. Build(2) gives the header "name, M0:string, M1:string" and the
    // row "Unlocked:int, 0, 1". Extra columns get no cells in the name, hash and unlocked rows.
    void Build(uint32_t realMissions, const std::string& extraHeader = "", const std::string& extraReal = "")
    {
        std::string header = "name", real = "IsRealMission:int", names = "MissionName", hashes = "MissionHash",
                    unlocked = "Unlocked:int";
        for (uint32_t i = 0; i < realMissions; ++i) {
            const std::string n = std::to_string(i);
            header += ", M" + n + ":string";
            real += ", 1";
            names += ", \"Mission " + n + "\"";
            hashes += ", m" + n;
            unlocked += i == 1 ? ", 1" : ", 0";
        }
        const std::string text = header + extraHeader + "\n" + real + extraReal + "\n" + names + "\n" + hashes + "\n" + unlocked + "\n";
        m_table.emplace(m_data, profile_tables::Sheets{{"MissionParams", text}});
        MissionPyramid::Setup(m_data);
    }

    // Must be declared before m_table, whose destructor writes to it; members are destroyed in
    // reverse order.
    ExcelData m_data;
    std::optional<TestTable> m_table;
};

TEST_F(PyramidTest, BlocksFollowTheRealMissionColumns)
{
    // A fourth column that is no mission, and a fifth real one lacking its
    // names: neither becomes a block.
    TTYCapture tty(tty::kGame);
    Build(3, ", Spare:string, Broken:string", ", 0, 1");
    EXPECT_NE(tty.Take().find("mission \"Broken\" lacks its MissionName or MissionHash"), std::string::npos);
    ASSERT_EQ(MissionPyramid::GetNumBlocks(), 3u);
    const PyramidBlock* block = MissionPyramid::GetMission(2);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->szDisplayName, "Mission 2");
    EXPECT_STREQ(block->szMissionName, "m2");
    EXPECT_EQ(block->uMissionHash, Hash("M2"));
    EXPECT_EQ(block->uMissionNumber, 2u);
    EXPECT_EQ(block->uTier, 1u);
    EXPECT_TRUE(MissionPyramid::GetIsInitiallyUnlocked(1));
    EXPECT_FALSE(MissionPyramid::GetIsInitiallyUnlocked(2));
    // Index 3 is one past the last block and gives a placeholder name, not null.
    EXPECT_STREQ(MissionPyramid::GetMissionName(3), "Unknown");
    EXPECT_EQ(MissionPyramid::GetMissionIndexByHash(Hash("M1")), 1u);
    // An unknown hash gives 0, which is also the index of the first mission, so the result alone
    // does not show a miss.
    EXPECT_EQ(MissionPyramid::GetMissionIndexByHash(Hash("M9")), 0u);
}

TEST_F(PyramidTest, AtMost128Blocks)
{
    // Two columns too many: blocks 0 to 127 are kept and the last two missions dropped.
    Build(130);
    EXPECT_EQ(MissionPyramid::GetNumBlocks(), 128u);
    EXPECT_STREQ(MissionPyramid::GetMissionName(127), "m127");
    EXPECT_EQ(MissionPyramid::GetMission(128), nullptr);
}

TEST_F(PyramidTest, NoSheetGivesNoPyramid)
{
    Build(2);
    // Chosen first, so that the null check below shows that Setup also forgets the current
    // mission.
    MissionPyramid::SetCurrentMission(1);
    ExcelData none;
    MissionPyramid::Setup(none);
    EXPECT_EQ(MissionPyramid::GetNumBlocks(), 0u);
    EXPECT_EQ(MissionPyramid::GetCurrentMission(), nullptr);
    EXPECT_EQ(MissionPyramid::GetMission(0), nullptr);
    EXPECT_STREQ(MissionPyramid::GetMissionName(0), "Unknown");
    EXPECT_FALSE(MissionPyramid::GetIsInitiallyUnlocked(0));
    EXPECT_EQ(MissionPyramid::GetCurrentMission_MissionHash(), 0u);
    MissionPyramid::SetCurrentMission_NumStars(3); // nothing to write to
}

TEST_F(PyramidTest, TheCurrentMissionKeepsItsBestResults)
{
    Build(3);
    MissionPyramid::SetCurrentMissionByHash(Hash("M2"));
    ASSERT_EQ(MissionPyramid::GetCurrentMission(), MissionPyramid::GetMission(2));
    EXPECT_EQ(MissionPyramid::GetCachedMission(), MissionPyramid::GetMission(2));
    // The greater value has to come first: the 3 that follows must not replace the 5.
    MissionPyramid::SetCurrentMission_NumStars(5);
    MissionPyramid::SetCurrentMission_NumStars(3);
    MissionPyramid::SetCurrentMission_Score(10);
    MissionPyramid::SetCurrentMission_Played();
    EXPECT_EQ(MissionPyramid::GetMission(2)->uNumStars, 5u);
    EXPECT_EQ(MissionPyramid::GetMission(2)->uBestScore, 10u);
    EXPECT_TRUE(MissionPyramid::GetMission(2)->bPlayed);
    EXPECT_EQ(MissionPyramid::GetCurrentMission_MissionHash(), Hash("M2"));
    MissionPyramid::EndCurrentPyramidMission();
    EXPECT_EQ(MissionPyramid::GetCurrentMission(), nullptr);
    // Unlike GetMissionIndexByHash, choosing by an unknown hash does not fall back to mission 0.
    MissionPyramid::SetCurrentMissionByHash(Hash("M9"));
    EXPECT_EQ(MissionPyramid::GetCachedMission(), nullptr);
    MissionPyramid::SetCurrentMission(7);
    EXPECT_EQ(MissionPyramid::GetCurrentMission(), nullptr);
}

// With eight missions, the developer option unlocks the first five with
// rank A and opens the next three, but never the last mission.
TEST_F(PyramidTest, TheDeveloperUnlockOptionAfterALoad)
{
    Build(8);
    // The counts may still be those of another test's tables, and the profile must see 8 missions.
    Licence::ResetSharedCounts();
    const auto licence = std::make_unique<Licence>();
    licence->InitialiseLicence();
    ASSERT_EQ(Licence::GetNumMissions(), 8u);
    g_GameSettings.Set(Hash("cmdline_miss_unlock"), 2u);
    licence->UpdateAfterLoad();
    EXPECT_EQ(licence->m_LicenceData.m_MissionData[0].uUnlockFlags, MissionData::kLocked) << "below 3: nothing";
    // With 5, missions 0 to 4 get rank 2 (A) and lose the just-unlocked bit. The next three would
    // be 5, 6 and 7, but 7 is the last, so only 5 and 6 open.
    g_GameSettings.Set(Hash("cmdline_miss_unlock"), 5u);
    licence->UpdateAfterLoad();
    const MissionData* m = licence->m_LicenceData.m_MissionData;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m[i].uUnlockFlags, MissionData::kUnlocked) << i;
        EXPECT_EQ(m[i].eBestRank, 2) << i;
    }
    EXPECT_EQ(m[5].uUnlockFlags, MissionData::kUnlocked | MissionData::kJustUnlocked);
    EXPECT_EQ(m[6].uUnlockFlags, MissionData::kUnlocked | MissionData::kJustUnlocked);
    EXPECT_EQ(m[7].uUnlockFlags, MissionData::kLocked) << "the last mission";
    EXPECT_EQ(m[7].eBestRank, MissionData::kNoRank);
    g_GameSettings.Set(Hash("cmdline_miss_unlock"), 0u);
    Licence::ResetSharedCounts();
}

} // namespace
