/*
 * Completes when the local racer comes first in a network race and finished it with the reason
 * eFinish_Complete.
 */
#include "progress/achievements/AchievementNetworkWin.h"

#include "race/RaceHandler.h"
#include "race/RaceTypes.h"

bool AchievementNetworkWin::IsAchievementComplete()
{
    // IsMyRacerTheWinner also proves that the racer exists, so it must stay ahead of
    // GetReasonForFinishing.
    return RaceHandler::GetGameType() == kGameType_NetworkRace && IsMyRacerTheWinner() &&
        RaceHandler::GetReasonForFinishing(GetRacerForThisAchievement()) == eFinish_Complete;
}
