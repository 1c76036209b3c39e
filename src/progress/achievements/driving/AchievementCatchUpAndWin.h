#pragma once

#include "progress/achievements/Achievement.h"

// Last at the start of the second lap, and the winner of a single race.
class AchievementCatchUpAndWin : public Achievement {
public:
    // The minimum lap is kept as the table gives it; the second lap is the
    // one that counts.
    explicit AchievementCatchUpAndWin(int32_t minLap) : m_iMinLapBeforeCatchup(minLap) {}

    bool IsAchievementComplete() override;
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { m_bStartCatchup = false; }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void ResetForSecondaryPlayer() override { m_bStartCatchup = false; }

    int32_t m_iMinLapBeforeCatchup;
    bool m_bStartCatchup = false;
};
