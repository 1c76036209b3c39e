#pragma once

#include <cstdint>

// The expanded heap: a first-fit allocator over one caller-given range. Its
// bookkeeping lives inside that range (a head at the start, a 16-byte header
// before each block), so it needs no memory of its own and can run before any
// other heap exists. Not locked: its one user claims the banks with it during
// the first allocation, before other threads run.

struct MEMExpHeap;
using MEMHeapHandle = MEMExpHeap*;

// Allocates from one heap with one alignment.
struct MEMAllocator {
    MEMHeapHandle heap;
    uint32_t alignment;
};

// Builds an expanded heap over [start, start + size); `options` is accepted
// and ignored (no option changes anything here). Null when the range cannot
// hold the head and one block.
MEMHeapHandle MEMCreateExpHeapEx(void* start, uint32_t size, uint16_t options);

// Binds `allocator` to `heap` with `alignment` (a power of two; below 8 counts as 8).
void MEMInitAllocatorForExpHeap(MEMAllocator* allocator, MEMHeapHandle heap, int32_t alignment);

// A block of at least `size` bytes at the allocator's alignment; null when no
// free range fits it.
void* MEMAllocFromAllocator(MEMAllocator* allocator, uint32_t size);

// Returns a block from MEMAllocFromAllocator on the same heap; null does nothing.
void MEMFreeToAllocator(MEMAllocator* allocator, void* block);
