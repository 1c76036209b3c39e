/*
 * Takes completion from the save manager and progress from the licence.
 */
#include "progress/achievements/driving/AchievementPersonalBest.h"

#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"

bool AchievementPersonalBest::IsAchievementComplete()
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    return facade != nullptr && facade->PersonalBestAchieved(m_bAllTracks);
}

bool AchievementPersonalBest::GetProgress(AchievementProgress* progress)
{
    // Progress is measured against all tracks, whatever m_bAllTracks says; IsBoolean tells the two
    // kinds apart.
    return Progress(progress, g_SaveData.GetCurrentLicence().GetLicenceNumPersonalBests(), Licence::GetNumTracks());
}
