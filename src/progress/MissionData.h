#pragma once

#include <cstdint>

// A profile's record of one mission-pyramid position: best rank and score
// and whether the mission may be played.
struct MissionData {
    // uUnlockFlags: locked, or unlocked and perhaps not yet played.
    static constexpr uint8_t kLocked = 0x1;
    static constexpr uint8_t kUnlocked = 0x2;
    static constexpr uint8_t kJustUnlocked = 0x4;
    static constexpr uint8_t kNoRank = 7;     // ranks run from 0 (AAA) to 6 (E)
    static constexpr uint8_t kSuccessRank = 2; // A: this or better counts as done

    // A locked record of that mission with no rank and no score.
    void Create(uint32_t hash);
    // Unlocked (and just unlocked when asked), or locked again.
    void UnlockRule(bool unlock, bool justUnlocked);
    bool bGetIsUnlocked() const { return (uUnlockFlags & kUnlocked) != 0; }
    bool bGetIsJustUnlocked() const { return (uUnlockFlags & kJustUnlocked) != 0; }
    // Applies a finished mission's result: the record takes the hash
    // (nothing more for 0); a better rank is kept and unlocks the record,
    // and a rank of B or worse tells the front end the mission failed; the
    // greater score is kept, whichever way the mission scores.
    void Synchronise(uint32_t hash, uint8_t rank, float score);

    uint32_t hMissionNameHash = 0; // 0: no mission in this position
    uint8_t eBestRank = 0;
    float fBestScore = 0.0f;
    uint8_t uUnlockFlags = 0;
    bool bStarringMission = false;
};
