/*
 * Completes once the current profile holds all the other achievements, leaving the checks and
 * counts to the manager.
 */
#include "progress/achievements/career/AchievementAllAchievements.h"

#include "progress/achievements/AchievementManager.h"

bool AchievementAllAchievements::IsAchievementComplete()
{
    // Passes itself to be left out, since its own flag would otherwise have to be set first.
    return g_achievementManager.AreAllAchievementsButMeComplete(this);
}

bool AchievementAllAchievements::GetProgress(AchievementProgress* progress)
{
    g_achievementManager.GetOverallProgress(this, progress);
    return true;
}
