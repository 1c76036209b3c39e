/*
 * Works in two steps: a lap notice records that my racer was last, and the completion check later
 * asks for a win on top of it.
 */
#include "progress/achievements/driving/AchievementCatchUpAndWin.h"

#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"

bool AchievementCatchUpAndWin::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    if (type != eLapComplete || RaceHandler::GetGameType() != kGameType_Race || !IsMine(racer))
        return false;
    const RacerInfo* info = GetMyRacerInfo();
    // Positions start at 0, so with 8 racers the last one holds 7, and 7 + 1 == 8.
    if (info != nullptr && info->m_uCurrentLap == 2 && info->m_uCurrentPosition + 1 == RaceHandler::GetNumRacers())
        m_bStartCatchup = true;
    return false;
}

bool AchievementCatchUpAndWin::IsAchievementComplete()
{
    const RacerInfo* info = GetMyRacerInfo();
    if (RaceHandler::GetGameType() != kGameType_Race || info == nullptr || !info->IsMyRaceComplete())
        return false;
    if (m_bStartCatchup && info->m_uCurrentPosition == 0)
        return true;
    // A finish without the win drops the catch-up mark.
    m_bStartCatchup = false;
    return false;
}
