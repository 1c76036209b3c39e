#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/memory/managers/Heap.h"

// Base of every memory manager: its names, its place in the global manager
// list that the heap views read, and the global allocation clock.
class DebugableMemManagerBase {
public:
    DebugableMemManagerBase(const char* heapName, const char* managerName)
        : m_pHeapName(heapName), m_pManagerName(managerName)
    {
    }
    DebugableMemManagerBase(const DebugableMemManagerBase&) = delete;
    DebugableMemManagerBase& operator=(const DebugableMemManagerBase&) = delete;

    // True when a block allocated in [leakStart, leakEnd) is still allocated
    // and not excluded.
    virtual bool CheckLeaksHandler(uint32_t /*leakStart*/, uint32_t /*leakEnd*/) { return false; }
    // Reports each such block to the walker; true when any was reported.
    virtual bool GetLeakInfoHandler(HeapWalkBase& /*walker*/, uint32_t /*leakStart*/, uint32_t /*leakEnd*/)
    {
        return false;
    }
    virtual void IgnoreInLeakCheck(void* /*p*/) {}
    virtual void GetStats(HeapStats* stats) = 0;
    // False when the walker stopped the walk.
    virtual bool WalkHeap(HeapWalkBase& walker) = 0;
    // True when the manager's structure is consistent; a failure also breaks
    // into the debugger (MemDebugBreak).
    virtual bool FullSanityCheck() = 0;
    virtual ~DebugableMemManagerBase() = default;

    const char* GetHeapName() const { return m_pHeapName; }
    const char* GetManagerName() const { return m_pManagerName; }

    // Registered once, when the manager's heap is set up, and never removed.
    // The list is built before any other thread allocates, so it is not locked.
    static void AddManager(DebugableMemManagerBase* manager);
    static uint32_t GetManagerCount();
    // Registration order; null past the end.
    static DebugableMemManagerBase* GetManager(uint32_t index);

    // Every allocation of the list and small-block managers reads the clock as
    // its allocation time and advances it by one. Heaps of both banks tick it
    // under different locks, hence atomic.
    static uint32_t NextAllocTime() { return m_sAllocTime.fetch_add(1, std::memory_order_relaxed); }
    static uint32_t CurrentAllocTime() { return m_sAllocTime.load(std::memory_order_relaxed); }

private:
    DebugableMemManagerBase* m_pNextDebuggableManager = nullptr;
    const char* m_pHeapName;
    const char* m_pManagerName;

    static DebugableMemManagerBase* ms_pFirstManager;
    static std::atomic<uint32_t> m_sAllocTime;
};
