// The tournament natives as the front end calls them: the cups registered
// from their sheet, one started and ended, its finishing data, the unlocks
// and the track lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../progress/ProgressTables.h"
#include "RaceManagerNativesTest.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"

namespace {

// Setup has to run before the other functions, since it registers the cups they look up by hash;
// End in turn reports on the cup Start began. Several functions return an array, so that one call
// from C++ brings back several answers in a known order. The loop at the bottom never finishes, so
// the script does not run off its end while the tests call its functions.
const char* const kCupScript =
    "function Setup() { TournamentHandler_SetupTournament(0); return TournamentHandler_GetTournamentList(); }\n"
    "function Start() {\n"
    "    TournamentHandler_StartTournament(#\"cup_a\", 3);\n"
    "    return [SM_TournamentHandler_GetIsTournamentinProgress(), SM_TournamentHandler_GetTournamentMission(),\n"
    "            SM_TournamentHandler_DoesTournamentNeedToLoadAStage(), SM_TournamentHandler_GetTrackList()];\n"
    "}\n"
    "function End() {\n"
    "    SM_TournamentHandler_EndTournament();\n"
    "    return [SM_TournamentHandler_GetIsTournamentinProgress(), SM_TournamentHandler_GetCompletedTournamentName(),\n"
    "            SM_TournamentHandler_bGetDidWeUnlockedTournament()];\n"
    "}\n"
    "function Unlocked() {\n"
    "    return [SM_TournamentHandler_IsTournamentUnlocked(#\"cup_a\"),\n"
    "            SM_TournamentHandler_IsTournamentUnlocked(#\"cup_b\"),\n"
    "            SM_TournamentHandler_IsTournamentUnlocked(#\"no_cup\")];\n"
    "}\n"
    "function Tracks() { return SM_TournamentHandler_GetTrackListFromTournamentHash(#\"cup_b\"); }\n"
    "while (true) { wait -1; }\n";

// Two cups; the first's tracks come from the track token, the second's
// missions are "NONE" and so left unset.
const char* const kCups = R"(name, cup_a:string, cup_b:string
Name,                  "A", "B"
TournamentDisplayName, "Cup A", "Cup B"
MissionNameArray,      "race_one race_two", NONE
OverrideTracks,        ALL_TRACKS, "dune_easy NONE"
OverrideGrid,          GC_RACERS_ALL, NONE
OverrideNumRacers:int, 4, 6
bUnlocked:int,         1, 0
)";
// Two racers stand behind the one token, so cup_a's grid override should grow from one word to two
// entries.
const char* const kCupListTokens = "name, GC_RACERS_ALL:string\nList, blaze marla\n";
// The one track in the table, so ALL_TRACKS expands to a list of one. The dune_easy that cup_b
// names has no row here.
const char* const kCupEasyTrack = "name, harbour_easy:string\nName, harbour_easy\n";

class TournamentNativesTest : public RaceManagerNativesTest {
protected:
    TournamentNativesTest()
    {
        // The sheets are put in place before the script is loaded and before a test calls Setup,
        // which builds the cups from them.
        m_tables.push_back(std::make_unique<TestTable>(
            SetupManager::GetMissionParams(),
            std::vector<std::pair<std::string, std::string>>{{"TournamentParams", kCups}, {"ListTokens", kCupListTokens}}));
        m_tables.push_back(std::make_unique<TestTable>(
            SetupManager::GetTrackParams(), std::vector<std::pair<std::string, std::string>>{{"Easy", kCupEasyTrack}}));
        Load({{"t", kCupScript}});
        Start("t");
    }
    ~TournamentNativesTest() override
    {
        // The cups are reached through static functions and do not belong to the fixture, so they
        // are destroyed here or they would carry over into the next test. This comes before the
        // tables they were built from are let go.
        TournamentHandler::DestroyTournaments();
        m_tables.clear();
    }
    // Reads the elements as text through Element, so numbers and truth values are compared as "1"
    // and "0". Track hashes are read with get<uint32_t>() instead.
    static std::vector<std::string> Strings(const VMValue& array)
    {
        std::vector<std::string> out;
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(array); ++i)
            out.push_back(Element(array, i));
        return out;
    }

    std::vector<std::unique_ptr<TestTable>> m_tables;
};

TEST_F(TournamentNativesTest, TheSheetDefinesOneCupPerColumn)
{
    // The list holds the display names in column order, not the cup_a and cup_b keys that the
    // lookups below hash.
    EXPECT_EQ(Strings(Call("Setup")), (std::vector<std::string>{"Cup A", "Cup B"}));
    const TournamentData* a = TournamentHandler::lpGetTournament(Hash("cup_a"));
    const TournamentData* b = TournamentHandler::lpGetTournament(Hash("cup_b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->m_szDisplayName, "Cup A");
    ASSERT_EQ(a->m_uMissionNameArrayCount, 2);
    EXPECT_STREQ(a->m_pMissionNameArray[1], "race_two");
    // A bare NONE in the mission row gives an empty list, not a list with one mission called NONE.
    EXPECT_EQ(b->m_uMissionNameArrayCount, 0);
    // The track and racer tokens are expanded.
    ASSERT_EQ(a->m_uOverrideTrackCount, 1);
    EXPECT_STREQ(a->m_pOverrideTracks[0], "harbour_easy");
    // "blaze marla" behind GC_RACERS_ALL gives two entries, kept as name hashes, while the tracks
    // above are kept as strings.
    ASSERT_EQ(a->m_uOverrideGridCount, 2);
    EXPECT_EQ(a->m_pOverrideGrid[0], Hash("blaze"));
    EXPECT_EQ(a->m_iOverrideNumRacers, 4);
    EXPECT_TRUE(a->m_bUnlocked[0]);
    EXPECT_FALSE(b->m_bUnlocked[0]);
}

// The start native names the cup first and its number second.
TEST_F(TournamentNativesTest, ACupStartsAndEndsFromTheScripts)
{
    Call("Setup");
    const VMValue started = Call("Start");
    // The indexes follow the array built in the script's Start: 0 is in progress, 1 the mission, 2
    // whether a stage must be loaded, 3 the track list. The mission is race_one, the first of
    // cup_a's two.
    EXPECT_EQ(Strings(started)[0], "1");
    EXPECT_EQ(Strings(started)[1], "race_one");
    EXPECT_EQ(Strings(started)[2], "1");
    EXPECT_EQ(TournamentHandler::GetCupNumber(), 3u);
    // The track list: count, round, cup, mission cup, then the hashes.
    const VMValue tracks = *VrnScriptVMArrayTypeHandler::Get(started, 3);
    // Four leading numbers and one hash, as cup_a has a single track once its token is expanded.
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(tracks), 5);
    EXPECT_EQ(Strings(tracks)[0], "1");
    EXPECT_EQ(Strings(tracks)[2], "3");
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(tracks, 4)->get<uint32_t>(), Hash("harbour_easy"));

    // After the end no cup is in progress, yet the completed name is still there to read. The last
    // "0" says that no cup was unlocked by it.
    EXPECT_EQ(Strings(Call("End")), (std::vector<std::string>{"0", "Cup A", "0"}));
}

TEST_F(TournamentNativesTest, UnlockQueriesClearTheFinishingDataAndTrustUnknownCups)
{
    Call("Setup");
    Call("Start");
    Call("End");
    // cup_a and cup_b answer as their bUnlocked cells say, 1 and 0. A hash that no cup has answers
    // "1", so a caller can't take that answer as proof that the cup exists.
    EXPECT_EQ(Strings(Call("Unlocked")), (std::vector<std::string>{"1", "0", "1"}));
    EXPECT_EQ(TournamentHandler::lpGetFinishingData()->lpTournamentCompleted, nullptr);

    const VMValue tracks = Call("Tracks");
    // This list has a shorter head than the one for the running cup: the count alone, then the
    // hashes, so 1 + 2 = 3 elements.
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(tracks), 3);
    EXPECT_EQ(Strings(tracks)[0], "2");
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(tracks, 1)->get<uint32_t>(), Hash("dune_easy"));
    // Unlike in the mission row, NONE inside a track list stays as an entry: it is counted and its
    // hash is returned.
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(tracks, 2)->get<uint32_t>(), Hash("NONE"));
}

} // namespace
