#pragma once

#include "progress/achievements/Achievement.h"

// A race won with every regular driver.
class AchievementRacers : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }
    void Reset() override { m_bAchievementTriggered = false; }

    bool m_bAchievementTriggered = false;
    uint32_t m_uRacerHash = 0; // kept for the record's shape; no rule reads it
};
