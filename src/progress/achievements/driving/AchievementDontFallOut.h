#pragma once

#include "progress/achievements/Achievement.h"

// Winning a race without once leaving the course, with the given driver on
// the given track.
class AchievementDontFallOut : public Achievement {
public:
    AchievementDontFallOut(uint32_t racerHash, uint32_t trackHash) : m_uRacerHash(racerHash), m_uTrackHash(trackHash) {}

    bool IsAchievementComplete() override;
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void ResetForSecondaryPlayer() override { m_bFallenOut = true; }

    bool m_bFallenOut = false;
    bool m_bCorrectRacerAndTrack = false;
    uint32_t m_uRacerHash;
    uint32_t m_uTrackHash;
};
