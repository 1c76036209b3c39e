/*
 * Counts boosts by comparing the boost state with that of the previous call, so it relies on
 * regular ticks.
 */
#include "progress/achievements/driving/AchievementBoost.h"

void AchievementBoost::Reset()
{
    m_iNumComplete = 0;
    m_bCachedVehicledBoostState = false;
}

bool AchievementBoost::IsAchievementComplete()
{
    const bool boosting = IsRacerForThisAchievementBoosting();
    if (boosting && !m_bCachedVehicledBoostState)
        ++m_iNumComplete;
    // A boost held over many calls counts once; it must end before another can count.
    m_bCachedVehicledBoostState = boosting;
    return m_iNumComplete >= m_iNumRequired;
}

// Each lap starts the count again.
bool AchievementBoost::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    if (type != eLapComplete || !IsMine(racer))
        return false;
    const bool reached = m_iNumComplete >= m_iNumRequired;
    // The cached state stays, so a boost held over the line is not counted again.
    m_iNumComplete = 0;
    return reached;
}
