/*
 * Holds the run of laps and a flag that outlasts it, so a broken run does not undo an achievement
 * already triggered.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// Laps in a row ended while boosting.
class AchievementHighSpeedEndLap : public Achievement {
public:
    explicit AchievementHighSpeedEndLap(uint32_t required) : m_uNumLapsRequired(required) {}

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { Reset(); }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;
    // Clears the run but leaves the triggered flag as it is.
    void ResetForSecondaryPlayer() override { m_uNumLaps = 0; }

    uint32_t m_uNumLaps = 0;
    uint32_t m_uNumLapsRequired;
    bool m_bAchievementTriggered = false;
};
