/*
 * Marks the winning driver in the current licence when my racer wins a race, then completes once
 * as many drivers have won as there are regular ones. Progress comes from SaveGameManager instead.
 */
#include "progress/achievements/career/AchievementRacers.h"

#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"

// Asked at a race's end: the winner's driver is marked in the profile.
bool AchievementRacers::IsAchievementComplete()
{
    if (IsARace() && IsMyRacerTheWinner()) {
        Licence& licence = g_SaveData.GetCurrentLicence();
        licence.SetLicenceRacerWon(SetupHashOf(GetRacerForThisAchievement()));
        const uint32_t drivers = Licence::GetNumRacers();
        // The test for more than 0 stops an empty driver list from completing on the first win.
        m_bAchievementTriggered = drivers > 0 && licence.GetLicenceRacersThatHaveWon() >= drivers;
    }
    return m_bAchievementTriggered;
}

bool AchievementRacers::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    return facade != nullptr && facade->GetPlayersUsedProgress(progress);
}
