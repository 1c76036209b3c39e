#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../ProgressTables.h"
#include "TTYCapture.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/MissionPyramid.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionStartup.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// The mission and the rule store of start-up, with the game set-up
// "mission_test" current; no race.
class MissionRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMissions();
        m_game = SetupManager::RegisterGameSetup("mission_test", nullptr);
        g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), Hash("mission_test"));
    }
    void TearDown() override
    {
        g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), 0u);
        MissionHandler::SetNextUnlockedMissionHook(nullptr);
        RemoveMissions();
        SetupManager::Destroy();
    }
    void SetBlindData(const char* text)
    {
        delete[] m_game->m_BlindData1;
        m_game->m_BlindData1 = new char[std::strlen(text) + 1];
        std::strcpy(m_game->m_BlindData1, text);
    }
    static Mission& TheMission() { return *Mission::Get(); }
    static MissionHandler& Handler() { return *MissionHandler::Get(); }

    GameSetup* m_game = nullptr;
};

TEST_F(MissionRules, ScoreTypesAreFoundByTheirExactNames)
{
    struct Case {
        const char* name;
        long type;
    };
    for (const Case& c : {Case{"kScoreType_Gates", 35}, Case{"kScoreType_Tutorial", 53},
                          Case{"kScoreType_TimeTaken", 1}, Case{"kScoreType_None", 0}, Case{"Gates", 0},
                          Case{"kScoreType_gates", 0}, Case{"", 0}})
        EXPECT_EQ(MissionHandler::iGetScoreTypeFromString(c.name), c.type) << c.name;
}

// A rule's blind data is the set-up's text split at each single space.
TEST_F(MissionRules, BlindDataIsSplitIntoWords)
{
    m_game->AddRuleParam(kScoreType_Tutorial);
    m_game->AddBlindDataMappingParam(Hash("BlindData1"));
    Handler().SetupPreDefinedMission();
    MissionRule* rule = TheMission().GetRule(0);
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(rule->iBlindDataHash, Hash("BlindData1"));
    EXPECT_EQ(rule->GetBlindDataCount(), 0u) << "no text";
    EXPECT_EQ(rule->GetBlindDataValue(0), nullptr);

    struct Case {
        const char* text;
        uint32_t count;
        std::initializer_list<const char*> words;
    };
    const std::string longWord(600, 'x');
    const Case cases[] = {
        {"NONE", 0, {}},
        {"", 1, {""}},
        {"Ring 5", 2, {"Ring", "5"}},
        {"a b  c", 4, {"a", "b", "", "c"}},
        {"trailing ", 2, {"trailing", ""}},
    };
    for (const Case& c : cases) {
        SetBlindData(c.text);
        EXPECT_EQ(rule->GetBlindDataCount(), c.count) << '"' << c.text << '"';
        uint32_t n = 0;
        for (const char* word : c.words) {
            const char* got = rule->GetBlindDataValue(n++);
            ASSERT_NE(got, nullptr) << c.text << " word " << n - 1;
            EXPECT_STREQ(got, word);
        }
        if (std::strcmp(c.text, "NONE") != 0) {
            EXPECT_EQ(rule->GetBlindDataValue(n), nullptr) << c.text;
        }
    }
    // A word too long for the buffer is cut to fit it.
    SetBlindData(("A " + longWord).c_str());
    ASSERT_NE(rule->GetBlindDataValue(1), nullptr);
    EXPECT_EQ(std::strlen(rule->GetBlindDataValue(1)), MissionRule::kBlindDataSize - 1);
}

// A set-up's rules go in in order; a second of one type, and a type no kind
// is built for, are skipped.
TEST_F(MissionRules, TheSetUpsRulesAreInstalledOncePerType)
{
    for (uint32_t type : {kScoreType_Tutorial, kScoreType_GrandPrix, kScoreType_Tutorial})
        m_game->AddRuleParam(type);
    TTYCapture tty(tty::kGame);
    Handler().SetupPreDefinedMission("Named", kScoreType_None);
    EXPECT_NE(tty.Take().find("no rule of score type 51"), std::string::npos);
    EXPECT_EQ(TheMission().GetNumRules(), 1u);
    EXPECT_TRUE(Handler().bRuleRedundencyCheck(kScoreType_Tutorial));
    EXPECT_STREQ(TheMission().GetMissionName(), "Named");
    EXPECT_EQ(Handler().lpGetRuleByType(kScoreType_None), nullptr);

    // A name too long for the mission is cut, never overrun.
    TheMission().SetMissionName(std::string(40, 'n').c_str());
    EXPECT_EQ(std::strlen(TheMission().GetMissionName()), Mission::kNameSize - 1);
    // Eight rules at most.
    for (uint32_t i = 1; i < Mission::kMaxRules; ++i)
        EXPECT_TRUE(TheMission().AddRule(Handler().lpGetRuleByType(kScoreType_Tutorial)));
    EXPECT_FALSE(TheMission().AddRule(Handler().lpGetRuleByType(kScoreType_Tutorial)));
}

// Thresholds come from the rank sheet's column of the mission; rows it
// lacks keep their values. The description comes from the kind's column.
TEST_F(MissionRules, RankSheetsAndDescriptions)
{
    TestTable table(SetupManager::GetMissionParams(),
                    {{"MissionParams", "name, mission_test:int\nWII_AAA, 999\n"},
                     {"RuleRanks", "name, mission_test:int\nName, 7\nWII_AAA, 100\nWII_E, -5\n"},
                     {"RuleDescriptions", "name, kScoreType_Tutorial:string\nDescription, \"Learn to drive\"\n"}});
    MissionRule* rule = Handler().lpGetRuleByType(kScoreType_Tutorial);
    ASSERT_NE(rule, nullptr);
    for (int32_t& t : rule->m_pRankScoreArray)
        t = 1;
    rule->MissionRule_SetupRuleRanks("kScoreType_Tutorial");
    EXPECT_EQ(rule->m_pRankScoreArray[0], 100) << "RuleRanks comes before MissionParams";
    EXPECT_EQ(rule->m_pRankScoreArray[1], 1);
    EXPECT_EQ(rule->m_pRankScoreArray[6], -5);
    ASSERT_NE(rule->szRuleDescription, nullptr);
    EXPECT_STREQ(rule->szRuleDescription, "Learn to drive");
    TheMission().AddRule(rule);
    TheMission().Destruct();
    EXPECT_EQ(rule->szRuleDescription, nullptr);
}

// Of the preferred mission and the next unlocked one, the one that comes
// first after the current mission in the pyramid's order (wrapping) is
// loaded next.
TEST_F(MissionRules, TheNextMissionIsTheFirstOfTwoAfterTheCurrent)
{
    TestTable table(SetupManager::GetMissionParams(),
                    {{"MissionParams", R"(name, m0:string, m1:string, m2:string, m3:string
IsRealMission:int, 1, 1, 1, 1
MissionName, A, B, C, D
MissionHash, m0, m1, m2, m3
)"}});
    MissionPyramid::Setup(SetupManager::GetMissionParams());
    MissionHandler::SetNextUnlockedMissionHook([](uint32_t current) {
        return current == Hash("m1") ? Hash("m3") : Hash("m0");
    });
    struct Case {
        const char* current;
        const char* preferred; // null for none
        const char* next;
    };
    for (const Case& c : {Case{"m1", nullptr, "m3"}, Case{"m1", "m2", "m2"}, Case{"m1", "m0", "m3"},
                          Case{"m2", "m1", "m0"}, Case{"m2", "m3", "m3"}}) {
        Handler().SetNeedToLoadNextMission(true, Hash(c.current), c.preferred != nullptr ? Hash(c.preferred) : 0);
        EXPECT_TRUE(Handler().GetNeedToLoadNextMission());
        EXPECT_EQ(Handler().GetNextMission(), Hash(c.next)) << c.current << " " << (c.preferred ? c.preferred : "-");
    }
    Handler().SetNeedToLoadNextMission(false, Hash("m1"), 0);
    EXPECT_FALSE(Handler().GetNeedToLoadNextMission());
    EXPECT_EQ(Handler().GetNextMission(), Hash("m3")) << "kept";
    ExcelData none;
    MissionPyramid::Setup(none);
}

} // namespace
