/*
 * Builds small heaps in test memory from the heap templates and checks how they pass requests on:
 * a combined heap chooses between size classes and a list, a dual heap between a first and a
 * second heap. A test makes its heap inside an ArenaScratch and binds memory to it before
 * allocating. Out-of-memory callbacks are counted instead of ending the program, so a test can
 * exhaust a heap and carry on. Other tests cover leak checks, addresses the heap does not own, and
 * whether the lock is free during a callback or after a dump.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "ArenaScratch.h"
#include "MemTestSupport.h"
#include "foundation/memory/managers/Heap_BasicSingle.h"
#include "foundation/memory/managers/Heap_Dual.h"
#include "foundation/memory/managers/Heap_ListSmbCombined.h"
#include "foundation/memory/managers/MemoryManager_FasterList.h"
#include "foundation/memory/managers/MemoryManager_SmallBlock.h"

namespace {

// A combined heap over test memory with two small classes; counts its
// out-of-memory calls and can run a probe inside them.
class TestCombinedHeap final
    : public Heap_ListSmbCombined<MemoryManager_FasterList, MemoryManager_SmallBlock, VornMutex> {
public:
    TestCombinedHeap() : Heap_ListSmbCombined("TestHeap", "Main", "SMB") {}

    // Only raises the flag; the memory arrives through Bind.
    void Init() override { m_initialised = true; }

    // The list manager gets the whole range first, then the storage of the small classes is cut
    // out of it as an ordinary list block. That block stays allocated for the heap's life, which
    // is why block counts below include one more than the test's own.
    void Bind(ArenaScratch& scratch, uint32_t size)
    {
        m_initialised = true;
        Changed();
        m_mainManager.Bind(scratch.Take(size), size);
        uint32_t bytes = 0;
        uint32_t alignment = 0;
        // Fills in the size and alignment that the class table needs, so it must come before the
        // storage is requested.
        MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(m_classes, 2, &bytes, &alignment);
        m_smallBlocks.Bind(m_mainManager.CustomAlignLow(bytes, alignment), m_classes, 2);
    }

    void OutOfMemoryCallback() override
    {
        ++outOfMemoryCalls;
        if (onOutOfMemory)
            onOutOfMemory();
    }

    int outOfMemoryCalls = 0;
    std::function<void()> onOutOfMemory;

private:
    // The first number is the block size: a request for 3 bytes gets 4, one for 10 or 12 gets 16,
    // and anything above 16 goes to the list.
    MemoryManager_SmallBlockElement m_classes[2] = {{4, 8, 4}, {16, 8, 16}};
};

class TestSingleHeap final : public Heap_BasicSingle<MemoryManager_FasterList, VornMutex> {
public:
    TestSingleHeap() : Heap_BasicSingle("TestHeap", "Main") {}
    void Init() override { m_initialised = true; }
    void Bind(void* memory, uint32_t size) { m_mainManager.Bind(memory, size); }
};

using TestDualHeap = Heap_Dual<TestCombinedHeap, TestCombinedHeap>;

// Counts only the calls made on the dual heap itself. The two inner heaps keep their own counters,
// so a request that one of them fails and the other serves can be told from one that both fail.
class CountingDualHeap final : public Heap_Dual<TestCombinedHeap, TestCombinedHeap> {
public:
    void OutOfMemoryCallback() override { ++outOfMemoryCalls; }
    int outOfMemoryCalls = 0;
};

// Whether another thread can take the heap's lock within a second and a half.
bool LockIsFreeForOtherThreads(Heap& heap)
{
    // The flag is shared with the probe because a detached probe may outlive this function, and a
    // plain local would then be gone.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread probe([&heap, done] {
        // The answer is of no interest; the call is made because it needs the heap's lock.
        heap.LargestFreeBlock();
        *done = true;
    });
    // Polls 150 times at 10 ms, which gives the 1.5 seconds, and returns early once the probe is
    // through.
    for (int i = 0; i < 150 && !*done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*done) {
        probe.detach(); // blocked for good; the test fails
        return false;
    }
    probe.join();
    return true;
}

// Gives 0 for an address the heap does not know as an allocation.
uint32_t SizeOf(Heap& heap, const void* p)
{
    uint32_t size = 0;
    return heap.GetAllocationSize(p, &size) ? size : 0;
}

HeapStats HeapStatsOf(Heap& heap)
{
    HeapStats stats;
    heap.GetStats(&stats);
    return stats;
}

TEST(HeapComposition, CombinedHeapServesSmallRequestsFromClassesAndTheRestFromTheList)
{
    ArenaScratch scratch;
    auto* heap = scratch.Make<TestCombinedHeap>();
    heap->Bind(scratch, 64 * 1024);
    const HeapStats empty = HeapStatsOf(*heap);
    EXPECT_EQ(empty.m_totalUsed, 0u); // the pools' free bytes count as free
    EXPECT_EQ(heap->UsedBytes(), 0u);

    void* small = heap->Alloc(3, false);
    void* large = heap->Alloc(300, false);
    EXPECT_EQ(SizeOf(*heap, small), 4u);
    // The list rounds sizes up: 300 becomes 320 here, and 100 becomes 128 in the next test.
    EXPECT_EQ(SizeOf(*heap, large), 320u);
    EXPECT_TRUE(heap->IsOurs(small));
    EXPECT_TRUE(heap->IsOurs(large));
    EXPECT_EQ(HeapStatsOf(*heap).m_totalUsed, 4u + 320u);
    EXPECT_EQ(heap->UsedBytes(), 4u + 320u);

    heap->Free(small);
    heap->Free(large);
    EXPECT_EQ(HeapStatsOf(*heap).m_totalUsed, 0u);
    EXPECT_EQ(heap->UsedBytes(), 0u);
    // Free space must come back in full, so neither manager may keep anything of the two blocks.
    EXPECT_EQ(HeapStatsOf(*heap).m_totalFree, empty.m_totalFree);
}

TEST(HeapComposition, CombinedReallocKeepsASmallBlockOnlyWhileItIsLargerThanAsked)
{
    ArenaScratch scratch;
    auto* heap = scratch.Make<TestCombinedHeap>();
    heap->Bind(scratch, 64 * 1024);
    auto* p = static_cast<uint8_t*>(heap->Alloc(10, false));
    ASSERT_EQ(SizeOf(*heap, p), 16u);
    FillWhole(p, 0x7E, 16);
    // 15 is below the class size of 16, so the block stays where it is.
    EXPECT_EQ(heap->Realloc(p, 15), p);

    // 16 would still fit, but the block must be strictly larger than the request, so it moves to
    // another block of the same class.
    auto* moved = static_cast<uint8_t*>(heap->Realloc(p, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    EXPECT_EQ(SizeOf(*heap, moved), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(moved[i], 0x7E); // the whole class size is copied

    // The statistics follow each change, asked between them or not.
    EXPECT_EQ(HeapStatsOf(*heap).m_totalUsed, 16u);
    // 100 is above the largest class, so the block leaves the pools for the list. The used total
    // of 128 below shows that the old block of 16 was given back.
    auto* grown = static_cast<uint8_t*>(heap->Realloc(moved, 100));
    EXPECT_EQ(SizeOf(*heap, grown), 128u);
    EXPECT_EQ(grown[15], 0x7E);
    EXPECT_EQ(HeapStatsOf(*heap).m_allocBlocks, 2u); // the pools' block and the grown one
    EXPECT_EQ(HeapStatsOf(*heap).m_totalUsed, 128u);
    heap->Free(grown);
    EXPECT_EQ(HeapStatsOf(*heap).m_totalUsed, 0u);
}

TEST(HeapComposition, CombinedHeapCallsOutOfMemoryWithItsLockReleased)
{
    ArenaScratch scratch;
    auto* heap = scratch.Make<TestCombinedHeap>();
    heap->Bind(scratch, 4096);
    bool lockFree = false;
    // Runs inside the callback, on the allocating thread. A lock still held there would keep the
    // probe waiting until it gives up, and the flag would stay false.
    heap->onOutOfMemory = [&] { lockFree = LockIsFreeForOtherThreads(*heap); };
    EXPECT_EQ(heap->Alloc(8192, false), nullptr);
    EXPECT_EQ(heap->outOfMemoryCalls, 1);
    EXPECT_TRUE(lockFree);
    // The failure must leave the heap usable, and a request that succeeds must not call the
    // callback again.
    EXPECT_NE(heap->Alloc(8, false), nullptr);
    EXPECT_EQ(heap->outOfMemoryCalls, 1);
}

TEST(HeapComposition, LeakPermissionExcludesBlocksOfBothManagers)
{
    ArenaScratch scratch;
    auto* heap = scratch.Make<TestCombinedHeap>();
    heap->Bind(scratch, 64 * 1024);
    // The start is the present allocation time cut to 23 bits, and the other value is the largest
    // 23-bit number, 8388607. It is read before the allocations under test.
    const MemoryLibDebug_LeakData window{DebugableMemManagerBase::CurrentAllocTime() & 0x7FFFFF, 0x7FFFFF};
    // The second argument is the permission to leak. One block comes from a size class and one
    // from the list, so both managers have to honour it.
    void* small = heap->Alloc(4, true);
    void* large = heap->Alloc(1000, true);
    EXPECT_FALSE(heap->CheckLeaks(window));
    void* leak = heap->Alloc(12, false);
    EXPECT_TRUE(heap->CheckLeaks(window));
    RecordingWalker walker;
    EXPECT_TRUE(heap->GetLeakInfo(window, walker));
    ASSERT_EQ(walker.records.size(), 1u);
    EXPECT_EQ(walker.records[0].mem, leak);
    // Permission can also be given afterwards, and then the same window reports nothing.
    heap->IgnoreInLeakCheck(leak);
    EXPECT_FALSE(heap->CheckLeaks(window));
    heap->Free(small);
    heap->Free(large);
}

TEST(HeapComposition, DualHeapTakesHighRequestsFromTheSecondHeapWhileItHasRoom)
{
    ArenaScratch scratch;
    auto* dual = scratch.Make<TestDualHeap>();
    dual->m_mem1Heap.Bind(scratch, 64 * 1024);
    dual->m_mem2Heap.Bind(scratch, 16 * 1024);
    void* low = dual->Alloc(1000, false);
    EXPECT_TRUE(dual->m_mem1Heap.IsOurs(low));
    int fromSecond = 0;
    // Ends with the first block that comes from the first heap. A null result stops the test.
    for (;;) {
        void* high = dual->AllocHigh(1000, false);
        ASSERT_NE(high, nullptr);
        if (!dual->m_mem2Heap.IsOurs(high)) {
            EXPECT_TRUE(dual->m_mem1Heap.IsOurs(high)); // the second heap is full
            break;
        }
        ++fromSecond;
    }
    // 16 KiB holds at most 16 blocks of 1000 bytes, and the pools take a part of it.
    EXPECT_GT(fromSecond, 10);
    EXPECT_EQ(dual->m_mem2Heap.outOfMemoryCalls, 1); // its own callback saw it run out
    // 1 MiB is more than both heaps together, which have 80 KiB.
    EXPECT_EQ(dual->AllocHigh(1u << 20, false), nullptr);
}

// A resize that the block's own heap cannot serve moves the block to the
// other heap; one that neither can serve leaves the block as it was.
TEST(HeapComposition, DualReallocTriesTheOtherHeapAndKeepsTheBlockWhenNeitherHasRoom)
{
    ArenaScratch scratch;
    auto* dual = scratch.Make<CountingDualHeap>();
    dual->m_mem1Heap.Bind(scratch, 16 * 1024);
    // The second heap is the larger one, so a resize to 20000 bytes can succeed only there: the
    // first has 16384 in all.
    dual->m_mem2Heap.Bind(scratch, 64 * 1024);
    for (const uint32_t size : {4000u, 12u}) { // a list block and a small block
        SCOPED_TRACE(size);
        auto* p = static_cast<uint8_t*>(dual->Alloc(size, false));
        ASSERT_TRUE(dual->m_mem1Heap.IsOurs(p));
        std::memset(p, 0x3C, size);
        const uint32_t usable = SizeOf(*dual, p);

        EXPECT_EQ(dual->Realloc(p, 1u << 20), nullptr);
        // Both inner heaps turned the request down, yet the dual heap reports the failure once.
        EXPECT_EQ(dual->outOfMemoryCalls, 1);
        EXPECT_EQ(SizeOf(*dual, p), usable); // still allocated, still whole
        EXPECT_EQ(p[size - 1], 0x3C);

        auto* moved = static_cast<uint8_t*>(dual->Realloc(p, 20000));
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(dual->m_mem2Heap.IsOurs(moved));
        EXPECT_EQ(moved[0], 0x3C);
        EXPECT_EQ(moved[size - 1], 0x3C);
        EXPECT_EQ(dual->outOfMemoryCalls, 1);
        // The move must also release the old block in the first heap.
        EXPECT_EQ(HeapStatsOf(dual->m_mem1Heap).m_allocBlocks, 1u); // only the pools' block is left
        dual->Free(moved);
        // The same heap serves the next size, so its counter starts again from zero.
        dual->outOfMemoryCalls = 0;
    }
}

TEST(HeapComposition, DualHeapIgnoresAddressesNeitherHeapOwns)
{
    ArenaScratch scratch;
    auto* dual = scratch.Make<TestDualHeap>();
    dual->m_mem1Heap.Bind(scratch, 16 * 1024);
    dual->m_mem2Heap.Bind(scratch, 16 * 1024);
    void* p = dual->Alloc(100, false);
    const HeapStats before = HeapStatsOf(*dual);
    int outside = 0;
    // This address lies in the same scratch memory as the heaps but was given to neither, while
    // the other foreign address is on the stack.
    void* elsewhere = scratch.Take(64);
    BreakCatcher breaks;
    for (void* foreign : {static_cast<void*>(&outside), elsewhere}) {
        dual->Free(foreign);
        // A foreign block comes back unchanged, neither moved nor replaced by a new one.
        EXPECT_EQ(dual->Realloc(foreign, 10), foreign);
        EXPECT_FALSE(dual->IsOurs(foreign));
    }
    EXPECT_EQ(breaks.Count(), 0);
    const HeapStats after = HeapStatsOf(*dual);
    EXPECT_EQ(after.m_totalUsed, before.m_totalUsed);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
    dual->Free(p);
}

TEST(HeapComposition, SingleHeapIgnoresLeakExclusionOfForeignAddresses)
{
    ArenaScratch scratch;
    auto* heap = scratch.Make<TestSingleHeap>();
    heap->Bind(scratch.Take(16 * 1024), 16 * 1024);
    const MemoryLibDebug_LeakData window{DebugableMemManagerBase::CurrentAllocTime() & 0x7FFFFF, 0x7FFFFF};
    void* p = heap->Alloc(100, false);
    int outside = 0;
    BreakCatcher breaks;
    heap->IgnoreInLeakCheck(&outside);
    EXPECT_EQ(breaks.Count(), 0);
    // The ignored foreign address must not have excused the real block, which still counts as a
    // leak.
    EXPECT_TRUE(heap->CheckLeaks(window));
    heap->IgnoreInLeakCheck(p);
    EXPECT_FALSE(heap->CheckLeaks(window));
}

TEST(HeapComposition, DumpOfASingleHeapLeavesItsLockFree)
{
    ArenaScratch scratch;
    auto* heap = scratch.Make<TestSingleHeap>();
    heap->Bind(scratch.Take(16 * 1024), 16 * 1024);
    heap->Alloc(100, false);
    // Both streams are captured so that the test can show the dump stays off standard output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    heap->Dump();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string printed = testing::internal::GetCapturedStderr();
    // Statistics and records together, on the debug output only.
    EXPECT_EQ(out, "");
    EXPECT_NE(printed.find("total used"), std::string::npos);
    EXPECT_NE(printed.find("A "), std::string::npos);
    EXPECT_TRUE(LockIsFreeForOtherThreads(*heap));
}

} // namespace
