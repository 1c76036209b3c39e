/*
 * Samples the special move on each check while my racer is still racing, then judges the win with
 * the last sample.
 */
#include "progress/achievements/career/AchievementZentrixWinner.h"

#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

bool AchievementZentrixWinner::IsAchievementComplete()
{
    const Racer* racer = GetRacerForThisAchievement();
    if (racer == nullptr)
        return false;
    // Sampling stops at the finish, so a move that ends afterwards still counts.
    if (!RaceHandler::GetIsFinished(racer)) {
        const eRevengeMode_t mode = racer->GetRevengeMode();
        m_bInZentrixMove = mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding;
        return false;
    }
    return IsARace() && IsMyRacerTheWinner() && m_bInZentrixMove;
}
