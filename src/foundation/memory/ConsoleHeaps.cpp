#include "foundation/memory/ConsoleHeaps.h"

#include <algorithm>
#include <new>

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "foundation/memory/debug/MemPoison.h"
#include "platform/os/OSArena.h"
#include "platform/os/OSReport.h"

// Everything here is constant-initialised: the set-up can run before main,
// before any dynamic initialiser of this file.
constinit void* g_WiiInitMem1Lo = nullptr;
constinit void* g_WiiInitMem1Hi = nullptr;
constinit uint32_t g_WiiMem1Size = 0;
constinit uint8_t* g_u8pMem1Start = nullptr;
constinit void* g_WiiInitMem2Lo = nullptr;
constinit void* g_WiiInitMem2Hi = nullptr;
constinit uint32_t g_WiiMem2Size = 0;
constinit uint8_t* g_u8pMem2Start = nullptr;
constinit MEMAllocator MemAllocator1{};
constinit MEMAllocator MemAllocator2{};
constinit cMainHeap* g_pMainHeapWii = nullptr;
constinit cDebugHeap* g_pDebugHeapWii = nullptr;

namespace {

using Element = MemoryManager_SmallBlockElement;

constexpr uint32_t kGranule = 32;
// A first block of this size shows where the expanded heap's blocks start.
constexpr uint32_t kProbeSize = 0x800000;

template <size_t N>
struct ClassStorage {
    alignas(Element) unsigned char bytes[N * sizeof(Element)];
};
constinit ClassStorage<std::size(kMem1SizeClasses)> s_mem1Classes{};
constinit ClassStorage<std::size(kMem2SizeClasses)> s_mem2Classes{};

// The heaps and the annotation manager live in static storage of their own
// that the lists' headers can link to by arena address. It is taken from the
// low end of the MEM1 arena before the arenas are claimed, where the
// program's own static data lay on the console.
struct HeapStorage {
    alignas(cDebugHeap) unsigned char debugHeap[sizeof(cDebugHeap)];
    alignas(cMainHeap) unsigned char mainHeap[sizeof(cMainHeap)];
    alignas(MemoryLibDebug::MemDebugDataManagerMT) unsigned char annotations[sizeof(
        MemoryLibDebug::MemDebugDataManagerMT)];
};

uintptr_t RoundUp(const void* p) { return (reinterpret_cast<uintptr_t>(p) + kGranule - 1) & ~uintptr_t{kGranule - 1}; }
uintptr_t RoundDown(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~uintptr_t{kGranule - 1}; }

HeapStorage* TakeHeapStorage()
{
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(OSGetMEM1ArenaLo()) + alignof(HeapStorage) - 1) &
                         ~uintptr_t{alignof(HeapStorage) - 1};
    KART_ASSERT(lo + sizeof(HeapStorage) <= reinterpret_cast<uintptr_t>(OSGetMEM1ArenaHi()));
    OSSetMEM1ArenaLo(reinterpret_cast<void*>(lo + sizeof(HeapStorage)));
    return reinterpret_cast<HeapStorage*>(lo);
}

struct Bank {
    void* (*getLo)();
    void* (*getHi)();
    void (*setLo)(void*);
    const char* panicMessage;
    void** initLo;
    void** initHi;
    uint32_t* size;
    uint8_t** start;
    MEMAllocator* allocator;
};

const Bank kBanks[] = {
    {OSGetMEM1ArenaLo, OSGetMEM1ArenaHi, OSSetMEM1ArenaLo, "MEM1 heap allocation error.\n", &g_WiiInitMem1Lo,
     &g_WiiInitMem1Hi, &g_WiiMem1Size, &g_u8pMem1Start, &MemAllocator1},
    {OSGetMEM2ArenaLo, OSGetMEM2ArenaHi, OSSetMEM2ArenaLo, "MEM2 heap allocation error.\n", &g_WiiInitMem2Lo,
     &g_WiiInitMem2Hi, &g_WiiMem2Size, &g_u8pMem2Start, &MemAllocator2},
};

// Claims a whole arena and hands all it can use out as one 32-aligned block
// whose size is a multiple of 32.
void TakeArena(const Bank& bank)
{
    auto* lo = reinterpret_cast<uint8_t*>(RoundUp(bank.getLo()));
    auto* hi = reinterpret_cast<uint8_t*>(RoundDown(bank.getHi()));
    *bank.initLo = lo;
    *bank.initHi = hi;
    *bank.size = static_cast<uint32_t>(hi - lo);
    MemShadowInHugePages(lo, *bank.size);
    MemScanForLeaks(lo, *bank.size);
    MEMHeapHandle heap = MEMCreateExpHeapEx(lo, *bank.size, 0);
    if (heap == nullptr)
        OSPanic("MemoryWii", __LINE__, "%s", bank.panicMessage);
    bank.setLo(hi);
    MEMInitAllocatorForExpHeap(bank.allocator, heap, kGranule);
    // A bank smaller than the probe is probed with one granule instead.
    void* probe = MEMAllocFromAllocator(bank.allocator, kProbeSize);
    if (probe == nullptr)
        probe = MEMAllocFromAllocator(bank.allocator, kGranule);
    if (probe == nullptr)
        OSPanic("MemoryWii", __LINE__, "%s", bank.panicMessage);
    MEMFreeToAllocator(bank.allocator, probe);
    const uint32_t size = static_cast<uint32_t>(hi - static_cast<uint8_t*>(probe)) & ~(kGranule - 1);
    *bank.start = static_cast<uint8_t*>(MEMAllocFromAllocator(bank.allocator, size));
    if (*bank.start == nullptr)
        OSPanic("MemoryWii", __LINE__, "%s", bank.panicMessage);
    *bank.size = size;
}

} // namespace

cBankHeap::cBankHeap(const char* heapName, const uint32_t (*rows)[3], uint32_t rowCount, void* classStorage)
    : Heap_ListSmbCombined(heapName, "Main", "SMB"), m_pRows(rows), m_rowCount(rowCount), m_pClassStorage(classStorage)
{
}

void cBankHeap::Init(void* start, uint32_t size)
{
    if (m_pClasses == nullptr) {
        m_pClasses = static_cast<Element*>(m_pClassStorage);
        for (uint32_t i = 0; i < m_rowCount; ++i)
            new (&m_pClasses[i]) Element(m_pRows[i][0], m_pRows[i][1], m_pRows[i][2]);
    }
    MemoryLibDebug::PushDebugAnnotation("Small Block Allocations");
    m_initialised = true;
    Changed();
    m_mainManager.Bind(start, size);
    uint32_t poolBytes = 0;
    uint32_t poolAlignment = 0;
    MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(m_pClasses, m_rowCount, &poolBytes, &poolAlignment);
    void* pools = m_mainManager.CustomAlignLow(poolBytes, poolAlignment);
    // A bank too small for its pools (a small bank chosen through the
    // environment) runs without small blocks: every request goes to the list.
    if (pools != nullptr)
        m_smallBlocks.Bind(pools, m_pClasses, m_rowCount);
    else
        DebugTTYPrint(tty::kSystem, "%s: no room for the small-block pools\n", m_smallBlocks.GetHeapName());
    DebugableMemManagerBase::AddManager(&m_smallBlocks);
    DebugableMemManagerBase::AddManager(&m_mainManager);
    MemoryLibDebug::PopDebugAnnotation();
}

cMem1Heap::cMem1Heap() : cBankHeap("Mem1Heap", kMem1SizeClasses, std::size(kMem1SizeClasses), s_mem1Classes.bytes)
{
}

cMem2Heap::cMem2Heap() : cBankHeap("Mem2Heap", kMem2SizeClasses, std::size(kMem2SizeClasses), s_mem2Classes.bytes)
{
}

void cMainHeap::OutOfMemoryCallback() { InteractiveHeapDump(); }

void cDebugHeap::Bind(void* start, uint32_t size) { m_mainManager.Bind(start, size); }

DebugHeapPlace PlaceDebugHeap(uint32_t mem2Size)
{
    constexpr uint32_t kLargeBank = 0x7200000; // 114 MiB
    constexpr uint32_t kLargeBankOffset = 0x6a00000; // 106 MiB
    constexpr uint32_t kSize = 0x800000; // 8 MiB
    if (mem2Size >= kLargeBank)
        return {kLargeBankOffset, mem2Size - kLargeBankOffset};
    if (mem2Size >= 2 * kSize)
        return {mem2Size - kSize, kSize};
    const uint32_t quarter = (mem2Size / 4) & ~(kGranule - 1);
    return {mem2Size - quarter, quarter};
}

void InitWiiMemory()
{
    static bool s_taken = false;
    if (s_taken)
        return;
    s_taken = true;
    for (const Bank& bank : kBanks)
        TakeArena(bank);
}

// The set-up runs inside the program's first allocation, before any other
// thread exists, and takes no lock. Nothing it calls may allocate from the
// main heap.
Heap* MainHeap()
{
    if (g_pMainHeapWii != nullptr)
        return g_pMainHeapWii;
    static bool s_settingUp = false;
    KART_ASSERT(!s_settingUp);
    s_settingUp = true;

    HeapStorage* storage = TakeHeapStorage();
    InitWiiMemory();

    const DebugHeapPlace debug = PlaceDebugHeap(g_WiiMem2Size);
    auto* debugHeap = new (storage->debugHeap) cDebugHeap();
    debugHeap->Init();
    debugHeap->Bind(g_u8pMem2Start + debug.offset, debug.size);
    g_pDebugHeapWii = debugHeap;
    g_pDebugHeap = debugHeap;

    auto* mainHeap = new (storage->mainHeap) cMainHeap();
    g_pMainHeapWii = mainHeap;

    g_pAnnoataionData = new (storage->annotations) MemoryLibDebug::MemDebugDataManagerMT();

    mainHeap->m_mem1Heap.Init(g_u8pMem1Start, g_WiiMem1Size);
    mainHeap->m_mem2Heap.Init(g_u8pMem2Start, debug.offset);
    s_settingUp = false;
    return mainHeap;
}
