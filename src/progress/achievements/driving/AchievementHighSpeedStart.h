#pragma once

#include "progress/achievements/Achievement.h"

// Boost starts: one, or (from two up) a run of events each begun with one,
// counted in the profile.
class AchievementHighSpeedStart : public Achievement {
public:
    explicit AchievementHighSpeedStart(uint32_t required) : m_uNumRequired(required) {}

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { Reset(); }
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return m_uNumRequired == 1; }
    bool IsAvailableForSecondaryPlayer() override { return m_uNumRequired == 1; }
    void Reset() override;
    void ResetForSecondaryPlayer() override { m_bAchievementTriggered = false; }

    bool m_bAchievementTriggered = false;
    uint32_t m_uNumRequired;
    bool m_bDoneHighSpeedStart = false;
};
