/*
 * Turns the current race position into a score each step, so the score follows every change of
 * place and nothing is accumulated. Startup sets up the named ranks and then the thresholds for
 * the number of active racers.
 */
#include "progress/missions/race/Rule_Race.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"

void Race_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_Race");
    MissionKind::SetThresholdsFromRacerCount(*rule, MissionKind::NumActiveRacers());
    mission->AddPlugin(eRace_Plugin);
}

void Race_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const RacerInfo* info = MissionKind::CurrentInfo(*mission);
    // With 8 racers, position 0 scores 7 and position 7 scores 0. The count becomes a float before
    // the subtraction, so it cannot wrap as an unsigned number would.
    if (info == nullptr)
        return;
    // Unclamped: the last racer's 0 lies below E's threshold and grades E.
    rule->SetScore(static_cast<float>(RaceHandler::GetNumRacers()) - 1.0f -
                   static_cast<float>(info->m_uCurrentPosition));
}
