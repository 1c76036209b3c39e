/*
 * Scores the racer named by the mission's iMissionRacerID by race position. Startup sets up the
 * ranks and adds the plugin; Runtime replaces the score, so it falls again when a place is lost.
 */
#include "progress/missions/race/Rule_Tutorial.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"

void Tutorial_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_Tutorial");
    mission->AddPlugin(eTutorial_Plugin);
}

void Tutorial_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const RacerInfo* info = RaceHandler::GetRacerInfo(mission->iMissionRacerID);
    if (info == nullptr || info->m_pMyRacer == nullptr)
        return;
    // Positions count from 0: among 8 racers, position 0 scores 7 and position 7 scores 0.
    const float last = static_cast<float>(RaceHandler::GetNumRacers()) - 1.0f;
    rule->SetScore(info->m_pMyRacer, last - static_cast<float>(info->m_uCurrentPosition));
}
