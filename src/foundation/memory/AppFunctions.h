#pragma once

#include <cstdint>

// Aligned memory for the rendering engine. The general forms come from the
// main heap (the high form is the same as the low one); the graphics forms
// from the second bank, where graphics data must live. Null on failure.
namespace AppFunctions {

void* Aligned_Allocate(uint32_t alignment, uint32_t size);
void* Aligned_AllocateHigh(uint32_t alignment, uint32_t size);
void Aligned_Free(void* block);

// The largest size the allocations above could serve now at `alignment`
// (a little less, for the block's own header): a size read from a file is
// checked against it before it is asked for, so that a bad size is refused
// with its reason and only real exhaustion runs the heaps dry.
uint32_t Aligned_Largest(uint32_t alignment);
uint32_t Aligned_Largest_GPU(uint32_t alignment);

void* Aligned_Allocate_GPU(uint32_t alignment, uint32_t size);
void* Aligned_AllocateHigh_GPU(uint32_t alignment, uint32_t size);
void Aligned_Free_GPU(void* block);

} // namespace AppFunctions
