/*
 * Names the demolition ranks and adds the damage plugin when the mission starts, then passes each
 * collision message of the step to that plugin. Nothing is scored or judged here, and without the
 * plugin the run-time function does nothing.
 */
#include "progress/missions/party/Rule_DestuctionDerby.h"

#include "progress/missions/party/DestructionPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"

void DestuctionDerby_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_Demolition");
    mission->AddPlugin(eDestructionDerby_Plugin);
}

void DestuctionDerby_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<DestructionPlugin*>(mission->lpGetPlugin(eDestructionDerby_Plugin));
    if (plugin == nullptr)
        return;
    // Whichever racer collided: the damage lockout takes each collision once.
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // Only the racer in lpdataA is charged, so in a racer-to-racer hit the one in lpdataB
        // takes damage only from a message that names it first.
        if (message.eMessageType == RacerToRacerCollision || message.eMessageType == RacerToWorldCollision)
            plugin->UpdateDamage(Mission::AsRacer(message.lpdataA), message.fdata, DestructionDamageEntry::kZone0);
    }
}
