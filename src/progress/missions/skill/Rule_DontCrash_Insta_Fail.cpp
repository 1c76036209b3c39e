#include "progress/missions/skill/Rule_DontCrash_Insta_Fail.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"

void DontCrash_Insta_Fail_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    if (mission->iMissionRacerID < MissionRule::kNumRacers)
        rule->fWorkScore[mission->iMissionRacerID] = 0.0f;
    rule->MissionRule_SetupRuleRanks("kScoreType_AvoidDamageInstaFail");
}

void DontCrash_Insta_Fail_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    // Any bump fails the mission for everyone, so everyone it ends grades
    // E: a racer that has not bumped yet cannot win by the others' failure.
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const uint32_t type = mission->GetMessage(m).eMessageType;
        if (type != RacerToRacerCollision && type != RacerToWorldCollision)
            continue;
        rule->SetScore(MissionKind::Threshold(*rule, RANK_E));
        MissionKind::PostMissionMessage(*mission, MissionFailed);
    }
}
