#pragma once

#include "progress/Licence.h"
#include "progress/achievements/Achievement.h"

// Missions completed to a rank: any, the starring ones, the standard ones,
// all, or one named mission.
class AchievementStarRanking : public Achievement {
public:
    AchievementStarRanking(uint32_t rank, MissionTypeRequired type, uint32_t missionHash)
        : m_uRankRequired(rank), m_eMissionTypeRequired(type), m_uMissionNameHash(missionHash)
    {
    }

    bool IsAchievementComplete() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }

    uint32_t m_uRankRequired; // 0 AAA .. 6 E
    MissionTypeRequired m_eMissionTypeRequired;
    uint32_t m_uMissionNameHash;
};
