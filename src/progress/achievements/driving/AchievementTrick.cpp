/*
 * Compares the racer's stunt count for the last jump with the requirement.
 */
#include "progress/achievements/driving/AchievementTrick.h"

#include "racer/Racer.h"

bool AchievementTrick::IsAchievementComplete()
{
    const Racer* racer = GetRacerForThisAchievement();
    return m_bCorrectRacerAndTrack && racer != nullptr && racer->m_uNumStuntsForLastJump >= m_uNumTricksRequired;
}

void AchievementTrick::ResetForSecondaryPlayer()
{
    // Clears the racer's own count, so earlier stunts cannot complete it.
    if (Racer* racer = GetRacerForThisAchievement(); racer != nullptr)
        racer->m_uNumStuntsForLastJump = 0;
}
