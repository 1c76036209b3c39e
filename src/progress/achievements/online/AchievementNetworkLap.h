#pragma once

#include "progress/achievements/Achievement.h"

// Lapping the last racer of an online race.
class AchievementNetworkLap : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
};
