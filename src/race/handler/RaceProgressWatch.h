#pragma once

#include <cstdint>

#include "race/RaceTypes.h"

// Whether a race can still finish. Each step of racing it notes, for every
// racer yet to finish, the furthest that racer has come along the track. A
// race in which none has come further for kStallSeconds of racing, while a
// computer drives one of them, cannot finish: the track or a racer's tuning
// holds them where they are. A person's own racer is theirs to leave
// standing. Races and time trials on a lap track only: missions, arenas and
// online races end by their own rules.
class RaceProgressWatch {
public:
    // Far beyond any stop of the sample's races (a special move's cut-scene
    // holds a racer for a few seconds).
    static constexpr uint32_t kStallSeconds = 60;

    // A race starts: nobody has come anywhere yet.
    void Reset();
    // One step of racing; true on the step the race is found stalled.
    bool Step();
    // Racer `id` was moved to where it stands at race distance `distance`
    // (back on its grid slot): being there is no progress of its own.
    void NoProgress(uint32_t id, float distance);

private:
    float m_afFurthest[kMaxRacers] = {};
    uint32_t m_uStillSteps = 0;
};
