#include <cmath>
#include <string>

#include "MissionFixture.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionKindHelpers.h"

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

} // namespace
