/*
 * Runs a race in which computer racers lose health to weapon hits and drop out at zero. Start-up
 * gives the current racer its health and adds the plugin, without which the runtime step does
 * nothing. Each step then reads the mission's messages in the victim's own call, takes the health,
 * raises the attacker's score and removes a target with none left. The same step completes the
 * mission once at most one racer has health, and afterwards looks for computer racers that
 * finished the race, which fails it.
 */
#include "progress/missions/battle/Rule_BattleRace.h"


#include "foundation/VornHash.h"
#include "progress/missions/battle/BattleRacePlugin.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kBattleRaceGhostFlag = 0x800;

// Whether at most one racer of the race has health left.
bool BattleRaceOneLeft()
{
    // The count stops at two, as a third racer with health changes nothing. The player counts too,
    // since start-up gives health to whichever racer it runs for. No racer left also answers true.
    uint32_t alive = 0;
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers() && alive < 2; ++id)
        if (const Racer* racer = MissionKind::RacerOfId(id); racer != nullptr && racer->m_uHealth > 0)
            ++alive;
    return alive <= 1;
}

void BattleRaceTargetDestroyed(Mission& mission, Racer& target)
{
    target.SetRacerCollisionsTimeout(2.0f);
    target.m_bPoltergeist = true;
    target.m_bOnGadgetPickupNewOverridesOld = false;
    target.m_uInvulnerabilityFlags |= kBattleRaceGhostFlag;
    target.SpinOut(false);
    mission.bEliminateCarFromMission(&target);
    RequestMissionInstruction(100, Hash("ELIMINATE"), 120, target.m_uRacerID, true);
}

// The last target gone: the attacker takes the top grade and every racer
// still running is entered as a survivor.
void BattleRaceComplete(Mission& mission, MissionRule& rule, const Racer* attacker)
{
    // A last hit without a racer behind it still completes the mission, but nobody gets the top
    // grade.
    if (attacker != nullptr)
        rule.SetScore(attacker, MissionKind::Threshold(rule, RANK_AAA));
    RaceHandler::SetGameResult(eResult_MissionComplete);
    MissionKind::ForEachActiveRacer([](Racer& racer) {
        if (!RaceHandler::GetIsFinished(&racer))
            RaceHandler::AddFinisher(static_cast<uint8_t>(racer.m_uRacerID), eFinish_Survived);
    });
    mission.lpFocusRacer = nullptr;
}

} // namespace

void BattleRace_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_BattleRace");
    mission->AddPlugin(eBattleRace_Plugin);
    // A target carries 1 to 9 health, as many as its health system shows.
    const auto health = static_cast<uint32_t>(
        MissionKind::BlindWhole(*rule, 0, 1, eMaxHealth, static_cast<int32_t>(BattleRacePlugin::kDefaultHealth)));
    if (Racer* racer = MissionKind::CurrentRacer(*mission)) {
        racer->SetUsesHealth(true);
        racer->SetHealth(health);
        racer->m_uMaxHealth = health;
        racer->AttachHealth();
    }
    CallGameSetupRuleFunction("DriftToScorePredicate", rule);
    MissionKind::BeginRollingStart(*mission);
}

void BattleRace_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr || RaceHandler::GetGameType() == kGameType_NetworkRace ||
        mission->lpGetPlugin(eBattleRace_Plugin) == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer != nullptr && !racer->IsControlType_Human()) {
        // Several hits can arrive in one step. A target with 1 health is destroyed by the first,
        // and the zero check then skips the second, which would otherwise take health from zero
        // and destroy the target again.
        for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
            const MissionMessage& message = mission->GetMessage(m);
            if (message.eMessageType != RacerToWeaponCollision || Mission::AsRacer(message.lpdataA) != racer ||
                racer->m_uHealth == 0)
                continue;
            const Racer* attacker = Mission::AsRacer(message.lpdataB);
            if (racer->m_pHealthSystem != nullptr)
                racer->m_pHealthSystem->RegisterHit();
            racer->SetHealth(racer->m_uHealth - 1);
            const RacerInfo* info = attacker != nullptr ? RaceHandler::GetRacerInfo(attacker->m_uRacerID) : nullptr;
            // A lower rank index is the better grade: at index 3 the attacker's score is set to
            // the threshold of index 2. Index 0 has no grade above it, so its score stays.
            if (info != nullptr && info->m_uMissionRank > 0)
                rule->SetScore(attacker, MissionKind::Threshold(*rule, info->m_uMissionRank - 1));
            if (racer->m_uHealth == 0)
                BattleRaceTargetDestroyed(*mission, *racer);
            if (BattleRaceOneLeft())
                BattleRaceComplete(*mission, *rule, attacker);
        }
    }
    if (RaceHandler::GetNumFinishers() == 0)
        return;
    // A target that finishes other than by elimination has outrun the player.
    MissionKind::ForEachActiveRacer([mission](Racer& other) {
        // People and eliminated racers do not fail the mission. Testing the result as well lets
        // only the first such finisher post the message.
        if (!RaceHandler::GetIsFinished(&other) || other.IsControlType_Human() ||
            RaceHandler::GetReasonForFinishing(&other) == eFinish_Eliminated ||
            RaceHandler::GetGameResult() == eResult_MissionFailed)
            return;
        RaceHandler::SetGameResult(eResult_MissionFailed);
        MissionKind::PostMissionMessage(*mission, MissionFailed);
    });
}
