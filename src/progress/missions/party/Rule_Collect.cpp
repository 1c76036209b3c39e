/*
 * Scores collected items from a table of set-up hashes and points. Start-up fills the table from
 * the rule's data or from the defaults, and at run time each collect reported for this call goes
 * through CollectScore. The table is shared by the whole file, so start-up must run before any
 * collect is scored.
 */
#include "progress/missions/party/Rule_Collect.h"

#include <algorithm>

#include "foundation/VornHash.h"
#include "items/Item.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "racer/Racer.h"

namespace {

// An item set-up's name hash and its points.
using CollectPair = MissionKind::NamedPoints;
constexpr uint32_t kMaxCollectPairs = 10;
constexpr uint32_t kCollectRing = Hash("Ring");
constexpr uint32_t kCollectFruit = Hash("Fruit");
constexpr uint32_t kCollectPot = Hash("Pot");
// Stops the build if the hash function or either name changes, as the values must stay the same.
static_assert(kCollectRing == 0x212CA229u && kCollectFruit == 0x5B62F40Bu);
// The item that makes its collector drop rings, and how many at most.
constexpr uint32_t kCollectRingDropper = 0x7D674C19u;
constexpr uint32_t kCollectMaxRingDrop = 16;
// What counts without blind data.
constexpr CollectPair kCollectDefaults[] = {
    {kCollectRing, 10}, {kCollectFruit, 10}, {kCollectPot, 10}, {0x1C483BA0u, 10}, {Hash("Enemy_Wander"), 10},
};

// Refilled at every start-up.
CollectPair ValidCollectibles[kMaxCollectPairs];

void CollectScore(Mission& mission, MissionRule& rule, Racer& racer, const Item& item)
{
    const uint32_t hash = MissionKind::ItemSetupHash(&item);
    // The search does not stop at a match: a hash listed twice, with 10 and 5 points, adds 15.
    // Items not listed add nothing.
    for (const CollectPair& pair : ValidCollectibles) {
        if (pair.hash != hash)
            continue;
        rule.SetScore(&racer, rule.fGetScore(&racer) + static_cast<float>(pair.points));
        if (hash == kCollectRing)
            MissionKind::StartSound(mission.GetNoise_Ring());
        else if (hash == kCollectFruit)
            MissionKind::StartSound(mission.GetNoise_Fruit());
    }
    // Read again after the points above, so they count towards what can be dropped.
    const float score = rule.fGetScore(&racer);
    if (hash == kCollectRingDropper && score > 0.0f) {
        // One ring costs one point, up to 16: a score of 25 drops 16 rings and leaves 9, a score
        // of 7 drops 7 and leaves 0.
        const uint32_t rings = std::min(FloatToU32(score), kCollectMaxRingDrop);
        racer.DropCredits(kCollectRing, rings);
        rule.SetScore(&racer, score - static_cast<float>(rings));
    }
}

} // namespace

void Collect_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_CollectUniversal");
    mission->AddPlugin(eGeneric_Plugin);
    // The score starts at the threshold of the lowest rank named here, not at a fixed number.
    rule->SetScore(MissionKind::Threshold(*rule, RANK_E));
    if (!MissionKind::ReadNamedPoints(*rule, ValidCollectibles, kMaxCollectPairs))
        std::copy(std::begin(kCollectDefaults), std::end(kCollectDefaults), ValidCollectibles);
}

void Collect_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    MissionKind::ForEachCollectOfCall(*mission,
                                      [&](Racer& racer, const Item& item) { CollectScore(*mission, *rule, racer, item); });
}
