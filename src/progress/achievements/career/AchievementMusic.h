#pragma once

#include "progress/achievements/Achievement.h"

// Every music track played in a race at least once.
class AchievementMusic : public Achievement {
public:
    bool IsAchievementComplete() override;
    // Until the race's music has been marked used.
    bool DoesAchievementRequireTickDuringRace() override { return !m_bMusicTrackSet; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { Reset(); }
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }
    void Reset() override;

    bool m_bAchievementTriggered = false;
    uint32_t m_uMusicSelectedHash = 0;
    bool m_bMusicTrackSet = false;
};
