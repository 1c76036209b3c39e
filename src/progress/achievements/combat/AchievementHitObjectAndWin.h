#pragma once

#include "progress/achievements/combat/AchievementHitObject.h"

// Hits on objects of one kind by a race's winner; bumper hits count as they
// happen and are awarded on the hit that completes them.
class AchievementHitObjectAndWin : public AchievementHitObject {
public:
    using AchievementHitObject::AchievementHitObject;

    bool IsAchievementComplete() override;
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
};
