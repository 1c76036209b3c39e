/*
 * Asks for its award as soon as the tutorial notification arrives, and keeps a flag so that later
 * polls also find it complete.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// The tutorial completed.
class AchievementTutorial : public Achievement {
public:
    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void*, void*, void*) override
    {
        // Or-ing keeps the flag set when other notifications follow.
        m_bAchievementTriggered |= type == eTutorialComplete;
        return type == eTutorialComplete;
    }

    bool m_bAchievementTriggered = false;
};
