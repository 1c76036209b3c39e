#pragma once

#include "progress/achievements/Achievement.h"

// Winning an online race by finishing it.
class AchievementNetworkWin : public Achievement {
public:
    bool IsAchievementComplete() override;
};
