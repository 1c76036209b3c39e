#pragma once

#include <algorithm>
#include <cstring>

#include "foundation/memory/managers/Heap.h"
#include "foundation/memory/debug/MemPoison.h"
#include "foundation/memory/debug/MemoryLibDebug.h"

// Two complete heaps joined: ordinary requests try the first, then the
// second; high-end requests the second, then the first. Frees and queries go
// to the heap that owns the address. No lock of its own: each member locks
// itself, so the out-of-memory callback runs with no heap lock held.
template <typename First, typename Second>
class Heap_Dual : public Heap {
public:
    virtual void OutOfMemoryCallback() {}

    void* Alloc(uint32_t size, bool allowToLeak) override
    {
        return Either(m_mem1Heap, m_mem2Heap, [&](Heap& h) { return h.Alloc(size, allowToLeak); });
    }
    void* Align(uint32_t size, eMemAlignment alignment, bool allowToLeak) override
    {
        return Either(m_mem1Heap, m_mem2Heap, [&](Heap& h) { return h.Align(size, alignment, allowToLeak); });
    }
    void* CustomAlign(uint32_t size, uint32_t alignment, bool allowToLeak) override
    {
        return Either(m_mem1Heap, m_mem2Heap, [&](Heap& h) { return h.CustomAlign(size, alignment, allowToLeak); });
    }
    void* AllocHigh(uint32_t size, bool allowToLeak) override
    {
        return Either(m_mem2Heap, m_mem1Heap, [&](Heap& h) { return h.AllocHigh(size, allowToLeak); });
    }
    void* AlignHigh(uint32_t size, eMemAlignment alignment, bool allowToLeak) override
    {
        return Either(m_mem2Heap, m_mem1Heap, [&](Heap& h) { return h.AlignHigh(size, alignment, allowToLeak); });
    }
    void* CustomAlignHigh(uint32_t size, uint32_t alignment, bool allowToLeak) override
    {
        return Either(m_mem2Heap, m_mem1Heap,
                      [&](Heap& h) { return h.CustomAlignHigh(size, alignment, allowToLeak); });
    }
    // An address neither heap owns comes back unchanged. A block that its
    // own heap cannot resize moves to the other heap, as an ordinary block of
    // the low end; when neither has room the result is null and p stays as
    // it was.
    void* Realloc(void* p, uint32_t size) override
    {
        MemoryLibDebug::StackTrace scope;
        Heap* owner = Owner(p);
        if (owner == nullptr)
            return p;
        void* result = owner->Realloc(p, size);
        if (result == nullptr)
            result = MoveToOther(*owner, p, size);
        if (result == nullptr)
            OutOfMemoryCallback();
        return result;
    }
    // An address neither heap owns is ignored.
    void Free(void* p) override
    {
        if (Heap* owner = Owner(p))
            owner->Free(p);
    }
    void IgnoreInLeakCheck(void* p) override
    {
        if (Heap* owner = Owner(p))
            owner->IgnoreInLeakCheck(p);
    }
    bool IsOurs(const void* p) override { return m_mem1Heap.IsOurs(p) || m_mem2Heap.IsOurs(p); }
    bool GetAllocationSize(const void* p, uint32_t* size) override
    {
        return m_mem1Heap.GetAllocationSize(p, size) || m_mem2Heap.GetAllocationSize(p, size);
    }
    uint32_t LargestFreeBlock() override
    {
        return std::max(m_mem1Heap.LargestFreeBlock(), m_mem2Heap.LargestFreeBlock());
    }
    void GetStats(HeapStats* stats) override
    {
        HeapStats a;
        HeapStats b;
        m_mem1Heap.GetStats(&a);
        m_mem2Heap.GetStats(&b);
        stats->m_totalUsed = a.m_totalUsed + b.m_totalUsed;
        stats->m_totalFree = a.m_totalFree + b.m_totalFree;
        stats->m_maxFree = std::max(a.m_maxFree, b.m_maxFree);
        stats->m_allocBlocks = a.m_allocBlocks + b.m_allocBlocks;
        stats->m_freeBlocks = a.m_freeBlocks + b.m_freeBlocks;
        stats->m_usedBlocks = a.m_usedBlocks + b.m_usedBlocks;
    }
    bool WalkHeap(HeapWalkBase& walker) override { return m_mem1Heap.WalkHeap(walker) && m_mem2Heap.WalkHeap(walker); }
    bool CheckLeaks(const MemoryLibDebug_LeakData& window) override
    {
        const bool first = m_mem1Heap.CheckLeaks(window);
        const bool second = m_mem2Heap.CheckLeaks(window);
        return first || second;
    }
    bool GetLeakInfo(const MemoryLibDebug_LeakData& window, HeapWalkBase& walker) override
    {
        const bool first = m_mem1Heap.GetLeakInfo(window, walker);
        const bool second = m_mem2Heap.GetLeakInfo(window, walker);
        return first || second;
    }
    void Dump() override
    {
        m_mem1Heap.Dump();
        m_mem2Heap.Dump();
    }

    First m_mem1Heap;
    Second m_mem2Heap;

private:
    Heap* Owner(const void* p)
    {
        if (m_mem1Heap.IsOurs(p))
            return &m_mem1Heap;
        if (m_mem2Heap.IsOurs(p))
            return &m_mem2Heap;
        return nullptr;
    }

    void* MoveToOther(Heap& owner, void* p, uint32_t size)
    {
        Heap& other = &owner == &m_mem1Heap ? static_cast<Heap&>(m_mem2Heap) : static_cast<Heap&>(m_mem1Heap);
        uint32_t usable = 0;
        owner.GetAllocationSize(p, &usable);
        void* moved = other.Alloc(size, false);
        if (moved == nullptr)
            return nullptr;
        MemUnpoison(p, usable); // copied whole, beyond what was asked for
        std::memcpy(moved, p, std::min(usable, size));
        owner.Free(p);
        return moved;
    }

    template <typename Call>
    void* Either(Heap& first, Heap& second, Call&& call)
    {
        MemoryLibDebug::StackTrace scope;
        void* p = call(first);
        if (p == nullptr)
            p = call(second);
        if (p == nullptr)
            OutOfMemoryCallback();
        return p;
    }
};
