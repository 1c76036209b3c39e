/*
 * Scores the race by its elapsed seconds. Startup sets up the ranks, and Runtime overwrites the
 * score with the current reading, so a skipped call loses no time.
 */
#include "progress/missions/race/Rule_TimeTaken.h"

#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"

void TimeTaken_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    CallGameSetupRuleFunction("TimeTakenPredicate", rule);
    rule->MissionRule_SetupRuleRanks("kScoreType_TimeTaken");
}

void TimeTaken_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->SetScore(MissionKind::ElapsedRaceSeconds());
}
