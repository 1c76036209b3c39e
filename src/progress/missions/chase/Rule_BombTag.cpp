/*
 * Bomb tag needs work only at start-up, which sets the rule's ranks, adds the scoring plugin and
 * sets the activation of all items.
 */
#include "progress/missions/chase/Rule_BombTag.h"

#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"

void BombTag_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_BombTag");
    mission->AddPlugin(eBombTag_Plugin);
    ItemManager::SetActivationAll(false, true, true);
}

// The plugin scores.
void BombTag_Mission_Runtime(Mission*, MissionRule*) {}
