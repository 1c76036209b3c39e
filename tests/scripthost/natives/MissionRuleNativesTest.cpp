// The mission natives as the front end calls them: missions registered from
// the mission table into game set-ups, the list tokens, the mission lists,
// the grades of a rule, the mission's score type, and the pyramid and
// roster rows of the race manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../progress/ProgressTables.h"
#include "RaceManagerNativesTest.h"
#include "framework/Settings.h"
#include "progress/MissionPyramid.h"
#include "progress/missions/chase/AvoidTheEliminatorPlugin.h"
#include "progress/missions/battle/BattleArenaPlugin.h"
#include "progress/missions/race/BeatTheTimePlugin.h"
#include "progress/missions/battle/BossBattlePlugin.h"
#include "progress/missions/chase/CatAndMousePlugin.h"
#include "progress/missions/skill/GrowingPainsPlugin.h"
#include "progress/missions/chase/KingOfTheHillPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "progress/missions/MissionStartup.h"
#include "progress/missions/party/MusicalParkingPlugin.h"
#include "resources/setup/GameSetup.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/race/MissionListTokens.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// Each function gathers the answers of several natives into one array, so a test makes a single
// call and picks results by position; reordering an array breaks the indices used in the tests.
// The closing wait loop keeps the script from running off its end while the tests call into it.
const char* const kScript =
    "function Register() { MissionRule_SetupMission(0); return MissionRule_GetMissionList(); }\n"
    "function Lists() { return [MissionRule_GetMissionList(), TournamentHandler_GetTournamentList()]; }\n"
    "function Mission() { return [MissionRule_GetScoreType(), MissionRule_IsMultiPlayerArenaGame()]; }\n"
    "function Countdown() { return [MissionRule_GetCountdownTimer(0), MissionRule_GetCountdownTimer(1)]; }\n"
    "function Plugins() {\n"
    "    return [MissionRule_GetCMRacerType(0), MissionRule_GetMPRacerState(0), MissionRule_GetMPMusicState(),\n"
    "            MissionRule_GetKOTHRacerState(0), MissionRule_GetGrowingPainsTargetSize(),\n"
    "            MissionRule_GetGrowingPainsCurrentSize(0), MissionRule_GetNumberOfGatesHit(0)];\n"
    "}\n"
    "function Rosters() { return [SM_GetTrackList(), SM_GetRacerList()]; }\n"
    "function Fights() {\n"
    "    return [MissionRule_GetMechaRoboHealth(), MissionRule_GetMechaRoboInitialHealth(), MissionRule_GetBattleStatus()];\n"
    "}\n"
    "function Info() {\n"
    "    Pyramid_SetCurrentMissionByHash(#\"m_sprint\");\n"
    "    return [RM_GetMissionInfo(0, 0), RM_GetMissionInfo(0, 99), RM_GetNumMissionsInPyramid(),\n"
    "            RM_GetCurrentMissionHash(), Pyramid_GetCurrentMissionIndexFromHash(#\"m_sprint\"),\n"
    "            SM_GameSetup_GetMyRivalsRacerId(9)];\n"
    "}\n"
    "while (true) { wait -1; }\n";

// Two missions and a column naming none; the sheets the list tokens read.
const char* const kMissions = R"(name, m_race:string, m_sprint:string, Defaults:string
IsRealMission:int,   1, 1, 0
MissionName,         "Race", "Sprint"
MissionHash,         m_race, m_sprint
Rule1,               kScoreType_Race, kScoreType_Tutorial
Rule2,               NONE
Rule3,               kScoreType_Gates
TimeLimit:int,       90, 120, 180
LapLimit:int,        2, 3
AITargetLapTime:float, 31.5
MaxUserRacers:uint,  4
HitPenalty:int,      1
TrackSelectList,     ALL_TRACKS, NONE
LimitUserRacerTypes, GC_RACERS_ALL
MissionGadgets,      ALL_SPEED_GADGETS
SpecialExtraRacers,  NONE
)";
// The column heading is the token and its List row holds the replacement names, separated by
// spaces: GC_RACERS_ALL becomes the two names blaze and marla.
const char* const kListTokens = "name, GC_RACERS_ALL:string\nList, blaze marla\n";
const char* const kEasy = "name, harbour_easy:string, dune_easy:string\nName, harbour_easy, dune_easy\n";
const char* const kHard = "name, harbour_hard:string\nName, harbour_hard\n";
// Heading and Name differ on purpose: the track list is expected to answer quarry_arena, which
// shows that names come from the Name row and not from the column headings.
const char* const kArenas = "name, quarry:string\nName, quarry_arena\n";
// Only the case differs between headings and HashName, and the racer list is expected in the
// lower-case form of the HashName row.
const char* const kRacers = "name, Blaze:string, Marla:string\nHashName, blaze, marla\n";

// Gives each test an installed mission and, on request, tuning tables of its own. A table goes
// into a slot owned by the setup manager and stays until the fixture is destroyed, so scripts and
// natives may read it during the whole test body.
class MissionRuleNativesTest : public RaceManagerNativesTest {
protected:
    MissionRuleNativesTest() { InstallMissions(); }
    ~MissionRuleNativesTest() override
    {
        ExcelData none; // the pyramid points into the table's text
        MissionPyramid::Setup(none);
        // Cleared by hand because members are destroyed only after the destructor's body: left to
        // that, the tables would outlive RemoveMissions. It also has to follow the pyramid's reset
        // above.
        m_tables.clear();
        RemoveMissions();
    }
    // Takes the slot by reference and builds the table from pairs of sheet name and sheet text.
    // The fixture keeps ownership; a table local to the caller would be gone before the test had
    // read it.
    void UseTable(ExcelData& slot, const std::vector<std::pair<std::string, std::string>>& sheets)
    {
        m_tables.push_back(std::make_unique<TestTable>(slot, sheets));
    }
    // Fills all three slots but gives the tracks no "Medium" sheet, so tests using these tables
    // also cover a list built from an incomplete set of sheets.
    void UseSampleTables()
    {
        UseTable(SetupManager::GetMissionParams(), {{"MissionParams", kMissions}, {"ListTokens", kListTokens}});
        UseTable(SetupManager::GetTrackParams(), {{"Easy", kEasy}, {"Hard", kHard}, {"Arenas", kArenas}});
        UseTable(SetupManager::GetRacerParams(), {{"Settings", kRacers}});
    }
    // Turns every element into text through Element, numbers included, so arrays of mixed types
    // can be compared with one list of strings. An empty array gives an empty vector.
    static std::vector<std::string> Strings(const VMValue& array)
    {
        std::vector<std::string> out;
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(array); ++i)
            out.push_back(Element(array, i));
        return out;
    }
    // Dereferences the element without a check, so the index must lie within the array. Unlike
    // Element it keeps the script type, which lets a test tell null from int 0.
    static VMValue At(const VMValue& array, int i) { return *VrnScriptVMArrayTypeHandler::Get(array, i); }

    std::vector<std::unique_ptr<TestTable>> m_tables;
};

// Every column with a set-up name becomes a game set-up: its rules from
// Rule1-Rule4 ("NONE" skipped) with their blind-data rows, every other row
// but the mission's own as a parameter, list tokens expanded and "NONE"
// lists left unset. The list gives each column's set-up name.
TEST_F(MissionRuleNativesTest, RegistrationCopiesTheSheetIntoGameSetups)
{
    UseSampleTables();
    Load({{"t", kScript}});
    Start("t");
    // The third entry is empty because the Defaults column has no value in the MissionHash row;
    // the column still takes its place in the list.
    EXPECT_EQ(Strings(Call("Register")), (std::vector<std::string>{"m_race", "m_sprint", ""}));

    const GameSetup* race = SetupManager::FindGameSetup(Hash("m_race"));
    ASSERT_NE(race, nullptr);
    // Of the rows Rule1 = race, Rule2 = NONE and Rule3 = gates, two rules remain and are packed
    // together, so the gates rule sits at index 1.
    ASSERT_EQ(race->m_iNumRules, 2u);
    EXPECT_EQ(race->m_pRuleTypeArray[0], static_cast<uint32_t>(kScoreType_Race));
    EXPECT_EQ(race->m_pRuleTypeArray[1], static_cast<uint32_t>(kScoreType_Gates));
    EXPECT_EQ(race->GetBlindDataMappingParam(0), Hash("BlindData1"));
    // The blind-data row keeps the number of the sheet's rule row, not the packed index: the rule
    // at index 1 came from Rule3 and so maps to BlindData3.
    EXPECT_EQ(race->GetBlindDataMappingParam(1), Hash("BlindData3"));
    EXPECT_EQ(race->m_uBehaviourScriptNameHash, Hash("GameSetup_Behaviour"));
    EXPECT_EQ(race->m_uTimeLimitCount, 90u);
    EXPECT_EQ(race->m_uLapLimitCount, 2u);
    EXPECT_FLOAT_EQ(race->m_fAITargetLapTime, 31.5f);
    EXPECT_EQ(race->m_uMaxUserRacers, 4u);
    ASSERT_NE(race->m_szMissionName, nullptr);
    EXPECT_STREQ(race->m_szMissionName, "Race");
    // ALL_TRACKS yields two names from Easy and one from Hard, in that order. The arena sheet is
    // loaded as well but adds nothing to this token.
    ASSERT_EQ(race->m_uTrackSelectCount, 3u); // "Medium" is missing
    EXPECT_STREQ(race->m_pTrackSelectNameArray[0], "harbour_easy");
    EXPECT_STREQ(race->m_pTrackSelectNameArray[1], "dune_easy");
    EXPECT_STREQ(race->m_pTrackSelectNameArray[2], "harbour_hard");
    ASSERT_EQ(race->m_uLimitUserRacerTypeCount, 2u);
    EXPECT_EQ(race->m_pLimitUserRacerTypeHashArray[1], Hash("marla"));
    // ALL_SPEED_GADGETS has no column in the ListTokens sheet, yet expands to three names: gadget
    // tokens do not depend on that sheet.
    ASSERT_EQ(race->m_uMissionGadgetsCount, 3u);
    EXPECT_EQ(race->m_pMissionGadgetsHashArray[0], Hash("Gadget_Dash_Single"));
    EXPECT_EQ(race->m_uSpecialExtraRacerTypeCount, 0u);

    const GameSetup* sprint = SetupManager::FindGameSetup(Hash("m_sprint"));
    ASSERT_NE(sprint, nullptr);
    // The sprint column has the tutorial rule in Rule1 and no value in the Rule2 and Rule3 rows;
    // an absent cell adds no rule, just as NONE does.
    EXPECT_EQ(sprint->m_iNumRules, 1u);
    EXPECT_EQ(sprint->m_uTrackSelectCount, 0u);
    EXPECT_EQ(SetupManager::FindGameSetup(Hash("Defaults")), nullptr);
}

// The countdown query reads the eliminator's countdown, else beat the
// time's for the racer asked about; int 0 without either.
TEST_F(MissionRuleNativesTest, TheCountdownComesFromTheCountdownPlugins)
{
    Load({{"t", kScript}});
    Start("t");
    Mission& mission = *Mission::Get();
    VMValue none = Call("Countdown");
    // The type is checked as well as the value, since a null answer would be a different result
    // for the script than int 0.
    EXPECT_EQ(At(none, 0).m_type, SCVT_INT);
    EXPECT_EQ(At(none, 0).get<int>(), 0);

    ASSERT_TRUE(mission.AddPlugin(eBeatTheTime_Plugin));
    // Only racer 1 gets a new time. Racer 0 keeps the default limit, so the two answers below show
    // that the query uses the racer index it is given.
    static_cast<BeatTheTimePlugin*>(mission.lpGetPlugin(eBeatTheTime_Plugin))->ResetTimer(1, 12.5f);
    VMValue beat = Call("Countdown");
    EXPECT_FLOAT_EQ(At(beat, 0).get<float>(), BeatTheTimePlugin::kDefaultTimeLimit);
    EXPECT_FLOAT_EQ(At(beat, 1).get<float>(), 12.5f);

    // Beat the time is still attached here, so racer 1's answer moving from 12.5 to the first
    // countdown shows that the eliminator takes precedence.
    ASSERT_TRUE(mission.AddPlugin(eAvoidTheEliminator_Plugin));
    EXPECT_FLOAT_EQ(At(Call("Countdown"), 1).get<float>(), AvoidTheEliminatorPlugin::kFirstCountdown);
    // The mission is reached through Mission::Get and shared by the tests, so plugins added here
    // must not remain for the next one.
    mission.Init();
}

// The role, state, size and gate queries answer null without their
// plugins; with them, the plugin's answer (a slot without a racer has none).
TEST_F(MissionRuleNativesTest, RoleAndStateQueriesReadTheirPlugins)
{
    Load({{"t", kScript}});
    Start("t");
    Mission& mission = *Mission::Get();
    VMValue none = Call("Plugins");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(At(none, i).m_type, SCVT_NULL) << i;

    for (MissionPlugin_Type type : {eCatAndMouse_Plugin, eMusicalParking_Plugin, eKingOfTheHill_Plugin})
        ASSERT_TRUE(mission.AddPlugin(type)) << type;
    // Empties the plugin slots before the larger set is added; with three still attached, only one
    // more would fit.
    mission.Destruct(); // four plugins at most
    for (MissionPlugin_Type type :
         {eCatAndMouse_Plugin, eMusicalParking_Plugin, eKingOfTheHill_Plugin, eGrowingPains_Plugin})
        ASSERT_TRUE(mission.AddPlugin(type)) << type;
    // These two values are set directly so that the answers at positions 4 and 2 can be traced to
    // their plugins.
    static_cast<GrowingPainsPlugin*>(mission.lpGetPlugin(eGrowingPains_Plugin))->m_ftFinishScale = 0.25f;
    static_cast<MusicalParkingPlugin*>(mission.lpGetPlugin(eMusicalParking_Plugin))
        ->SetMusicState(MusicalParkingPlugin::eMPMusicState_Stopped);
    VMValue answers = Call("Plugins");
    // Listed in the order of the first four entries of the script's array. Role, parking state and
    // hill state are "none" because slot 0 has no racer; the music state belongs to the plugin
    // itself and needs no racer.
    const int expected[] = {CatAndMousePlugin::eCMRacerType_None, MusicalParkingPlugin::eMPState_None,
                            MusicalParkingPlugin::eMPMusicState_Stopped, KingOfTheHillPlugin::eKOTHState_None};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At(answers, i).m_type, SCVT_INT) << i;
        EXPECT_EQ(At(answers, i).get<int>(), expected[i]) << i;
    }
    EXPECT_FLOAT_EQ(At(answers, 4).get<float>(), 0.25f);
    EXPECT_EQ(At(answers, 5).m_type, SCVT_FLOAT) << "no racer in the slot: size 0";
    EXPECT_EQ(At(answers, 6).m_type, SCVT_NULL) << "no gates plugin";
    // The four plugins above fill the mission, so the gates plugin could not be added as a fifth
    // without this.
    mission.Destruct();
    ASSERT_TRUE(mission.AddPlugin(eGates_Plugin));
    EXPECT_EQ(At(Call("Plugins"), 6).m_type, SCVT_INT);
    mission.Init();
}

// A rule kind hands its rule to the game set-up's script through the
// named function, which may set its grades; a function the script lacks,
// or no current set-up, changes nothing.
TEST_F(MissionRuleNativesTest, RuleKindsHandTheirRuleToTheGameSetupsScript)
{
    // The second script is loaded under the name whose hash SpawnScript is given below. It defines
    // only TimeTakenPredicate, which leaves DriftToScorePredicate as the missing function.
    Load({{"t", kScript},
          {"GameSetup_Behaviour", "function TimeTakenPredicate(rule) { MissionRule_SetRanks(rule, 7, 6, 5, 4, 3, 2, 1); }\n"
                                  "while (true) { wait -1; }\n"}});
    GameSetup* game = SetupManager::RegisterGameSetup("gs", nullptr);
    ASSERT_NE(game, nullptr);
    game->SpawnScript(Hash("GameSetup_Behaviour"), false);
    auto rule = std::make_unique<MissionRule>(); // scripts reach it by its game-memory address
    const std::vector<int32_t> none(7, 0);
    // Captures the rule by reference and copies its thresholds on each call, so every check sees
    // the values as they are at that moment.
    auto ranks = [&rule] { return std::vector<int32_t>(std::begin(rule->m_pRankScoreArray), std::end(rule->m_pRankScoreArray)); };

    // The set-up is registered and its script spawned, but the setting does not name it yet; that
    // alone must leave the thresholds at zero. Both no-change checks come before the successful
    // call, after which zeros could no longer be expected.
    CallGameSetupRuleFunction("TimeTakenPredicate", rule.get());
    EXPECT_EQ(ranks(), none) << "no current set-up";
    // The current set-up is found through this setting, which holds the hash of the set-up's
    // registered name.
    g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), Hash("gs"));
    CallGameSetupRuleFunction("DriftToScorePredicate", rule.get());
    EXPECT_EQ(ranks(), none) << "the script lacks the function";
    CallGameSetupRuleFunction("TimeTakenPredicate", rule.get());
    EXPECT_EQ(ranks(), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1}));
    // The settings are global, so the hash is taken out again; otherwise a later test would start
    // with "gs" as its current set-up.
    g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), 0u);
}

// Without their worksheets the lists answer ["none"], and registration
// makes nothing.
TEST_F(MissionRuleNativesTest, ListsWithoutTheirSheetsAnswerNone)
{
    // No table is installed in this test, so every native below has to cope with absent
    // worksheets.
    Load({{"t", kScript}});
    Start("t");
    EXPECT_EQ(Strings(Call("Register")), std::vector<std::string>{"none"});
    const VMValue lists = Call("Lists");
    EXPECT_EQ(Strings(At(lists, 0)), std::vector<std::string>{"none"});
    EXPECT_EQ(Strings(At(lists, 1)), std::vector<std::string>{"none"});
    EXPECT_EQ(SetupManager::FindGameSetup(Hash("m_race")), nullptr);
}

// A list token that expands past the list's room is cut after its last
// whole name; names and plain lists pass through.
TEST_F(MissionRuleNativesTest, ListTokensExpandAndLongListsAreCutAtAName)
{
    std::string longList;
    // Makes 1,890 characters: ten names of 8 with their space, ninety of 9 and a hundred of 10.
    // The total must stay above kListSize, or nothing would be cut.
    for (int i = 0; i < 200; ++i)
        longList += "racer_" + std::to_string(i) + " ";
    UseTable(SetupManager::GetMissionParams(),
             {{"ListTokens", "name, GC_RACERS_PLAYABLE:string\nList, \"" + longList + "\"\n"}});
    // Expand is given no length, so the buffer must have exactly the size that the function writes
    // for.
    char out[MissionListTokens::kListSize];
    MissionListTokens::Expand("GC_RACERS_PLAYABLE", false, out);
    const std::string cut(out);
    EXPECT_LT(cut.size(), MissionListTokens::kListSize);
    // Comparing one character further, with a space, catches a split name: a cut at "racer_12"
    // inside "racer_123" would meet a "3" where the space is expected.
    EXPECT_EQ(longList.compare(0, cut.size() + 1, cut + " "), 0) << cut; // whole names only
    // The longest name has 9 characters plus its space, so a list that keeps every name that fits
    // ends fewer than 12 bytes short of the buffer size.
    EXPECT_GT(cut.size(), MissionListTokens::kListSize - 12);

    struct Case {
        const char* value;
        bool gadgets;
        const char* expected;
    };
    // The gadget token expands only with the flag set and otherwise passes through as plain text.
    // GC_RACERS_WFP has no column in this sheet and ALL_RACERS has no racer table here; both give
    // an empty list rather than the token itself.
    for (const Case& c : {Case{"harbour_easy dune_easy", true, "harbour_easy dune_easy"},
                          Case{"ALL_OFFENSIVE_GADGETS", true,
                               "Gadget_Bullit_Single Gadget_Bullit_3_Shot Gadget_Super_Horn_Single"},
                          Case{"ALL_OFFENSIVE_GADGETS", false, "ALL_OFFENSIVE_GADGETS"},
                          Case{"GC_RACERS_WFP", true, ""}, Case{"ALL_RACERS", true, ""}}) {
        MissionListTokens::Expand(c.value, c.gadgets, out);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
}

// The arena games are told apart by the first rule's score type.
TEST_F(MissionRuleNativesTest, ArenaGamesAreKnownByTheFirstRule)
{
    Load({{"t", kScript}});
    Start("t");
    struct Case {
        ScoreType_t type;
        int arena;
    };
    for (const Case& c : {Case{kScoreType_Race, 0}, Case{kScoreType_Tutorial, 0}, Case{kScoreType_Grab, 1},
                          Case{kScoreType_BattleArena, 1}, Case{kScoreType_KingOfTheHill, 1}}) {
        // Each round starts from an empty mission, because only the first rule counts and one left
        // from the previous round would decide the answer.
        Mission::Get()->Init();
        MissionRule rule;
        rule.eScoreType = c.type;
        ASSERT_TRUE(Mission::Get()->AddRule(&rule));
        const VMValue answer = Call("Mission");
        EXPECT_EQ(Element(answer, 0), std::to_string(c.type));
        EXPECT_EQ(Element(answer, 1), std::to_string(c.arena)) << c.type;
        // Empties the mission while the rule, a local of this round, still exists.
        Mission::Get()->Init();
    }
}

// The boss's health answers only in a boss battle with its plugin (int 0
// otherwise); the battle arena's status is its last knock-out line, null
// without the arena's plugin.
TEST_F(MissionRuleNativesTest, BossHealthAndBattleStatusReadTheirFights)
{
    Load({{"t", kScript}});
    Start("t");
    Mission& mission = *Mission::Get();
    // Compares the answers as text, which keeps their types apart: int 0 reads "0", a float reads
    // like "12.500000" and a missing status reads "null".
    const auto fights = [] {
        const VMValue answer = Call("Fights");
        return std::vector<std::string>{Element(answer, 0), Element(answer, 1), Element(answer, 2)};
    };
    EXPECT_EQ(fights(), (std::vector<std::string>{"0", "0", "null"}));

    // Both rules are declared at test scope so that they outlive their time in the mission.
    MissionRule race;
    race.eScoreType = kScoreType_Race;
    MissionRule boss;
    boss.eScoreType = kScoreType_BossBattle;
    ASSERT_TRUE(mission.AddRule(&race));
    ASSERT_TRUE(mission.AddPlugin(eBossBattlePlugin_Plugin));
    auto* plugin = static_cast<BossBattlePlugin*>(mission.lpGetPlugin(eBossBattlePlugin_Plugin));
    plugin->fBossHealth = 12.5f;
    plugin->fInitialHealth = 40.0f;
    // The plugin is attached and holds health values, but the first rule is a race, so the health
    // queries must ignore it.
    EXPECT_EQ(fights(), (std::vector<std::string>{"0", "0", "null"})) << "not a boss battle";
    // Drops the rule and the plugin together. The plugin pointer fetched above is no longer valid
    // after this, which is why it is fetched again once the plugin has been added anew.
    mission.Init();
    ASSERT_TRUE(mission.AddRule(&boss));
    EXPECT_EQ(fights(), (std::vector<std::string>{"0", "0", "null"})) << "no plugin";
    ASSERT_TRUE(mission.AddPlugin(eBossBattlePlugin_Plugin));
    plugin = static_cast<BossBattlePlugin*>(mission.lpGetPlugin(eBossBattlePlugin_Plugin));
    plugin->fBossHealth = 12.5f;
    plugin->fInitialHealth = 40.0f;
    // The arena's status does not depend on the score type: it answers here although the mission's
    // first rule is a boss battle.
    ASSERT_TRUE(mission.AddPlugin(eBattleArena_Plugin));
    static_cast<BattleArenaPlugin*>(mission.lpGetPlugin(eBattleArena_Plugin))->SetDestroyedStatus("BLAZE", "MARLA");
    EXPECT_EQ(fights(), (std::vector<std::string>{"12.500000", "40.000000", "BLAZE DESTROYED MARLA!"}));
    mission.Destruct();
    mission.Init();
}

// Thresholds go to the rule AAA first; those not given keep their values,
// and a handle of another kind changes nothing.
TEST_F(MissionRuleNativesTest, SetRanksWritesTheGivenThresholdsOnly)
{
    MissionRule* rule = MissionHandler::Get()->lpGetRuleByType(kScoreType_Tutorial);
    ASSERT_NE(rule, nullptr);
    // Fills the thresholds with a value that none of the first two calls passes, so an untouched
    // entry can be recognised.
    for (int32_t& threshold : rule->m_pRankScoreArray)
        threshold = 1;
    // The native is taken straight from the function table, which lets the test pass a handle of
    // the wrong kind and too many arguments without a script.
    const VM::NativeFunction setRanks = g_native_function_groups[33].p_functions[0];
    ASSERT_NE(setRanks, nullptr);
    // Builds the two parallel arrays a native receives, argument types and argument values. Entry
    // 0 of each is the rule handle and the thresholds follow, so both must grow together.
    auto call = [&](VrnScriptVarType handleType, std::vector<int32_t> thresholds) {
        std::vector<uint8_t> types{static_cast<uint8_t>(handleType)};
        std::vector<VrnScriptVM::VMStackElement> values(1);
        values[0].SetPointer(rule);
        for (int32_t t : thresholds) {
            types.push_back(SCVT_INT);
            values.emplace_back().vali = t;
        }
        VrnScriptVM_IndexFunctionArgs args;
        args.index = 33 * 256;
        // Taken only after the loop, since adding to a vector can move its storage and leave an
        // earlier pointer dangling.
        args.pArgTypes = types.data();
        args.pArgValues = values.data();
        // Counts the handle too: three thresholds make four arguments.
        args.noArgs = static_cast<int32_t>(types.size());
        setRanks(nullptr, &args);
    };
    // The pointer is the same rule as in the calls below; only the type tag differs, so the tag
    // alone must make the native refuse it.
    call(VM::gRacerPointerType.type, {9, 9, 9});
    EXPECT_EQ(rule->m_pRankScoreArray[0], 1);
    call(VM::gMissionRulePointerType.type, {7000, 6000, 5000});
    EXPECT_EQ(std::vector<int32_t>(rule->m_pRankScoreArray, rule->m_pRankScoreArray + 7),
              (std::vector<int32_t>{7000, 6000, 5000, 1, 1, 1, 1}));
    // Nine thresholds for an array of seven: the last two, 1 and 0, must be dropped, as writing
    // them would run past the end of the array.
    call(VM::gMissionRulePointerType.type, {8, 7, 6, 5, 4, 3, 2, 1, 0});
    EXPECT_EQ(std::vector<int32_t>(rule->m_pRankScoreArray, rule->m_pRankScoreArray + 7),
              (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2})) << "thresholds past the seventh ignored";
}

// The menus' lists of the tuning tables, and the pyramid's blocks: an index
// past the pyramid gives the current mission's block; a racer not in the
// race has no rival.
TEST_F(MissionRuleNativesTest, RostersAndThePyramidAnswerTheMenus)
{
    UseSampleTables();
    // Must follow the tables, because the pyramid is built from the mission sheet, and come before
    // the Info call that looks missions up in it.
    MissionPyramid::Setup(SetupManager::GetMissionParams());
    Load({{"t", kScript}});
    Start("t");
    const VMValue rosters = Call("Rosters");
    // Sheet order decides the result: Easy, Hard, then Arenas. Unlike the ALL_TRACKS token, this
    // list includes the arena.
    EXPECT_EQ(Strings(At(rosters, 0)),
              (std::vector<std::string>{"harbour_easy", "dune_easy", "harbour_hard", "quarry_arena"}));
    EXPECT_EQ(Strings(At(rosters, 1)), (std::vector<std::string>{"blaze", "marla"}));

    // The script makes m_sprint current before its first query, so the answers below depend on
    // that mission.
    const VMValue info = Call("Info");
    EXPECT_EQ(Strings(At(info, 0)), (std::vector<std::string>{"Race", "m_race", std::to_string(Hash("m_race")), "0",
                                                               "0", "0"}));
    // Index 99 lies past the two missions, so the block is that of the current mission, m_sprint,
    // and not of the first one.
    EXPECT_EQ(Element(At(info, 1), 1), "m_sprint");
    // The Defaults column has 0 in its IsRealMission row and is not counted.
    EXPECT_EQ(Element(info, 2), "2");
    EXPECT_EQ(Element(info, 3), std::to_string(Hash("m_sprint")));
    EXPECT_EQ(Element(info, 4), "1");
    EXPECT_EQ(Element(info, 5), "-1");
    // Info left m_sprint as the current mission; it is ended while the table is still loaded,
    // before the fixture resets the pyramid.
    MissionPyramid::EndCurrentPyramidMission();
}

} // namespace
