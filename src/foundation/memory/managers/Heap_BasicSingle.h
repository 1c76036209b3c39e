/*
 * Adapts a manager with separate low-end and high-end calls to the Heap interface. The six
 * allocation entry points differ only in the manager call they wrap in a lambda; Allocate supplies
 * the shared order of scope, lock, set-up, call and leak mark. Realloc and Dump run the set-up
 * step themselves, while Free, the queries and the walks go to the manager without it.
 */
#pragma once

#include "foundation/memory/managers/Heap.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "foundation/memory/VornMutex.h"

// One manager behind a lock. Every operation that reaches the manager holds
// the lock; allocations also hold a call-stack capture scope. No operation
// calls an out-of-memory callback: failure is a null result.
template <typename Manager, typename Lock>
class Heap_BasicSingle : public Heap {
public:
    // Set-up cannot happen here: Init is pure virtual and the derived part does not exist yet.
    Heap_BasicSingle(const char* heapName, const char* managerName) : m_mainManager(heapName, managerName) {}

    // Called by the first operation that finds the heap not yet set up.
    virtual void Init() = 0;

    void* Alloc(uint32_t size, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_mainManager.AllocLow(size); });
    }
    // The alignment stays a mask: 16 bytes arrives as 0xf here but as 16 in CustomAlign, and
    // neither is converted on the way to the manager.
    void* Align(uint32_t size, eMemAlignment alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_mainManager.AlignLow(size, alignment); });
    }
    void* CustomAlign(uint32_t size, uint32_t alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_mainManager.CustomAlignLow(size, alignment); });
    }
    void* AllocHigh(uint32_t size, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_mainManager.AllocHigh(size); });
    }
    void* AlignHigh(uint32_t size, eMemAlignment alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_mainManager.AlignHigh(size, alignment); });
    }
    void* CustomAlignHigh(uint32_t size, uint32_t alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_mainManager.CustomAlignHigh(size, alignment); });
    }
    void* Realloc(void* p, uint32_t size) override
    {
        MemoryLibDebug::StackTrace scope;
        ScopedLock<Lock> lock(m_mutex);
        SetUp();
        return m_mainManager.Realloc(p, size);
    }
    void Free(void* p) override
    {
        ScopedLock<Lock> lock(m_mutex);
        m_mainManager.Free(p);
    }
    bool IsOurs(const void* p) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.IsOurs(p);
    }
    bool GetAllocationSize(const void* p, uint32_t* size) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.GetAllocationSize(p, size);
    }
    uint32_t LargestFreeBlock() override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.LargestFreeBlock();
    }
    void GetStats(HeapStats* stats) override
    {
        ScopedLock<Lock> lock(m_mutex);
        m_mainManager.GetStats(stats);
    }
    // The walker's callbacks run with m_mutex held, so one that calls back into this heap locks it
    // again on the same thread.
    bool WalkHeap(HeapWalkBase& walker) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.WalkHeap(walker);
    }
    bool CheckLeaks(const MemoryLibDebug_LeakData& window) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.CheckLeaksHandler(window.leakStart, window.leakEnd);
    }
    bool GetLeakInfo(const MemoryLibDebug_LeakData& window, HeapWalkBase& walker) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.GetLeakInfoHandler(walker, window.leakStart, window.leakEnd);
    }
    void IgnoreInLeakCheck(void* p) override
    {
        ScopedLock<Lock> lock(m_mutex);
        // The address comes from the caller, so ownership is tested first; Allocate skips the test
        // because its block has just come from the manager.
        if (m_mainManager.IsOurs(p))
            m_mainManager.IgnoreInLeakCheck(p);
    }
    void Dump() override
    {
        ScopedLock<Lock> lock(m_mutex);
        SetUp();
        m_mainManager.Dump();
    }

protected:
    // Only read in this class: the derived Init has to set it, or Init runs again on the next
    // allocation, Realloc or Dump.
    bool m_initialised = false;
    Manager m_mainManager;
    Lock m_mutex;

private:
    // Call with m_mutex held, so that two threads making the first request cannot both enter Init.
    void SetUp()
    {
        if (!m_initialised)
            Init();
    }

    template <typename ManagerCall>
    void* Allocate(bool allowToLeak, ManagerCall&& call)
    {
        MemoryLibDebug::StackTrace scope;
        ScopedLock<Lock> lock(m_mutex);
        SetUp();
        void* p = call();
        // Marked under the same lock as the allocation, so a leak check through this heap never
        // sees the block unmarked.
        if (allowToLeak && p != nullptr)
            m_mainManager.IgnoreInLeakCheck(p);
        return p;
    }
};
