/*
 * Hands the current racer's landings to the car target plugin and, when the plugin accepts one,
 * shows the landing on the HUD and brakes the racer.
 */
#include "progress/missions/party/Rule_CarTarget.h"

#include <cstdlib>

#include "progress/missions/party/CarTargetPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

void CarTarget_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_CarTarget");
    // The result is not needed here: the run-time function looks the plugin up and does nothing
    // without it.
    mission->AddPlugin(eCarTarget_Plugin);
}

void CarTarget_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<CarTargetPlugin*>(mission->lpGetPlugin(eCarTarget_Plugin));
    Racer* racer = MissionKind::CurrentRacer(*mission);
    for (uint32_t m = 0; plugin != nullptr && racer != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // UpdateLanded stands last so that it is called for this racer's own landings alone; other
        // messages must not reach it.
        if (message.eMessageType != RacerLanding || Mission::AsRacer(message.lpdataA) != racer ||
            !plugin->UpdateLanded(racer))
            continue;
        HudElementEnable(CarTargetPlugin::kLandedHudElement, racer->m_uRacerID);
        // The brake value comes from the rule's first blind word and is set only after an accepted
        // landing.
        racer->m_fBrake = KoFloatInVec(MissionKind::BlindFloat(*rule, 0, 0.0f, 0.0f, CarTargetPlugin::kMostBlindValue));
    }
}
