/*
 * Counts the current racer's collision messages in the rule's work score and sets the score to the
 * grade threshold that the count selects. Startup has to zero the count first, because runtime
 * only ever adds to it.
 */
#include "progress/missions/skill/Rule_DontCrash.h"

#include <algorithm>

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"

void DontCrash_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    if (mission->iMissionRacerID < MissionRule::kNumRacers)
        rule->fWorkScore[mission->iMissionRacerID] = 0.0f;
    rule->MissionRule_SetupRuleRanks("kScoreType_AvoidDamage");
}

void DontCrash_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr || mission->iMissionRacerID >= MissionRule::kNumRacers)
        return;
    // The crash count: each crash is one grade down.
    float& crashes = rule->fWorkScore[mission->iMissionRacerID];
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        if (!MissionKind::CollisionOfCall(*mission, mission->GetMessage(m)))
            continue;
        crashes += 1.0f;
        // The first crash selects threshold 1 and the second threshold 2; capping at RANK_E keeps
        // later crashes on the last grade instead of reading past it.
        rule->SetScore(MissionKind::Threshold(*rule, std::min(static_cast<uint32_t>(crashes), uint32_t{RANK_E})));
    }
}
