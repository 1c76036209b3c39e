/*
 * Scores the race by the seconds left on its clock. Startup sets up the ranks and asks for a time
 * limit, with 120 seconds as the default; Runtime works the score out afresh from limit and
 * elapsed time, so nothing adds up between calls.
 */
#include "progress/missions/race/Rule_TimeRemaining.h"

#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "race/handler/RaceHandler.h"

namespace {

constexpr uint32_t kTimeRemainingDefaultLimit = 120;

} // namespace

void TimeRemaining_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    CallGameSetupRuleFunction("TimeRemainingPredicate", rule);
    rule->MissionRule_SetupRuleRanks("kScoreType_TimeRemaining");
    // The seconds left of no limit would score 0 from the start.
    MissionKind::NeedTimeLimit("Time remaining", kTimeRemainingDefaultLimit);
}

void TimeRemaining_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const float elapsed = MissionKind::ElapsedRaceSeconds();
    const auto limit = static_cast<float>(RaceHandler::GetTimeLimit());
    // With a limit of 120, 45.5 seconds elapsed score 74.5; from 120 on the score is 0.
    rule->SetScore(elapsed < limit ? limit - elapsed : 0.0f);
}
