/*
 * Names the ranks and adds the plugin when a treasure shunt starts; the run-time function is empty
 * because the plugin does the work.
 */
#include "progress/missions/party/Rule_TreasureShunt.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"

void TreasureShunt_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_TreasureShunt");
    mission->AddPlugin(eTreasureShunt_Plugin);
}

// The plugin scores.
void TreasureShunt_Mission_Runtime(Mission*, MissionRule*) {}
