/*
 * Adds drift time to the current racer's score on each logic step, weighted by speed and by how
 * hard the racer drifts. Startup adds the generic plugin and sets up the ranks and the script
 * predicate; runtime then needs a racer with a vehicle.
 */
#include "progress/missions/skill/Rule_DriftToScore.h"

#include <algorithm>

#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "racer/Racer.h"
#include "vehicle/Vehicle.h"

namespace {

// The speed from which a drift scores at the full rate.
constexpr float kDriftFullRateMph = 160.0f;

} // namespace

void DriftToScore_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    mission->AddPlugin(eGeneric_Plugin);
    rule->MissionRule_SetupRuleRanks("kScoreType_DriftSeconds");
    CallGameSetupRuleFunction("DriftToScorePredicate", rule);
}

void DriftToScore_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr || racer->m_pVehicle == nullptr)
        return;
    // Forced drifts and drifts in the air score nothing.
    const Vehicle& vehicle = *racer->m_pVehicle;
    if (racer->m_eDriftState == kNoDrift || vehicle.m_bForceDrift || !vehicle.m_bOnGround)
        return;
    // The share grows in a straight line and stops at 1: 80 mph gives 0.5, 160 and 200 mph both
    // give 1. One second at 80 mph with a drift amount of 1 therefore adds 0.5.
    const float speedShare = std::min(racer->m_fSpeedMPH.v / kDriftFullRateMph, 1.0f);
    rule->SetScore(racer,
                   rule->fGetScore(racer) + GameTime::ms_fLogicTime.v * speedShare * racer->m_fDriftAmount.v);
}
