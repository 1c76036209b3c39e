#include <cmath>
#include <functional>
#include <string>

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

// A word out of the range its kind needs is refused with one line, and
// the kind goes on with its own value: a negative survival rate would raise
// the scores of those behind (all grading AAA), a negative ball mass makes
// a ball with no motion (its position not a number).
TEST_F(BlindDataKinds, AWordOutOfItsRangeIsRefusedWithOneLine)
{
    struct Case {
        ScoreType_t type;
        const char* text;
        std::function<bool(BlindDataKinds&)> holds;
    };
    const Case cases[] = {
        {kScoreType_Survival, "-1.5",
         [](BlindDataKinds&) {
             for (uint32_t id = 0; id < 4; ++id)
                 if (!(Rule().fScore[id] <= 100.0f))
                     return false;
             return true;
         }},
        {kScoreType_CarSoccer, "-10 0.5 0.6 2",
         [](BlindDataKinds&) {
             const ItemSetup* ball = SetupManager::FindItemSetup(Hash("Ball"));
             return ball != nullptr && ball->m_fMass.v > 0.0f && ball->m_fRestitution.v <= 1.0f;
         }},
        {kScoreType_TimeGates, "0", [](BlindDataKinds&) { return true; }},
        {kScoreType_CatAndMouse, "100 Cat", [](BlindDataKinds&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UseGameSetup({c.type}, c.text);
        TTYCapture capture(tty::kGame);
        StartRace(kGameType_Mission, 4, 1);
        for (int step = 0; step < 100; ++step)
            Step(4);
        const std::string lines = capture.Take();
        EXPECT_EQ(CountOf(lines, "Mission rule"), c.type == kScoreType_CarSoccer ? 2 : 1) << lines;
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
        EXPECT_EQ(capture.Take(), "Mission rule 12: blind word 0 \"-3\" is no number from 0 to 100: not taken\n");
        manager->CleanupRace(false);
    }
}

} // namespace
