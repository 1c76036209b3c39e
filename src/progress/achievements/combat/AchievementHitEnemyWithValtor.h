#pragma once

#include "progress/achievements/Achievement.h"

// Enemies of one kind hit while my special move is on, with the given
// driver on one of three tracks.
class AchievementHitEnemyWithValtor : public Achievement {
public:
    AchievementHitEnemyWithValtor(uint32_t racerHash, const uint32_t (&trackHashes)[3], uint32_t objectHash,
                                  uint32_t required);

    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;
    void ResetForSecondaryPlayer() override { Reset(); }

    bool m_bAchievementTriggered = false;
    uint32_t m_uRacerHash;
    uint32_t m_uTrackHashes[3];
    uint32_t m_uObjectHash;
    uint32_t m_uNumRequired;
    bool m_bCorrectRacerAndTrack = false;
    uint32_t m_uHitCount = 0;
};
