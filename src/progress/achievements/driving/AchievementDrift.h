/*
 * Stores just the required time; the running drift time belongs to the vehicle.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// One drift held longer than the given seconds.
class AchievementDrift : public Achievement {
public:
    explicit AchievementDrift(float seconds) : m_fDriftTimeRequired(seconds) {}

    bool IsAchievementComplete() override;
    // Needs ticks because the drift time is compared only when completion is asked for.
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;
    void ResetForSecondaryPlayer() override { Reset(); }

    float m_fDriftTimeRequired;
};
