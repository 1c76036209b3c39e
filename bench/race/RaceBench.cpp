// The README's main job (a three-lap race of eight computer racers on the
// harbour, through its results to the retry menu and out) run in this
// process, as `kart` runs it, once an iteration: the game time of its logic
// steps against the wall time the run takes (RaceSecondsPerWallSecond), and
// the game heaps' peak use over each memory bank as the program's closing
// line reports it (PeakMEM1MiB, PeakMEM2MiB; the benchmark's own few blocks
// count too). Each run starts on a fresh internal storage.
//
// BM_RaceInstructions runs the same job as the `kart` program, whole process,
// under valgrind's callgrind and reports the instructions it executed
// (MainJobInstructions): the same count on a loaded machine as on an idle
// one, where the wall time is not. It needs valgrind on the path, takes a
// few minutes, and is left out of smoke runs.

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../BenchPaths.h"
#include "../BenchStorage.h"
#include "../SmokeRun.h"
#include "app/KartProgram.h"
#include "app/RunReport.h"
#include "framework/GameTime.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// One race; false when the program did not run to its end.
bool RunRace()
{
    BenchStorage nand;
    std::vector<std::string> arguments = {"kart",    "--disc", KART_SAMPLE_DISC, "--nand", nand.Path(), "--frames",
                                          "6000",    "-mode",  "race",           "-autotest", "1",      "-seed",
                                          "1"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunKartProgram(static_cast<int>(arguments.size()), argv.data()) == 0;
}

void BM_Race(benchmark::State& state)
{
    double game = 0.0;
    double wall = 0.0;
    double peak1 = 0.0;
    double peak2 = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunRace()) {
            state.SkipWithError("the race did not run");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        wall += seconds;
        // Each run starts the game clock afresh: its count is the run's.
        game += static_cast<double>(GameTime::ms_uiLogicFrameCount) / GameTime::ms_uiLogicRate;
        peak1 = std::max(peak1, run_report::Mem1().peakUsed / kMiB);
        peak2 = std::max(peak2, run_report::Mem2().peakUsed / kMiB);
    }
    state.counters["RaceSecondsPerWallSecond"] = game / wall;
    state.counters["PeakMEM1MiB"] = peak1;
    state.counters["PeakMEM2MiB"] = peak2;
}

// `text` quoted for the shell.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void BM_RaceInstructions(benchmark::State& state)
{
    if (kart_bench::SmokeRun()) {
        state.SkipWithError("not counted in a smoke run");
        return;
    }
    if (std::system("valgrind --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("valgrind is not installed: instructions not counted");
        return;
    }
    double instructions = 0.0;
    for (auto _ : state) {
        BenchStorage nand;
        const std::string command = "valgrind --tool=callgrind --callgrind-out-file=/dev/null " +
                                    Quoted(KART_PROGRAM) + " --disc " + Quoted(KART_SAMPLE_DISC) +
                                    " --nand " + Quoted(nand.Path()) +
                                    " --frames 6000 -mode race -autotest 1 -seed 1 -tty system -tty game -tty script"
                                    " 2>&1";
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) {
            state.SkipWithError("valgrind did not start");
            return;
        }
        // callgrind closes with "==pid== Collected : N".
        char line[4096];
        double collected = 0.0;
        while (std::fgets(line, sizeof line, out) != nullptr) {
            const char* at = std::strstr(line, "Collected :");
            if (at != nullptr)
                collected = std::strtod(at + std::strlen("Collected :"), nullptr);
        }
        const int status = pclose(out);
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || collected == 0.0) {
            state.SkipWithError("the job did not run to its end under callgrind");
            return;
        }
        instructions = collected;
    }
    state.counters["MainJobInstructions"] = instructions;
}

BENCHMARK(BM_Race)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kart_bench::Iterations(3))->Repetitions(kart_bench::Repetitions(3));
BENCHMARK(BM_RaceInstructions)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
