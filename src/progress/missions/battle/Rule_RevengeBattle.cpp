#include "progress/missions/battle/Rule_RevengeBattle.h"

#include "progress/missions/MissionRule.h"

void RevengeBattle_Mission_Startup(Mission*, MissionRule* rule)
{
    if (rule != nullptr)
        rule->MissionRule_SetupRuleRanks("kScoreType_RevengeBattle");
}

// The grades are read again every step, as the sheet may change them.
void RevengeBattle_Mission_Runtime(Mission* mission, MissionRule* rule) { RevengeBattle_Mission_Startup(mission, rule); }
