/*
 * Exercises the program-wide allocation calls: the mem functions, global new and delete, and the
 * rendering hooks, all backed by a main heap of two banks. Results are judged through the heap
 * itself: IsOurs tells which bank holds a block, and the statistics show whether a release took
 * effect. These are the live heaps of the process, so counts are compared with a reading taken
 * beforehand, not with fixed numbers. The out-of-memory tests capture stderr and work out the
 * dump's file name before the failure, because writing a dump moves the counter in that name. The
 * last test runs two threads against the same heaps and then has every manager check itself.
 */
#include "foundation/memory/GlobalAllocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/memory/AppFunctions.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/debug/HeapDumper.h"

namespace {

HeapStats Stats(Heap& heap)
{
    HeapStats stats;
    heap.GetStats(&stats);
    return stats;
}

// A failed lookup becomes 0, so a size expectation also fails for a block the main heap does not
// know. The size reported may be larger than the one requested.
uint32_t SizeOf(const void* p)
{
    uint32_t size = 0;
    return MainHeap()->GetAllocationSize(p, &size) ? size : 0;
}

// Walks every registered manager and stops at the first that fails its check. The last condition
// makes the result false when there is no debug heap.
bool AllManagersSane()
{
    for (uint32_t i = 0; i < DebugableMemManagerBase::GetManagerCount(); ++i) {
        if (!DebugableMemManagerBase::GetManager(i)->FullSanityCheck())
            return false;
    }
    return g_pDebugHeapWii != nullptr;
}

// The name the next out-of-memory dump will be written under.
std::string NextDumpName()
{
    // Call this before the failure: the dump raises m_count, and the name would then be that of
    // the following dump.
    return std::string(g_interactiveHeapDumper.m_pPrefix) + "." + std::to_string(g_interactiveHeapDumper.m_count) +
           ".heap.xml";
}

// Sizes hidden from the optimiser, which may otherwise drop an unused new.
volatile std::size_t s_huge = std::size_t{1} << 40;
// Storing the result in a volatile makes the allocation observable, so the compiler has to keep
// it.
void* volatile s_sink = nullptr;

TEST(GlobalAllocation, FreeingNullDoesNothing)
{
    const HeapStats before = Stats(*MainHeap());
    mem::free(nullptr);
    mem::Mem1Free(nullptr);
    mem::Mem2Free(nullptr);
    delete static_cast<int*>(nullptr);
    delete[] static_cast<int*>(nullptr);
    const HeapStats after = Stats(*MainHeap());
    EXPECT_EQ(after.m_totalUsed, before.m_totalUsed);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
}

TEST(GlobalAllocation, EitherBankFreeReleasesABlockOfEitherBank)
{
    Heap& mem2 = g_pMainHeapWii->m_mem2Heap;
    const uint32_t before = Stats(mem2).m_allocBlocks;
    void* a = mem::Mem2Malloc(5000);
    void* b = mem::Mem2MemAlign(64, 5000);
    ASSERT_TRUE(mem2.IsOurs(a));
    EXPECT_EQ(Stats(mem2).m_allocBlocks, before + 2);
    // The release calls are crossed on purpose: neither block goes back through a Mem2 function,
    // yet the second bank's block count must return to its start.
    mem::Mem1Free(a);
    mem::free(b);
    EXPECT_EQ(Stats(mem2).m_allocBlocks, before);

    void* c = mem::Mem1MemAlign(32, 5000);
    EXPECT_TRUE(g_pMainHeapWii->m_mem1Heap.IsOurs(c));
    mem::Mem2Free(c);
    uint32_t size = 0;
    // Once freed, the address must no longer be known to the first bank as an allocation.
    EXPECT_FALSE(g_pMainHeapWii->m_mem1Heap.GetAllocationSize(c, &size));
}

TEST(GlobalAllocation, AlignedEntryPointsTakeTheAlignmentFirst)
{
    // Both arguments are plain integers, so calling with them swapped would still compile.
    // Swapped, the call would mean 64 bytes at alignment 1000, which the size check below is there
    // to expose.
    for (auto* allocate : {mem::memalign, mem::memalignhigh, mem::Mem1MemAlign, mem::Mem2MemAlign,
                           mem::Mem2MemAlignLow, mem::Mem2MemAlignHigh}) {
        void* p = allocate(64, 1000);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_GE(SizeOf(p), 1000u);
        mem::free(p);
    }
}

TEST(GlobalAllocation, HighRequestsTryTheSecondBankFirst)
{
    void* low = mem::malloc(100000);
    void* high = mem::mallochigh(100000);
    void* mem2Low = mem::Mem2MemAlignLow(256, 100000);
    void* mem2High = mem::Mem2MemAlignHigh(256, 100000);
    EXPECT_TRUE(g_pMainHeapWii->m_mem1Heap.IsOurs(low));
    EXPECT_TRUE(g_pMainHeapWii->m_mem2Heap.IsOurs(high));
    // Both blocks are still live here, so the addresses show that the low and high forms choose
    // different places. That is why nothing is freed before the end.
    EXPECT_LT(mem2Low, mem2High);
    for (void* p : {low, high, mem2Low, mem2High})
        mem::free(p);
}

TEST(GlobalAllocation, AFailedMallocDumpsTheHeapsThenCallsTheFatalHookAndReturnsNull)
{
    // An earlier failure in the same process may have used up the run's one dump; this makes the
    // next failure write one again.
    ResetOutOfMemoryDump();
    const std::string dump = NextDumpName();
    testing::internal::CaptureStderr();
    void* p = mem::malloc(0xF0000000u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, nullptr);
    const size_t dumped = log.find("heap dump " + dump);
    // The pattern leaves the bracket open after the size, so the message may carry more details
    // behind it.
    const size_t fatal = log.find("BSOD: malloc: Out of memory (0xf0000000");
    ASSERT_NE(dumped, std::string::npos) << log;
    ASSERT_NE(fatal, std::string::npos) << log;
    EXPECT_LT(dumped, fatal);

    std::FILE* file = std::fopen(dump.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Zero filled and read one byte short, the buffer stays a terminated string whatever the file
    // holds.
    char head[64] = {};
    std::fread(head, 1, sizeof head - 1, file);
    std::fclose(file);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(std::string(head).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MemoryDump>", 0), 0u);
    std::remove(dump.c_str());
}

// Every later failure of the run fails as its caller expects, but writes no
// dump: one per failure filled the disk. The stop hook runs once, after the
// dump.
TEST(GlobalAllocation, ARunWritesOneOutOfMemoryDumpAndCallsTheStopOnce)
{
    // The hook takes a lambda without captures, which can reach a static but not an ordinary
    // local. A static keeps its value when the test is repeated, hence the reset below.
    static int s_stops;
    s_stops = 0;
    ResetOutOfMemoryDump();
    g_pfnOutOfMemoryStop = [] { ++s_stops; };
    const std::string first = NextDumpName();
    const uint32_t before = g_interactiveHeapDumper.m_count;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mem::malloc(0xF0000000u), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    // The hook is global, so it is cleared before the checks; later failures in other tests must
    // not reach it.
    g_pfnOutOfMemoryStop = nullptr;
    EXPECT_EQ(s_stops, 1);
    EXPECT_EQ(g_interactiveHeapDumper.m_count, before + 1);
    const size_t dumped = log.find("heap dump " + first);
    EXPECT_NE(dumped, std::string::npos) << log;
    // Searching from one past the first hit finds a second dump message, if there is one.
    EXPECT_EQ(log.find("heap dump", dumped + 1), std::string::npos) << log;
    std::remove(first.c_str());
}

TEST(GlobalAllocation, OtherFailedAllocationsReturnNullWithTheirMessage)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(mem::Mem2Malloc(0xF0000000u), nullptr);
    EXPECT_EQ(mem::Mem1MemAlign(64, 0xF0000000u), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("BSOD: Mem2Malloc: Out of memory"), std::string::npos);
    EXPECT_NE(log.find("BSOD: Mem1MemAlign: Out of memory"), std::string::npos);
    EXPECT_EQ(log.find("heap dump"), std::string::npos); // the banks' own heaps dump nothing
}

TEST(GlobalAllocationDeathTest, NewThatCannotBeServedStopsTheProgramWithItsMessage)
{
    // Each death statement runs in a child process and leaves the parent's counter alone, so one
    // name serves both. The result of the removal is ignored, so an absent file does no harm.
    const std::string dump = NextDumpName(); // written by the dying child
    // The brackets are escaped because the pattern is a regular expression. The pattern of the
    // next line cannot match this message, where "[]" stands between "new" and the colon.
    EXPECT_DEATH(s_sink = new char[s_huge], "new\\[\\]: Out of memory");
    EXPECT_DEATH(s_sink = ::operator new(s_huge), "new: Out of memory");
    std::remove(dump.c_str());
}

TEST(GlobalAllocation, NothrowNewReturnsNull)
{
    // This failure may write a dump too, depending on whether an earlier one already did, so the
    // file is removed either way.
    const std::string dump = NextDumpName();
    testing::internal::CaptureStderr();
    s_sink = new (std::nothrow) char[s_huge];
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_sink, nullptr);
    std::remove(dump.c_str());
}

TEST(GlobalAllocation, OverAlignedObjectsComeFromTheMainHeapAligned)
{
    // An alignment of 256 is above what plain new guarantees, so the compiler picks the forms of
    // new and delete that take an alignment. The object's size is rounded up from 300 to 512.
    struct alignas(256) Aligned {
        char bytes[300];
    };
    auto* object = new Aligned;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 256, 0u);
    EXPECT_TRUE(MainHeap()->IsOurs(object));
    delete object;
}

TEST(GlobalAllocation, RenderingHooksAllocateAlignedAndGraphicsDataInTheSecondBank)
{
    void* general = AppFunctions::Aligned_Allocate(4096, 100);
    void* generalHigh = AppFunctions::Aligned_AllocateHigh(4096, 100);
    void* gpu = AppFunctions::Aligned_Allocate_GPU(4096, 100);
    void* gpuHigh = AppFunctions::Aligned_AllocateHigh_GPU(4096, 100);
    for (void* p : {general, generalHigh, gpu, gpuHigh}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    }
    EXPECT_TRUE(g_pMainHeapWii->m_mem1Heap.IsOurs(general));
    EXPECT_TRUE(g_pMainHeapWii->m_mem1Heap.IsOurs(generalHigh)); // the high form is the same as the low one
    EXPECT_TRUE(g_pMainHeapWii->m_mem2Heap.IsOurs(gpu));
    EXPECT_TRUE(g_pMainHeapWii->m_mem2Heap.IsOurs(gpuHigh));
    EXPECT_LT(gpu, gpuHigh);
    AppFunctions::Aligned_Free(general);
    AppFunctions::Aligned_Free(generalHigh);
    AppFunctions::Aligned_Free_GPU(gpu);
    AppFunctions::Aligned_Free_GPU(gpuHigh);
}

TEST(GlobalAllocation, ThreadsAllocatingAtOnceKeepTheHeapsConsistent)
{
    std::thread([] {}).join(); // the run time's first thread keeps some state of its own
    const uint32_t blocksBefore = Stats(*MainHeap()).m_allocBlocks;
    std::atomic<int> failures{0};
    // Each thread has its own generator and list of live blocks. Only the failure counter is
    // shared, and it is atomic.
    auto work = [&failures](uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<void*> live;
        for (int i = 0; i < 20000; ++i) {
            // An empty list forces an allocation, since the other branch takes a remainder by the
            // list's size.
            if (live.empty() || rng() % 2 == 0) {
                // About a quarter of the sizes range up to 19999 and the rest up to 299. Zero can
                // come up, and a null result for it counts as a failure.
                const uint32_t size = rng() % 4 == 0 ? rng() % 20000 : rng() % 300;
                void* p = rng() % 3 == 0 ? mem::mallochigh(size) : mem::malloc(size);
                if (p == nullptr) {
                    ++failures;
                    continue;
                }
                // Filling the whole requested size makes blocks that overlap each other or the
                // heap's own records likely to damage something the final check can see.
                std::memset(p, static_cast<int>(seed), size);
                live.push_back(p);
            } else {
                const size_t pick = rng() % live.size();
                mem::free(live[pick]);
                // The last entry fills the gap, so removal needs no shifting; the order of the
                // list does not matter.
                live[pick] = live.back();
                live.pop_back();
            }
        }
        for (void* p : live)
            mem::free(p);
    };
    std::thread a(work, 1);
    std::thread b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(AllManagersSane());
    // Valid only after both joins: by then each thread has freed its remaining blocks and its
    // list.
    EXPECT_EQ(Stats(*MainHeap()).m_allocBlocks, blocksBefore);
}

} // namespace
