/*
 * Extends a run of boosted lap ends on each of my lap notices.
 */
#include "progress/achievements/driving/AchievementHighSpeedEndLap.h"

void AchievementHighSpeedEndLap::Reset()
{
    m_bAchievementTriggered = false;
    m_uNumLaps = 0;
}

bool AchievementHighSpeedEndLap::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    if (type != eLapComplete || !IsMine(racer))
        return false;
    if (!IsRacerForThisAchievementBoosting()) {
        // One lap ended without boost sends the run back to zero, however long it was.
        m_uNumLaps = 0;
        return false;
    }
    if (++m_uNumLaps >= m_uNumLapsRequired)
        m_bAchievementTriggered = true;
    return m_bAchievementTriggered;
}
