#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "progress/SaveGameManager.h"
#include "resources/formats/ExcelData.h"

namespace {

constexpr uint8_t kAAA = 0, kAA = 1, kE = 6;

// The mission pyramid of the sample disc the build made, and the four
// profiles built from it.
class SamplePyramid : public ::testing::Test {
protected:
    SamplePyramid()
    {
        std::ifstream in(std::string(KART_SAMPLE_DISC) + "/Resource/MissionParams.dat", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), {});
        m_table.m_pBuffer = reinterpret_cast<char*>(m_bytes.data());
        m_table.m_uBufferSize = static_cast<uint32_t>(m_bytes.size());
        EXPECT_TRUE(m_table.FixupData());
        MissionPyramid::Setup(m_table);
        Licence::ResetSharedCounts();
        g_SaveData.ReInit(-1);
    }
    ~SamplePyramid() override
    {
        ExcelData none;
        MissionPyramid::Setup(none);
        Licence::ResetSharedCounts();
        g_SaveData.ReInit(-1);
    }

    // Whether the mission at pyramid position `i` is of a kind that never
    // scores: the puzzles only judge an answer, so they grade E whatever a
    // person does.
    bool NeverScores(uint32_t i) const
    {
        const Worksheet* sheet = m_table.GetWorksheet("MissionParams");
        const Column* column = sheet->GetColumnByName(MissionPyramid::GetMission(i)->uMissionHash);
        const std::string kind = column != nullptr ? column->GetString("Rule1", "") : "";
        for (const char* puzzle : {"kScoreType_DotheMaths", "kScoreType_OddOneOut", "kScoreType_MemorizeSequence",
                                   "kScoreType_MatchTheTotal"})
            if (kind == puzzle)
                return true;
        return false;
    }
    static uint32_t MissionHash(uint32_t i) { return Hash(MissionPyramid::GetMissionName(i)); }

    std::vector<uint8_t> m_bytes;
    ExcelData m_table;
};

// A person plays every mission open to them, winning each that can be won
// (the puzzles cannot) the first time: each win opens the next locked
// mission, and the last of the pyramid opens too.
TEST_F(SamplePyramid, APersonWhoWinsEveryMissionThatCanBeWonOpensThemAll)
{
    const uint32_t blocks = MissionPyramid::GetNumBlocks();
    ASSERT_EQ(blocks, 48u);
    ASSERT_TRUE(NeverScores(blocks - 1)) << "a puzzle is the last";
    SaveGameManager progress;
    const MissionData* records = g_SaveData.GetCurrentLicence().m_LicenceData.m_MissionData;
    std::vector<bool> played(blocks, false);
    for (bool more = true; more;) {
        more = false;
        for (uint32_t i = 0; i < blocks; ++i) {
            if (played[i] || !records[i].bGetIsUnlocked())
                continue;
            played[i] = more = true;
            progress.UpdateMissionScore(MissionHash(i), NeverScores(i) ? kE : kAAA, 0.0f);
        }
    }
    for (uint32_t i = 0; i < blocks; ++i)
        EXPECT_TRUE(played[i]) << MissionPyramid::GetMissionName(i) << " never opened";
}

// A loaded save's mission records as the disc's pyramid orders them: each
// record changed has its line, the grades of the records moved stay with
// their missions, and every mission of the pyramid has its record.
TEST_F(SamplePyramid, ALoadedProfilesMissionRecordsFollowThePyramid)
{
    const uint32_t blocks = MissionPyramid::GetNumBlocks();
    ASSERT_GT(blocks, 10u);
    MissionData* records = g_SaveData.m_Licence[1].m_LicenceData.m_MissionData;
    records[1].Synchronise(MissionHash(1), kAA, 40.0f);
    records[1].uUnlockFlags = MissionData::kUnlocked;
    std::vector<uint8_t> image(kSaveImageSize);
    WriteSaveImage(g_SaveData, image.data());
    const auto hashAt = [&image](uint32_t record) {
        return image.data() + 130216 + 144 + 16 * record; // profile 1's mission record
    };
    // Records 1 and 2 swapped, a hash of no mission at 5, mission 6 again
    // at 7, a second record of mission 10 past the pyramid, and a foreign
    // achievement byte.
    uint8_t swapped[16];
    std::memcpy(swapped, hashAt(1), 16);
    std::memcpy(hashAt(1), hashAt(2), 16);
    std::memcpy(hashAt(2), swapped, 16);
    StoreBE32(hashAt(5), 0xDEADBEEFu);
    StoreBE32(hashAt(7), MissionHash(6));
    StoreBE32(hashAt(60), MissionHash(10));
    image[521104 + 50 + 3] = 0x80;

    auto data = std::make_unique<SaveData>();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSaveImage(image.data(), kSaveImageSize, *data, &lines));
    data->MatchMissionRecordsToPyramid(lines);
    const auto name = [](uint32_t i) { return std::string(MissionPyramid::GetMissionName(i)); };
    const std::string at = "m_Licence[1].m_MissionData[";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "m_GameProgressSaveData[1].m_GameProgressSaveData.bAchievementComplete[3] at byte 521157: 128 "
                         "is outside 0 to 1, read as 1",
                         at + "1].hMissionNameHash: held " + name(2) + "; the record of " + name(1) +
                             " moved here from 2",
                         at + "2].hMissionNameHash: held " + name(1) + "; the record of " + name(2) +
                             " moved here from 1",
                         at + "5].hMissionNameHash: held 0xdeadbeef, none of the disc's missions; a new record of " +
                             name(5),
                         at + "7].hMissionNameHash: held " + name(6) + "; a new record of " + name(7),
                         at + "60].hMissionNameHash: held " + name(10) + "; past the disc's missions: cleared",
                     }));
    const MissionData* matched = data->m_Licence[1].m_LicenceData.m_MissionData;
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
        EXPECT_EQ(matched[i].hMissionNameHash, i < blocks ? MissionHash(i) : 0u) << i;
    EXPECT_EQ(matched[1].eBestRank, kAA) << "the sprint's grade stays with it";
    EXPECT_EQ(matched[1].fBestScore, 40.0f);
    EXPECT_EQ(matched[5].uUnlockFlags, MissionData::kLocked) << "as a new profile's";
    EXPECT_EQ(matched[60].uUnlockFlags, MissionData::kUnlocked);

    lines.clear();
    data->MatchMissionRecordsToPyramid(lines);
    EXPECT_TRUE(lines.empty()) << "matched records stay";
}

// A save made before the disc opened the puzzles from the start holds them
// locked: its load opens them, with a line each, and the person who wins
// every other mission can reach the pyramid's end. Their grades stay.
TEST_F(SamplePyramid, AnOldSaveWithThePuzzlesLockedLoadsThemOpen)
{
    const uint32_t blocks = MissionPyramid::GetNumBlocks();
    std::vector<uint32_t> openFromTheStart;
    for (uint32_t i = 0; i < blocks; ++i)
        if (MissionPyramid::GetIsInitiallyUnlocked(i) && NeverScores(i))
            openFromTheStart.push_back(i);
    ASSERT_EQ(openFromTheStart.size(), 4u) << "the four puzzles";
    MissionData* records = g_SaveData.m_Licence[2].m_LicenceData.m_MissionData;
    for (uint32_t i : openFromTheStart)
        records[i].UnlockRule(false, false);
    records[openFromTheStart[0]].eBestRank = kE;
    std::vector<uint8_t> image(kSaveImageSize);
    WriteSaveImage(g_SaveData, image.data());

    auto data = std::make_unique<SaveData>();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadSaveImage(image.data(), kSaveImageSize, *data, &lines));
    EXPECT_FALSE(data->m_Licence[2].m_LicenceData.m_MissionData[openFromTheStart[0]].bGetIsUnlocked()) << "as saved";
    data->MatchMissionRecordsToPyramid(lines);
    std::vector<std::string> expected;
    for (uint32_t i : openFromTheStart)
        expected.push_back("m_Licence[2].m_MissionData[" + std::to_string(i) +
                           "].uUnlockFlags: " + MissionPyramid::GetMissionName(i) +
                           " was locked, which the disc opens from the start; unlocked");
    EXPECT_EQ(lines, expected);
    const MissionData* loaded = data->m_Licence[2].m_LicenceData.m_MissionData;
    for (uint32_t i : openFromTheStart)
        EXPECT_TRUE(loaded[i].bGetIsUnlocked()) << MissionPyramid::GetMissionName(i);
    EXPECT_EQ(loaded[openFromTheStart[0]].eBestRank, kE);
    EXPECT_FALSE(loaded[1].bGetIsUnlocked()) << "a mission locked at the start stays locked";

    lines.clear();
    data->MatchMissionRecordsToPyramid(lines);
    EXPECT_TRUE(lines.empty());
}

} // namespace
