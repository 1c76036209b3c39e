/*
 * Scores progress along the track against a clock kept by the plugin. Each step plays the effects
 * of gate hits, adds the forward distance to the score, and then lets the plugin process its
 * targets, which can replace that score with a lower grade's threshold. The two file-level floats
 * outlive a mission, so startup sets both again; the runtime needs the plugin that startup adds.
 */
#include "progress/missions/race/Rule_TimeGates.h"

#include <algorithm>
#include <cstdlib>

#include "framework/GameTime.h"
#include "items/Item.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/race/TimeGatesPlugin.h"
#include "race/MissionMessageType.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

constexpr float kTimeGatesDefaultSeconds = 60.0f;
// An hour: the clock counts seconds in a float.
constexpr float kTimeGatesMostSeconds = 3600.0f;
// The world effect a gate plays.
constexpr uint32_t kTimeGatesHitEffect = 12;

float gInitialTimer = kTimeGatesDefaultSeconds;
// The current racer's race distance at the end of the previous step.
float gTimedGatesTimer = 0.0f;

} // namespace

void TimeGates_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_TimeGates");
    mission->AddPlugin(eTimeGates_Plugin);
    auto* plugin = static_cast<TimeGatesPlugin*>(mission->lpGetPlugin(eTimeGates_Plugin));
    if (plugin != nullptr)
        plugin->mpRule = rule;
    // The blind value falls back to 60 seconds and is held between 1 and 3600.
    gInitialTimer = MissionKind::BlindFloat(*rule, 0, kTimeGatesDefaultSeconds, 1.0f, kTimeGatesMostSeconds);
    gTimedGatesTimer = 0.0f;
    if (plugin != nullptr)
        plugin->SetInitialTimer(gInitialTimer);
}

void TimeGates_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<TimeGatesPlugin*>(mission->lpGetPlugin(eTimeGates_Plugin));
    RacerInfo* info = MissionKind::CurrentInfo(*mission);
    if (plugin == nullptr || info == nullptr || info->m_pMyRacer == nullptr)
        return;
    const uint32_t racer = info->m_pMyRacer->m_uRacerID;
    if (racer == 0)
        gTimedGatesTimer += GameTime::ms_fLastFrameTime;
    // Stays null in a step without a hit. Each hit plays its effect, but the last one in the queue
    // is the gate handed to ProcessTargets.
    Item* gate = nullptr;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType != GateHit || message.lpdataA == nullptr)
            continue;
        gate = static_cast<Item*>(message.lpdataA);
        MissionKind::SpawnWorldEffectAt(kTimeGatesHitEffect, gate->m_vPosition);
    }
    const float distance = info->GetCurrentTrackDistance();
    // With 118 stored, a distance of 120 adds 2, while 115 adds nothing: moving backwards does not
    // take score away.
    rule->SetScore(rule->fGetScore() + std::max(0.0f, distance - gTimedGatesTimer));
    // A negative result overwrites the score just added with the threshold one rank below the
    // racer's mission rank. A racer already at E stays at E, so the rank never runs past the last
    // one.
    if (plugin->ProcessTargets(static_cast<int>(racer), gate) < 0) {
        const uint32_t lower = info->m_uMissionRank < RANK_E ? info->m_uMissionRank + 1 : RANK_E;
        rule->SetScore(MissionKind::Threshold(*rule, lower));
    }
    // Stored only after the score has used the old value; stored earlier, the difference would be
    // 0 in every step.
    gTimedGatesTimer = distance;
}
