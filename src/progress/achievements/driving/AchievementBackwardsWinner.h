#pragma once

#include "progress/achievements/Achievement.h"

// Winning a race while driving in reverse over the line.
class AchievementBackwardsWinner : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    void SetupRace() override { m_bGoingBackwards = false; }
    bool IsAvailableForSecondaryPlayer() override { return true; }

    bool m_bGoingBackwards = false;
};
