#pragma once

#include "progress/achievements/Achievement.h"

// Time in another racer's slipstream. The race keeps no slipstream time,
// so this one never completes.
class AchievementSlipstream : public Achievement {
public:
    explicit AchievementSlipstream(float seconds) : m_fSlipstreamTimeRequired(seconds) {}

    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }

    float m_fSlipstreamTimeRequired;
    float m_fCurrentSlipstreamTime = 0.0f;
};
