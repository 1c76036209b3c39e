#pragma once

#include <cstdint>
#include <cstdlib>

// The settings a benchmark fixes for its measurement (minimum time,
// iterations, repetitions) go through these. The CI's smoke run
// (scripts/run-benches.sh sets KART_BENCH_SMOKE) only shows that every
// benchmark runs, so there each runs once: one repetition of one iteration.
namespace kart_bench {

inline bool SmokeRun()
{
    return std::getenv("KART_BENCH_SMOKE") != nullptr;
}

// Not zero, which would hand the choice back to the command line.
inline double MinTime(double seconds)
{
    return SmokeRun() ? 1e-9 : seconds;
}

inline int Repetitions(int count)
{
    return SmokeRun() ? 1 : count;
}

inline int64_t Iterations(int64_t count)
{
    return SmokeRun() ? 1 : count;
}

} // namespace kart_bench
