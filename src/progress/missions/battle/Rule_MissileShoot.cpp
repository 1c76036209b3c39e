/*
 * Reads the grades at start-up; the runtime step is empty and gives no score.
 */
#include "progress/missions/battle/Rule_MissileShoot.h"

#include "progress/missions/MissionRule.h"

void MissileShoot_Mission_Startup(Mission*, MissionRule* rule)
{
    if (rule != nullptr)
        rule->MissionRule_SetupRuleRanks("kScoreType_MissileShoot");
}

void MissileShoot_Mission_Runtime(Mission*, MissionRule*) {}
