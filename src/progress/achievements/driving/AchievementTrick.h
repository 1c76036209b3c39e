/*
 * Combines a driver and track match, made at race set-up, with a stunt count read from the racer
 * on ticks.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// A number of stunts in one jump, with the given driver on the given track.
class AchievementTrick : public Achievement {
public:
    AchievementTrick(uint32_t tricks, uint32_t racerHash, uint32_t trackHash)
        : m_uNumTricksRequired(tricks), m_uRacerHash(racerHash), m_uTrackHash(trackHash)
    {
    }

    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    void SetupRace() override { m_bCorrectRacerAndTrack = IsCorrectRaceSetup(m_uRacerHash, m_uTrackHash); }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    // Drops the match as well, so nothing can complete until SetupRace runs again.
    void Reset() override { m_bCorrectRacerAndTrack = false; }
    void ResetForSecondaryPlayer() override;

    // Lowest stunt count that completes it; equal is enough.
    uint32_t m_uNumTricksRequired;
    uint32_t m_uRacerHash;
    uint32_t m_uTrackHash;
    bool m_bCorrectRacerAndTrack = false;
};
