/*
 * Keeps one failure flag that ticks update as the race goes on.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// Holding first place through the last laps of a single race.
class AchievementHoldOn : public Achievement {
public:
    explicit AchievementHoldOn(int32_t laps) : m_iLapsToHoldOnFor(laps) {}

    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    void SetupRace() override { m_bOutOfFirstPlace = false; }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    // A secondary player starts as failed; a check made while the lap is still a free one clears
    // that.
    void ResetForSecondaryPlayer() override { m_bOutOfFirstPlace = true; }

    int32_t m_iLapsToHoldOnFor;
    bool m_bOutOfFirstPlace = false;
};
