#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class XoAL0_Heap;

// The audio library's two memory pools: A holds data (objects, definitions,
// tables), B sample memory. 0 is pool A, any other value pool B.
enum XoAllocationPool : uint32_t {
    XoAllocationPool_A = 0,
    XoAllocationPool_B = 1,
};

// Every heap by name hash, and the current heap of each pool. All static:
// the library has one set of heaps.
class XoAL0_HeapManager {
public:
    // Makes an empty table for `maxHeaps` heaps (dropping any earlier one
    // and the current heaps; inactive). 1 when the table cannot be had.
    static uint32_t Init(uint32_t maxHeaps);
    static uint32_t AddHeap(XoAL0_Heap* heap); // 1 when the table is full

    // A block from the pool's current heap; null without one. A block that
    // does not fit is reported by the heap and tells the game.
    static void* AllocPoolA(uint32_t size, uint32_t alignment);
    static void* AllocPoolB(uint32_t size, uint32_t alignment);

    static uint32_t ClearHeap(uint32_t nameHash); // 1 when unknown or locked
    static uint32_t LockCurrentHeaps();           // 1 when either already was
    static uint32_t UnlockCurrentHeaps();         // 1 when either already was
    static uint32_t GetHeapTotalSize(uint32_t nameHash);    // 0 when unknown
    static uint8_t* GetHeapBaseAddress(uint32_t nameHash);  // null when unknown
    static XoAL0_Heap* GetHeap(uint32_t nameHash);          // null when unknown

    // An unknown hash or a null heap leaves the pool without a heap: 1.
    static uint32_t SetPoolAHeap(uint32_t nameHash);
    static uint32_t SetPoolBHeap(uint32_t nameHash);
    static uint32_t SetPoolAHeap(XoAL0_Heap* heap);
    static uint32_t SetPoolBHeap(XoAL0_Heap* heap);
    static XoAL0_Heap* GetPoolAHeap() { return m_PoolA; }
    static XoAL0_Heap* GetPoolBHeap() { return m_PoolB; }
    static bool IsCurrentHeap(const XoAL0_Heap* heap);

    static void SetActive(bool active) { m_Active = active; }
    static bool IsActive() { return m_Active; }
    // Whether the allocator serves the game's main heap: while the manager
    // is inactive or an XoAL0_MainHeapScope is open.
    static bool UsesMainHeap() { return !m_Active || m_MainHeapScopes > 0; }

    // True when `block` lies inside a registered heap's memory.
    static bool IsInAudioHeap(const void* block);
    // The registered heap whose memory holds `block`; null when none does.
    static XoAL0_Heap* FindHeapHolding(const void* block);

    static void OutputReportAllHeaps();
    static void OutputReportAllHeapsToScreen(int32_t firstRow);

private:
    static XoAL0_Heap* Find(uint32_t nameHash);
    static void* AllocFrom(XoAL0_Heap* heap, uint32_t size, uint32_t alignment, bool isData);

    static XoAL0_Heap** m_HeapTable;
    static uint32_t m_HeapCountMax;
    static uint32_t m_HeapCount;
    static XoAL0_Heap* m_PoolA;
    static XoAL0_Heap* m_PoolB;
    static bool m_Active;
    static uint32_t m_MainHeapScopes;
    friend class XoAL0_MainHeapScope;
};

// While one is open the library's allocator takes its blocks from the game's
// main heap, whatever heap is current: for data that must outlive a heap
// clear, owned by whoever made it and given back with XoAL0_Release.
class XoAL0_MainHeapScope {
public:
    XoAL0_MainHeapScope() { ++XoAL0_HeapManager::m_MainHeapScopes; }
    ~XoAL0_MainHeapScope() { --XoAL0_HeapManager::m_MainHeapScopes; }
    XoAL0_MainHeapScope(const XoAL0_MainHeapScope&) = delete;
    XoAL0_MainHeapScope& operator=(const XoAL0_MainHeapScope&) = delete;
};

// Every allocation is printed while set.
extern bool g_DebugAudioAlloc;
// The alignment the start-up asks of sample memory (32 until then). Pool-B
// blocks stay on 32-byte boundaries whatever it says: the mixer's sample
// data needs them.
extern uint16_t g_XoAudio_SRAM_Alignment;

// The library's allocator: `size` x `count` bytes from `pool`'s current heap
// (pool A on `alignment`, pool B on 32 bytes), or from the game's main heap
// while the heap manager is not active or a main-heap scope is open. Null
// when the product does not fit 32 bits or the memory cannot be had.
void* XoAL0_Allocate(std::size_t size, uint32_t count, XoAllocationPool pool, uint32_t alignment);

// `count` value-initialised elements (list slots, nodes, tables) through the
// library's allocator; null when they cannot be had. Their memory goes back
// with XoAL0_Release, so they need no destructor.
template <typename T>
T* XoAL0_NewArray(uint32_t count, XoAllocationPool pool, uint32_t alignment)
{
    static_assert(std::is_trivially_destructible_v<T>);
    // Never below the type's own alignment: the host's pointers are wider
    // than the console's.
    if (alignment < alignof(T))
        alignment = alignof(T);
    auto* items = static_cast<T*>(XoAL0_Allocate(sizeof(T), count, pool, alignment));
    if (items != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            new (items + i) T{};
    return items;
}

// Gives a block of the allocator back: main-heap blocks to the main heap;
// blocks inside an audio heap stay until the heap is cleared.
void XoAL0_Release(void* block);
// The same for a block of `size` bytes, which its audio heap takes back
// when it is the last one the heap handed out.
void XoAL0_ReleaseBlock(void* block, uint32_t size);
