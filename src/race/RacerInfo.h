#pragma once

#include <cstdint>
#include <memory>

#include "framework/MsgID.h"
#include "race/RaceTypes.h"

class Racer;

// One racer's record of its race: which checkpoint interval of the circuit
// it is in and which checkpoints it has passed on this lap, its laps, lap
// and split times, best lap, position, and its mission score and rank. The
// race handler keeps one per racer, by racer id, and updates them once per
// logic step while racing. The record decides when a lap counts and turns
// the race clock into lap times to a fraction of a frame.
//
// Times are race times (RaceTypes.h): race-timer frames × 4096, 0xFFFFFFFF
// for none. Lap accounting of an n-lap race (m_uNumLaps = n + 1): racers
// start behind the line with both counters 0; the first forward crossing
// makes both 1 and starts lap 1; each later crossing with every checkpoint
// passed advances both; the crossing that makes m_uCurrentLap n + 1 ends the
// racer's race. Lap-time entry k is the time of lap k. A crossing without
// every checkpoint passed advances m_uNumLapsCompleted only.
class RacerInfo {
public:
    static constexpr uint32_t kMaxCheckpoints = 16;

    RacerInfo() = default;
    RacerInfo(const RacerInfo&) = delete;
    RacerInfo& operator=(const RacerInfo&) = delete;

    // Ready for a race of `laps` laps for `racer`, starting at `position`.
    void Init(Racer* racer, uint32_t position, uint32_t laps);
    // A new, zeroed lap-time buffer for a race of `laps` laps.
    void AllocateBuffers(uint32_t laps);

    // One logic step, `raceFrames` frames since the race started.
    void Update(uint32_t raceFrames);
    // The lap accounting of a forward crossing of the start line at race
    // time `crossingTime`.
    void UpdateLaps(uint32_t crossingTime);
    // A lap ended away from the start line (a mission's gates).
    void ForceMissionLapUpdate(uint32_t time);
    // The racer was put back on its grid slot, behind the start line: it
    // has passed no checkpoint of the lap it is in, and crossing the line
    // that follows only takes it back into that lap.
    void ReturnToGrid();

    // Entry `lap`, 0 past the buffer.
    uint32_t GetLapTime(uint32_t lap) const;
    // The lap the HUD shows.
    uint32_t GetCurrentLap_ForDisplay() const;
    bool IsLastLap() const;
    bool IsMyRaceComplete() const;
    // Metres from the start line along the race: negative behind the line
    // before the first crossing, 0 at the start of lap 1. 0 without
    // navigation data.
    float GetCurrentTrackDistance() const;
    // The same, from where racing began.
    float GetCurrentRelativeTrackDistance() const;

    // The developer display of this record.
    void Render() const;

    float m_fMissionScore = 0.0f; // written by the mission
    uint32_t m_uMissionRank = 0;  // an eRank, written by the mission
    uint32_t m_uCurrentCheckpoint = 0; // the checkpoint interval holding the racer
    bool m_bCheckpointsPassed[kMaxCheckpoints] = {}; // passed forwards on this lap
    uint32_t m_uCheckpointTimes[kMaxCheckpoints] = {}; // time-trial splits
    uint32_t m_uTimeAtLastCheckpoint = 0; // lap time at the last split
    uint32_t m_uBestLap = 0;              // 0 for none
    bool m_bLastLapWasNewBestLap = false;
    // Race time when the current lap began; once the race is over, the
    // racer's total time.
    uint32_t m_uTotalTimeForCompletedLaps = 0;
    std::unique_ptr<uint32_t[]> m_uLapTimes; // m_uNumLaps entries
    uint32_t m_uRaceBackwardsCount = 0;
    uint32_t m_uCurrentLap = 0; // 0 before the first crossing
    uint32_t m_uLastLapTime = 0;
    uint32_t m_uNumLapsCompleted = 0; // forward crossings counted as laps
    uint32_t m_uCurrentPosition = 0;  // 0 leads
    uint32_t m_uNumLaps = 0;          // race laps + 1
    float m_fInitialTrackDistance = 0.0f; // race distance when racing began
    Racer* m_pMyRacer = nullptr;

private:
    // The running lap's entry, 0 when the buffer has none for it.
    uint32_t CurrentLapTime() const { return GetLapTime(m_uCurrentLap); }
    void ClearCheckpointsPassed();
    // A time-trial lap ended at `crossingTime`: the racer's ghost records it,
    // and the race's saved ghost and its best-lap ghost race on only as the
    // faster of the two.
    void UpdateGhostLap(uint32_t crossingTime);
    // Sends `message` to the racer, due on the next step but one.
    void SendToRacer(MsgID message) const;
};
