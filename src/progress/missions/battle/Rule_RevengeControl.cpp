/*
 * Keeps each person's special move going and turns weapon hits on racers into score. Start-up
 * reads the grades and adds the plugin; each step then sets the dormant flag, renews the current
 * racer's move and goes through the messages.
 */
#include "progress/missions/battle/Rule_RevengeControl.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

namespace {

constexpr float kRevengeControlHitPoints = 10.0f;

} // namespace

void RevengeControl_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_RevengeControl");
    mission->AddPlugin(eRevengeControl_Plugin);
}

void RevengeControl_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    // Worked out anew each step, so it follows the number of rules: one leaves this rule awake,
    // two or more make it dormant.
    rule->bDormant = mission->GetNumRules() > 1;
    // Each person's move runs without end.
    if (Racer* racer = MissionKind::CurrentRacer(*mission); racer != nullptr && racer->IsControlType_Human()) {
        // A move already running is only held, not started again.
        if (MissionKind::IsInSpecialMove(*racer))
            MissionKind::HoldSpecialMove(*racer);
        else
            MissionKind::StartSpecialMove(*racer);
    }
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType != HitWeaponToRacer)
            continue;
        if (const Racer* hitter = Mission::AsRacer(message.lpdataA))
            rule->SetScore(rule->fGetScore(hitter) + kRevengeControlHitPoints);
    }
}
