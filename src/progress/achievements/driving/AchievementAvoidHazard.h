/*
 * Judges laps from notifications: a hazard hit spoils the lap, and a lap completion either
 * triggers or clears the mark.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// A lap without hitting a hazard, with the given driver on the given track.
class AchievementAvoidHazard : public Achievement {
public:
    AchievementAvoidHazard(uint32_t racerHash, uint32_t trackHash);

    bool IsAchievementComplete() override { return m_bCorrectRacerAndTrack && m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;
    // Marks the current lap as already spoiled, so it cannot count; a later lap completion lifts
    // the mark.
    void ResetForSecondaryPlayer() override;

    bool m_bHitHazard = false;
    bool m_bCorrectRacerAndTrack = false;
    bool m_bAchievementTriggered = false;
    uint32_t m_uRacerHash;
    uint32_t m_uTrackHash;
};
