// The main job of the README (600 video frames on the sample disc, its save
// on an internal storage of its own) run in this process, as `kart` runs it:
// its game time against the wall time it takes (GameSecondsPerWallSecond),
// against the processor time of the whole process, the movie's threads
// included (GameSecondsPerCpuSecond), and the start-up to the first frame
// presented (StartUpMs). One run before the timed ones creates the save,
// which they load.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BenchPaths.h"
#include "../BenchStorage.h"
#include "../SmokeRun.h"
#include "app/KartProgram.h"
#include "app/RunReport.h"
#include "framework/GameTime.h"

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One run of the main job; false when it did not run to its end.
bool RunMainJob(const BenchStorage& nand)
{
    std::vector<std::string> arguments = {"kart", "--disc", KART_SAMPLE_DISC, "--nand", nand.Path(), "--frames", "600"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunKartProgram(static_cast<int>(arguments.size()), argv.data()) == 0;
}

void BM_MainJob(benchmark::State& state)
{
    BenchStorage nand;
    if (!RunMainJob(nand)) {
        state.SkipWithError("the main job did not run");
        return;
    }
    double game = 0.0;
    double wall = 0.0;
    double cpu = 0.0;
    double startUp = 0.0;
    for (auto _ : state) {
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!RunMainJob(nand)) {
            state.SkipWithError("the main job did not run");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        wall += seconds;
        cpu += CpuSeconds() - cpuStart;
        // Each run starts the game clock afresh: its count is the run's.
        game += static_cast<double>(GameTime::ms_uiFrameCount) * GameTime::ms_fFrameTime;
        startUp += run_report::StartUpSeconds();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["GameSecondsPerWallSecond"] = game / wall;
    state.counters["GameSecondsPerCpuSecond"] = game / cpu;
    state.counters["StartUpMs"] = 1000.0 * startUp / runs;
}

BENCHMARK(BM_MainJob)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kart_bench::MinTime(1.0))
    ->Repetitions(kart_bench::Repetitions(5))
    ->ReportAggregatesOnly(true);

} // namespace
