#pragma once

#include "progress/achievements/Achievement.h"

// A number of special moves started in one race, with the given driver on
// the given track.
class AchievementValtorSpecial : public Achievement {
public:
    AchievementValtorSpecial(uint32_t racerHash, uint32_t trackHash, uint32_t required);

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;

    bool m_bAchievementTriggered = false;
    uint32_t m_uRacerHash;
    uint32_t m_uTrackHash;
    uint32_t m_uNumRequired;
    bool m_bCorrectRacerAndTrack = false;
    uint32_t m_uMoveCount = 0;
};
