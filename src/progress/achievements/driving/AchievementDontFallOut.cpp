/*
 * Remembers a departure from the course as a lasting failure for the race, then checks for the win
 * on request.
 */
#include "progress/achievements/driving/AchievementDontFallOut.h"

#include "racer/Racer.h"

void AchievementDontFallOut::SetupRace()
{
    m_bFallenOut = false;
    m_bCorrectRacerAndTrack = IsCorrectRaceSetup(m_uRacerHash, m_uTrackHash);
}

// The notice carries the racer's id, not the racer.
bool AchievementDontFallOut::HandleNotification(eAchievementTypes type, void* racerId, void*, void*)
{
    const Racer* racer = GetRacerForThisAchievement();
    if (type == eRacerOffCourse && m_bCorrectRacerAndTrack && racer != nullptr && ValueOf(racerId) == racer->m_uRacerID)
        m_bFallenOut = true;
    // A notice can only spoil the attempt, so it reports no completion; IsAchievementComplete
    // decides that.
    return false;
}

bool AchievementDontFallOut::IsAchievementComplete()
{
    return m_bCorrectRacerAndTrack && !m_bFallenOut && IsARace() && IsMyRacerTheWinner();
}
