#include "foundation/memory/AppFunctions.h"

#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

// A block's header and the padding an alignment may take come out of the
// largest free block.
uint32_t Usable(uint32_t largest, uint32_t alignment)
{
    const uint64_t cost = uint64_t{alignment} + 64;
    return largest > cost ? static_cast<uint32_t>(largest - cost) : 0;
}

} // namespace

namespace AppFunctions {

uint32_t Aligned_Largest(uint32_t alignment) { return Usable(MainHeap()->LargestFreeBlock(), alignment); }

uint32_t Aligned_Largest_GPU(uint32_t alignment)
{
    MainHeap(); // the heaps are set up on first use
    return Usable(g_pMainHeapWii->m_mem2Heap.LargestFreeBlock(), alignment);
}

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
