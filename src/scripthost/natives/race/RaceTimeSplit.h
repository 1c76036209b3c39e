#pragma once

#include <cstdint>

// Race and lap times split for display, shared by the race information
// natives and the HUD's texts. Race times count logic frames; lap times
// count 1/4096 of a logic frame.
namespace VM {

inline constexpr uint32_t kLapTimeUnit = 4096;

// A time as minutes, seconds and milliseconds; an hour or more shows as the
// largest time the texts hold (59, 59, 999).
struct SplitTime {
    uint32_t minutes;
    uint32_t seconds;
    uint32_t milliseconds;
    bool hourOrMore;
};

// The game clock's logic rate, never 0.
uint32_t LogicRate();
SplitTime SplitRaceTime(uint32_t frames);
SplitTime SplitLapTime(uint32_t time);

} // namespace VM
