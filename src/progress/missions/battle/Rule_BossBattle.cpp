/*
 * Plays a fight in which the racer loses a health point for each enemy item it collects. Start-up
 * adds the plugin, puts the score at the lowest grade's threshold and fills the health. Each step
 * goes through the messages for the current racer, then hands the end to the plugin when health or
 * time has run out, and last sets the failed result if it was health.
 */
#include "progress/missions/battle/Rule_BossBattle.h"

#include "foundation/VornHash.h"
#include "items/Item.h"
#include "progress/missions/battle/BossBattlePlugin.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kBossRuleRobot = Hash("ProdRobot");
constexpr uint32_t kBossRuleEnemy = Hash("Enemy_Wander");

} // namespace

void BossBattle_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    mission->AddPlugin(eBossBattlePlugin_Plugin);
    rule->MissionRule_SetupRuleRanks("kScoreType_BossBattle");
    rule->SetScore(MissionKind::Threshold(*rule, RANK_E));
    if (Racer* racer = MissionKind::CurrentRacer(*mission)) {
        racer->m_uMaxHealth = BossBattlePlugin::kFullHealth;
        racer->SetHealth(BossBattlePlugin::kFullHealth);
        racer->AttachHealth();
    }
}

void BossBattle_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    bool lost = false;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        MissionMessage& message = mission->GetMessage(m);
        if (message.lpdataA == nullptr || message.lpdataB == nullptr)
            continue;
        if (message.eMessageType == HitUniversal) {
            const auto* hit = static_cast<const Item*>(message.lpdataA);
            const auto* weapon = static_cast<const Item*>(message.lpdataB);
            // The racer's own hits on this item are marked handled and earn nothing here. Hits by
            // other racers' weapons keep their type for the calls of those racers.
            if (hit->m_uModelTreeNameHash == kBossRuleRobot && weapon->GetLaunchRacer() == racer)
                message.eMessageType = MessageHandled;
        } else if (message.eMessageType == CollectUniversal && message.lpdataA == racer &&
                   static_cast<const Item*>(message.lpdataB)->GetSetupObjNameHash() == kBossRuleEnemy &&
                   racer->m_uHealth != 0) {
            if (racer->m_pHealthSystem != nullptr)
                racer->m_pHealthSystem->RegisterHit();
            racer->SetHealth(racer->m_uHealth - 1);
            // The loss is remembered across the remaining messages. With 1 health and two enemies
            // collected in one step, the first sets it and the second is skipped by the zero
            // check.
            lost = lost || racer->m_uHealth == 0;
        }
    }
    // Without its plugin the kind has nothing to grade the end with.
    auto* plugin = static_cast<BossBattlePlugin*>(mission->lpGetPlugin(eBossBattlePlugin_Plugin));
    // The plugin is told before the failed result is set below. Time running out ends here, with
    // no failed result from this rule.
    if (plugin != nullptr && (lost || RaceHandler::GetGameResult() == eResult_TimeUp))
        plugin->DoCompleteLogic(false);
    if (lost) {
        RaceHandler::SetGameResult(eResult_MissionFailed);
        MissionKind::PostMissionMessage(*mission, MissionOver);
    }
}
