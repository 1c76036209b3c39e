#pragma once

#include <cstdint>
#include <vector>

// Allocation traces that the memory benchmarks replay through the C
// library's allocator and through one of the game's managers.
struct TraceOp {
    enum Kind : uint8_t { kAlloc, kAligned, kRealloc, kFree };
    Kind kind;
    uint32_t slot; // which live block the op makes, resizes or frees
    uint32_t size; // bytes asked for (kAlloc, kAligned, kRealloc)
    uint32_t alignment; // kAligned only
};

struct Trace {
    std::vector<TraceOp> ops;
    uint32_t slots = 0;
};

// Allocations and frees in random order over `slots` live slots, sizes
// uniform in [minSize, maxSize].
Trace RandomTrace(uint32_t slots, uint32_t ops, uint32_t seed, uint32_t minSize, uint32_t maxSize);

// Shaped like the game's frames: hundreds of small blocks that live for one
// frame, and now and then a large block that lives for many.
Trace FrameTrace();

// What the uniform traces leave out: small objects that live to the end and
// pin the low addresses, medium blocks of 257 B to 64 KiB, resizes, and
// requests aligned to 64 B - 4 KiB.
Trace MixedTrace();
