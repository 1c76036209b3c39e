#pragma once

#include "progress/achievements/Achievement.h"

// More miles earned in total than required.
class AchievementMiles : public Achievement {
public:
    explicit AchievementMiles(uint32_t required) : m_uMilesRequired(required) {}

    bool IsAchievementComplete() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }

    uint32_t m_uMilesRequired;
    int32_t m_iLicenseRequired = 0; // kept for the record's shape; no rule reads it
};
