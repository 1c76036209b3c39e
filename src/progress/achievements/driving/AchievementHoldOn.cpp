/*
 * Watches my position during the closing laps and completes at the finish if first place was held.
 */
#include "progress/achievements/driving/AchievementHoldOn.h"

#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"

bool AchievementHoldOn::IsAchievementComplete()
{
    const RacerInfo* info = GetMyRacerInfo();
    if (RaceHandler::GetGameType() != kGameType_Race || info == nullptr)
        return false;
    // With 5 laps and 2 to hold, laps up to 3 are free and position 0 is needed from lap 4.
    const int64_t lastFreeLap = int64_t{RaceHandler::GetNumLaps()} - m_iLapsToHoldOnFor;
    if (int64_t{info->m_uCurrentLap} <= lastFreeLap)
        m_bOutOfFirstPlace = false;
    else if (info->m_uCurrentPosition != 0)
        m_bOutOfFirstPlace = true;
    return info->IsMyRaceComplete() && !m_bOutOfFirstPlace;
}
