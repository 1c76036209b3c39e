/*
 * Checks how worksheet columns become the linked lists of AI profiles and how those lists are
 * searched. The tests describe sheets in memory, pass them to LoadProfiles and then inspect the
 * static list heads of AIProfileManager, so they share state that the fixture empties after each
 * one. Sheets are read in a fixed order and a missing one ends the load, which is why a test that
 * looks at game styles or levels has to supply the earlier sheets too, even if empty. Tests of
 * messages open a TTYCapture before loading, since the text is printed during the load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "ControlFixture.h"
#include "platform/DebugChannels.h"

namespace {

using M = AIProfileManager;

// Leaves the process as it found it: both the profile lists and the mask of debug channels are
// global, and would otherwise carry over into the next test.
class AIProfiles : public ::testing::Test {
protected:
    // The initializer saves the mask before the body zeroes it; taking the copy after that would
    // make the destructor restore silence. Several tests load incomplete tables, whose messages
    // would clutter the output.
    AIProfiles() : m_savedTTY(g_activeTTYOutputTypes) { g_activeTTYOutputTypes = 0; }
    ~AIProfiles() override
    {
        // Being in the destructor, this also runs when a failed ASSERT leaves the test body early.
        M::Clear();
        g_activeTTYOutputTypes = m_savedTTY;
    }

private:
    uint32_t m_savedTTY;
};

// A column without cells. Its fields all read as missing, which is enough where only names, order
// and lookups matter.
ExcelColumnSource Named(const std::string& name) { return {name, {}}; }

// Builds a column whose cells are texts, such as the names of other profiles. Each pair is the
// row's name, then the text in it.
ExcelColumnSource Refs(const std::string& name, const std::vector<std::pair<std::string, std::string>>& cells)
{
    ExcelColumnSource column{name, {}};
    // A string cell carries its value in the last member, so the numeric ones stay zero.
    for (const auto& [row, text] : cells)
        column.cells.push_back({row, ExcelCellSource::Type::String, 0.0f, 0, 0, text});
    return column;
}

// Follows m_pNext and copies the names in list order, so that a whole list can be compared at
// once; a null head gives an empty vector.
std::vector<std::string> Names(const AIProfile_Base* head)
{
    std::vector<std::string> names;
    for (; head != nullptr; head = head->m_pNext)
        names.push_back(head->m_szName);
    return names;
}

// Each column goes in at the head, so A, B, C is listed as C, B, A. Indices count from the node
// passed in, with 0 that node itself.
TEST_F(AIProfiles, ASheetsColumnsListFromTheLastBackToTheFirst)
{
    // The result is false although the behaviours are usable: their sheet is read before the first
    // missing one.
    ASSERT_FALSE(LoadProfiles({{"Behaviours", {Named("A"), Named("B"), Named("C")}}})) << "the other sheets are missing";
    AIProfile_Base* head = M::ms_pBehaviors;
    EXPECT_EQ(Names(head), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(M::Count(head), 3u);
    // Count starts at the node it is given: index 1 is B, which leaves B and A.
    EXPECT_EQ(M::Count(M::FindByIndex(head, 1)), 2u);
    EXPECT_EQ(M::Count(nullptr), 0u);
    EXPECT_EQ(M::FindByIndex(head, 0), head);
    EXPECT_STREQ(M::FindByIndex(head, 2)->m_szName, "A");
    // An index equal to the length is the first one past the end, and gives null.
    EXPECT_EQ(M::FindByIndex(head, 3), nullptr);
    EXPECT_EQ(M::FindByIndex(nullptr, 0), nullptr);
    EXPECT_EQ(head->m_uiNameHash, Hash("C"));
    EXPECT_EQ(M::FindByHash(head, Hash("B")), M::FindByIndex(head, 1));
    EXPECT_EQ(M::FindByHash(head, Hash("D")), nullptr);
}

// Both columns of one name load; a search from the head finds the one
// further right, a search past it the other.
TEST_F(AIProfiles, OfTwoColumnsOfOneNameTheRightmostIsFound)
{
    // The list becomes Twin (2), Other, Twin (1). The column between the two shows that the second
    // search passes over a profile that does not match.
    LoadProfiles({{"Behaviours", {FloatColumn("Twin", {{"MaxCatchup", 1.0f}}), Named("Other"),
                                  FloatColumn("Twin", {{"MaxCatchup", 2.0f}})}}});
    EXPECT_EQ(M::Count(M::ms_pBehaviors), 3u);
    const AIProfile_Behaviour* found = M::Find(M::ms_pBehaviors, Hash("Twin"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_fMaxCatchup, 2.0f);
    // Find also tests the node it starts from, so the search has to resume one further on or it
    // would return the same profile again.
    auto* next = static_cast<AIProfile_Behaviour*>(found->m_pNext);
    const AIProfile_Behaviour* left = M::Find(next, Hash("Twin"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->m_fMaxCatchup, 1.0f);
}

// Each field comes from the row of its name; integers and bools from
// integer cells, a missing row reads 0 (false), and the spellings of the
// table stand.
TEST_F(AIProfiles, FieldsAreReadFromTheRowsOfTheirNames)
{
    // Row names are matched as spelled here, "Amout" included. Correcting one in the test alone
    // would make its row count as missing, and the field would read 0.
    ExcelColumnSource behaviour = FloatColumn("B", {{"BoostTimeoutMin", 1.5f},
                                                    {"AheadSlowDownAmoutMPH", 12.0f},
                                                    {"TargetOffsetGood0", 3.0f},
                                                    {"TargetOffsetBad4", -3.0f},
                                                    {"ElimRemaining2", 0.25f}});
    // A negative value shows that integer cells keep their sign.
    behaviour.cells.push_back(Cell("RelativeTo", -1));
    behaviour.cells.push_back(Cell("CanUseBoost", 1));
    // An explicit 0, as opposed to CanUseGadgets, which has no row at all; both must read false.
    behaviour.cells.push_back(Cell("CanUseDrift", 0));
    behaviour.cells.push_back(Cell("ElimHardDrivers", 3));
    // The row says "Facter" while the member it fills is m_fDriftSteeringScaleFactor, so the two
    // spellings must not be brought into line here.
    ExcelColumnSource handling = FloatColumn("H", {{"DriftSteeringScaleFacter", 0.8f}, {"TrappedTimeout", 2.0f}});
    handling.cells.push_back(Cell("RevEngine", 1));
    ExcelColumnSource general = FloatColumn("G", {{"RangeRacers", 80.0f}, {"Side", 6.0f}});
    general.cells.push_back(Cell("HornBeepsMax", 4));
    LoadProfiles({{"Behaviours", {behaviour}},
                  {"General", {general}},
                  {"Aggression", {FloatColumn("A", {{"RevengeMaxRaceProgress", 0.6f}, {"IgnoreWeaponChance", 0.1f}})}},
                  {"Handling", {handling}},
                  {"Performance", {FloatColumn("P", {{"TargetPerf_Pos8", 0.9f}, {"WeaponHitBonus", 0.05f}})}}});

    // With one column to a sheet, the head of each list is the profile under test.
    const AIProfile_Behaviour& b = *M::ms_pBehaviors;
    EXPECT_EQ(b.m_fBoostTimeoutMin, 1.5f);
    EXPECT_EQ(b.m_fAheadSlowDownAmoutMPH, 12.0f);
    EXPECT_EQ(b.m_iRelativeTo, -1);
    EXPECT_TRUE(b.m_bCanUseBoost);
    EXPECT_FALSE(b.m_bCanUseDrift);
    EXPECT_FALSE(b.m_bCanUseGadgets) << "missing";
    EXPECT_EQ(b.m_fBoostTimeoutMax, 0.0f) << "missing";
    EXPECT_EQ(b.m_afTargetOffsetGood[0], 3.0f);
    EXPECT_EQ(b.m_afTargetOffsetBad[4], -3.0f);
    EXPECT_EQ(b.m_fElimRemaining2, 0.25f);
    EXPECT_EQ(b.m_iElimHardDrivers, 3);
    EXPECT_EQ(M::ms_pGeneral->m_fRangeRacers, 80.0f);
    EXPECT_EQ(M::ms_pGeneral->m_fSide, 6.0f);
    EXPECT_EQ(M::ms_pGeneral->m_iHornBeepsMax, 4);
    EXPECT_EQ(M::ms_pAggression->m_fRevengeMaxRaceProgress, 0.6f);
    EXPECT_EQ(M::ms_pAggression->m_fIgnoreWeaponChance, 0.1f);
    EXPECT_EQ(M::ms_pHandling->m_fDriftSteeringScaleFactor, 0.8f);
    EXPECT_EQ(M::ms_pHandling->m_fTrappedTimeout, 2.0f);
    EXPECT_EQ(M::ms_pHandling->m_iRevEngine, 1);
    EXPECT_EQ(M::ms_pPerformance->m_fTargetPerf_Pos8, 0.9f);
    EXPECT_EQ(M::ms_pPerformance->m_fWeaponHitBonus, 0.05f);
}

// Progress 0 to 1 spans the four gaps between five entries, and performance blends from the bad
// value to the good one. Progress 0.6 gives 0.6 * 4 = 2.4, so 0.4 of the way from entry 2 to entry
// 3: good 20 + 0.4 * 10 = 24, bad 0 + 0.4 * 4 = 1.6, and performance 0.5 lies midway at 12.8.
TEST_F(AIProfiles, TheTargetOffsetRunsThroughFiveLevelsOfRaceProgress)
{
    AIProfile_Behaviour b;
    const float good[] = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
    const float bad[] = {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f};
    // The arrays are filled directly, so this test needs no load.
    for (int k = 0; k < AIProfile_Behaviour::kTargetOffsetLevels; ++k) {
        b.m_afTargetOffsetGood[k] = good[k];
        b.m_afTargetOffsetBad[k] = bad[k];
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Progress 1 lands exactly on entry 4, which has no entry after it to blend with. NaN compares
    // false with everything, so it needs a defined result of its own, here the same as for 0 and
    // 0.
    struct Case {
        float progress, performance, expected;
    } const cases[] = {
        {0.6f, 1.0f, 24.0f},   // i 2, j 3, t 0.4
        {0.6f, 0.0f, 1.6f},    // the same over the bad values
        {0.6f, 0.5f, 12.8f},
        {0.0f, 1.0f, 0.0f},    {0.25f, 1.0f, 10.0f}, {1.0f, 1.0f, 40.0f}, {1.0f, 0.0f, 8.0f},
        {1.7f, 2.0f, 40.0f},   // both clamped: entry 4
        {-0.5f, -1.0f, -8.0f}, // both clamped to 0
        {nan, nan, -8.0f},     // nothing to go on: the start, and bad
    };
    // A tolerance, because 0.6 has no exact binary form and the blend rounds.
    for (const Case& c : cases)
        EXPECT_NEAR(b.GetTargetOffset(c.progress, c.performance), c.expected, 1e-5f)
            << c.progress << ", " << c.performance;
}

// A game style names its profiles; a name that no profile of the right kind
// has leaves its entry null, and the others still resolve.
TEST_F(AIProfiles, GameStylesAndLevelsResolveTheProfilesTheyName)
{
    // References are plain names, resolved against the list of the kind the row calls for.
    std::vector<std::pair<std::string, std::string>> style = {{"PerformanceMonitor", "Steady"},
                                                               {"PhotoFinishBehaviour", "Late"},
                                                               {"PhotoFinishAggression", "Late"}};
    // Rows count from 1 and the arrays from 0, so "Nobody" at n = 3 must leave index 2 null, and
    // the wrong kind of name at n = 8 must leave index 7 null. Odd positions otherwise take
    // "Early" and even ones "Late".
    for (int n = 1; n <= 8; ++n) {
        const std::string pos = std::to_string(n);
        style.push_back({"BehaviourPos" + pos, n == 3 ? "Nobody" : (n % 2 != 0 ? "Early" : "Late")});
        style.push_back({"AggressionPos" + pos, n == 8 ? "Early" : "Late"}); // "Early" is no aggression
        style.push_back({"GPBehaviourPos" + pos, "Late"});
    }
    ExcelColumnSource gs = Refs("GS_Test", style);
    gs.cells.push_back(Cell("PhotoFinishChance", 0.5f));
    ExcelColumnSource level = Refs("track_easy", {{"GameStyle", "GS_Test"}});
    level.cells.push_back(Cell("UseGravitySettings", 1));
    level.cells.push_back(Cell("GravityNormalScale", 1.25f));
    level.cells.push_back(Cell("DezoZerTimeMax", 2.5f));
    // General and Handling are empty but present: without them the load would end before it
    // reached GameStyle and Levels.
    LoadProfiles({{"Behaviours", {Named("Early"), Named("Late")}},
                  {"General", {}},
                  {"Aggression", {Named("Late")}},
                  {"Handling", {}},
                  {"Performance", {Named("Steady")}},
                  {"GameStyle", {gs}},
                  {"Levels", {level, Refs("track_hard", {{"GameStyle", "GS_Missing"}})}}});

    const AIProfile_GameStyle* g = M::Find(M::ms_pGameStyles, Hash("GS_Test"));
    ASSERT_NE(g, nullptr);
    const AIProfile_Behaviour* early = M::Find(M::ms_pBehaviors, Hash("Early"));
    const AIProfile_Behaviour* late = M::Find(M::ms_pBehaviors, Hash("Late"));
    // The sheet has a single column, so the head is the "Late" aggression. It shares its name with
    // a behaviour, which shows that each kind is looked up in its own list.
    const AIProfile_Aggression* lateAggression = M::ms_pAggression;
    EXPECT_EQ(g->m_pPerformance, M::ms_pPerformance);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g->m_aBehaviour[k], k == 2 ? nullptr : ((k + 1) % 2 != 0 ? early : late));
        EXPECT_EQ(g->m_aAggression[k], k == 7 ? nullptr : lateAggression);
        EXPECT_EQ(g->m_aGPLeadersBehaviour[k], late);
        EXPECT_EQ(g->m_aRivalBehaviour[k], nullptr) << "missing rows";
        EXPECT_EQ(g->m_aGPLeadersAggression[k], nullptr);
    }
    EXPECT_EQ(g->m_pPhotoFinishBehaviour, late);
    EXPECT_EQ(g->m_pPhotoFinishAggression, lateAggression);
    EXPECT_EQ(g->m_fPhotoFinishChance, 0.5f);

    const AIProfile_Levels* easy = M::Find(M::ms_pLevels, Hash("track_easy"));
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(easy->m_pGameStyle, g);
    EXPECT_TRUE(easy->m_bUseGravitySettings);
    EXPECT_EQ(easy->m_fGravityNormalScale, 1.25f);
    EXPECT_EQ(easy->m_fDezoZerTimeMax, 2.5f);
    // The level itself loads; just its reference to an unknown style stays null.
    EXPECT_EQ(M::Find(M::ms_pLevels, Hash("track_hard"))->m_pGameStyle, nullptr);
}

// A missing sheet ends the load there, naming the sheet; what came before
// stays.
TEST_F(AIProfiles, AMissingSheetStopsTheLoadThere)
{
    TTYCapture tty(tty::kSystem);
    // Only "Handling" is left out. The three sheets after it are supplied, so their empty lists
    // below prove that the load stopped rather than skipped.
    EXPECT_FALSE(LoadProfiles({{"Behaviours", {Named("DezoZer")}},
                               {"General", {Named("General")}},
                               {"Aggression", {Named("Normal")}},
                               {"Performance", {Named("P")}},
                               {"GameStyle", {Named("GS")}},
                               {"Levels", {Named("L")}}}));
    const std::string text = tty.Take();
    EXPECT_NE(text.find("no sheet \"Handling\""), std::string::npos) << text;
    EXPECT_EQ(M::Count(M::ms_pBehaviors), 1u);
    EXPECT_EQ(M::Count(M::ms_pGeneral), 1u);
    EXPECT_EQ(M::Count(M::ms_pAggression), 1u);
    // The heads have different pointer types, so the element type is spelled out to convert each
    // to the base; a bare braced list could not deduce one.
    for (const AIProfile_Base* empty : std::initializer_list<const AIProfile_Base*>{
             M::ms_pHandling, M::ms_pPerformance, M::ms_pGameStyles, M::ms_pLevels})
        EXPECT_EQ(empty, nullptr);
}

// The controllers' defaults are checked at start-up: each missing one is
// named, and a full table says nothing.
TEST_F(AIProfiles, MissingControllerDefaultsAreReported)
{
    // The sheets for behaviour, aggression and handling each hold a profile under another name, so
    // it is the default that is missing and not the sheet. General has its default and must not be
    // mentioned.
    const std::vector<ExcelWorksheetSource> sheets = {{"Behaviours", {Named("Timid")}},
                                                      {"General", {Named("General")}},
                                                      {"Aggression", {Named("Calm")}},
                                                      {"Handling", {Named("blaze")}},
                                                      {"Performance", {}},
                                                      {"GameStyle", {}},
                                                      {"Levels", {}}};
    TTYCapture tty(tty::kSystem);
    // A missing default is reported but does not fail the load, unlike a missing sheet.
    EXPECT_TRUE(LoadProfiles(sheets));
    const std::string text = tty.Take();
    EXPECT_NE(text.find("no behaviour profile \"DezoZer\""), std::string::npos) << text;
    EXPECT_NE(text.find("no aggression profile \"Normal\""), std::string::npos) << text;
    EXPECT_NE(text.find("no handling profile \"KivoCar\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"General\""), std::string::npos) << text;

    TTYCapture quiet(tty::kSystem);
    EXPECT_TRUE(LoadProfiles({{"Behaviours", {Named("DezoZer")}},
                              {"General", {Named("General")}},
                              {"Aggression", {Named("Normal")}},
                              {"Handling", {Named("KivoCar")}},
                              {"Performance", {}},
                              {"GameStyle", {}},
                              {"Levels", {}}}));
    // Comparing with the empty string catches any message on this channel, not just those about
    // defaults.
    EXPECT_EQ(quiet.Take(), "");
}

// A name longer than the record holds keeps its first 31 characters, with a
// message; the profile is still found by the whole name's hash.
TEST_F(AIProfiles, ALongColumnNameIsCutToFit)
{
    const std::string longName = "A_profile_name_of_forty_characters_long!";
    ASSERT_EQ(longName.size(), 40u);
    // Exactly at the limit: the longest name that must be kept whole and without a message.
    const std::string fits(31, 'x');
    TTYCapture tty(tty::kSystem);
    LoadProfiles({{"Behaviours", {Named(longName), Named(fits)}}});
    const std::string text = tty.Take();
    // The hash comes from the full 40 characters, so looking up the shortened name would not find
    // this profile.
    const AIProfile_Base* cut = M::FindByHash(M::ms_pBehaviors, Hash(longName.c_str()));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->m_szName), longName.substr(0, 31));
    EXPECT_NE(text.find("\"" + longName + "\" is longer than 31 characters"), std::string::npos) << text;
    // The second column is at the head of the list.
    EXPECT_EQ(std::string(M::ms_pBehaviors->m_szName), fits);
    EXPECT_EQ(text.find(fits), std::string::npos) << "31 characters fit";
}

// A second load replaces the first.
TEST_F(AIProfiles, ALoadReplacesTheProfilesBefore)
{
    LoadProfiles({{"Behaviours", {Named("A"), Named("B")}}, {"General", {Named("G")}}});
    // No Clear comes between the loads, and this one has no General sheet. The old general
    // profiles must still go, so a load has to empty the lists it never gets to fill.
    LoadProfiles({{"Behaviours", {Named("C")}}});
    EXPECT_EQ(Names(M::ms_pBehaviors), std::vector<std::string>{"C"});
    EXPECT_EQ(M::ms_pGeneral, nullptr);
    // The fixture's destructor clears once more after this, so Clear must also work on lists that
    // are already empty.
    M::Clear();
    EXPECT_EQ(M::ms_pBehaviors, nullptr);
}

} // namespace
