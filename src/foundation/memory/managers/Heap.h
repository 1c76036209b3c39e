#pragma once

#include <cstdint>

#include "foundation/memory/debug/MemoryLibDebug.h"

// The interface every heap implements, and the records that heaps and memory
// managers hand to walkers and statistics readers. Sizes are 32-bit, as on
// the console.

// An alignment given as a mask (alignment minus one). There are deliberately
// no rows for 8 and 32 bytes: every heap block is at least 32-aligned.
enum eMemAlignment : uint32_t {
    MEM_ALIGN_1 = 0,
    MEM_ALIGN_2 = 0x1,
    MEM_ALIGN_4 = 0x3,
    MEM_ALIGN_16 = 0xf,
    MEM_ALIGN_64 = 0x3f,
    MEM_ALIGN_128 = 0x7f,
    MEM_ALIGN_256 = 0xff,
    MEM_ALIGN_512 = 0x1ff,
    MEM_ALIGN_1024 = 0x3ff,
    MEM_ALIGN_64K = 0xffff,
    MEM_ALIGN_1MB = 0xfffff,
};

// How each manager counts its blocks is stated with the manager.
struct HeapStats {
    uint32_t m_totalUsed = 0;
    uint32_t m_totalFree = 0;
    uint32_t m_maxFree = 0;
    uint32_t m_allocBlocks = 0;
    uint32_t m_freeBlocks = 0;
    uint32_t m_usedBlocks = 0;
};

// A block belongs to the window when leakStart <= its allocation time < leakEnd.
struct MemoryLibDebug_LeakData {
    uint32_t leakStart = 0;
    uint32_t leakEnd = 0;
};

// One block, or one run of free small blocks, as a walk reports it.
struct MemoryTagWalkData {
    const void* m_pTag = nullptr; // the block's header; null where the manager keeps none
    void* m_pMem = nullptr;
    uint32_t m_allocTime = 0;
    uint32_t m_size = 0;
    bool m_bAllocated = false;
    bool m_bDammaged = false;
    const char* m_pDescription = nullptr;
    const char* m_pAnnotation = nullptr;
    uint32_t m_callstackMaxSize = 0; // 16, or 0 without a call stack
    void* const* m_pCallstack = nullptr; // null-ended when shorter than m_callstackMaxSize
};

// One small-block size class, as a walk reports it before its blocks.
struct MemoryBlockWalkData {
    uint32_t m_blockSize = 0;
    uint32_t m_noBlocks = 0;
    uint32_t m_freeBlocks = 0;
};

// Either callback returning false stops the walk.
class HeapWalkBase {
public:
    virtual bool Callback(MemoryTagWalkData& data) = 0;
    virtual bool BlockCallback(MemoryBlockWalkData& data) = 0;
    virtual ~HeapWalkBase() = default;
};

// allowToLeak true excludes the block from leak checks as soon as it is handed
// out, exactly as a later IgnoreInLeakCheck would. Allocation failure is a
// null result.
class Heap {
public:
    virtual void* Alloc(uint32_t size, bool allowToLeak) = 0;
    virtual void* Realloc(void* p, uint32_t size) = 0;
    virtual void* Align(uint32_t size, eMemAlignment alignment, bool allowToLeak) = 0;
    // alignment in bytes, a power of two
    virtual void* CustomAlign(uint32_t size, uint32_t alignment, bool allowToLeak) = 0;
    virtual void Free(void* p) = 0;
    // The low calls are the plain ones, each under its own call-stack scope.
    virtual void* AllocLow(uint32_t size, bool allowToLeak)
    {
        MemoryLibDebug::StackTrace scope;
        return Alloc(size, allowToLeak);
    }
    virtual void* AlignLow(uint32_t size, eMemAlignment alignment, bool allowToLeak)
    {
        MemoryLibDebug::StackTrace scope;
        return Align(size, alignment, allowToLeak);
    }
    virtual void* CustomAlignLow(uint32_t size, uint32_t alignment, bool allowToLeak)
    {
        MemoryLibDebug::StackTrace scope;
        return CustomAlign(size, alignment, allowToLeak);
    }
    virtual void* AllocHigh(uint32_t size, bool allowToLeak) = 0;
    virtual void* AlignHigh(uint32_t size, eMemAlignment alignment, bool allowToLeak) = 0;
    virtual void* CustomAlignHigh(uint32_t size, uint32_t alignment, bool allowToLeak) = 0;
    virtual bool IsOurs(const void* p) = 0;
    // False when the walker stopped the walk.
    virtual bool WalkHeap(HeapWalkBase&) { return true; }
    virtual void GetStats(HeapStats* stats) = 0;
    // GetStats's m_totalUsed; heaps that keep it as blocks change answer
    // without walking their blocks.
    virtual uint32_t UsedBytes()
    {
        HeapStats stats;
        GetStats(&stats);
        return stats.m_totalUsed;
    }
    virtual bool CheckLeaks(const MemoryLibDebug_LeakData&) { return false; }
    // True when any block was reported.
    virtual bool GetLeakInfo(const MemoryLibDebug_LeakData&, HeapWalkBase&) { return false; }
    virtual void IgnoreInLeakCheck(void*) {}
    // Usable size of a block.
    virtual bool GetAllocationSize(const void* p, uint32_t* size) = 0;
    virtual uint32_t LargestFreeBlock() = 0;
    // Statistics and every block, to the debug text output.
    virtual void Dump() = 0;
    virtual ~Heap() = default;
};
