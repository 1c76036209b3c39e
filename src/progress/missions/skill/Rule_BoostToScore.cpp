/*
 * Adds the logic step's seconds to the rule's score while the current racer is boosting or
 * mini-boosting. Startup must run first: it sets up the ranks and clears the file-wide flag that
 * runtime uses to begin the star effect once per boost.
 */
#include "progress/missions/skill/Rule_BoostToScore.h"

#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "racer/Racer.h"

namespace {

// The racer's star effect.
constexpr uint32_t kBoostStarEffect = 21;
// The star has been started for the boost under way.
bool g_bDisplayEffectStar = false;

} // namespace

void BoostToScore_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_BoostSeconds");
    mission->AddPlugin(eGeneric_Plugin);
    CallGameSetupRuleFunction("BoostToScorePredicate", rule);
    g_bDisplayEffectStar = false;
    mission->bUpdateRules = true;
}

void BoostToScore_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    if (!racer->GetIsBoosting() && !racer->GetIsMiniBoosting()) {
        // Only a step with neither kind of boost re-arms the star, so a mini-boost that runs
        // straight into a full boost counts as one and shows one star.
        g_bDisplayEffectStar = false;
        return;
    }
    rule->SetScore(rule->fGetScore() + GameTime::ms_fLogicTime.v);
    if (!g_bDisplayEffectStar) {
        MissionKind::BeginEffectEvent(*racer, kBoostStarEffect, false);
        g_bDisplayEffectStar = true;
    }
}
