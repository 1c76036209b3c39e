/*
 * Decides where audio memory comes from and where it goes back to. Init makes a table, AddHeap
 * fills it, and the SetPool calls choose the current pools A and B, from which XoAL0_Allocate
 * serves requests unless the main heap is in use. Blocks carry no record of their origin, so the
 * release functions search the table by address: what lies in a registered heap is left to that
 * heap, and the rest goes to mem::free. The table only points at heaps and never deletes them.
 */
#include "audio/al0/XoAL0_HeapManager.h"

#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_Object.h"
#include "audio/al0/XoAL0_Output.h"
#include "foundation/memory/GlobalAllocation.h"

// Turns on the trace line that XoAL0_Heap::Alloc prints for each successful block.
bool g_DebugAudioAlloc = false;
uint16_t g_XoAudio_SRAM_Alignment = 32;

XoAL0_Heap** XoAL0_HeapManager::m_HeapTable = nullptr;
uint32_t XoAL0_HeapManager::m_HeapCountMax = 0;
uint32_t XoAL0_HeapManager::m_HeapCount = 0;
XoAL0_Heap* XoAL0_HeapManager::m_PoolA = nullptr;
XoAL0_Heap* XoAL0_HeapManager::m_PoolB = nullptr;
bool XoAL0_HeapManager::m_Active = false;
uint32_t XoAL0_HeapManager::m_MainHeapScopes = 0;

namespace {

// Sample memory is read by the mixer in 32-byte units.
constexpr uint32_t kPoolBAlignment = 32;
// The smallest alignment the main heap is asked for.
constexpr uint32_t kMainHeapAlignment = 4;

} // namespace

uint32_t XoAL0_HeapManager::Init(uint32_t maxHeaps)
{
    // A repeated Init forgets all heaps and both pools but leaves the heap objects alone. With
    // maxHeaps 0 it ends there, so it also serves as the teardown.
    mem::free(m_HeapTable);
    m_HeapTable = nullptr;
    m_HeapCountMax = m_HeapCount = 0;
    m_PoolA = m_PoolB = nullptr;
    m_Active = false;
    if (maxHeaps == 0)
        return 0;
    // Keeps the byte count within 32 bits. With 4-byte pointers the limit is 0x3FFFFFFF entries.
    if (maxHeaps > std::numeric_limits<uint32_t>::max() / sizeof(XoAL0_Heap*))
        return 1;
    m_HeapTable = static_cast<XoAL0_Heap**>(mem::malloc(static_cast<uint32_t>(maxHeaps * sizeof(XoAL0_Heap*))));
    if (m_HeapTable == nullptr)
        return 1;
    // Set only once the table exists, so after a failed Init the capacity is 0 and AddHeap refuses
    // every heap.
    m_HeapCountMax = maxHeaps;
    return 0;
}

uint32_t XoAL0_HeapManager::AddHeap(XoAL0_Heap* heap)
{
    // Duplicates are not checked for. Of two heaps with the same name hash, Find returns the one
    // added first.
    if (heap == nullptr || m_HeapCount >= m_HeapCountMax)
        return 1;
    m_HeapTable[m_HeapCount++] = heap;
    return 0;
}

XoAL0_Heap* XoAL0_HeapManager::Find(uint32_t nameHash)
{
    for (uint32_t i = 0; i < m_HeapCount; ++i)
        if (m_HeapTable[i]->GetNameHash() == nameHash)
            return m_HeapTable[i];
    return nullptr;
}

XoAL0_Heap* XoAL0_HeapManager::GetHeap(uint32_t nameHash) { return Find(nameHash); }

void* XoAL0_HeapManager::AllocFrom(XoAL0_Heap* heap, uint32_t size, uint32_t alignment, bool isData)
{
    // A pool that was never chosen fails quietly; the out-of-memory hook is told only when an
    // actual heap refuses.
    if (heap == nullptr)
        return nullptr;
    void* block = heap->Alloc(size, alignment);
    // Alloc also returns null for a locked heap, so the hook fires then too and not just when
    // space runs out.
    if (block == nullptr)
        Xo_HeapIsOutOfMemory(heap, isData);
    return block;
}

void* XoAL0_HeapManager::AllocPoolA(uint32_t size, uint32_t alignment) { return AllocFrom(m_PoolA, size, alignment, true); }

void* XoAL0_HeapManager::AllocPoolB(uint32_t size, uint32_t alignment)
{
    return AllocFrom(m_PoolB, size, alignment, false);
}

uint32_t XoAL0_HeapManager::ClearHeap(uint32_t nameHash)
{
    XoAL0_Heap* heap = Find(nameHash);
    // The result 1 covers both an unknown hash and a locked heap.
    return heap != nullptr ? heap->Clear() : 1;
}

uint32_t XoAL0_HeapManager::LockCurrentHeaps()
{
    uint32_t result = 0;
    // Both pools are tried even if the first fails. If one heap serves as both, its second Lock
    // returns 1, so the result is 1 although the heap is now locked.
    for (XoAL0_Heap* heap : {m_PoolA, m_PoolB})
        if (heap != nullptr && heap->Lock() != 0)
            result = 1;
    return result;
}

uint32_t XoAL0_HeapManager::UnlockCurrentHeaps()
{
    uint32_t result = 0;
    for (XoAL0_Heap* heap : {m_PoolA, m_PoolB})
        if (heap != nullptr && heap->Unlock() != 0)
            result = 1;
    return result;
}

uint32_t XoAL0_HeapManager::GetHeapTotalSize(uint32_t nameHash)
{
    const XoAL0_Heap* heap = Find(nameHash);
    return heap != nullptr ? heap->GetTotalSize() : 0;
}

uint8_t* XoAL0_HeapManager::GetHeapBaseAddress(uint32_t nameHash)
{
    const XoAL0_Heap* heap = Find(nameHash);
    return heap != nullptr ? heap->GetBaseAddress() : nullptr;
}

uint32_t XoAL0_HeapManager::SetPoolAHeap(uint32_t nameHash)
{
    // An unknown hash leaves the pool unset, unlike the overload taking a pointer, which keeps the
    // old heap when given null.
    m_PoolA = Find(nameHash);
    return m_PoolA != nullptr ? 0 : 1;
}

uint32_t XoAL0_HeapManager::SetPoolBHeap(uint32_t nameHash)
{
    m_PoolB = Find(nameHash);
    return m_PoolB != nullptr ? 0 : 1;
}

uint32_t XoAL0_HeapManager::SetPoolAHeap(XoAL0_Heap* heap)
{
    if (heap == nullptr)
        return 1;
    m_PoolA = heap;
    return 0;
}

uint32_t XoAL0_HeapManager::SetPoolBHeap(XoAL0_Heap* heap)
{
    if (heap == nullptr)
        return 1;
    m_PoolB = heap;
    return 0;
}

bool XoAL0_HeapManager::IsCurrentHeap(const XoAL0_Heap* heap) { return heap == m_PoolA || heap == m_PoolB; }

bool XoAL0_HeapManager::IsInAudioHeap(const void* block) { return FindHeapHolding(block) != nullptr; }

XoAL0_Heap* XoAL0_HeapManager::FindHeapHolding(const void* block)
{
    // The first match in table order wins. That matters after TransferToHeap, when the giving
    // heap's range still covers the memory it passed on.
    for (uint32_t i = 0; i < m_HeapCount; ++i)
        if (m_HeapTable[i]->Contains(block))
            return m_HeapTable[i];
    return nullptr;
}

void XoAL0_HeapManager::OutputReportAllHeaps()
{
    XoOutput("XoA: Heap Manager - Heap Report\n");
    for (uint32_t i = 0; i < m_HeapCount; ++i)
        m_HeapTable[i]->OutputReport();
    XoOutput("\n");
}

void XoAL0_HeapManager::OutputReportAllHeapsToScreen(int32_t firstRow)
{
    XoOutputXY(1, 1, "Heap Manager - Heap Report\n");
    for (uint32_t i = 0; i < m_HeapCount; ++i) {
        const XoAL0_Heap* heap = m_HeapTable[i];
        const double total = static_cast<double>(heap->GetTotalSize()) / 1024.0;
        const double used = static_cast<double>(heap->GetUsedSize()) / 1024.0;
        // Heaps start one row below firstRow: with firstRow 2, the third heap (i = 2) lands on row
        // 5.
        XoOutputXY(1, firstRow + static_cast<int32_t>(i) + 1, "%s  Totl:%05.2fkB  Used:%05.2fkB  Free:%05.2fkB %s",
                   heap->GetName(), total, used, total - used, heap->IsLocked() ? " ** LOCKED **" : "");
    }
}

void* XoAL0_Allocate(std::size_t size, uint32_t count, XoAllocationPool pool, uint32_t alignment)
{
    // Checked by division because the product could be cut to 32 bits: 3 x 0x60000000 would become
    // 0x20000000, a block far too small. A count of 0 skips the division.
    if (count != 0 && size > std::numeric_limits<uint32_t>::max() / count) {
        XoOutput("XoA: Allocation of %u x %zu bytes refused: too large\n", count, size);
        return nullptr;
    }
    const auto bytes = static_cast<uint32_t>(size * count);
    if (XoAL0_HeapManager::UsesMainHeap())
        return mem::memalign(alignment > kMainHeapAlignment ? alignment : kMainHeapAlignment, bytes);
    if (pool == XoAllocationPool_A)
        return XoAL0_HeapManager::AllocPoolA(bytes, alignment);
    // Pool B ignores the requested alignment and uses 32 bytes throughout.
    return XoAL0_HeapManager::AllocPoolB(bytes, kPoolBAlignment);
}

void XoAL0_Release(void* block)
{
    // A heap block can't be freed singly, so it stays until its heap is cleared. Only heaps in the
    // table are recognised; a block from an unregistered one would wrongly reach mem::free.
    if (block != nullptr && !XoAL0_HeapManager::IsInAudioHeap(block))
        mem::free(block);
}

void XoAL0_ReleaseBlock(void* block, uint32_t size)
{
    if (block == nullptr)
        return;
    if (XoAL0_Heap* heap = XoAL0_HeapManager::FindHeapHolding(block); heap != nullptr)
        heap->GiveBackLast(block, size);
    else
        mem::free(block);
}

void* XoAL0_Object::operator new(std::size_t size)
{
    // From the main heap directly, where delete gives it back, whatever the
    // program's global new does. Like global new, it never returns null.
    void* block = size <= std::numeric_limits<uint32_t>::max()
                      ? mem::memalign(__STDCPP_DEFAULT_NEW_ALIGNMENT__, static_cast<uint32_t>(size))
                      : nullptr;
    // A new expression using this form builds the object without testing for null, so failure has
    // to end here.
    if (block == nullptr)
        std::abort();
    return block;
}

void* XoAL0_Object::operator new(std::size_t size, uint32_t count, XoAllocationPool pool, uint32_t alignment) noexcept
{
    // Being noexcept, this form may return null: the new expression then skips the constructor and
    // yields null, which callers must check.
    return XoAL0_Allocate(size, count, pool, alignment);
}

// One delete serves both forms of new, since XoAL0_Release tells by address where the object came
// from.
void XoAL0_Object::operator delete(void* block) noexcept { XoAL0_Release(block); }
