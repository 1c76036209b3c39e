#pragma once

#include <cstdint>

#include "foundation/memory/debug/MemoryLibDebug.h"
#include "foundation/memory/VornSortList.h"

// The debug records of allocated blocks and the two stores the managers keep
// them in. Records live on the debug heap, so debug bookkeeping never disturbs
// the heap it describes; without a debug heap (or when it is full) a block
// simply has no record.

// m_flags bits
inline constexpr uint32_t kMemDebugIgnoreLeak = 1u << 0; // excluded from leak checks
inline constexpr uint32_t kMemDebugInUse = 1u << 1; // small blocks: handed out, not yet freed

struct MemDebugDataElement {
    void* m_CallStack[MemoryLibDebug::kCallStackEntries];
    uint32_t m_allocTime; // the allocation clock's full value
    uint32_t m_flags;
    char m_Annotation[MemoryLibDebug::kAnnotationChars];
    uint32_t m_allocationSize; // bytes requested
};

struct MemDebugDataListElement : MemDebugDataElement {
    void* m_pTag; // the block's header
    void* m_pMem; // the block's data
    VornSortListHook<MemDebugDataListElement> m_hook;
};

// One per list manager. Released records wait on a free list for reuse and
// go back to the debug heap only when the store itself ends.
class MemDebugDataListManager {
public:
    MemDebugDataListManager() = default;
    MemDebugDataListManager(const MemDebugDataListManager&) = delete;
    MemDebugDataListManager& operator=(const MemDebugDataListManager&) = delete;
    ~MemDebugDataListManager();

    // A record for a block just handed out, filled from the calling thread's
    // state; null when the debug heap has none.
    MemDebugDataListElement* GetDebugData(void* tag, void* mem, uint32_t allocTime, uint32_t requestedSize);
    // Takes a record back; null is ignored.
    void RemoveDebugData(MemDebugDataListElement* record);

private:
    using List = VornSortList<MemDebugDataListElement, &MemDebugDataListElement::m_hook>;
    List m_freeDebugData;
    List m_debugDataList;
};

// One per small-block size class: a record per block, by block index. The
// records are taken from the debug heap when the class first hands out a
// block, so that classes a run never uses cost nothing.
class MemDebugDataManager {
public:
    MemDebugDataManager() = default;
    MemDebugDataManager(const MemDebugDataManager&) = delete;
    MemDebugDataManager& operator=(const MemDebugDataManager&) = delete;
    ~MemDebugDataManager();

    // Wants `count` records; any taken before are given back.
    void Init(uint32_t count);
    // The block at `index` was handed out. The first call takes the records
    // from the debug heap (none when it is full). They are not cleared: the
    // owner reads only the records of blocks it has handed out, which this
    // wrote.
    void InitData(uint32_t index, uint32_t allocTime, uint32_t requestedSize);
    // The block at `index` was freed.
    void ClearData(uint32_t index);
    // Null without records or for an index past them.
    MemDebugDataElement* GetData(uint32_t index) const;

private:
    void TakeRecords();

    MemDebugDataElement* m_pDataArray = nullptr;
    uint32_t m_size = 0; // records in the array
    uint32_t m_wanted = 0; // records to take on the first hand-out
};
