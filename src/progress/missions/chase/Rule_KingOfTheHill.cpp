/*
 * Passes zone messages to the plugin and has it score once a step. The runtime is called per
 * racer, so the shared work is tied to racer 0's call, while each racer's call reports only its
 * own entry into the zone.
 */
#include "progress/missions/chase/Rule_KingOfTheHill.h"

#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/chase/KingOfTheHillPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

namespace {

// The endless shot every racer is given.
constexpr uint32_t kKOTHShot = 0x84418B5F; // "Gadget_Bullit_Single"

} // namespace

void KingOfTheHill_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_KingOfTheHill");
    mission->AddPlugin(eKingOfTheHill_Plugin);
    // The plugin belongs to the mission, but the shot is given to the current racer alone, so each
    // racer needs its own start-up call.
    if (Racer* racer = MissionKind::CurrentRacer(*mission)) {
        RacerGadgets::AddGadgetsInfinite(*racer, kKOTHShot, Mission::ms_fInfiniteRefireRate);
        racer->m_bOnGadgetPickupNewOverridesOld = true;
    }
}

void KingOfTheHill_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<KingOfTheHillPlugin*>(mission->lpGetPlugin(eKingOfTheHill_Plugin));
    if (plugin == nullptr)
        return;
    // Scoring comes before the reset, which puts every racer back to not parked and would
    // otherwise wipe the states being scored.
    if (mission->iMissionRacerID == 0) {
        plugin->UpdateScore();
        plugin->ResetRacerState();
    }
    Racer* racer = MissionKind::CurrentRacer(*mission);
    for (uint32_t m = 0; racer != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType == ZoneEntered && Mission::AsRacer(message.lpdataA) == racer)
            plugin->RacerEnteredZone(racer);
    }
}
