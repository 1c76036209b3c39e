/*
 * Links the mission's gate messages to the air time plugin. Startup adds the plugin and gives it
 * the rule to score into; Runtime passes a gate hit on for the current racer and ends the mission
 * once no target is active.
 */
#include "progress/missions/skill/Rule_AirTimeToScore.h"

#include "items/Item.h"
#include "progress/missions/skill/AirTimeToScorePlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

void AirTimeToScore_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_AirTimeToScore");
    mission->AddPlugin(eAirTimeToScore_Plugin);
    if (auto* plugin = static_cast<AirTimeToScorePlugin*>(mission->lpGetPlugin(eAirTimeToScore_Plugin)))
        plugin->mpRule = rule;
}

void AirTimeToScore_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<AirTimeToScorePlugin*>(mission->lpGetPlugin(eAirTimeToScore_Plugin));
    const Racer* racer = MissionKind::CurrentRacer(*mission);
    if (plugin == nullptr || racer == nullptr)
        return;
    // Null is passed on when no gate was hit, which the plugin needs to see a touch end. Of
    // several GateHit messages the last one counts.
    Item* hit = nullptr;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m)
        if (const MissionMessage& message = mission->GetMessage(m); message.eMessageType == GateHit)
            hit = static_cast<Item*>(message.lpdataA);
    plugin->ProcessTargets(racer->m_uRacerID, hit);
    // Counting after ProcessTargets lets the hit that uses up the last target complete the mission
    // in the same call.
    if (plugin->GetActiveTargetCount() == 0) {
        RaceHandler::SetGameResult(eResult_MissionComplete);
        MissionKind::PostMissionMessage(*mission, MissionOver);
        mission->lpFocusRacer = nullptr;
    }
}
