#pragma once

#include <cstdint>

#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/managers/FreeBlockIndex.h"
#include "foundation/memory/debug/MemDebugDataManager.h"

// Every block, free or allocated, follows a 32-byte header in the managed
// memory. Links are arena addresses, so the header keeps its size:
//
//   word 0  m_pNext, 1 m_pPrev          neighbours in address order, circular
//                                       through the sentinel
//   word 2  m_pNextFree, 3 m_pPrevFree  free blocks only: the free list,
//                                       ascending addresses, circular
//   word 4  m_pNextDelayedFree          always 0
//   word 5  m_pDebug                    the block's debug record, or 0
//   word 6  m_flags                     below
//   word 7  m_size                      data bytes, a multiple of 32
//
// m_flags: bit 31 free; bit 30 excluded from leak checks; bits 24-29 log2 of
// the alignment asked for, when above 32; bit 23 taken from the high end;
// bits 0-22 the allocation time (low 23 bits of the allocation clock).
struct flHeapTagHeader {
    uint32_t m_pNext;
    uint32_t m_pPrev;
    uint32_t m_pNextFree;
    uint32_t m_pPrevFree;
    uint32_t m_pNextDelayedFree;
    uint32_t m_pDebug;
    uint32_t m_flags;
    uint32_t m_size;
};
static_assert(sizeof(flHeapTagHeader) == 32);

// How the free-block index reads the headers.
struct flFreeList;

// The general-purpose manager of a memory bank: first-fit from either end in
// 32-byte granules over one range, with in-place resizing and immediate
// merging of free neighbours. Data addresses and sizes are multiples of 32.
// The manager itself must live in the arena: block headers link to the
// sentinel it holds.
//
// Invariants: the blocks tile the range without gaps; no two free blocks are
// neighbours; the free list holds exactly the free blocks, lowest first; the
// free-block index agrees with the free list. The index finds the block the
// first-fit walk of the free list would find, without the walk.
class MemoryManager_FasterList final : public DebugableMemManagerBase {
public:
    MemoryManager_FasterList(const char* heapName, const char* managerName);

    // `memory` and `size` are multiples of 32; the range becomes one free
    // block of size - 32 bytes.
    void Bind(void* memory, uint32_t size);

    // Null when nothing fits; never an error of its own.
    void* AllocLow(uint32_t size);
    void* AllocHigh(uint32_t size);
    void* AlignLow(uint32_t size, eMemAlignment alignment);
    void* AlignHigh(uint32_t size, eMemAlignment alignment);
    // `alignment` in bytes, a power of two; 32 or less is a plain allocation.
    void* CustomAlignLow(uint32_t size, uint32_t alignment);
    void* CustomAlignHigh(uint32_t size, uint32_t alignment);

    // Null is ignored. An address that is not an allocated block of this
    // manager (a foreign address, a block freed twice) is reported and
    // changes nothing.
    void Free(void* p);
    // Shrinks or grows in place where it can, else moves the block to the
    // end it came from with its alignment. When the move fails the result is
    // null and p stays allocated and unchanged, so that the heap can try
    // elsewhere.
    void* Realloc(void* p, uint32_t size);

    bool IsOurs(const void* p) const;
    // The usable size of an allocated block; false for any other address.
    bool GetAllocationSize(const void* p, uint32_t* size) const;
    uint32_t LargestFreeBlock() const;
    void Dump();

    bool CheckLeaksHandler(uint32_t leakStart, uint32_t leakEnd) override;
    bool GetLeakInfoHandler(HeapWalkBase& walker, uint32_t leakStart, uint32_t leakEnd) override;
    void IgnoreInLeakCheck(void* p) override;
    // m_usedBlocks counts every block, allocated and free.
    void GetStats(HeapStats* stats) override;
    // GetStats's m_totalUsed, kept as blocks change.
    uint32_t UsedBytes() const { return m_usedBytes; }
    bool WalkHeap(HeapWalkBase& walker) override;
    bool FullSanityCheck() override;

private:
    flHeapTagHeader* Sentinel() { return &m_baseTag; }
    const flHeapTagHeader* Sentinel() const { return &m_baseTag; }
    // The header of the block whose data starts at p, or null when p is not
    // a block start that the lists agree on.
    flHeapTagHeader* FindBlock(const void* p) const;
    flHeapTagHeader* FindAllocated(const void* p, const char* operation) const;
    void* CustomAlign(uint32_t size, uint32_t alignment, bool high);
    flHeapTagHeader* MoveStartTo(flHeapTagHeader* block, uintptr_t pad);
    void TakeOffFreeList(flHeapTagHeader* block);
    void* Take(flHeapTagHeader* block, uint32_t need, uint32_t requested, uint32_t flags);
    void* MarkAllocated(flHeapTagHeader* block, uint32_t requested, uint32_t flags);
    void ReleaseBlock(flHeapTagHeader* block);
    void Describe(const flHeapTagHeader* block, MemoryTagWalkData& record, char* text, uint32_t textSize,
                  bool forLeaks) const;

    flHeapTagHeader m_baseTag{}; // flags and size 0: never free, never merged
    uint8_t* m_pMem = nullptr;
    uint32_t m_size = 0;
    uint32_t m_usedBytes = 0;
    MemDebugDataListManager m_DebugManager;
    FreeBlockIndex<flFreeList> m_freeIndex;
};
