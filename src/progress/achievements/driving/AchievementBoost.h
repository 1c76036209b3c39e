/*
 * Keeps a boost count for the current lap, fed by ticks and cleared by lap notices.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// A number of boosts begun within one lap.
class AchievementBoost : public Achievement {
public:
    explicit AchievementBoost(int32_t required) : m_iNumRequired(required) {}

    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { Reset(); }
    void Reset() override;

    int32_t m_iNumRequired;
    int32_t m_iNumComplete = 0;
    // State at the previous call; without it one long boost would add to the count on every tick.
    bool m_bCachedVehicledBoostState = false;
};
