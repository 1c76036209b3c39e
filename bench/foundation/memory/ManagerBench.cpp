// Each memory manager against the C library's malloc and free on the same
// random allocation trace. Every benchmark reports `x_malloc`: its time per
// trace over malloc's time for the same trace, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "ArenaRange.h"
#include "foundation/memory/MemoryManager_Block.h"
#include "foundation/memory/MemoryManager_FasterList.h"
#include "foundation/memory/MemoryManager_SmallBlock.h"
#include "foundation/memory/MemoryManager_TinyList.h"

namespace {

struct Op {
    uint32_t slot;
    uint32_t size; // 0: free the slot
};

// Allocations and frees in random order over a bounded set of live slots.
std::vector<Op> MakeTrace(uint32_t slots, uint32_t ops, uint32_t seed, uint32_t minSize, uint32_t maxSize)
{
    std::mt19937 rng(seed);
    std::vector<bool> live(slots, false);
    std::vector<Op> trace;
    trace.reserve(ops);
    for (uint32_t i = 0; i < ops; ++i) {
        const uint32_t slot = static_cast<uint32_t>(rng() % slots);
        const uint32_t size = static_cast<uint32_t>(minSize + rng() % (maxSize - minSize + 1));
        trace.push_back({slot, live[slot] ? 0 : size});
        live[slot] = !live[slot];
    }
    for (uint32_t slot = 0; slot < slots; ++slot) {
        if (live[slot])
            trace.push_back({slot, 0});
    }
    return trace;
}

constexpr uint32_t kSlots = 2048;

const std::vector<Op>& GeneralTrace()
{
    static const std::vector<Op> trace = MakeTrace(kSlots, 100000, 1, 1, 2048);
    return trace;
}

const std::vector<Op>& SmallTrace()
{
    static const std::vector<Op> trace = MakeTrace(kSlots, 100000, 2, 1, 128);
    return trace;
}

const std::vector<Op>& FixedTrace()
{
    static const std::vector<Op> trace = MakeTrace(kSlots, 100000, 3, 24, 24);
    return trace;
}

// Each block is written once, as its owner would.
template <typename Alloc, typename Free>
void Replay(const std::vector<Op>& trace, Alloc&& alloc, Free&& free)
{
    static void* slots[kSlots];
    for (const Op& op : trace) {
        if (op.size != 0) {
            slots[op.slot] = alloc(op.size);
            std::memset(slots[op.slot], 0, op.size);
        } else {
            free(slots[op.slot]);
        }
    }
}

// malloc's time for one replay of `trace`, the best of several.
double MallocSeconds(const std::vector<Op>& trace)
{
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Replay(trace, [](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

template <typename Body>
void RunAgainstMalloc(benchmark::State& state, const std::vector<Op>& trace, Body&& body)
{
    const double malloc = MallocSeconds(trace);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    state.counters["x_malloc"] = each / malloc;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(trace.size()));
}

void BM_FasterList(benchmark::State& state)
{
    constexpr uint32_t kRange = 16u << 20;
    ArenaRange memory(kRange + sizeof(MemoryManager_FasterList));
    auto* list = new (memory.Get()) MemoryManager_FasterList("Bench", "Main");
    list->Bind(static_cast<uint8_t*>(memory.Get()) + 256, kRange);
    RunAgainstMalloc(state, GeneralTrace(), [&] {
        Replay(GeneralTrace(), [&](uint32_t size) { return list->AllocLow(size); }, [&](void* p) { list->Free(p); });
    });
    list->~MemoryManager_FasterList();
}

void BM_SmallBlock(benchmark::State& state)
{
    // The first bank's classes, with room for the whole trace.
    MemoryManager_SmallBlockElement classes[] = {
        {4, 2048, 4},   {8, 2048, 8},   {16, 2048, 16}, {32, 2048, 32},
        {48, 2048, 32}, {64, 2048, 32}, {80, 2048, 32}, {96, 2048, 32}, {128, 2048, 32},
    };
    uint32_t size = 0;
    uint32_t alignment = 0;
    MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(classes, std::size(classes), &size, &alignment);
    ArenaRange memory(size);
    MemoryManager_SmallBlock smb("Bench", "SMB");
    smb.Bind(memory.Get(), classes, std::size(classes));
    RunAgainstMalloc(state, SmallTrace(), [&] {
        Replay(SmallTrace(), [&](uint32_t n) { return smb.AllocLow(n); }, [&](void* p) { smb.Free(p); });
    });
}

void BM_TinyList(benchmark::State& state)
{
    constexpr uint32_t kRange = 4u << 20;
    ArenaRange memory(kRange);
    MemoryManager_TinyList tiny("Bench", "Main");
    tiny.Bind(memory.Get(), kRange);
    RunAgainstMalloc(state, SmallTrace(), [&] {
        Replay(SmallTrace(), [&](uint32_t n) { return tiny.AllocLow(n); }, [&](void* p) { tiny.Free(p); });
    });
}

void BM_BlockPool(benchmark::State& state)
{
    ArenaRange memory(24 * kSlots);
    MemoryManager_Block pool;
    pool.Bind(memory.Get(), static_cast<uint8_t*>(memory.Get()) + 24 * kSlots, 24, kSlots);
    RunAgainstMalloc(state, FixedTrace(), [&] {
        Replay(FixedTrace(), [&](uint32_t n) { return pool.Alloc(n); }, [&](void* p) { pool.Free(p); });
    });
}

BENCHMARK(BM_FasterList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockPool)->Unit(benchmark::kMillisecond);

} // namespace
