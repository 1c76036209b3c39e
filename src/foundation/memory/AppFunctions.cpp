#include "foundation/memory/AppFunctions.h"

#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/GlobalAllocation.h"

namespace AppFunctions {

void* Aligned_Allocate(uint32_t alignment, uint32_t size) { return MainHeap()->CustomAlign(size, alignment, false); }

void* Aligned_AllocateHigh(uint32_t alignment, uint32_t size)
{
    return MainHeap()->CustomAlign(size, alignment, false);
}

void Aligned_Free(void* block) { MainHeap()->Free(block); }

void* Aligned_Allocate_GPU(uint32_t alignment, uint32_t size) { return mem::Mem2MemAlign(alignment, size); }

void* Aligned_AllocateHigh_GPU(uint32_t alignment, uint32_t size) { return mem::Mem2MemAlignHigh(alignment, size); }

void Aligned_Free_GPU(void* block) { mem::Mem2Free(block); }

} // namespace AppFunctions
