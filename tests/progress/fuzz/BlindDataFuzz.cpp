// Feeds arbitrary text to a mission rule as its game set-up's blind data: the
// word count, then every word and one past the last. Each word must fit the
// rule's buffer, the words must be as many as the count says, and each read
// as a count, a number or an item's points must come out in range and
// finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

GameSetup* CurrentSetup()
{
    static GameSetup* game = [] {
        g_activeTTYOutputTypes = 0; // no debug text; a refused word's line is said once a word
        GameSetup* setup = SetupManager::RegisterGameSetup("fuzz", nullptr);
        g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), Hash("fuzz"));
        return setup;
    }();
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameSetup* game = CurrentSetup();
    delete[] game->m_BlindData1;
    game->m_BlindData1 = new char[size + 1];
    std::memcpy(game->m_BlindData1, data, size);
    game->m_BlindData1[size] = '\0';

    static MissionRule rule;
    rule.iBlindDataHash = Hash("BlindData1");
    const uint32_t count = rule.GetBlindDataCount();
    for (uint32_t n = 0; n < count; ++n) {
        const char* word = rule.GetBlindDataValue(n);
        Check(word != nullptr && std::strlen(word) < MissionRule::kBlindDataSize);
        // What the rule kinds take from a word: a count in its range, a
        // finite number in its range.
        const int32_t items = MissionKind::BlindWhole(rule, n, 0, MissionKind::kMaxBlindItems, -1);
        Check(items >= -1 && items <= MissionKind::kMaxBlindItems);
        const float number = MissionKind::BlindFloat(rule, n, 0.0f, -1.0f, 1.0f);
        Check(number >= -1.0f && number <= 1.0f);
    }
    // Pairs of a name and its points: points only in their range.
    MissionKind::NamedPoints pairs[10];
    MissionKind::ReadNamedPoints(rule, pairs, 10);
    for (const MissionKind::NamedPoints& pair : pairs)
        Check(pair.points >= 0 && pair.points <= MissionKind::kMostItemPoints);
    // "NONE" counts no words yet is one; any other text has exactly `count`.
    if (count > 0)
        Check(rule.GetBlindDataValue(count) == nullptr);
    return 0;
}
