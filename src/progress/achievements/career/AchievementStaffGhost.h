#pragma once

#include "progress/achievements/Achievement.h"

// Outrunning the staff ghost of one track, or of every track, in a time
// trial.
class AchievementStaffGhost : public Achievement {
public:
    explicit AchievementStaffGhost(bool allTracks) : m_bAllTracks(allTracks) {}

    bool IsAchievementComplete() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return !m_bAllTracks; }

    bool m_bAllTracks;
};
