/*
 * Leaves the friend lookup to an owned plug-in and caches its answer here.
 */
#pragma once

#include <memory>

#include "progress/achievements/Achievement.h"
#include "progress/achievements/online/AchievementNetworkFriendPlatformPlugin.h"

// An online race with a friend.
class AchievementNetworkFriend : public Achievement {
public:
    AchievementNetworkFriend();

    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    void SetupRace() override;
    void Reset() override;

    // Sole owner; created in the constructor and used without a null check, so it must stay set.
    std::unique_ptr<AchievementNetworkFriendPlatformPlugin> m_pPlatformPlugin;
    bool m_bAchievementTriggered = false;
};
