/*
 * Scores the arena and turns beaten racers into poltergeists. Startup adds the plugin, sets up the
 * ranks and installs the reset; Runtime then goes through the mission's messages for the current
 * racer alone. A weapon hit costs that racer one health and may pay the attacker, and the hit that
 * empties it leads to ArenaDestroyed, which also ends the mission once at most one racer has
 * health. Collected fruit is passed to the plugin, which looks for another pickup to bring out.
 */
#include "progress/missions/battle/Rule_BattleArena.h"

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/battle/BattleArenaPlugin.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"

namespace {

constexpr uint32_t kArenaRuleShot = 0x84418B5F;
constexpr uint32_t kArenaRuleMine = 0x805C3C3B;
constexpr uint32_t kArenaRuleFruit = 0x5B62F40B;
// Ties the literal to the name, so that changing one without the other stops the build.
static_assert(kArenaRuleFruit == Hash("Fruit"));
constexpr uint32_t kArenaRuleGhostFlag = 0x800;
constexpr float kArenaRuleShowDownReuse = 0.5f;
constexpr float kArenaRuleHitPoints = 100.0f;
constexpr float kArenaRuleKillPoints = 300.0f;
constexpr uint32_t kArenaRuleNoRacer = 0xFFFFFFFF;

const char* ArenaRacerName(const Racer& racer)
{
    const RacerSetup* setup = racer.GetRacerSetup();
    // A racer without a setup gives an empty string instead of null, as the result ends up in a %s
    // format.
    return setup != nullptr ? setup->m_sName : "";
}

// Whether at most one racer of the race has health left.
bool ArenaOneLeft()
{
    // Counting stops at two, since the answer can no longer change. Nobody left counts as decided
    // too.
    uint32_t alive = 0;
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers() && alive < 2; ++id)
        if (const Racer* racer = MissionKind::RacerOfId(id); racer != nullptr && racer->m_uHealth > 0)
            ++alive;
    return alive <= 1;
}

// Every racer still in gets a showdown: endless single shots and its
// health display down to one.
void ArenaBeginShowDown(Mission& mission)
{
    // Moves the status off kShowDown_Begin first, as Runtime tests for it on each call and would
    // otherwise start the showdown again for the next racer.
    mission.m_eShowDownStatus = kShowDown_InShowDown;
    MissionKind::ForEachActiveRacer([](Racer& racer) {
        if (racer.m_bPoltergeist)
            return;
        // Clearing comes before arming, or it would take away the shot that is given next.
        racer.ClearGadgets(true);
        RacerGadgets::AddGadgetsInfinite(racer, kArenaRuleShot, kArenaRuleShowDownReuse);
        racer.m_bOnGadgetPickupNewOverridesOld = true;
        if (racer.m_pHealthSystem != nullptr)
            racer.m_pHealthSystem->BeginShowDown();
        RequestMissionInstruction(100, Hash("SHOWDOWN"), 120, kArenaRuleNoRacer, true);
    });
}

// Expects the victim's health to be zero already, because ArenaOneLeft counts racers by health and
// would otherwise still count the victim as in the fight.
void ArenaDestroyed(Mission& mission, MissionRule& rule, BattleArenaPlugin& plugin, Racer& victim, Racer* attacker)
{
    victim.SetRacerCollisionsTimeout(2.0f);
    // The plugin's UpdateRacer reads this flag at the end of the same Runtime call and begins
    // counting towards further mines on the next.
    victim.m_bPoltergeist = true;
    RacerGadgets::ClearInfiniteGadget(victim);
    victim.AddGadgets(kArenaRuleMine, 0, 0.25f, true);
    victim.m_bOnGadgetPickupNewOverridesOld = false;
    victim.m_uInvulnerabilityFlags |= kArenaRuleGhostFlag;
    plugin.SetDestroyedStatus(attacker != nullptr ? ArenaRacerName(*attacker) : "", ArenaRacerName(victim));
    RequestMissionInstruction(100, Hash("ELIMINATE"), 120, victim.m_uRacerID, true);
    // Destroying oneself pays nothing, nor does a kill by a poltergeist. The last hit pays 300
    // instead of the usual 100, so an attacker who lands all five hits on a full racer earns 4 x
    // 100 + 300 = 700.
    if (attacker != nullptr && attacker != &victim && !attacker->m_bPoltergeist)
        rule.SetScore(attacker, rule.fGetScore(attacker) + kArenaRuleKillPoints);
    if (!ArenaOneLeft())
        return;
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers(); ++id)
        if (const Racer* racer = MissionKind::RacerOfId(id); racer != nullptr && racer->m_uHealth > 0)
            rule.SetScore(racer, rule.fGetScore(racer));
    RaceHandler::SetGameResult(eResult_MissionComplete);
    MissionKind::PostMissionMessage(mission, MissionOver);
    mission.lpFocusRacer = nullptr;
}

} // namespace

void BattleArena_Mission_ResetRule(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    // Only the mission's current racer is set up here, so each racer needs a call of its own.
    if (Racer* racer = MissionKind::CurrentRacer(*mission)) {
        racer->SetUsesHealth(true);
        racer->SetHealth(BattleArenaPlugin::kFullHealth);
        racer->m_uMaxHealth = BattleArenaPlugin::kFullHealth;
        racer->AttachHealth();
    }
    rule->m_bUsesShowdown = true;
}

void BattleArena_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_BattleArena");
    // Runtime looks the plugin up by this type and handles no messages without it.
    mission->AddPlugin(eBattleArena_Plugin);
    BattleArena_Mission_ResetRule(mission, rule);
    CallGameSetupRuleFunction("DriftToScorePredicate", rule);
    rule->pResetRule = BattleArena_Mission_ResetRule;
}

void BattleArena_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    // Tested before the early return below, so a showdown starts even when there is no plugin or
    // current racer.
    if (mission->m_eShowDownStatus == kShowDown_Begin)
        ArenaBeginShowDown(*mission);
    auto* plugin = static_cast<BattleArenaPlugin*>(mission->lpGetPlugin(eBattleArena_Plugin));
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (plugin == nullptr || racer == nullptr)
        return;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // In a weapon hit lpdataA is the racer struck and lpdataB the attacker; in a pickup
        // message they are the collector and the item. Matching lpdataA to the current racer keeps
        // one hit from being charged to several racers.
        if (message.eMessageType == RacerToWeaponCollision && Mission::AsRacer(message.lpdataA) == racer) {
            // A racer destroyed already has nothing left to lose.
            if (racer->m_uHealth == 0)
                continue;
            Racer* attacker = Mission::AsRacer(message.lpdataB);
            // Every racer of the kind is given a display; one without is
            // hit all the same.
            if (racer->m_pHealthSystem != nullptr)
                racer->m_pHealthSystem->RegisterHit();
            // The zero test above keeps this from wrapping below zero. If two hits arrive together
            // at one health, the first destroys the racer and the second is skipped.
            racer->SetHealth(racer->m_uHealth - 1);
            if (racer->m_uHealth == 0)
                ArenaDestroyed(*mission, *rule, *plugin, *racer, attacker);
            else if (attacker != nullptr && attacker != racer && !attacker->m_bPoltergeist)
                rule->SetScore(attacker, rule->fGetScore(attacker) + kArenaRuleHitPoints);
        } else if (message.eMessageType == CollectUniversal && message.lpdataB != nullptr &&
                   Mission::AsRacer(message.lpdataA) == racer &&
                   MissionKind::ItemSetupHash(static_cast<const Item*>(message.lpdataB)) == kArenaRuleFruit) {
            // The collected item is passed along so that the plugin picks a different one.
            plugin->RespawnHealthPickup(static_cast<const Item*>(message.lpdataB));
        }
    }
    // Runs after the messages, so a racer destroyed in this call is already flagged when the
    // plugin looks at it.
    plugin->UpdateRacer(*racer);
}
