#pragma once

#include "progress/achievements/Achievement.h"

// Winning a race with the special move still on as the racer finishes.
class AchievementZentrixWinner : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    void SetupRace() override { m_bInZentrixMove = false; }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void ResetForSecondaryPlayer() override { m_bInZentrixMove = false; }

    bool m_bInZentrixMove = false;
};
