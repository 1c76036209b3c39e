#pragma once

#include "progress/achievements/Achievement.h"

// Hits on objects of one kind, by my items or by ramming them while
// boosting, with the given driver on the given track.
class AchievementHitObject : public Achievement {
public:
    AchievementHitObject(uint32_t racerHash, uint32_t trackHash, uint32_t objectHash, uint32_t required);

    bool IsAchievementComplete() override;
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void ResetForSecondaryPlayer() override;
    // One hit that counts.
    virtual void OnValidHit();

    bool m_bAchievementTriggered = false;
    uint32_t m_uRacerHash;
    uint32_t m_uTrackHash;
    uint32_t m_uObjectHash;
    uint32_t m_uNumRequired;
    bool m_bCorrectRacerAndTrack = false;
    uint32_t m_uHitCount = 0;
};
