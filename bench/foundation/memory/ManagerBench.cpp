// Each memory manager on its own, over a range of its own, against the C
// library on the trace that suits it.

#include "AgainstMalloc.h"
#include "ArenaRange.h"
#include "foundation/memory/managers/MemoryManager_Block.h"
#include "foundation/memory/managers/MemoryManager_FasterList.h"
#include "foundation/memory/managers/MemoryManager_SmallBlock.h"
#include "foundation/memory/managers/MemoryManager_TinyList.h"

namespace {

// Each adapter below puts one manager over an ArenaRange and offers it as alloc, aligned, realloc
// and free, the calls through which RunAgainstMalloc replays a trace. A benchmark builds a fresh
// adapter, so its manager starts empty, while the traces are built once and reused. Every adapter
// declares its range before its manager or pointer, and binds the manager in the constructor body,
// once the memory exists. kSlots caps the live blocks of the random traces, and the pools are
// sized from that cap.
constexpr uint32_t kSlots = 2048;

const Trace& GeneralTrace()
{
    static const Trace trace = RandomTrace(kSlots, 100000, 1, 1, 2048);
    return trace;
}

const Trace& SmallTrace()
{
    static const Trace trace = RandomTrace(kSlots, 100000, 2, 1, 128);
    return trace;
}

const Trace& FixedTrace()
{
    // Equal bounds make every request exactly 24 bytes, the block size PoolAllocator binds.
    static const Trace trace = RandomTrace(kSlots, 100000, 3, 24, 24);
    return trace;
}

// The list manager must live in the arena: its headers link to its sentinel.
class ListAllocator {
public:
    explicit ListAllocator(uint32_t range) : m_memory(range + 256)
    {
        // The manager object has the first 256 bytes to itself and the range it hands out starts
        // after them, hence range + 256 above. An object larger than that would overlap its own
        // blocks.
        m_list = new (m_memory.Get()) MemoryManager_FasterList("Bench", "Main");
        m_list->Bind(static_cast<uint8_t*>(m_memory.Get()) + 256, range);
    }
    // Placement new needs this explicit destructor call; m_memory is destroyed after it, so the
    // manager's storage is still there.
    ~ListAllocator() { m_list->~MemoryManager_FasterList(); }

    void* alloc(uint32_t size) { return m_list->AllocLow(size); }
    void* aligned(uint32_t size, uint32_t alignment) { return m_list->CustomAlignLow(size, alignment); }
    void* realloc(void* p, uint32_t size) { return m_list->Realloc(p, size); }
    void free(void* p) { m_list->Free(p); }

private:
    ArenaRange m_memory;
    MemoryManager_FasterList* m_list;
};

void BM_FasterList(benchmark::State& state)
{
    // At most 2048 live blocks of 2048 bytes are 4 MiB, so 16 MiB leaves room for headers and
    // fragmentation.
    ListAllocator list(16u << 20);
    RunAgainstMalloc(state, GeneralTrace(), list);
}

void BM_FasterListMixed(benchmark::State& state)
{
    static const Trace trace = MixedTrace();
    // The medium blocks can reach 512 x 64 KiB = 32 MiB; the rest is for the small long-lived
    // ones, headers, alignment gaps and fragmentation.
    ListAllocator list(40u << 20);
    RunAgainstMalloc(state, trace, list, 256);
}

// Every class has 2048 blocks, one per trace slot, so even a trace whose live blocks all fell into
// one class would fit. The largest class, 128, is also SmallTrace's largest request.
class SmallBlockAllocator {
public:
    // The first bank's classes, with room for the whole trace.
    SmallBlockAllocator()
        : m_classes{{4, 2048, 4},   {8, 2048, 8},   {16, 2048, 16}, {32, 2048, 32}, {48, 2048, 32},
                    {64, 2048, 32}, {80, 2048, 32}, {96, 2048, 32}, {128, 2048, 32}},
          m_memory(PoolBytes(m_classes))
    {
        m_smb.Bind(m_memory.Get(), m_classes, std::size(m_classes));
    }

    void* alloc(uint32_t size) { return m_smb.AllocLow(size); }
    void* aligned(uint32_t size, uint32_t alignment) { return m_smb.CustomAlignLow(size, alignment); }
    void* realloc(void*, uint32_t) { return nullptr; } // small blocks are resized by their heap
    void free(void* p) { m_smb.Free(p); }

private:
    // Static because it runs in the initialiser list, before the object is complete.
    static uint32_t PoolBytes(const MemoryManager_SmallBlockElement (&classes)[9])
    {
        uint32_t size = 0;
        uint32_t alignment = 0;
        MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(classes, std::size(classes), &size, &alignment);
        return size;
    }

    // Must stay ahead of m_memory: members are initialised in declaration order, and PoolBytes
    // reads these classes to size the range.
    MemoryManager_SmallBlockElement m_classes[9];
    ArenaRange m_memory;
    MemoryManager_SmallBlock m_smb{"Bench", "SMB"};
};

void BM_SmallBlock(benchmark::State& state)
{
    SmallBlockAllocator smb;
    RunAgainstMalloc(state, SmallTrace(), smb);
}

class TinyAllocator {
public:
    explicit TinyAllocator(uint32_t range) : m_memory(range) { m_tiny.Bind(m_memory.Get(), range); }

    void* alloc(uint32_t size) { return m_tiny.AllocLow(size); }
    void* aligned(uint32_t size, uint32_t alignment) { return m_tiny.CustomAlignLow(size, alignment); }
    void* realloc(void* p, uint32_t size) { return m_tiny.Realloc(p, size); }
    void free(void* p) { m_tiny.Free(p); }

private:
    ArenaRange m_memory;
    MemoryManager_TinyList m_tiny{"Bench", "Main"};
};

void BM_TinyList(benchmark::State& state)
{
    TinyAllocator tiny(4u << 20);
    RunAgainstMalloc(state, SmallTrace(), tiny);
}

class PoolAllocator {
public:
    PoolAllocator() : m_memory(24 * kSlots)
    {
        // The second argument is the end of the range, one past the last block: 24 x 2048 = 49,152
        // bytes from the start. Range, block size and count must change together.
        m_pool.Bind(m_memory.Get(), static_cast<uint8_t*>(m_memory.Get()) + 24 * kSlots, 24, kSlots);
    }

    void* alloc(uint32_t size) { return m_pool.Alloc(size); }
    // FixedTrace holds only kAlloc and kFree ops, so its replay has no aligned request or resize
    // to make.
    void* aligned(uint32_t, uint32_t) { return nullptr; }
    void* realloc(void*, uint32_t) { return nullptr; }
    void free(void* p) { m_pool.Free(p); }

private:
    ArenaRange m_memory;
    MemoryManager_Block m_pool;
};

void BM_BlockPool(benchmark::State& state)
{
    PoolAllocator pool;
    RunAgainstMalloc(state, FixedTrace(), pool);
}

BENCHMARK(BM_FasterList)->Apply(AgainstMallocSettings);
BENCHMARK(BM_FasterListMixed)->Apply(AgainstMallocSettings);
BENCHMARK(BM_SmallBlock)->Apply(AgainstMallocSettings);
BENCHMARK(BM_TinyList)->Apply(AgainstMallocSettings);
BENCHMARK(BM_BlockPool)->Apply(AgainstMallocSettings);

} // namespace
