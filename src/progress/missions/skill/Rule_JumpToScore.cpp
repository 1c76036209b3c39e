/*
 * Scores the current racer's time in the air, with a bonus multiplier during stunts, and keeps the
 * air HUD element in step with it. Each runtime call either hides the element and stops, or shows
 * it, adds this step's points and requests the effect.
 */
#include "progress/missions/skill/Rule_JumpToScore.h"

#include <cstdlib>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "racer/Racer.h"

namespace {

constexpr float kJumpPointsPerSecond = 20.0f;
// A stunt's multiplier: below 0 a stunt would cost points.
constexpr float kMostStuntMultiplier = 100.0f;
// The "in the air" element of the HUD.
constexpr uint32_t kJumpAirHud = 0xE20DFF59u;
constexpr uint32_t kJumpEffect = 21;

} // namespace

void JumpToScore_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_JumpToScore");
    mission->AddPlugin(eGeneric_Plugin);
}

void JumpToScore_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    const uint32_t id = mission->iMissionRacerID;
    if (!racer->IsAirborne()) {
        // Runs on every grounded step, so the element goes away on the first step after landing
        // without any stored state.
        HudElementDisable(kJumpAirHud, id);
        return;
    }
    float multiplier = 1.0f;
    if (racer->m_bIsInStunt) {
        // The multiplier falls back to 1 and is held between 0 and 100. With a value of 3, half a
        // second of stunting adds 3 * 20 * 0.5 = 30 points; without a stunt it adds 10.
        multiplier = MissionKind::BlindFloat(*rule, 0, 1.0f, 0.0f, kMostStuntMultiplier);
        RequestMissionInstruction(id, Hash("BONUS"), 2, 0xFFFFFFFFu, true);
    }
    HudElementEnable(kJumpAirHud, id);
    rule->SetScore(rule->fGetScore() + multiplier * kJumpPointsPerSecond * GameTime::ms_fLogicTime.v);
    MissionKind::BeginEffectEvent(*racer, kJumpEffect, true);
}
