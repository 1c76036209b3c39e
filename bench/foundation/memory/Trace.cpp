/*
 * Builds the op lists the memory benchmarks replay. Each generator keeps a `live` flag per slot
 * while it appends ops, so a slot is allocated only when empty and freed or resized only when
 * full, and FreeWhatLives closes the trace with nothing left allocated. Fixed seeds and plain
 * modulo on std::mt19937, whose output the standard fixes, give the same trace on every run.
 */
#include "Trace.h"

#include <random>

namespace {

// Leaves the flags as they are, so it must be the last step: ops appended after it would not match
// them.
void FreeWhatLives(Trace& trace, const std::vector<bool>& live)
{
    for (uint32_t slot = 0; slot < live.size(); ++slot) {
        if (live[slot])
            trace.ops.push_back({TraceOp::kFree, slot, 0, 0});
    }
}

} // namespace

Trace RandomTrace(uint32_t slots, uint32_t ops, uint32_t seed, uint32_t minSize, uint32_t maxSize)
{
    std::mt19937 rng(seed);
    std::vector<bool> live(slots, false);
    Trace trace;
    trace.slots = slots;
    // The closing frees add at most one op per slot, so the vector never regrows.
    trace.ops.reserve(ops + slots);
    for (uint32_t i = 0; i < ops; ++i) {
        const uint32_t slot = static_cast<uint32_t>(rng() % slots);
        // Drawn even when the op turns out to be a free, so each op takes two numbers from the
        // generator. Needs minSize <= maxSize; 24 and 24 give 24 + rng() % 1 = 24.
        const uint32_t size = static_cast<uint32_t>(minSize + rng() % (maxSize - minSize + 1));
        trace.ops.push_back({live[slot] ? TraceOp::kFree : TraceOp::kAlloc, slot, live[slot] ? 0 : size, 0});
        live[slot] = !live[slot];
    }
    FreeWhatLives(trace, live);
    return trace;
}

Trace FrameTrace()
{
    constexpr uint32_t kFrames = 200;
    constexpr uint32_t kSmallPerFrame = 400;
    constexpr uint32_t kLargeSlots = 16;
    std::mt19937 rng(42);
    Trace trace;
    trace.slots = kSmallPerFrame + kLargeSlots;
    std::vector<bool> live(trace.slots, false);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        for (uint32_t i = 0; i < kSmallPerFrame; ++i)
            trace.ops.push_back({TraceOp::kAlloc, i, 8 + static_cast<uint32_t>(rng() % 250), 0});
        // Every few frames a large block comes or goes (a texture, a level chunk).
        if (frame % 4 == 0) {
            // Large slots are 400 to 415, above the small ones. The change comes while this
            // frame's 400 small blocks are live, so a large block has to be placed around them.
            const uint32_t slot = kSmallPerFrame + static_cast<uint32_t>(rng() % kLargeSlots);
            if (live[slot]) {
                trace.ops.push_back({TraceOp::kFree, slot, 0, 0});
            } else {
                const uint32_t size = 64 * 1024 + static_cast<uint32_t>(rng() % (512 * 1024));
                trace.ops.push_back({TraceOp::kAlloc, slot, size, 0});
            }
            live[slot] = !live[slot];
        }
        for (uint32_t i = 0; i < kSmallPerFrame; ++i)
            trace.ops.push_back({TraceOp::kFree, i, 0, 0});
    }
    FreeWhatLives(trace, live);
    return trace;
}

Trace MixedTrace()
{
    constexpr uint32_t kWorking = 512; // medium blocks that come and go
    constexpr uint32_t kLongLived = 4096; // small objects kept to the end
    constexpr uint32_t kOps = 60000;
    std::mt19937 rng(7);
    Trace trace;
    trace.slots = kWorking + kLongLived;
    std::vector<bool> live(trace.slots, false);
    uint32_t longLived = 0;
    // From 257 to 257 + 65,279 = 65,536 bytes.
    auto medium = [&] { return 257 + static_cast<uint32_t>(rng() % (64 * 1024 - 256)); };
    for (uint32_t i = 0; i < kOps; ++i) {
        // Now and then a small object that stays, between the medium blocks.
        if (i % 16 == 0 && longLived < kLongLived) {
            // Slots from 512 up are each used once, and the draw below stays under 512, so these
            // blocks live until FreeWhatLives. 60,000 / 16 = 3,750 of the 4,096 get used.
            const uint32_t slot = kWorking + longLived++;
            trace.ops.push_back({TraceOp::kAlloc, slot, 8 + static_cast<uint32_t>(rng() % 120), 0});
            live[slot] = true;
        }
        const uint32_t slot = static_cast<uint32_t>(rng() % kWorking);
        // An empty slot takes an aligned block on 0, one time in eight, with alignment 64 << 0 to
        // 64 << 6, which is 4,096. A full slot is resized on 0 to 2 and stays live, and is freed
        // on 3 to 7.
        const uint32_t roll = static_cast<uint32_t>(rng() % 8);
        if (!live[slot]) {
            if (roll == 0)
                trace.ops.push_back({TraceOp::kAligned, slot, medium(), 64u << (rng() % 7)});
            else
                trace.ops.push_back({TraceOp::kAlloc, slot, medium(), 0});
            live[slot] = true;
        } else if (roll < 3) {
            trace.ops.push_back({TraceOp::kRealloc, slot, medium(), 0});
        } else {
            trace.ops.push_back({TraceOp::kFree, slot, 0, 0});
            live[slot] = false;
        }
    }
    FreeWhatLives(trace, live);
    return trace;
}
