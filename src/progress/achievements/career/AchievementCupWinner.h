#pragma once

#include "progress/achievements/Achievement.h"

// Grand prix results: a first win, every race of one won, wins across the
// grand prix, or grand prix taken part in.
class AchievementCupWinner : public Achievement {
public:
    enum eAchievementCupTypes : uint32_t {
        eWinFirstCup = 0,
        eWinEveryRaceInCup = 1,
        eWinEveryCup = 2,
        eCompleteCups = 3,
    };

    AchievementCupWinner(eAchievementCupTypes subType, uint32_t required)
        : m_uNumRequired(required), m_eAchievementSubType(subType)
    {
    }

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return m_eAchievementSubType <= eWinEveryRaceInCup; }
    void Reset() override { m_bAchievementTriggered = false; }

    uint32_t m_uNumRequired;
    eAchievementCupTypes m_eAchievementSubType;
    bool m_bAchievementTriggered = false;
};
