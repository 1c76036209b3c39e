/*
 * Turns plain allocation calls into operations on the main heap object or on its members
 * m_mem1Heap and m_mem2Heap. An allocating call gets the main heap through Main(), passes the size
 * before the alignment, and hands the result to Checked, which reports a null. The freeing calls
 * go through the main heap whichever bank their name mentions.
 */
#include "foundation/memory/GlobalAllocation.h"

#include "foundation/CallStack.h"
#include "foundation/memory/ConsoleHeaps.h"

namespace mem {
namespace {

// Reports a null through BSOD but still returns it, so if BSOD returns, the caller receives null
// and must handle it.
void* Checked(void* p, const char* message, uint32_t size)
{
    if (p == nullptr)
        BSOD(message, size, 0, 0, nullptr);
    return p;
}

inline cMainHeap& Main()
{
    // MainHeap() is called for its effect alone: its result is dropped and g_pMainHeapWii is
    // dereferenced right after.
    if (g_pMainHeapWii == nullptr)
        MainHeap();
    return *g_pMainHeapWii;
}

} // namespace

void* malloc(uint32_t size) { return Checked(Main().Alloc(size, false), "malloc: Out of memory", size); }

void free(void* p) { Main().Free(p); }

void* memalign(uint32_t alignment, uint32_t size)
{
    return Checked(Main().CustomAlign(size, alignment, false), "memalign: Out of memory", size);
}

void* mallochigh(uint32_t size) { return Checked(Main().AllocHigh(size, false), "mallochigh: Out of memory", size); }

void* memalignhigh(uint32_t alignment, uint32_t size)
{
    return Checked(Main().CustomAlignHigh(size, alignment, false), "memalignhigh: Out of memory", size);
}

void Mem1Free(void* p) { Main().Free(p); }

void* Mem1MemAlign(uint32_t alignment, uint32_t size)
{
    return Checked(Main().m_mem1Heap.CustomAlign(size, alignment, false), "Mem1MemAlign: Out of memory", size);
}

void* Mem2Malloc(uint32_t size)
{
    return Checked(Main().m_mem2Heap.Alloc(size, false), "Mem2Malloc: Out of memory", size);
}

void Mem2Free(void* p) { Main().Free(p); }

void* Mem2MemAlign(uint32_t alignment, uint32_t size)
{
    return Checked(Main().m_mem2Heap.CustomAlign(size, alignment, false), "Mem2MemAlign: Out of memory", size);
}

void* Mem2MemAlignLow(uint32_t alignment, uint32_t size)
{
    return Checked(Main().m_mem2Heap.CustomAlignLow(size, alignment, false), "Mem2MemAlignLow: Out of memory",
                   size);
}

void* Mem2MemAlignHigh(uint32_t alignment, uint32_t size)
{
    return Checked(Main().m_mem2Heap.CustomAlignHigh(size, alignment, false), "Mem2MemAlignHigh: Out of memory",
                   size);
}

} // namespace mem
