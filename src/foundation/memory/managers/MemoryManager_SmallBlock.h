#pragma once

#include <cstdint>

#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/debug/MemDebugDataManager.h"

// A free small block's first word: the arena address of the next free block
// of its class, 0 at the end of the chain.
struct SmallMemFreeTag {
    uint32_t m_pNext;
};
static_assert(sizeof(SmallMemFreeTag) == 4);

// One size class: a pool of equal blocks with no header. A block's index is
// (address - m_pStart) / m_myBlockSize, and its debug record is found by it.
//
// The pool is touched only as it is used: blocks from m_pFresh up have never
// been handed out and are not chained yet. The free chain holds the blocks
// given back, last in first out, and a request takes from it first, then the
// lowest fresh block: the order in which a chain of every block, lowest
// first, would hand them out.
class MemoryManager_SmallBlockElement {
public:
    // `blockSize` is a multiple of 4 (a free block holds its chain link).
    // A request is accepted only while blockSize - size < `threshold`.
    MemoryManager_SmallBlockElement(uint32_t blockSize, uint32_t numBlocks, uint32_t threshold);

    uint32_t GetBlockSize() const { return m_myBlockSize; }
    uint32_t GetNumBlocks() const { return m_numBlocks; }
    uint32_t GetThreshold() const { return m_myThreshold; }
    const uint8_t* GetStart() const { return m_pStart; }
    bool Owns(const void* p) const { return p >= m_pStart && p < m_pEnd; }
    bool HasFree() const { return m_pFirstFree != nullptr || m_pFresh != m_pEnd; }

private:
    friend class MemoryManager_SmallBlock;

    uint8_t* Bind(uint8_t* at);
    void* Take(uint32_t requestedSize);
    void Release(void* p, const char* heapName);
    uint32_t IndexOf(const void* p) const;
    bool IsFree(uint32_t index) const;
    uint32_t CountFree() const;
    MemDebugDataElement* RecordOf(uint32_t index) const;
    bool IsLeak(uint32_t index, uint32_t leakStart, uint32_t leakEnd) const;
    bool IgnoreInLeakCheck(void* p);
    bool CheckLeaksHandler(uint32_t leakStart, uint32_t leakEnd) const;
    bool GetLeakInfoHandler(HeapWalkBase& walker, uint32_t leakStart, uint32_t leakEnd) const;
    bool Walk(HeapWalkBase& walker) const;
    const char* SanityFault() const;

    uint8_t* m_pStart = nullptr;
    uint8_t* m_pEnd = nullptr;
    uint32_t m_myBlockSize;
    uint32_t m_myThreshold;
    uint8_t* m_pFirstFree = nullptr;
    MemDebugDataManager m_debugManager;
    uint32_t m_numBlocks;
    uint32_t m_chained = 0; // blocks in the free chain
    uint8_t* m_pFresh = nullptr; // the first block never handed out
};

// Serves small requests from size-class pools that sit in one block of the
// bank's list manager. The class array belongs to the caller and outlives the
// manager. A request is offered to the classes in table order.
class MemoryManager_SmallBlock final : public DebugableMemManagerBase {
public:
    MemoryManager_SmallBlock(const char* heapName, const char* managerName);

    // The block `Bind` needs: the sum of block size x count over the classes,
    // aligned to the largest class block size that is a power of two (0 when
    // none is).
    static void GetBlockDataSizeAndAlignment(const MemoryManager_SmallBlockElement* elements, uint32_t count,
                                             uint32_t* size, uint32_t* alignment);
    // Lays the pools out from `memory` upwards: power-of-two classes first,
    // then the rest, each group in reverse table order, so that with a table
    // sorted by size every power-of-two pool stays aligned to its block size.
    void Bind(void* memory, MemoryManager_SmallBlockElement* elements, uint32_t count);

    // Null when the request is not worth a block of the first class that
    // fits, or the classes that would take it are exhausted.
    void* AllocLow(uint32_t size);
    void* CustomAlignLow(uint32_t size, uint32_t alignment);
    // False when no class owns p (the caller then asks its list manager). An
    // owned address that is not a block start, or a block freed twice, is
    // reported and changes nothing.
    bool Free(void* p);
    bool IsASmallMemoryBlock(const void* p) const;
    // The owning class's block size.
    bool GetAllocationSize(const void* p, uint32_t* size) const;
    // The largest block size among the classes that still have a free block.
    uint32_t LargestFreeBlock() const;
    void Dump();

    bool CheckLeaksHandler(uint32_t leakStart, uint32_t leakEnd) override;
    bool GetLeakInfoHandler(HeapWalkBase& walker, uint32_t leakStart, uint32_t leakEnd) override;
    void IgnoreInLeakCheck(void* p) override;
    // m_allocBlocks and m_usedBlocks both count allocated blocks.
    void GetStats(HeapStats* stats) override;
    // GetStats's m_totalFree, from counts kept as blocks change.
    uint32_t FreeBytes() const;
    bool WalkHeap(HeapWalkBase& walker) override;
    // Checks every free chain: links inside the pool on block starts, no
    // cycles, and agreement with the blocks' records.
    bool FullSanityCheck() override;

private:
    MemoryManager_SmallBlockElement* Owner(const void* p) const;

    MemoryManager_SmallBlockElement* m_pBlocks = nullptr;
    MemoryManager_SmallBlockElement* m_pBlocksEnd = nullptr;
    // The pools tile this range, so an address outside it needs no class
    // asked (most frees of a bank heap are list blocks).
    const uint8_t* m_pPoolsStart = nullptr;
    const uint8_t* m_pPoolsEnd = nullptr;
    uint32_t m_largestBlockSize = 0; // larger requests need no class asked
};
