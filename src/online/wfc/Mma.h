#pragma once

#include <cstdint>

// A best-fit allocator over any block of memory given to it. The block's
// first 24 x BlocksMax bytes hold the free list (2 x BlocksMax elements of
// 12 bytes), the rest is the heap. Every allocation carries a 32-byte header
// in front of it and is a multiple of 32 bytes long, so blocks stay 32-byte
// aligned when the memory is. Elements and headers hold arena addresses.

// One free range [LocS, LocE); Len 0 marks an empty element.
struct mmaEmt {
    uint32_t LocS;
    uint32_t LocE;
    uint32_t Len;
};
static_assert(sizeof(mmaEmt) == 12);

// In front of every block: its whole length, header included.
struct mmaHdr {
    uint32_t Len;
    uint32_t Pad[7];
};
static_assert(sizeof(mmaHdr) == 32);

struct mmaArea {
    int32_t Flag; // 1 while open
    int32_t BlocksMax;
    int32_t BlocksCnt;
    bool LargestValid; // no operation computes the largest figure; kept cleared
    bool TotalValid;
    uint32_t LargestLen;
    uint32_t TotalLen; // free bytes, when TotalValid
    mmaEmt* FreeListS; // first element (the start of the memory)
    mmaEmt* FreeListE; // end of the element storage (the start of the heap)
    mmaEmt* FreeListL; // one past the last element in use
    uint32_t Cleared;  // arena address one past the heap's cleared start: frees past it are refused
};

inline constexpr int32_t kMmaAreas = 8;
inline constexpr uint32_t kMmaHeader = sizeof(mmaHdr);

// Opens `memory` (arena memory of `size` bytes) for at most `blocksMax` blocks.
// Null when every area is open or the free list would not leave a heap.
mmaArea* mmaOpen(void* memory, uint32_t size, int32_t blocksMax);
// Closes the area; answers the blocks still allocated.
int32_t mmaClose(mmaArea* area);
// Null for a size of 0, at BlocksMax blocks, or when no free range fits.
void* mmaAlloc(int32_t size, mmaArea* area);
// 0, or -1 for a null argument, nothing allocated, or a pointer that is not
// a block of this area.
int32_t mmaFree(void* pointer, mmaArea* area);
// Free bytes.
uint32_t mmaAllBlocks(mmaArea* area);
