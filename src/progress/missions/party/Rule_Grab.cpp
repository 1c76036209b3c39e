/*
 * Uses a racer's health as its gem count: start-up gives the current racer a pool with a maximum
 * of eight that begins empty, and each run-time call reads it to add score and slow the racer.
 * Both functions touch only the mission's current racer.
 */
#include "progress/missions/party/Rule_Grab.h"

#include "framework/GameTime.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kGrabRuleMaxGems = 8;
constexpr float kGrabRulePointsPerGemSecond = 5.0f;
constexpr float kGrabRuleSlowPerGem = 1.8f;

} // namespace

void Grab_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_Grab");
    mission->AddPlugin(eObjectGrab_Plugin);
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    racer->SetUsesHealth(true);
    racer->m_uMaxHealth = kGrabRuleMaxGems;
    racer->AttachHealth();
    racer->SetHealth(0);
    if (racer->m_pHealthSystem != nullptr)
        racer->m_pHealthSystem->SynchToRacer(false);
}

void Grab_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    const float gems = static_cast<float>(racer->m_uHealth);
    // Scaled by the logic step, so the rate does not depend on its length: 3 gems earn 15 points
    // over a second.
    rule->SetScore(rule->fGetScore() + kGrabRulePointsPerGemSecond * gems * GameTime::ms_fLogicTime.v);
    // No gems give a factor of 1.0 and 3 gems give (10 - 5.4) / 10 = 0.46.
    racer->m_fRetardAcceleration = KoFloatInVec((10.0f - kGrabRuleSlowPerGem * gems) / 10.0f);
}
