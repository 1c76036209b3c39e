#pragma once

#include "progress/achievements/combat/AchievementHitObject.h"

// Hits on objects of one kind counted in the profile across races, on any
// of three tracks.
class AchievementHitObjectAndSave : public AchievementHitObject {
public:
    AchievementHitObjectAndSave(uint32_t racerHash, const uint32_t (&trackHashes)[3], uint32_t objectHash,
                                uint32_t required);

    void SetupRace() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return false; }
    bool IsAvailableForSecondaryPlayer() override { return false; }
    void OnValidHit() override;

    uint32_t m_uTrackHashes[3];
};
