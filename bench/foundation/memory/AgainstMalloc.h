#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../SmokeRun.h"
#include "Trace.h"

// Replays a trace through the C library's allocator and through a manager in
// turn, every round, so that both see the same machine state; the manager's
// time is the benchmark's time and `x_malloc` its time over malloc's in the
// same rounds. Run with --benchmark_repetitions (the default below) and read
// the medians; pin the program to one core (taskset -c N) for steady numbers.
//
// An allocator offers alloc(size), aligned(size, alignment), realloc(p, size)
// and free(p). Each block is written as its owner would: the first
// `writeLimit` bytes of every block made or grown.

struct MallocAllocator {
    void* alloc(uint32_t size) { return std::malloc(size); }
    void* aligned(uint32_t size, uint32_t alignment)
    {
        void* p = nullptr;
        return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
    }
    void* realloc(void* p, uint32_t size) { return std::realloc(p, size); }
    void free(void* p) { std::free(p); }
};

template <typename Allocator>
void Replay(const Trace& trace, Allocator& allocator, std::vector<void*>& slots, uint32_t writeLimit)
{
    for (const TraceOp& op : trace.ops) {
        void*& p = slots[op.slot];
        switch (op.kind) {
        case TraceOp::kAlloc:
            p = allocator.alloc(op.size);
            break;
        case TraceOp::kAligned:
            p = allocator.aligned(op.size, op.alignment);
            break;
        case TraceOp::kRealloc:
            p = allocator.realloc(p, op.size);
            break;
        case TraceOp::kFree:
            allocator.free(p);
            p = nullptr;
            continue;
        }
        if (p == nullptr)
            std::abort(); // every trace fits its allocator: a refusal is a fault
        std::memset(p, 0, std::min(op.size, writeLimit));
    }
}

template <typename Allocator>
double ReplaySeconds(const Trace& trace, Allocator& allocator, std::vector<void*>& slots, uint32_t writeLimit)
{
    const auto start = std::chrono::steady_clock::now();
    Replay(trace, allocator, slots, writeLimit);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Allocator>
void RunAgainstMalloc(benchmark::State& state, const Trace& trace, Allocator& manager, uint32_t writeLimit = ~0u)
{
    MallocAllocator libc;
    std::vector<void*> slots(trace.slots, nullptr);
    double mallocTotal = 0.0;
    double managerTotal = 0.0;
    bool mallocFirst = true;
    for (auto _ : state) {
        double managerSeconds;
        if (mallocFirst) {
            mallocTotal += ReplaySeconds(trace, libc, slots, writeLimit);
            managerSeconds = ReplaySeconds(trace, manager, slots, writeLimit);
        } else {
            managerSeconds = ReplaySeconds(trace, manager, slots, writeLimit);
            mallocTotal += ReplaySeconds(trace, libc, slots, writeLimit);
        }
        mallocFirst = !mallocFirst;
        managerTotal += managerSeconds;
        state.SetIterationTime(managerSeconds);
    }
    state.counters["x_malloc"] = managerTotal / mallocTotal;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(trace.ops.size()));
}

// The settings every memory benchmark shares.
inline void AgainstMallocSettings(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(kart_bench::MinTime(0.2))->Repetitions(kart_bench::Repetitions(7))->ReportAggregatesOnly(true);
}
