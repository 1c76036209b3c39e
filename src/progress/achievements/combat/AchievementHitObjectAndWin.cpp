/*
 * Adds a win to the base class's completion check and gives bumpers their own path, since they
 * arrive as eHitBumper, which the base class ignores.
 */
#include "progress/achievements/combat/AchievementHitObjectAndWin.h"

#include "foundation/VornHash.h"

bool AchievementHitObjectAndWin::HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3)
{
    static const uint32_t s_uBumper = Hash("Bumper");
    if (m_uObjectHash != s_uBumper)
        return AchievementHitObject::HandleNotification(type, data1, data2, data3);
    if (type != eHitBumper || !m_bCorrectRacerAndTrack || !IsMine(data1))
        return false;
    if (++m_uHitCount >= m_uNumRequired)
        m_bAchievementTriggered = true;
    // This can return true before the race is won; only IsAchievementComplete asks for the win.
    return m_bAchievementTriggered;
}

bool AchievementHitObjectAndWin::IsAchievementComplete()
{
    return AchievementHitObject::IsAchievementComplete() && IsMyRacerTheWinner();
}
