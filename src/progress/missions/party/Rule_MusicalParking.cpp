/*
 * Starts musical parking by adding its plugin and the items of its zones, then tells the plugin
 * when a racer enters or leaves a zone. Each run-time call handles only the current racer's
 * messages, so it has to run once for each racer.
 */
#include "progress/missions/party/Rule_MusicalParking.h"

#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/party/MusicalParkingPlugin.h"
#include "race/MissionMessageType.h"

void MusicalParking_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_MusicalParking");
    // Without the plugin the item set-up below is skipped altogether.
    if (!mission->AddPlugin(eMusicalParking_Plugin))
        return;
    ItemManager::SetActivationAll(false, true, true);
    // The first loop adds the items of every zone group, so the second finds them there to
    // activate.
    for (uint32_t zone = 0; zone < MusicalParkingPlugin::kNumZones; ++zone)
        ItemManager::AddAllLocatorItems(MusicalParkingPlugin::ZoneGroup(zone), false);
    for (uint32_t zone = 0; zone < MusicalParkingPlugin::kNumZones; ++zone)
        ItemManager::ActivateAllItemsInLocatorGroup(MusicalParkingPlugin::ZoneGroup(zone), false, false, true, true);
}

void MusicalParking_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<MusicalParkingPlugin*>(mission->lpGetPlugin(eMusicalParking_Plugin));
    Racer* racer = MissionKind::CurrentRacer(*mission);
    for (uint32_t m = 0; plugin != nullptr && racer != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // Skipping other racers' messages keeps one entry or exit from being reported again on
        // each racer's call.
        if (Mission::AsRacer(message.lpdataA) != racer)
            continue;
        if (message.eMessageType == ZoneEntered)
            plugin->RacerEnteredZone(racer, static_cast<Item*>(message.lpdataB));
        else if (message.eMessageType == ZoneExited)
            plugin->RacerExitedZone(racer);
    }
}
