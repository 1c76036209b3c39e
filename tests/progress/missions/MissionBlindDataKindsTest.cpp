#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "MissionFixture.h"
#include "foundation/VornHash.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionKindHelpers.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// Every rule kind set up on crafted blind data (every word the same), then
// a few steps: no kind may lay more items than it is allowed, and no score
// may become a non-finite number (which the HUD and the results convert to
// integers).
class BlindDataKinds : public MissionItemRace {};

TEST_F(BlindDataKinds, EveryKindTakesCraftedWordsWithinBounds)
{
    const char* const texts[] = {
        "nan nan nan nan nan nan",
        "1e39 -1e39 inf -inf 1e39 inf",
        "2000000000 2000000000 2000000000 2000000000 2000000000 2000000000",
        "-2000000000 99999999999 -1 -99999999999 -1 -1",
    };
    MissionHandler* handler = MissionHandler::Get();
    ASSERT_NE(handler, nullptr);
    uint32_t kinds = 0;
    for (uint32_t type = 0; type < kScoreType_Max; ++type) {
        if (handler->lpGetRuleByType(type) == nullptr)
            continue;
        ++kinds;
        for (const char* text : texts) {
            const uint32_t before = ItemManager::GetDynamicPoolSize();
            UseGameSetup({type}, text);
            StartRace(kGameType_Mission, 4, 1);
            for (int step = 0; step < 3; ++step)
                Step(4);
            EXPECT_LE(ItemManager::GetDynamicPoolSize(), before + MissionKind::kMaxBlindItems + 16)
                << "kind " << type << " on \"" << text << '"';
            for (uint32_t id = 0; id < 4; ++id)
                EXPECT_TRUE(std::isfinite(Rule().fScore[id])) << "kind " << type << " on \"" << text << '"';
            manager->CleanupRace(false);
        }
    }
    EXPECT_EQ(kinds, 47u);
}

// A mission row's value out of the range its kind needs, or that is no
// number of the kind it must be, is refused or brought into range with one
// line on standard error naming the mission, the row and the value, and the
// kind goes on with a value it can use: a negative survival rate would
// raise the scores of those behind (all grading AAA), a negative ball mass
// makes a ball with no motion (its position not a number), a target's
// health above the nine its health system shows is nine.
TEST_F(BlindDataKinds, ARowsValueOutOfItsRangeIsRefusedOrBroughtInWithItsLine)
{
    struct Case {
        ScoreType_t type;
        const char* text;
        std::vector<std::string> lines; // after "kart: mission_test: "
        std::function<bool(BlindDataKinds&)> holds = [](BlindDataKinds&) { return true; };
        float scoreTypeData = 0.0f;
    };
    const Case cases[] = {
        {kScoreType_Survival, "-1.5", {"BlindData1 word 0 \"-1.5\" is no number from 0 to 100: not taken"},
         [](BlindDataKinds&) {
             for (uint32_t id = 0; id < 4; ++id)
                 if (!(Rule().fScore[id] <= 100.0f))
                     return false;
             return true;
         }},
        {kScoreType_CarSoccer, "-10 0.5 0.6 2",
         {"BlindData1 word 0 \"-10\" is no number from 0.001 to 10000: not taken",
          "BlindData1 word 3 \"2\" is no number from 0 to 1: not taken"},
         [](BlindDataKinds&) {
             const ItemSetup* ball = SetupManager::FindItemSetup(Hash("Ball"));
             return ball != nullptr && ball->m_fMass.v > 0.0f && ball->m_fRestitution.v <= 1.0f;
         }},
        {kScoreType_TimeGates, "0", {"BlindData1 word 0 \"0\" is no number from 1 to 3600: not taken"}},
        {kScoreType_CatAndMouse, "100 Cat", {"BlindData1 word 0 \"100\" is outside 0 to 64: taken as 64"}},
        {kScoreType_CollectUniversal, "Ring 1e10 Fruit nan Pot -5 Gem",
         {"BlindData1 word 1 \"1e10\" is no whole number: not taken",
          "BlindData1 word 3 \"nan\" is no whole number: not taken",
          "BlindData1 word 5 \"-5\" is outside 0 to 1000: taken as 0",
          "BlindData1 word 6 \"Gem\" has no points after it: not taken"}},
        {kScoreType_HitItems, "itembox 10.5 TargetRoot 5000",
         {"BlindData1 word 1 \"10.5\" is no whole number: not taken",
          "BlindData1 word 3 \"5000\" is outside 0 to 1000: taken as 1000"}},
        {kScoreType_BattleRace, "10", {"BlindData1 word 0 \"10\" is outside 1 to 9: taken as 9"},
         [this](BlindDataKinds&) { return TheRacer(1).m_uMaxHealth == 9; }},
        {kScoreType_BattleRace, "0", {"BlindData1 word 0 \"0\" is outside 1 to 9: taken as 1"},
         [this](BlindDataKinds&) { return TheRacer(1).m_uMaxHealth == 1; }},
        {kScoreType_AboveSpeedSeconds, "NONE",
         {"ScoreType_Data -60 is no speed above 0 km/h that a kart reaches (1609 at most): not taken, no speed counts"},
         [](BlindDataKinds&) { return Rule().fScore[1] == 0.0f; }, -60.0f},
        {kScoreType_AboveSpeedSeconds, "NONE",
         {"ScoreType_Data 3e+38 is no speed above 0 km/h that a kart reaches (1609 at most): not taken, no speed "
          "counts"},
         [](BlindDataKinds&) { return Rule().fScore[1] == 0.0f; }, 3e38f},
        // A word short: the points of what the move destroys are none, not
        // what the last mission's row gave.
        {kScoreType_InfiniteRevenge, "Ring 5 Pot",
         {"BlindData1 holds 3 of the 4 words the kind reads (the trigger object, its count, the object to destroy, "
          "its points): the rest taken as none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UseGameSetup({c.type}, c.text).m_fScoreTypeData = c.scoreTypeData;
        TTYCapture capture(tty::kGame);
        StartRace(kGameType_Mission, 4, 1);
        for (int step = 0; step < 100; ++step)
            Step(4);
        const std::string said = capture.Take();
        std::string expected;
        for (const std::string& line : c.lines)
            expected += "kart: mission_test: " + line + "\n";
        std::string lines;
        for (size_t at = said.find("kart: "); at != std::string::npos; at = said.find("kart: ", at + 1))
            lines += said.substr(at, said.find('\n', at) + 1 - at);
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(c.holds(*this));
        manager->CleanupRace(false);
    }
}

// A word read again and again (a stunt's multiplier, each step of the
// stunt) says it is refused once a mission, and again in the next.
TEST_F(BlindDataKinds, AWordIsRefusedOnceAMission)
{
    for (int mission = 0; mission < 2; ++mission) {
        SCOPED_TRACE(mission);
        UseGameSetup({kScoreType_JumpToScore}, "-3");
        StartRace(kGameType_Mission, 2, 1);
        TTYCapture capture(tty::kGame);
        for (int read = 0; read < 437; ++read)
            EXPECT_EQ(MissionKind::BlindFloat(Rule(), 0, 1.0f, 0.0f, 100.0f), 1.0f);
        EXPECT_EQ(capture.Take(),
                  "kart: mission_test: BlindData1 word 0 \"-3\" is no number from 0 to 100: not taken\n");
        manager->CleanupRace(false);
    }
}

} // namespace
