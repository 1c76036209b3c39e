#pragma once

#include <cstdint>

#include "platform/dwc/DWC.h"

// The online layer's two pools, carved once from the memory banks so that it
// and the online-service library never touch the game's heaps:
//   first:  64 KB of the first bank, 128 blocks (the friend-message queues)
//   second: 1 MB of the second bank, 1,800 blocks (everything else)
// Each is locked for the whole allocation or free. Running out is fatal.

void memInit();
void memExit();
void* memAlloc1(int32_t size);
void memFree1(void* pointer);
void* memAlloc2(int32_t size);
void memFree2(void* pointer);
// Free bytes of the second pool (for tests and the out-of-memory report).
uint32_t memFreeBytes2();

// The online-service library's allocator: every block comes from the second
// pool, 32-byte aligned whatever it asks, and is counted in the worker's
// AllocCount.
void* wfcDwcAllocFunc(DWCAllocType kind, uint32_t size, int alignment);
void wfcDwcFreeFunc(DWCAllocType kind, void* pointer, uint32_t size);
