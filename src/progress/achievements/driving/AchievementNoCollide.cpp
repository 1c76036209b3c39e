/*
 * Checks the racer's own collision flag for the race; a missing racer never completes it.
 */
#include "progress/achievements/driving/AchievementNoCollide.h"

#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"

bool AchievementNoCollide::IsAchievementComplete()
{
    const Racer* racer = GetRacerForThisAchievement();
    return RaceHandler::GetGameType() == kGameType_Race && racer != nullptr && !racer->m_bHasCollidedDuringRace;
}
