/*
 * Requires a network race win whose finish reason is completion, so a win ended for another reason
 * does not count.
 */
#include "progress/achievements/online/AchievementNetworkWin.h"

#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"

bool AchievementNetworkWin::IsAchievementComplete()
{
    return RaceHandler::GetGameType() == kGameType_NetworkRace && IsMyRacerTheWinner() &&
        RaceHandler::GetReasonForFinishing(GetRacerForThisAchievement()) == eFinish_Complete;
}
