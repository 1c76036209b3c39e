/*
 * Pays racers for hitting listed items and adds a single large award once the boss item has no
 * health left. Start-up clears the state shared by all racers and fills the list, from the
 * mission's blind data or else from the defaults. Each step first checks the boss, then matches
 * the current racer's hits against the list and marks the paid ones handled. The boss clock and
 * the paid flags live at file scope, so the calls for the different racers work on the same
 * values.
 */
#include "progress/missions/battle/Rule_HitContest.h"

#include <algorithm>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

// A hittable object's model tree name hash and its points.
using HitObject = MissionKind::NamedPoints;
constexpr uint32_t kMaxHitObjects = 12;
constexpr uint32_t kHitBoss = Hash("Zombie_Boss");
constexpr float kHitBossAward = 1000.0f;
// Seconds the boss must stay down before the award.
constexpr float kHitBossAwardDelay = 2.5f;
// The arena's hittable objects without blind data.
constexpr HitObject kDefaultHitObjects[kMaxHitObjects] = {
    {Hash("TargetRoot"), 10},  {Hash("EventTrigger"), 10}, {Hash("Pot_Blue"), 10}, {Hash("Pot_Red"), 10},
    {Hash("ProdRobot"), 10},   {kHitBoss, 1},              {Hash("Robo03"), 10},   {Hash("Zombie_A"), 1},
    {Hash("Crab_Enemy"), 10},  {Hash("Crow1"), 10},        {Hash("Zombie_B"), 1},  {Hash("MISSION_football"), 10},
};

// Filled at start-up. A row with hash 0 is blank and matches no item.
HitObject ValidHitObjects[kMaxHitObjects];
float ftHitScoreAwardTime = 0.0f;
// Each racer is paid for the boss once.
bool gHitBossPaid[MissionRule::kNumRacers];

// The boss down for long enough pays each racer once and completes the
// mission. Its clock runs once per step, in the first racer's call.
void HitContestCheckBoss(Mission& mission, MissionRule& rule)
{
    const Item* boss = ItemManager::FindItemByTreeNameHash(kHitBoss);
    if (boss == nullptr || boss->m_uHealth != 0)
        return;
    // Adding the step in every racer's call would run the clock as many times too fast as there
    // are racers. The award needs more than 2.5 seconds: with steps of 0.5 the fifth reaches 2.5
    // and pays nothing, the sixth pays.
    if (mission.iMissionRacerID == 0)
        ftHitScoreAwardTime += GameTime::ms_fLogicTime.v;
    const uint32_t id = mission.iMissionRacerID;
    if (ftHitScoreAwardTime <= kHitBossAwardDelay || id >= MissionRule::kNumRacers || gHitBossPaid[id])
        return;
    gHitBossPaid[id] = true;
    rule.SetScore(rule.fGetScore() + kHitBossAward);
    RaceHandler::SetGameResult(eResult_MissionComplete);
    MissionKind::PostMissionMessage(mission, MissionOver);
}

} // namespace

void HitContest_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    mission->AddPlugin(eGeneric_Plugin);
    rule->MissionRule_SetupRuleRanks("kScoreType_HitItems");
    // These outlast a mission, so a paid flag left from the last one would withhold the award in
    // this one.
    ftHitScoreAwardTime = 0.0f;
    std::fill(std::begin(gHitBossPaid), std::end(gHitBossPaid), false);
    rule->SetScore(MissionKind::Threshold(*rule, RANK_E));
    if (!MissionKind::ReadNamedPoints(*rule, ValidHitObjects, kMaxHitObjects))
        std::copy(std::begin(kDefaultHitObjects), std::end(kDefaultHitObjects), ValidHitObjects);
    rule->pResetRule = HitContest_ResetRule;
}

void HitContest_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    HitContestCheckBoss(*mission, *rule);
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType != HitUniversal || message.lpdataA == nullptr || message.lpdataB == nullptr)
            continue;
        const auto* hit = static_cast<const Item*>(message.lpdataA);
        const auto* weapon = static_cast<const Item*>(message.lpdataB);
        // A hit is paid in the call of the racer that launched the weapon; in the other calls it
        // stays in the queue untouched.
        if (weapon->GetLaunchRacer() != racer)
            continue;
        const HitObject* row = std::find_if(std::begin(ValidHitObjects), std::end(ValidHitObjects),
                                            [hit](const HitObject& object) {
                                                return object.hash != 0 && object.hash == hit->m_uModelTreeNameHash;
                                            });
        if (row == std::end(ValidHitObjects))
            continue;
        // With the default list, a hit on the boss itself adds 1 point, apart from the 1000 for
        // bringing it down, while a football adds 10.
        rule->SetScore(racer, rule->fGetScore(racer) + static_cast<float>(row->points));
        // Once marked, the message no longer passes the type check above, so the same hit cannot
        // be paid twice. Hits on unlisted items keep their type.
        message.eMessageType = MessageHandled;
    }
}

// Start-up hangs this on the rule as its reset call. It changes nothing, so scores, the boss clock
// and the paid flags all survive a reset.
void HitContest_ResetRule(Mission*, MissionRule*) {}
