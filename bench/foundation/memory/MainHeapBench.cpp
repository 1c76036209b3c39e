// The main heap, through the game's allocation entry points, against the C
// library on the frame-shaped trace and on the mixed trace.

#include "AgainstMalloc.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

struct MainHeapAllocator {
    void* alloc(uint32_t size) { return mem::malloc(size); }
    void* aligned(uint32_t size, uint32_t alignment) { return mem::memalign(alignment, size); }
    void* realloc(void* p, uint32_t size) { return MainHeap()->Realloc(p, size); }
    void free(void* p) { mem::free(p); }
};

void BM_MainHeapFrames(benchmark::State& state)
{
    static const Trace trace = FrameTrace();
    MainHeapAllocator heap;
    // A frame's objects write their first bytes, not every byte of a texture.
    RunAgainstMalloc(state, trace, heap, 256);
}

void BM_MainHeapMixed(benchmark::State& state)
{
    static const Trace trace = MixedTrace();
    MainHeapAllocator heap;
    RunAgainstMalloc(state, trace, heap, 256);
}

BENCHMARK(BM_MainHeapFrames)->Apply(AgainstMallocSettings);
BENCHMARK(BM_MainHeapMixed)->Apply(AgainstMallocSettings);

} // namespace
