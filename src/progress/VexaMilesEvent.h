#pragma once

#include <cstdint>

// What one player's event did, as the payment reads it.
struct VexaMilesEvent {
    static constexpr int32_t kNotFinished = -1;
    static constexpr uint32_t kNoRank = 7;

    bool m_bHasRacer = false;
    float m_fDistanceTravelled = 0.0f;
    int32_t m_iPosition = kNotFinished; // zero-based
    uint32_t m_uPositionPoints = 0;
    uint32_t m_uTrackHash = 0;           // 0 when the track has no set-up
    uint32_t m_uBestLap = 0;             // 0 when no lap was completed
    uint32_t m_uFastestLapOfRace = 0xFFFFFFFFu;
    uint32_t m_uMissionRank = kNoRank;
    bool m_bRaceLike = false;
    bool m_bUsedGadget = false;
    uint32_t m_uRacersHitByItems = 0;
    bool m_bHasFallenOffTrack = false;
    bool m_bHasCollidedDuringRace = false;
    bool m_bHasDrifted = false;
};
