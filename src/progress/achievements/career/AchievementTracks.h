/*
 * Carries a track's hash from its notice to the completion check, where the saved record decides
 * the result.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// Racing on every regular track.
class AchievementTracks : public Achievement {
public:
    bool IsAchievementComplete() override;
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }

    bool m_bAchievementTriggered = false;
    // 0 means there is no track to mark.
    uint32_t m_uTrackHash = 0;
};
