/*
 * Passes the rank, mission type and mission hash to the current licence, which does the counting.
 * No result is stored here, so each call reflects the licence as it stands.
 */
#include "progress/achievements/career/AchievementStarRanking.h"

#include "progress/SaveData.h"

bool AchievementStarRanking::IsAchievementComplete()
{
    return g_SaveData.GetCurrentLicence().AllMissionsCompleteToRank(static_cast<uint8_t>(m_uRankRequired),
                                                                    m_eMissionTypeRequired, m_uMissionNameHash);
}

bool AchievementStarRanking::GetProgress(AchievementProgress* progress)
{
    return g_SaveData.GetCurrentLicence().GetNumMissionsCompleteToRank(
        static_cast<uint8_t>(m_uRankRequired), m_eMissionTypeRequired, m_uMissionNameHash, progress);
}
