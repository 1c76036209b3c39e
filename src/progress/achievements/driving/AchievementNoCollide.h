#pragma once

#include "progress/achievements/Achievement.h"

// A single race without a collision.
class AchievementNoCollide : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool IsAvailableForSecondaryPlayer() override { return true; }
};
