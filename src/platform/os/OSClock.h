#pragma once

#include <cstdint>

// The operating system's time base. It counts at a quarter of the bus clock,
// like the console's, in one of two modes chosen at start:
//  - virtual (the default): time stands still except when the video layer
//    waits for a retrace, which advances it by exactly one video frame; a run
//    repeats tick for tick;
//  - real time: the host's monotonic clock since the mode was chosen, run at
//    a whole rate (1 to 16 times the wall's pace), so that the processes of a
//    test share one pace faster than the wall.

using OSTime = int64_t;  // time-base ticks
using OSTick = uint32_t; // the low 32 bits of the time base

inline constexpr uint32_t OS_BUS_CLOCK = 243000000;        // Hz
inline constexpr uint32_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4; // time-base ticks per second

inline constexpr OSTime OSMillisecondsToTicks(OSTime ms) { return ms * (OS_TIMER_CLOCK / 1000); }
inline constexpr OSTime OSMicrosecondsToTicks(OSTime us) { return us * (OS_TIMER_CLOCK / 125000) / 8; }
inline constexpr OSTime OSTicksToMilliseconds(OSTime ticks) { return ticks / (OS_TIMER_CLOCK / 1000); }
// Rounded to the nearest tick.
inline constexpr OSTime OSNanosecondsToTicks(OSTime ns) { return (ns * (OS_TIMER_CLOCK / 125000) / 8 + 500) / 1000; }

OSTime OSGetTime();
OSTick OSGetTick();

namespace host_clock {

enum class Mode { Virtual, RealTime };

// The time base reads one second when the mode is chosen: a console's is
// never 0 by the time a game runs, and game code takes 0 to mean "never".
inline constexpr OSTime kStartTime = OS_TIMER_CLOCK;

// Chooses the mode and restarts the time base at kStartTime. Called once at
// start-up (and by tests), before other threads read the clock.
inline constexpr uint32_t kMaxRealTimeRate = 16;
void SetMode(Mode mode, uint32_t realTimeRate = 1);
Mode GetMode();
// Real time: how many times faster than the wall time runs (1 in virtual
// mode). Sleeps and retraces of the host follow it.
uint32_t GetRealTimeRate();

// The host's monotonic clock (CLOCK_MONOTONIC), in nanoseconds, at the
// wall's pace whatever the mode.
int64_t MonotonicNs();
// Real time: what the time base reads at the host's monotonic clock time
// `monotonicNs` (MonotonicNs()).
OSTime RealTimeAt(int64_t monotonicNs);

// Virtual mode: moves time on by `ticks` (>= 0). Real time: does nothing,
// since the host clock moves by itself.
void Advance(OSTime ticks);

} // namespace host_clock
