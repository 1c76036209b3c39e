// What a process pays before it does anything: `kart --frames 1` on the
// sample disc (set-up of the heaps, the console, one frame, shut-down)
// against a program that does nothing, started alternately. `x_bare` is
// kart's time over the bare program's in the same rounds.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "../../BenchPaths.h"
#include "../../SmokeRun.h"

extern char** environ;

namespace {

double RunSeconds(const char* const* argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

void BM_KartFramesOne(benchmark::State& state)
{
    const char* const kart[] = {KART_PROGRAM, "--disc", KART_SAMPLE_DISC, "--frames", "1", nullptr};
    const char* const bare[] = {BARE_PROGRAM, nullptr};
    double kartTotal = 0.0;
    double bareTotal = 0.0;
    for (auto _ : state) {
        const double seconds = RunSeconds(kart);
        bareTotal += RunSeconds(bare);
        kartTotal += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["x_bare"] = kartTotal / bareTotal;
}

BENCHMARK(BM_KartFramesOne)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kart_bench::MinTime(0.5))
    ->Repetitions(kart_bench::Repetitions(7))
    ->ReportAggregatesOnly(true);

} // namespace
