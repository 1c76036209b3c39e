#pragma once

#include "progress/achievements/Achievement.h"

// A personal best lap on any track, or on every one.
class AchievementPersonalBest : public Achievement {
public:
    explicit AchievementPersonalBest(bool allTracks) : m_bAllTracks(allTracks) {}

    bool IsAchievementComplete() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return !m_bAllTracks; }

    bool m_bAllTracks;
};
