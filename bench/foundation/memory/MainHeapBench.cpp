// The main heap against the C library's malloc and free on a trace shaped
// like the game's frames: many small blocks that live for one frame, and now
// and then a large block that lives for many. Reports `x_malloc`, the main
// heap's time over malloc's for the same trace in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/memory/GlobalAllocation.h"

namespace {

struct Op {
    uint32_t slot;
    uint32_t size; // 0: free the slot
};

constexpr uint32_t kFrames = 200;
constexpr uint32_t kSmallPerFrame = 400;
constexpr uint32_t kLargeSlots = 16;
constexpr uint32_t kSlots = kSmallPerFrame + kLargeSlots;

std::vector<Op> MakeFrameTrace()
{
    std::mt19937 rng(42);
    std::vector<Op> trace;
    std::vector<bool> largeLive(kLargeSlots, false);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        for (uint32_t i = 0; i < kSmallPerFrame; ++i)
            trace.push_back({i, 8 + static_cast<uint32_t>(rng() % 250)});
        // Every few frames a large block comes or goes (a texture, a level chunk).
        if (frame % 4 == 0) {
            const uint32_t slot = static_cast<uint32_t>(rng() % kLargeSlots);
            trace.push_back({kSmallPerFrame + slot, largeLive[slot] ? 0 : 64 * 1024 + static_cast<uint32_t>(rng() % (512 * 1024))});
            largeLive[slot] = !largeLive[slot];
        }
        for (uint32_t i = 0; i < kSmallPerFrame; ++i)
            trace.push_back({i, 0});
    }
    for (uint32_t slot = 0; slot < kLargeSlots; ++slot) {
        if (largeLive[slot])
            trace.push_back({kSmallPerFrame + slot, 0});
    }
    return trace;
}

const std::vector<Op>& FrameTrace()
{
    static const std::vector<Op> trace = MakeFrameTrace();
    return trace;
}

template <typename Alloc, typename Free>
void Replay(Alloc&& alloc, Free&& free)
{
    static void* slots[kSlots];
    for (const Op& op : FrameTrace()) {
        if (op.size != 0) {
            slots[op.slot] = alloc(op.size);
            std::memset(slots[op.slot], 0, std::min<uint32_t>(op.size, 256));
        } else {
            free(slots[op.slot]);
        }
    }
}

double MallocSeconds()
{
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Replay([](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_MainHeapFrames(benchmark::State& state)
{
    mem::free(mem::malloc(1)); // set the heaps up outside the timing
    const double malloc = MallocSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        Replay([](uint32_t size) { return mem::malloc(size); }, [](void* p) { mem::free(p); });
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    state.counters["x_malloc"] = each / malloc;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(FrameTrace().size()));
}

BENCHMARK(BM_MainHeapFrames)->Unit(benchmark::kMillisecond);

} // namespace
