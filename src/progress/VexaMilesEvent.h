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
    float m_fTrackDistance = 0.0f;       // along the track; a cup race adds it to the cup's distance
    uint32_t m_uFileGhostBestLap = 0;    // the target ghost's, when it replays a ghost file; else 0
    // The cup being played: complete after its last race; the person's
    // place in its league (-1 with no cup), whether they won every race.
    bool m_bCupComplete = false;
    int32_t m_iCupPosition = kNotFinished;
    bool m_bAllCupRacesWon = false;
    uint32_t m_uCupHash = 0;
};
