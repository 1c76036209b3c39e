#include "progress/missions/battle/Rule_Infinite_Revenge.h"

#include <cstdlib>
#include <limits>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "racer/Racer.h"

namespace {

struct Mission_RevengeInfo {
    bool bRevengeInitiated;
    uint32_t uTriggerItemCount;
};
Mission_RevengeInfo MissionInfo[MissionRule::kNumRacers];
uint32_t uTriggerObjectHash = 0;
uint32_t uTriggerCount = 0;
uint32_t uDestroyObjectHash = 0;
uint32_t uPointsForDestroy = 0;
// The state a destroyed object takes.
constexpr uint32_t kRevengeDestroyedState = 0x69ECB501u;
// The blind words the kind reads: trigger object, count, object to destroy,
// points.
constexpr uint32_t kRevengeWords = 4;
// The objects to destroy, placed when a move is unlocked.
constexpr uint32_t kRevengeTargetGroup = Hash("MISSION1_SuperKivoRevenge");

void RevengeTakeCollected(MissionRule& rule, Racer& racer, Item& item)
{
    const uint32_t hash = MissionKind::ItemSetupHash(&item);
    if (hash == uTriggerObjectHash)
        ++MissionInfo[racer.m_uRacerID].uTriggerItemCount;
    if (!MissionKind::IsInSpecialMove(racer) || hash != uDestroyObjectHash)
        return;
    item.ChangeUpdateState(kRevengeDestroyedState, false, false, true);
    RequestMissionInstruction(racer.m_uRacerID, Hash("ROBOT HIT"), GameTime::ms_uiLogicRate / 2, 0xFFFFFFFFu, true);
    rule.SetScore(&racer, rule.fGetScore(&racer) + static_cast<float>(uPointsForDestroy));
}

} // namespace

bool Infinite_Revenge_IsInitiated(unsigned racer)
{
    return racer < MissionRule::kNumRacers && MissionInfo[racer].bRevengeInitiated;
}

void Infinite_Revenge_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_InfiniteRevenge");
    rule->SetScore(MissionKind::Threshold(*rule, RANK_E));
    for (Mission_RevengeInfo& info : MissionInfo)
        info = {false, 0};
    // The row's own words, never what the last mission's row left.
    uTriggerObjectHash = 0;
    uTriggerCount = 0;
    uDestroyObjectHash = 0;
    uPointsForDestroy = 0;
    // A row of some words but not the four would unlock the move at once,
    // or give nothing for what it destroys: said once, in the first racer's
    // start-up.
    const uint32_t words = rule->GetBlindDataCount();
    if (words > 0 && words < kRevengeWords && mission->iMissionRacerID == 0)
        MissionKind::SayOfMissionValue("BlindData1",
                                       "holds %u of the 4 words the kind reads (the trigger object, its count, the "
                                       "object to destroy, its points): the rest taken as none",
                                       words);
    if (const char* word = rule->GetBlindDataValue(0))
        uTriggerObjectHash = Hash(word);
    uTriggerCount =
        static_cast<uint32_t>(MissionKind::BlindWhole(*rule, 1, 0, std::numeric_limits<int32_t>::max(), 0));
    if (const char* word = rule->GetBlindDataValue(2))
        uDestroyObjectHash = Hash(word);
    uPointsForDestroy = static_cast<uint32_t>(MissionKind::BlindWhole(*rule, 3, 0, MissionKind::kMostItemPoints, 0));
}

void Infinite_Revenge_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    MissionKind::ForEachCollectOfCall(*mission, [rule](Racer& racer, Item& item) {
        if (racer.m_uRacerID < MissionRule::kNumRacers)
            RevengeTakeCollected(*rule, racer, item);
    });
    const uint32_t id = mission->iMissionRacerID;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (id >= MissionRule::kNumRacers || racer == nullptr)
        return;
    Mission_RevengeInfo& info = MissionInfo[id];
    if (!info.bRevengeInitiated && (uTriggerCount == 0 || info.uTriggerItemCount >= uTriggerCount)) {
        // The move is unlocked: the objects to destroy come out and the
        // move starts.
        ItemManager::AddAllLocatorItems(kRevengeTargetGroup, false);
        info.bRevengeInitiated = true;
        MissionKind::StartSpecialMove(*racer);
    }
    // The move does not run out.
    MissionKind::HoldSpecialMove(*racer);
}
