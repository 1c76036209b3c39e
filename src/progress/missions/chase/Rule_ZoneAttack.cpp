/*
 * Lays the coloured stretches once, then scores each racer by the strip it is in. A runtime call
 * first has the plugin refresh the racer's colour, compares that with the target of its current
 * stretch, and ends by letting the plugin announce the next one.
 */
#include "progress/missions/chase/Rule_ZoneAttack.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/chase/ZoneAttackPlugin.h"
#include "racer/Racer.h"

namespace {

using Zone = ZoneAttackPlugin;

// A run of racing line segments with the colour to drive through and the strip colours from left
// to right across the track; None fills an unused last place.
struct ZoneAttackStretch {
    int start;
    int end;
    Zone::ZoneColor target;
    Zone::ZoneColor colours[Zone::eMaxColors];
};
constexpr ZoneAttackStretch kZoneAttackStretches[] = {
    {5, 35, Zone::eZoneColor_Red, {Zone::eZoneColor_Red, Zone::eZoneColor_Blue, Zone::eZoneColor_None}},
    {60, 80, Zone::eZoneColor_Blue, {Zone::eZoneColor_Red, Zone::eZoneColor_Blue, Zone::eZoneColor_None}},
    {100, 120, Zone::eZoneColor_Green, {Zone::eZoneColor_Red, Zone::eZoneColor_Green, Zone::eZoneColor_Blue}},
    {135, 155, Zone::eZoneColor_Blue, {Zone::eZoneColor_Red, Zone::eZoneColor_Green, Zone::eZoneColor_Blue}},
};
// The strips are centred on the racing line: two cover 10 to either side of it, three cover 15.
constexpr float kZoneAttackStripWidth = 10.0f;
constexpr float kZoneAttackGain = 1.0f;
constexpr float kZoneAttackLoss = -0.5f;
constexpr uint32_t kZoneAttackDefaultLimit = 150;

} // namespace

void ZoneAttack_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_ZoneContest");
    // Nothing but the race's time limit ends the contest before its laps.
    MissionKind::NeedTimeLimit("Zone attack", kZoneAttackDefaultLimit);
    mission->AddPlugin(eZoneAttack_Plugin);
    auto* plugin = static_cast<ZoneAttackPlugin*>(mission->lpGetPlugin(eZoneAttack_Plugin));
    // Every racer's start-up comes here: the stretches go in once.
    if (plugin == nullptr || plugin->m_iNumZones != 0)
        return;
    for (const ZoneAttackStretch& s : kZoneAttackStretches)
        plugin->AddZone(s.start, s.end, kZoneAttackStripWidth, s.target, s.colours[0], s.colours[1], s.colours[2]);
}

void ZoneAttack_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<ZoneAttackPlugin*>(mission->lpGetPlugin(eZoneAttack_Plugin));
    const int i = static_cast<int>(mission->iMissionRacerID);
    if (plugin == nullptr || i >= static_cast<int>(ZoneAttackPlugin::kMaxRacers))
        return;
    plugin->UpdateCurrentZone(i);
    float delta = 0.0f;
    const Racer* racer = MissionKind::CurrentRacer(*mission);
    const Zone::ZoneColor colour = plugin->GetCurrentZoneColor(i);
    // A racer in the air neither gains nor loses. One in a strip while it has no current stretch
    // is compared with None and so takes the loss.
    if (racer != nullptr && !racer->IsAirborne() && colour != Zone::eZoneColor_None)
        delta = colour == plugin->GetCurrentZoneTargetColor(i) ? kZoneAttackGain : kZoneAttackLoss;
    // The running total may go below 0 although the score shown may not: three wrong steps from 0
    // make -1.5, so the next right step gives -0.5, still shown as 0, and the one after shows 0.5.
    rule->fWorkScore[i] += delta;
    rule->SetScore(rule->fWorkScore[i]);
    if (rule->fGetScore() < 0.0f)
        rule->SetScore(0.0f);
    // Comes after the scoring, so a stretch announced here sets the target from the next step on.
    plugin->DisplayInstructions(i);
}
