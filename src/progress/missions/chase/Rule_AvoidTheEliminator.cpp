/*
 * Adds the elimination plugin at start-up, then steps the rule for one racer at a time. Each call
 * asks the plugin which place is due to go and knocks the current racer out if it holds that
 * place. A knock-out is recorded with the mission and the plugin first, because the count of
 * racers still in then decides whether the countdown starts again or the mission ends.
 */
#include "progress/missions/chase/Rule_AvoidTheEliminator.h"

#include "progress/missions/chase/AvoidTheEliminatorPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

// Racers knocked out pass through others and cannot be hit, unless the
// only person playing is out.
constexpr uint32_t kEliminatorGhostFlag = 0x800u;
// Bits 12 to 15, clear of the ghost flag at bit 11, so clearing these after the spin leaves the
// ghost flag set.
constexpr uint32_t kEliminatorClearedFlags = 0xF000u;

// Racers behind `info`: its score.
float EliminatorRacersBehind(const RacerInfo& info)
{
    // Places count from 0: in a field of 8 the leader gets 8 - 1 - 0 = 7 and the last racer 8 - 1
    // - 7 = 0.
    return static_cast<float>(RaceHandler::GetNumRacers()) - 1.0f - static_cast<float>(info.m_uCurrentPosition);
}

void EliminatorKnockOut(Mission& mission, MissionRule& rule, AvoidTheEliminatorPlugin& plugin, const RacerInfo& info)
{
    Racer& racer = *info.m_pMyRacer;
    mission.bEliminateCarFromMission(&racer);
    plugin.EliminatedRacer(static_cast<int>(racer.m_uRacerID));
    racer.SetRacerCollisionsTimeout(2.0f);
    racer.m_bOnGadgetPickupNewOverridesOld = false;
    const bool human = racer.IsControlType_Human();
    if (!(human && MissionKind::NumHumanRacers() <= 1)) {
        racer.m_bPoltergeist = true;
        racer.m_uInvulnerabilityFlags |= kEliminatorGhostFlag;
    }
    racer.SpinOut(false);
    racer.SetRacerCollisionsTimeout(0.0f);
    racer.m_uInvulnerabilityFlags &= ~kEliminatorClearedFlags;
    rule.SetScore(EliminatorRacersBehind(info));
    if (!human)
        return;
    // A person is out: those still in are scored by their places now.
    for (uint32_t k = 0; k < RaceHandler::GetNumRacers() && k < MissionRule::kNumRacers; ++k) {
        const RacerInfo* other = RaceHandler::GetRacerInfo(k);
        if (other != nullptr && !plugin.IsRacerEliminated(static_cast<int>(k)))
            rule.SetScore(static_cast<uint8_t>(k), EliminatorRacersBehind(*other));
    }
}

} // namespace

void AvoidTheEliminator_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_Eliminator");
    MissionKind::SetThresholdsFromRacerCount(*rule, MissionKind::NumActiveRacers());
    mission->AddPlugin(eAvoidTheEliminator_Plugin);
    CallGameSetupRuleFunction("DriftToScorePredicate", rule);
}

void AvoidTheEliminator_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<AvoidTheEliminatorPlugin*>(mission->lpGetPlugin(eAvoidTheEliminator_Plugin));
    const RacerInfo* info = MissionKind::CurrentInfo(*mission);
    if (plugin == nullptr || info == nullptr || info->m_pMyRacer == nullptr)
        return;
    const int id = static_cast<int>(info->m_pMyRacer->m_uRacerID);
    // A racer already out stops here, so its score stays as it is and the end of the mission is
    // found in the call of a racer that was still in.
    if (plugin->IsRacerEliminated(id))
        return;
    plugin->DisplayInstructions(id);
    int place = -1;
    // `place` is compared only when the plugin reports a knock-out, and the -1 it starts from
    // matches no racer's position.
    const bool knockedOut =
        plugin->EliminateRacer(place) && place == static_cast<int>(info->m_uCurrentPosition);
    if (knockedOut)
        EliminatorKnockOut(*mission, *rule, *plugin, *info);
    const uint32_t racers = RaceHandler::GetNumRacers();
    // With 8 racers and 6 out, 2 remain and play goes on; the timer restarts only in the call that
    // knocked a racer out, so the other racers' calls leave the countdown alone. With 7 out, 8 - 7
    // = 1 and the mission ends below.
    if (racers - MissionKind::CountEliminatedRacers() != 1) {
        if (knockedOut)
            plugin->ResetTimer();
        return;
    }
    // The scores of those not in the eliminated control state are brought up to their final places
    // before the result is set.
    for (uint32_t k = 0; k < racers && k < MissionRule::kNumRacers; ++k) {
        const RacerInfo* other = RaceHandler::GetRacerInfo(k);
        if (other != nullptr && other->m_pMyRacer != nullptr &&
            other->m_pMyRacer->GetControlStateID() != STATE_Control_Mission_Eliminated)
            rule->SetScore(static_cast<uint8_t>(k), EliminatorRacersBehind(*other));
    }
    RaceHandler::SetGameResult(eResult_MissionComplete);
    MissionKind::PostMissionMessage(*mission, MissionOver);
}
