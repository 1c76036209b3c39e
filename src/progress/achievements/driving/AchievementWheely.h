/*
 * Shares one count between the notice handler, which raises it, and the completion check, which
 * just compares it.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// A number of wheelies completed in one race.
class AchievementWheely : public Achievement {
public:
    explicit AchievementWheely(int32_t required) : m_iNumRequired(required) {}

    bool IsAchievementComplete() override { return m_iNumComplete >= m_iNumRequired; }
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { Reset(); }
    void Reset() override { m_iNumComplete = 0; }

    int32_t m_iNumRequired;
    // Starts from zero at each race set-up, so wheelies do not carry over between races.
    int32_t m_iNumComplete = 0;
};
