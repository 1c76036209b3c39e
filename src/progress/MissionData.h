#pragma once

#include <cstdint>

// A profile's record of one mission-pyramid position: best rank and score
// and whether the mission may be played.
struct MissionData {
    // uUnlockFlags: locked, or unlocked and perhaps not yet played.
    static constexpr uint8_t kLocked = 0x1;
    static constexpr uint8_t kUnlocked = 0x2;
    static constexpr uint8_t kJustUnlocked = 0x4;
    static constexpr uint8_t kNoRank = 7; // ranks run from 0 (AAA) to 6 (E)

    // A locked record of that mission with no rank and no score.
    void Create(uint32_t hash);
    // Unlocked (and just unlocked when asked), or locked again.
    void UnlockRule(bool unlock, bool justUnlocked);
    bool bGetIsUnlocked() const { return (uUnlockFlags & kUnlocked) != 0; }
    bool bGetIsJustUnlocked() const { return (uUnlockFlags & kJustUnlocked) != 0; }

    uint32_t hMissionNameHash = 0; // 0: no mission in this position
    uint8_t eBestRank = 0;
    float fBestScore = 0.0f;
    uint8_t uUnlockFlags = 0;
    bool bStarringMission = false;
};
