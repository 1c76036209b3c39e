#pragma once

#include <cstdint>

#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/managers/FreeBlockIndex.h"

// Every block follows an 8-byte header; a free block's header runs on into
// its first 8 data bytes. Links are arena addresses, so the header keeps its
// size:
//
//   word 0  m_pNext      next header in address order (the sentinel after the last)
//   word 1  m_pPrev      previous header; bit 0 is this block's own free flag
//   word 2  m_pNextFree  free blocks only: the free list, ascending addresses,
//   word 3  m_pPrevFree  circular through the sentinel
//
// A block's size is m_pNext - (header + 8): a multiple of 8, at least 8.
struct tlHeapTagHeader {
    uint32_t m_pNext;
    uint32_t m_pPrev;
};
struct tlFreeHeapTagHeader : tlHeapTagHeader {
    uint32_t m_pNextFree;
    uint32_t m_pPrevFree;
};
static_assert(sizeof(tlHeapTagHeader) == 8 && sizeof(tlFreeHeapTagHeader) == 16);

// How the free-block index reads the headers.
struct tlFreeList;

// The minimal first-fit allocator of heaps that must record nothing about
// their own allocations: the debug heap, which holds every other heap's debug
// records, and the script heap. No allocation times, no debug records, no
// leak information; every block is 8-aligned and alignment requests are
// ignored. A free-block index beside the free list finds the block the
// first-fit walk would find, without the walk.
class MemoryManager_TinyList final : public DebugableMemManagerBase {
public:
    MemoryManager_TinyList(const char* heapName, const char* managerName);

    // The sentinel goes at the top of the range, the first header at its
    // (8-aligned) start, one free block between them.
    void Bind(void* memory, uint32_t size);

    // All six are the same first-fit allocation from the low end.
    void* AllocLow(uint32_t size) { return Allocate(size); }
    void* AllocHigh(uint32_t size) { return Allocate(size); }
    void* AlignLow(uint32_t size, eMemAlignment) { return Allocate(size); }
    void* AlignHigh(uint32_t size, eMemAlignment) { return Allocate(size); }
    void* CustomAlignLow(uint32_t size, uint32_t) { return Allocate(size); }
    void* CustomAlignHigh(uint32_t size, uint32_t) { return Allocate(size); }

    // Null is ignored; an address that is not an allocated block (a foreign
    // address, a block freed twice) is reported and changes nothing.
    void Free(void* p);
    // Never moves or resizes: p when the block already holds `size` bytes,
    // else null with the block left as it was.
    void* Realloc(void* p, uint32_t size);

    bool IsOurs(const void* p) const;
    bool GetAllocationSize(const void* p, uint32_t* size) const;
    uint32_t LargestFreeBlock() const;
    void Dump();

    // m_allocBlocks and m_usedBlocks count allocated blocks; free blocks are
    // not counted (m_freeBlocks stays 0).
    void GetStats(HeapStats* stats) override;
    bool WalkHeap(HeapWalkBase& walker) override;
    bool FullSanityCheck() override;

private:
    void* Allocate(uint32_t size);
    tlFreeHeapTagHeader* FindBlock(const void* p) const;

    tlFreeHeapTagHeader* m_pBaseTag = nullptr; // the sentinel; its free flag is never set
    uint8_t* m_pMem = nullptr;
    uint32_t m_size = 0; // from the first header to the sentinel
    FreeBlockIndex<tlFreeList> m_freeIndex;
};
