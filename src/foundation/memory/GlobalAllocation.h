#pragma once

#include <cstdint>

// The game's allocation entry points. Each sets the heaps up on first use and
// calls one operation of the main heap or of one bank heap. They live in a
// namespace so that the C library's malloc and free stay untouched for the
// libraries and tools that use them.
//
// An allocation that fails calls the fatal-error hook BSOD with the entry
// point's message and the size, and returns null; a main-heap request has
// already run the out-of-memory path by then. The freeing entry points free
// a block of either bank, ignore null and ignore addresses no heap owns.
namespace mem {

void* malloc(uint32_t size);
void free(void* p);
// Note the order: alignment first, as in the C library's memalign.
void* memalign(uint32_t alignment, uint32_t size);
void* mallochigh(uint32_t size);
void* memalignhigh(uint32_t alignment, uint32_t size);

void Mem1Free(void* p);
void* Mem1MemAlign(uint32_t alignment, uint32_t size);

void* Mem2Malloc(uint32_t size);
void Mem2Free(void* p);
void* Mem2MemAlign(uint32_t alignment, uint32_t size);
void* Mem2MemAlignLow(uint32_t alignment, uint32_t size);
void* Mem2MemAlignHigh(uint32_t alignment, uint32_t size);

} // namespace mem
