// A frame's temporary blocks from the per-frame buffer, against the same
// sizes from the main heap and from the C library, each allocated and then
// all given back (the buffer gives back by starting the next session).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/state/KoTempAlloc.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

constexpr int kBlocksPerFrame = 256;
// The game's MEM1 buffer size.
constexpr int kBufferSize = 0x13FFC0;

// Display-list and vertex-sized blocks, the same every run.
const std::vector<int>& FrameSizes()
{
    static const std::vector<int> sizes = [] {
        std::vector<int> s;
        uint32_t x = 12345;
        for (int i = 0; i < kBlocksPerFrame; ++i) {
            x = x * 1664525u + 1013904223u;
            s.push_back(16 + static_cast<int>((x >> 8) % 2033));
        }
        return s;
    }();
    return sizes;
}

void BM_TempAllocFrame(benchmark::State& state)
{
    KoTempAllocInit(kBufferSize, 64);
    const std::vector<int>& sizes = FrameSizes();
    int frame = 0;
    for (auto _ : state) {
        KoTempAllocSetCurrentBuffer(frame++ & 1);
        for (const int size : sizes)
            benchmark::DoNotOptimize(KoTempAllocMem1(size));
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerFrame);
}

template <void* (*Alloc)(size_t), void (*Free)(void*)>
void FrameFromAHeap(benchmark::State& state)
{
    const std::vector<int>& sizes = FrameSizes();
    std::vector<void*> blocks(sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            blocks[i] = Alloc(static_cast<size_t>(sizes[i]));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (void* p : blocks)
            Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerFrame);
}

void* MainHeapAlloc(size_t size) { return mem::memalign(32, static_cast<uint32_t>(size)); }
void MainHeapFree(void* p) { mem::free(p); }
void* CAlloc(size_t size) { return std::aligned_alloc(32, (size + 31) & ~size_t{31}); }

void BM_MainHeapFrame(benchmark::State& state) { FrameFromAHeap<MainHeapAlloc, MainHeapFree>(state); }
void BM_CMallocFrame(benchmark::State& state) { FrameFromAHeap<CAlloc, std::free>(state); }

BENCHMARK(BM_TempAllocFrame);
BENCHMARK(BM_MainHeapFrame);
BENCHMARK(BM_CMallocFrame);

} // namespace
