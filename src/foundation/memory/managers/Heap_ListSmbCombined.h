#pragma once

#include <algorithm>
#include <cstring>

#include "foundation/memory/managers/Heap.h"
#include "foundation/memory/debug/MemPoison.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "foundation/memory/VornMutex.h"

// A small-block manager in front of a list manager, behind one lock: small
// requests are offered to the size classes first, and whatever they refuse
// goes to the list manager. The pools themselves are one block of the list
// manager. When both refuse, the out-of-memory callback runs after the lock
// has been released. The statistics walk every block: they are kept until
// the heap next changes, so that sampling an idle heap costs nothing.
template <typename ListManager, typename SmallManager, typename Lock>
class Heap_ListSmbCombined : public Heap {
public:
    Heap_ListSmbCombined(const char* heapName, const char* listName, const char* smallName)
        : m_mainManager(heapName, listName), m_smallBlocks(heapName, smallName)
    {
    }

    // Called by the first operation that finds the heap not yet set up.
    virtual void Init() = 0;
    virtual void OutOfMemoryCallback() {}

    void* Alloc(uint32_t size, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_smallBlocks.AllocLow(size); },
                        [&] { return m_mainManager.AllocLow(size); });
    }
    // Small blocks come from the pools whichever end is asked for.
    void* AllocHigh(uint32_t size, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_smallBlocks.AllocLow(size); },
                        [&] { return m_mainManager.AllocHigh(size); });
    }
    void* Align(uint32_t size, eMemAlignment alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_smallBlocks.CustomAlignLow(size, alignment + 1); },
                        [&] { return m_mainManager.AlignLow(size, alignment); });
    }
    void* AlignHigh(uint32_t size, eMemAlignment alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_smallBlocks.CustomAlignLow(size, alignment + 1); },
                        [&] { return m_mainManager.AlignHigh(size, alignment); });
    }
    void* CustomAlign(uint32_t size, uint32_t alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_smallBlocks.CustomAlignLow(size, alignment); },
                        [&] { return m_mainManager.CustomAlignLow(size, alignment); });
    }
    void* CustomAlignHigh(uint32_t size, uint32_t alignment, bool allowToLeak) override
    {
        return Allocate(allowToLeak, [&] { return m_smallBlocks.CustomAlignLow(size, alignment); },
                        [&] { return m_mainManager.CustomAlignHigh(size, alignment); });
    }

    // A small block is kept while it is larger than the new size; otherwise
    // it moves (with its whole class size copied). Anything else is the list
    // manager's resize. A null result leaves p allocated and unchanged.
    void* Realloc(void* p, uint32_t size) override
    {
        MemoryLibDebug::StackTrace scope;
        void* result;
        {
            ScopedLock<Lock> lock(m_mutex);
            SetUp();
            uint32_t blockSize = 0;
            if (m_smallBlocks.GetAllocationSize(p, &blockSize)) {
                if (blockSize > size) {
                    MemExpose(p, blockSize, size);
                    return p;
                }
                result = Alloc(size, false);
                if (result != nullptr) {
                    MemUnpoison(p, blockSize);
                    std::memcpy(result, p, blockSize);
                    m_smallBlocks.Free(p);
                }
            } else {
                result = m_mainManager.Realloc(p, size);
            }
            Changed();
        }
        if (result == nullptr)
            OutOfMemoryCallback();
        return result;
    }
    void Free(void* p) override
    {
        MemoryLibDebug::StackTrace scope;
        ScopedLock<Lock> lock(m_mutex);
        SetUp();
        Changed();
        if (!m_smallBlocks.Free(p))
            m_mainManager.Free(p);
    }
    // The ranges are fixed when the heap is bound, before other threads use
    // it, so this takes no lock: the dual heap asks it on every free.
    bool IsOurs(const void* p) override { return m_smallBlocks.IsASmallMemoryBlock(p) || m_mainManager.IsOurs(p); }
    bool GetAllocationSize(const void* p, uint32_t* size) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_smallBlocks.GetAllocationSize(p, size) || m_mainManager.GetAllocationSize(p, size);
    }
    uint32_t LargestFreeBlock() override
    {
        ScopedLock<Lock> lock(m_mutex);
        return std::max(m_smallBlocks.LargestFreeBlock(), m_mainManager.LargestFreeBlock());
    }
    // The pools are one allocated block of the list manager, so their free
    // bytes move from used to free.
    void GetStats(HeapStats* stats) override
    {
        ScopedLock<Lock> lock(m_mutex);
        if (!m_statsKept) {
            HeapStats s;
            HeapStats l;
            m_smallBlocks.GetStats(&s);
            m_mainManager.GetStats(&l);
            m_stats.m_totalUsed = l.m_totalUsed - s.m_totalFree;
            m_stats.m_totalFree = l.m_totalFree + s.m_totalFree;
            m_stats.m_maxFree = std::max(s.m_maxFree, l.m_maxFree);
            m_stats.m_allocBlocks = s.m_allocBlocks + l.m_allocBlocks;
            m_stats.m_freeBlocks = s.m_freeBlocks + l.m_freeBlocks;
            m_stats.m_usedBlocks = s.m_usedBlocks + l.m_usedBlocks;
            m_statsKept = true;
        }
        *stats = m_stats;
    }
    uint32_t UsedBytes() override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_mainManager.UsedBytes() - m_smallBlocks.FreeBytes();
    }
    bool WalkHeap(HeapWalkBase& walker) override
    {
        ScopedLock<Lock> lock(m_mutex);
        return m_smallBlocks.WalkHeap(walker) && m_mainManager.WalkHeap(walker);
    }
    bool CheckLeaks(const MemoryLibDebug_LeakData& window) override
    {
        ScopedLock<Lock> lock(m_mutex);
        const bool small = m_smallBlocks.CheckLeaksHandler(window.leakStart, window.leakEnd);
        const bool list = m_mainManager.CheckLeaksHandler(window.leakStart, window.leakEnd);
        return small || list;
    }
    bool GetLeakInfo(const MemoryLibDebug_LeakData& window, HeapWalkBase& walker) override
    {
        ScopedLock<Lock> lock(m_mutex);
        const bool small = m_smallBlocks.GetLeakInfoHandler(walker, window.leakStart, window.leakEnd);
        const bool list = m_mainManager.GetLeakInfoHandler(walker, window.leakStart, window.leakEnd);
        return small || list;
    }
    void IgnoreInLeakCheck(void* p) override
    {
        ScopedLock<Lock> lock(m_mutex);
        LeakMark(p);
    }
    void Dump() override
    {
        ScopedLock<Lock> lock(m_mutex);
        SetUp();
        m_smallBlocks.Dump();
        m_mainManager.Dump();
    }

protected:
    // Whatever changes the managers' blocks calls this, under the lock.
    void Changed() { m_statsKept = false; }

    bool m_initialised = false;
    ListManager m_mainManager;
    SmallManager m_smallBlocks;
    Lock m_mutex;

private:
    void SetUp()
    {
        if (!m_initialised)
            Init();
    }

    void LeakMark(void* p)
    {
        if (m_smallBlocks.IsASmallMemoryBlock(p))
            m_smallBlocks.IgnoreInLeakCheck(p);
        else if (m_mainManager.IsOurs(p))
            m_mainManager.IgnoreInLeakCheck(p);
    }

    template <typename SmallCall, typename ListCall>
    void* Allocate(bool allowToLeak, SmallCall&& small, ListCall&& list)
    {
        MemoryLibDebug::StackTrace scope;
        void* p;
        {
            ScopedLock<Lock> lock(m_mutex);
            SetUp();
            Changed();
            p = small();
            if (p == nullptr)
                p = list();
            if (allowToLeak && p != nullptr)
                LeakMark(p);
        }
        if (p == nullptr)
            OutOfMemoryCallback();
        return p;
    }

    HeapStats m_stats;
    bool m_statsKept = false;
};
