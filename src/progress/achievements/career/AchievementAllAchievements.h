#pragma once

#include "progress/achievements/Achievement.h"

// Every other achievement done. Checked last at a race's end, after the
// others have had their chance to complete.
class AchievementAllAchievements : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }
    bool EvaluateLast() override { return true; }
};
