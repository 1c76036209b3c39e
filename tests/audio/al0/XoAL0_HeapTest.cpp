/*
 * Checks the audio library's heaps, which hand out memory by moving a next pointer up through one
 * block, and the manager that finds heaps by name hash and holds a current one for pool A and for
 * pool B. A heap must be in the manager's table before it can be chosen by name. The allocator
 * serves from the main heap until SetActive, then from the pools' current heaps. Space returns by
 * clearing a whole heap or giving back its last block. Status calls return 0 for success and 1 for
 * refusal.
 */
#include "audio/al0/XoAL0_Heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AudioHeapFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Object.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/debug/MemDebugBreak.h"
#include "platform/os/HostArena.h"

namespace {

using XoAL0_HeapTest = AudioHeapFixture;

TEST_F(XoAL0_HeapTest, ABlockMayEndExactlyAtTheHeapsEndButNotPastIt)
{
    XoAL0_Heap full(Memory(4), 100, "Exact");
    EXPECT_EQ(full.Alloc(100, 4), Memory(4));
    EXPECT_EQ(full.GetFreeSize(), 0u);
    EXPECT_EQ(m_hooks.Take(), "");

    XoAL0_Heap over(Memory(4), 100, "Over");
    EXPECT_EQ(over.Alloc(101, 4), nullptr);
    EXPECT_EQ(over.GetFreeSize(), 100u);
    const std::string said = m_hooks.Take();
    // 101 / 1024 prints as 0.10 KB, while the report line counts in whole K, so a heap of 100
    // bytes shows 0K throughout. Its End is the address just past the last byte.
    EXPECT_EQ(said.find("XoA: Failed to allocate 0.10 KB in heap:Over\n"), 0u) << said;
    char report[160];
    const uint32_t start = ToArenaAddress(Memory(4));
    std::snprintf(report, sizeof(report),
                  "XoA: Name:Over  ID:0x%08X  Total:    0K  Alloc:    0K  Remain:    0K  Start:0x%08X  End:0x%08X\n",
                  XoAL0_Hash_String("Over"), start, start + 100);
    EXPECT_NE(said.find(report), std::string::npos) << said;
}

TEST_F(XoAL0_HeapTest, AlignmentPaddingIsSkippedAndKeptWhenTheBlockThenFails)
{
    XoAL0_Heap fits(Memory(8), 40, "Fits");
    // From 8 the next 32-byte boundary is 24 bytes on, so this block uses up 24 + 10 = 34 of the
    // 40.
    EXPECT_EQ(fits.Alloc(10, 32), Memory(32));
    EXPECT_EQ(fits.GetFreeSize(), 40u - 24u - 10u);

    XoAL0_Heap fails(Memory(8), 30, "Fails");
    // The 24 bytes of padding fit into 30, but the block does not fit into the 6 left. The padding
    // stays spent, so the next request starts at 32.
    EXPECT_EQ(fails.Alloc(10, 32), nullptr);
    EXPECT_EQ(fails.GetFreeSize(), 6u); // the next pointer sits on the boundary
    EXPECT_EQ(fails.Alloc(6, 1), Memory(32));

    // Padding that would pass the end leaves the heap full, not beyond it.
    XoAL0_Heap tiny(Memory(8), 8, "Tiny");
    EXPECT_EQ(tiny.Alloc(1, 32), nullptr);
    EXPECT_EQ(tiny.GetFreeSize(), 0u);
}

// Only the block handed out last comes back, and only while the heap is
// open; the others stay until the heap is cleared.
TEST_F(XoAL0_HeapTest, TheLastBlockCanBeGivenBackButNoOther)
{
    XoAL0_Heap heap(Memory(0), 256, "Back");
    void* first = heap.Alloc(32, 32);
    void* last = heap.Alloc(64, 32);
    ASSERT_NE(last, nullptr);
    // The next pointer stands at 32 + 64 = 96. A block comes back when its start plus the size
    // given meets that: 0 + 32 and 32 + 32 do not, 32 + 64 does.
    EXPECT_FALSE(heap.GiveBackLast(first, 32)) << "not the last";
    EXPECT_FALSE(heap.GiveBackLast(last, 32)) << "not its size";
    heap.Lock();
    EXPECT_FALSE(heap.GiveBackLast(last, 64)) << "locked";
    heap.Unlock();
    EXPECT_TRUE(heap.GiveBackLast(last, 64));
    EXPECT_EQ(heap.GetUsedSize(), 32u);
    EXPECT_EQ(heap.Alloc(64, 32), last) << "served again";
    EXPECT_FALSE(heap.GiveBackLast(Memory(0) + 512, 0)) << "outside the heap";
}

TEST_F(XoAL0_HeapTest, ALockedHeapRefusesAllocationAndClearingButTakesNewMemoryAsItStands)
{
    XoAL0_Heap heap(Memory(0), 256, "Locked");
    ASSERT_NE(heap.Alloc(16, 4), nullptr);
    EXPECT_EQ(heap.Lock(), 0u);
    EXPECT_EQ(heap.Lock(), 1u);
    m_hooks.Take();

    EXPECT_EQ(heap.Alloc(16, 4), nullptr);
    EXPECT_EQ(m_hooks.Take(), "XoA: ERROR- The Locked heap is locked - can not allocate from this heap\n");
    EXPECT_EQ(heap.Clear(), 1u);
    EXPECT_EQ(m_hooks.Take(), "XoA: ERROR- The Locked heap is locked - can not clear the heap\n");
    EXPECT_EQ(heap.GetUsedSize(), 16u);

    EXPECT_EQ(heap.Unlock(), 0u);
    EXPECT_EQ(heap.Unlock(), 1u);
    EXPECT_EQ(heap.Clear(), 0u);
    EXPECT_EQ(heap.GetFreeSize(), 256u);
}

TEST_F(XoAL0_HeapTest, TransferHandsALockedHeapsFreeSpaceToAnEmptyOne)
{
    XoAL0_Heap global(Memory(0), 1024, "Global");
    XoAL0_Heap game("Game");
    ASSERT_NE(global.Alloc(100, 4), nullptr);

    // A locked heap hands out nothing more, so while the lock holds the giver can't serve bytes
    // that now belong to the receiver.
    EXPECT_EQ(global.TransferToHeap(&game), 1u) << "the giver is not locked";
    EXPECT_EQ(game.GetBaseAddress(), nullptr);
    global.Lock();
    EXPECT_EQ(global.TransferToHeap(nullptr), 1u);
    EXPECT_EQ(global.TransferToHeap(&global), 1u);

    ASSERT_EQ(global.TransferToHeap(&game), 0u);
    // The receiver starts at the giver's next pointer: 100 bytes are used, so 1024 - 100 = 924 go
    // over.
    EXPECT_EQ(game.GetBaseAddress(), Memory(100));
    EXPECT_EQ(game.GetTotalSize(), 924u);
    EXPECT_EQ(game.Alloc(4, 4), Memory(100));
    EXPECT_EQ(global.TransferToHeap(&game), 1u) << "the receiver has memory already";

    // A locked receiver takes the memory but keeps its next pointer, as SetHeapPtr does.
    XoAL0_Heap lockedGame("LockedGame");
    lockedGame.Lock();
    m_hooks.Take();
    ASSERT_EQ(global.TransferToHeap(&lockedGame), 0u);
    EXPECT_EQ(m_hooks.Take(), "XoA: ERROR- The LockedGame heap is locked - can not clear the heap\n");
}

TEST_F(XoAL0_HeapTest, PoolsServeFromTheirCurrentHeapAndTellTheGameWhenFull)
{
    XoAL0_Heap data(Memory(0), 64, "Data");
    XoAL0_Heap sram(Memory(64), 64, "Sram");
    ASSERT_EQ(XoAL0_HeapManager::AddHeap(&data), 0u);
    ASSERT_EQ(XoAL0_HeapManager::AddHeap(&sram), 0u);

    EXPECT_EQ(XoAL0_HeapManager::SetPoolAHeap(XoAL0_Hash_String("Nothing")), 1u);
    EXPECT_EQ(XoAL0_HeapManager::AllocPoolA(4, 4), nullptr);
    EXPECT_EQ(m_hooks.Take(), "") << "no current heap: no report";
    EXPECT_TRUE(m_hooks.outOfMemory.empty());

    ASSERT_EQ(XoAL0_HeapManager::SetPoolAHeap(XoAL0_Hash_String("Data")), 0u);
    ASSERT_EQ(XoAL0_HeapManager::SetPoolBHeap(&sram), 0u);
    EXPECT_EQ(XoAL0_HeapManager::SetPoolBHeap(static_cast<XoAL0_Heap*>(nullptr)), 1u);
    EXPECT_EQ(XoAL0_HeapManager::GetPoolBHeap(), &sram);
    // 60 of 64 bytes leave 4, so 8 more do not fit, and pool B is asked for 65 of 64. Each failure
    // reaches the game's hook once, naming the heap that ran out.
    EXPECT_EQ(XoAL0_HeapManager::AllocPoolA(60, 4), Memory(0));
    EXPECT_EQ(XoAL0_HeapManager::AllocPoolA(8, 4), nullptr);
    EXPECT_EQ(XoAL0_HeapManager::AllocPoolB(65, 32), nullptr);
    ASSERT_EQ(m_hooks.outOfMemory.size(), 2u);
    EXPECT_EQ(m_hooks.outOfMemory[0].heap, &data);
    EXPECT_TRUE(m_hooks.outOfMemory[0].isData);
    EXPECT_EQ(m_hooks.outOfMemory[1].heap, &sram);
    EXPECT_FALSE(m_hooks.outOfMemory[1].isData) << "sample memory is reported as such";

    EXPECT_EQ(XoAL0_HeapManager::GetHeapTotalSize(XoAL0_Hash_String("Sram")), 64u);
    EXPECT_EQ(XoAL0_HeapManager::GetHeapBaseAddress(XoAL0_Hash_String("Sram")), Memory(64));
    EXPECT_EQ(XoAL0_HeapManager::GetHeapTotalSize(XoAL0_Hash_String("Nothing")), 0u);
    EXPECT_EQ(XoAL0_HeapManager::ClearHeap(XoAL0_Hash_String("Nothing")), 1u);
    EXPECT_EQ(XoAL0_HeapManager::ClearHeap(XoAL0_Hash_String("Data")), 0u);
    EXPECT_EQ(data.GetFreeSize(), 64u);

    // Locks the heaps of both pools in one call. Repeating it returns 1, as with a single heap,
    // and the lock also stops ClearHeap.
    EXPECT_EQ(XoAL0_HeapManager::LockCurrentHeaps(), 0u);
    EXPECT_TRUE(data.IsLocked() && sram.IsLocked());
    EXPECT_EQ(XoAL0_HeapManager::LockCurrentHeaps(), 1u);
    EXPECT_EQ(XoAL0_HeapManager::ClearHeap(XoAL0_Hash_String("Data")), 1u);
    EXPECT_EQ(XoAL0_HeapManager::UnlockCurrentHeaps(), 0u);
    EXPECT_EQ(XoAL0_HeapManager::UnlockCurrentHeaps(), 1u);
}

TEST_F(XoAL0_HeapTest, TheTableTakesOnlyAsManyHeapsAsItWasMadeFor)
{
    // Replaces the fixture's table of 8 with a table of 1, so B is turned away and its name can't
    // be found afterwards.
    XoAL0_HeapManager::Init(1);
    XoAL0_Heap a("A");
    XoAL0_Heap b("B");
    EXPECT_EQ(XoAL0_HeapManager::AddHeap(&a), 0u);
    EXPECT_EQ(XoAL0_HeapManager::AddHeap(&b), 1u);
    EXPECT_EQ(XoAL0_HeapManager::SetPoolAHeap(XoAL0_Hash_String("B")), 1u);
}

TEST_F(XoAL0_HeapTest, TheReportNamesEveryHeapWithItsArenaRangeAndState)
{
    XoAL0_Heap data(Memory(0), 3 * 1024, "DataGlobalHeap");
    XoAL0_Heap sram(Memory(3 * 1024), 1024, "SRAMGlobalHeap");
    XoAL0_HeapManager::AddHeap(&data);
    XoAL0_HeapManager::AddHeap(&sram);
    XoAL0_HeapManager::SetPoolAHeap(&data);
    // Uses 1536 of 3072 bytes. The report shows 1K allocated and 2K remaining, so the whole-K
    // figures add up to the 3K total although both halves are equal.
    data.Alloc(1536, 4);
    // Locked but current in neither pool, so its line says LOCKED and not ACTIVE.
    sram.Lock();
    m_hooks.Take();

    XoAL0_HeapManager::OutputReportAllHeaps();
    const uint32_t base = ToArenaAddress(Memory(0));
    char expected[512];
    std::snprintf(expected, sizeof(expected),
                  "XoA: Heap Manager - Heap Report\n"
                  "XoA: Name:DataGlobalHeap  ID:0x%08X  Total:    3K  Alloc:    1K  Remain:    2K  Start:0x%08X  "
                  "End:0x%08X ** ACTIVE **\n"
                  "XoA: Name:SRAMGlobalHeap  ID:0x%08X  Total:    1K  Alloc:    0K  Remain:    1K  Start:0x%08X  "
                  "End:0x%08X ** LOCKED **\n"
                  "\n",
                  data.GetNameHash(), base, base + 3 * 1024, sram.GetNameHash(), base + 3 * 1024, base + 4 * 1024);
    EXPECT_EQ(m_hooks.Take(), expected);
}

// The starting values let the test see that the constructor ran on the memory it was given.
struct Probe : XoAL0_Object {
    uint32_t words[4] = {1, 2, 3, 4};
};

int s_memoryBreaks = 0;
void CountBreak(const char*) { ++s_memoryBreaks; }

TEST_F(XoAL0_HeapTest, TheAllocatorServesTheMainHeapUntilActiveThenTheCurrentPools)
{
    XoAL0_Heap data(Memory(0), 512, "Data");
    XoAL0_Heap sram(Memory(512), 512, "Sram");
    XoAL0_HeapManager::AddHeap(&data);
    XoAL0_HeapManager::AddHeap(&sram);
    XoAL0_HeapManager::SetPoolAHeap(&data);
    XoAL0_HeapManager::SetPoolBHeap(&sram);

    // Made before SetActive, so it comes from the main heap although pool A already has a current
    // heap.
    Probe* early = new (1, XoAllocationPool_A, 4) Probe;
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(XoAL0_HeapManager::IsInAudioHeap(early));

    XoAL0_HeapManager::SetActive(true);
    Probe* inA = new (1, XoAllocationPool_A, 4) Probe;
    EXPECT_TRUE(data.Contains(inA));
    EXPECT_EQ(inA->words[3], 4u);
    // Leaves the pointer at 4. Pool B aligns to 32 although 4 is asked for, so 28 bytes are
    // skipped and 32 + 12 * 3 = 68 are in use.
    sram.Alloc(4, 1); // the next pointer off any boundary
    void* inB = XoAL0_Allocate(12, 3, XoAllocationPool_B, 4);
    EXPECT_TRUE(sram.Contains(inB));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(inB) % 32, 0u) << "sample memory stays on 32 bytes";
    EXPECT_EQ(sram.GetUsedSize(), 32u + 36u);
    // 0x10000 * 0x10001 is 0x100010000, which would wrap to 0x10000 in 32 bits, so the request is
    // refused.
    EXPECT_EQ(XoAL0_Allocate(0x10000, 0x10001, XoAllocationPool_A, 4), nullptr) << "the product passes 32 bits";

    // Deleting an object inside an audio heap leaves its memory to the heap;
    // one from the main heap goes back to it.
    const MemDebugBreakHandler previous = SetMemDebugBreakHandler(CountBreak);
    s_memoryBreaks = 0;
    const uint32_t used = data.GetUsedSize();
    HeapStats before;
    MainHeap()->GetStats(&before);
    delete inA;
    delete early;
    // The earlier handler goes back before the checks, so it is in place again whatever they find.
    SetMemDebugBreakHandler(previous);
    HeapStats after;
    MainHeap()->GetStats(&after);
    EXPECT_EQ(s_memoryBreaks, 0);
    EXPECT_EQ(data.GetUsedSize(), used);
    EXPECT_EQ(after.m_usedBlocks + 1, before.m_usedBlocks) << "only the main-heap block went back";
}

} // namespace
