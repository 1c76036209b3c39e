/*
 * Completes when the local racer wins a single or network race and was in a revenge move at the
 * last check before finishing.
 */
#include "progress/achievements/AchievementZentrixWinner.h"

#include "race/RaceHandler.h"
#include "racer/Racer.h"

bool AchievementZentrixWinner::IsAchievementComplete()
{
    const Racer* racer = GetRacerForThisAchievement();
    if (racer == nullptr)
        return false;
    if (!RaceHandler::GetIsFinished(racer)) {
        const eRevengeMode_t mode = racer->GetRevengeMode();
        // Refreshed only while the racer is unfinished, so polling must run during the race; after
        // the finish the last value stands.
        m_bInZentrixMove = mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding;
        return false;
    }
    return IsARace() && IsMyRacerTheWinner() && m_bInZentrixMove;
}
