/*
 * Holds the required number of events and a completion flag that only an eGameComplete notice can
 * set.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// A number of events played, alone or in a group.
class AchievementPlayedGames : public Achievement {
public:
    explicit AchievementPlayedGames(uint32_t required) : m_uNumGamesRequired(required) {}

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }
    // The saved event totals are untouched, so the next eGameComplete notice can set the flag
    // again.
    void Reset() override { m_bAchievementTriggered = false; }

    bool m_bAchievementTriggered = false;
    uint32_t m_uNumGamesRequired;
};
