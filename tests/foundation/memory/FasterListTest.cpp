#include "foundation/memory/managers/MemoryManager_FasterList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "ArenaScratch.h"
#include "MemTestSupport.h"
#include "platform/os/HostArena.h"

namespace {

constexpr uint32_t kHeader = 32;

class FasterList : public ::testing::Test {
protected:
    // Binds `size` bytes that start `offset` bytes past a 4 KiB boundary.
    void Bind(uint32_t size, uint32_t offset = 0)
    {
        range = static_cast<uint8_t*>(scratch.Take(size + offset, 4096)) + offset;
        list->Bind(range, size);
    }

    uint32_t SizeOf(const void* p)
    {
        uint32_t size = 0;
        EXPECT_TRUE(list->GetAllocationSize(p, &size));
        return size;
    }

    HeapStats Stats()
    {
        HeapStats stats;
        list->GetStats(&stats);
        return stats;
    }

    std::vector<RecordingWalker::Record> Walk()
    {
        RecordingWalker walker;
        EXPECT_TRUE(list->WalkHeap(walker));
        return walker.records;
    }

    ArenaScratch scratch;
    MemoryManager_FasterList* list = scratch.Make<MemoryManager_FasterList>("TestHeap", "Main");
    uint8_t* range = nullptr;
};

TEST_F(FasterList, BindingMakesOneFreeBlockAndTheFirstAllocationSplitsIt)
{
    constexpr uint32_t kMiB = 1u << 20;
    Bind(kMiB);
    HeapStats stats = Stats();
    EXPECT_EQ(stats.m_totalFree, kMiB - kHeader);
    EXPECT_EQ(stats.m_freeBlocks, 1u);
    EXPECT_EQ(stats.m_usedBlocks, 1u);

    void* p = list->AllocLow(1);
    EXPECT_EQ(p, range + kHeader);
    EXPECT_EQ(SizeOf(p), 32u);
    EXPECT_EQ(list->LargestFreeBlock(), kMiB - 96);
    stats = Stats();
    EXPECT_EQ(stats.m_totalUsed, 32u);
    EXPECT_EQ(stats.m_totalFree, kMiB - 96);
    EXPECT_EQ(stats.m_allocBlocks, 1u);
    EXPECT_EQ(stats.m_freeBlocks, 1u);
    EXPECT_EQ(stats.m_usedBlocks, 2u);
    EXPECT_TRUE(list->FullSanityCheck());
}

// A free block of 992 bytes: up to 32 spare bytes are handed out with the
// block, 64 or more are split off as a free block.
TEST_F(FasterList, SpareOfOneGranuleIsTakenWholeTwoAreSplitOff)
{
    struct Case {
        uint32_t request;
        uint32_t blockSize;
        uint32_t freeBlocks;
    };
    const Case cases[] = {
        {992, 992, 0}, {961, 992, 0}, {960, 992, 0}, {929, 992, 0}, {928, 928, 1}, {897, 928, 1}, {1, 32, 1},
        {0, 32, 1}, // a block of no bytes would sit on the next header (or past the range)
    };
    for (const bool high : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (high ? "high " : "low ") << c.request);
            Bind(1024);
            void* p = high ? list->AllocHigh(c.request) : list->AllocLow(c.request);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(SizeOf(p), c.blockSize);
            EXPECT_EQ(Stats().m_freeBlocks, c.freeBlocks);
            uint8_t* expected = high ? range + 1024 - c.blockSize : range + kHeader;
            EXPECT_EQ(p, expected);
            EXPECT_TRUE(list->FullSanityCheck());
        }
    }
    Bind(1024);
    EXPECT_EQ(list->AllocLow(993), nullptr);
    EXPECT_EQ(list->AllocHigh(993), nullptr);
}

TEST_F(FasterList, HighBlocksComeFromTheTopAndLowBlocksFromTheBottom)
{
    Bind(64 * 1024);
    uint8_t* high = static_cast<uint8_t*>(list->AllocHigh(100));
    EXPECT_EQ(high + 128, range + 64 * 1024);
    uint8_t* low = static_cast<uint8_t*>(list->AllocLow(100));
    EXPECT_EQ(low, range + kHeader);
    uint8_t* high2 = static_cast<uint8_t*>(list->AllocHigh(40));
    EXPECT_EQ(high2 + 64 + kHeader, high);
    EXPECT_TRUE(list->FullSanityCheck());
}

TEST_F(FasterList, ThreeNeighboursFreedInAnyOrderBecomeOneBlock)
{
    std::array<int, 3> order = {0, 1, 2};
    do {
        Bind(4096);
        void* before = list->AllocLow(64);
        std::array<void*, 3> blocks = {list->AllocLow(64), list->AllocLow(96), list->AllocLow(128)};
        void* after = list->AllocLow(64);
        for (int i : order)
            list->Free(blocks[i]);
        ASSERT_TRUE(list->FullSanityCheck());
        const auto records = Walk();
        ASSERT_EQ(records.size(), 4u); // before, the merged block, after, the rest
        EXPECT_EQ(records[0].mem, before);
        EXPECT_EQ(records[1].mem, blocks[0]);
        EXPECT_FALSE(records[1].allocated);
        EXPECT_EQ(records[1].size, 64u + 96u + 128u + 2 * kHeader);
        EXPECT_EQ(records[2].mem, after);
    } while (std::next_permutation(order.begin(), order.end()));
}

// The range starts on a 256-byte boundary; a first block of `before` bytes
// puts the free block's data at 64 + before.
TEST_F(FasterList, LowAlignedAllocationPadsBySplittingOrByMovingTheHeader)
{
    struct Case {
        uint32_t before; // size of the block in front
        uint32_t beforeAfter; // its size afterwards
        uint32_t freeBlocks; // afterwards
    };
    const Case cases[] = {
        {192, 192, 1}, // data already aligned
        {160, 192, 1}, // 32 short: the header moves up, the block in front grows
        {64, 64, 2}, // 128 short: a free block of 96 is split off in front
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Bind(8192);
        void* front = list->AllocLow(c.before);
        uint8_t* p = static_cast<uint8_t*>(list->CustomAlignLow(100, 256));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, range + 256);
        EXPECT_EQ(SizeOf(p), 128u);
        EXPECT_EQ(SizeOf(front), c.beforeAfter);
        EXPECT_EQ(Stats().m_freeBlocks, c.freeBlocks);
        EXPECT_TRUE(list->FullSanityCheck());
    }
}

TEST_F(FasterList, PaddingInFrontOfTheFirstBlockLiesIdle)
{
    Bind(8192, 4096 - 64); // the first data address lies 32 below a multiple of 256
    uint8_t* p = static_cast<uint8_t*>(list->CustomAlignLow(1, 256));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
    EXPECT_EQ(p, range + 64);
    const HeapStats stats = Stats();
    EXPECT_EQ(stats.m_totalUsed + stats.m_totalFree + 2 * kHeader, 8192u - 32);
    EXPECT_TRUE(list->FullSanityCheck());
    list->Free(p);
    EXPECT_EQ(Stats().m_totalFree, 8192u - 64);
    EXPECT_TRUE(list->FullSanityCheck());
}

TEST_F(FasterList, HighAlignedAllocationIsAlignedNearTheTop)
{
    for (const uint32_t alignment : {64u, 256u, 4096u}) {
        SCOPED_TRACE(alignment);
        Bind(64 * 1024);
        uint8_t* p = static_cast<uint8_t*>(list->CustomAlignHigh(100, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_LE(p + 128, range + 64 * 1024);
        EXPECT_GT(p + 128 + alignment, range + 64 * 1024 - kHeader);
        EXPECT_TRUE(list->FullSanityCheck());
    }
    Bind(64 * 1024);
    void* viaMask = list->AlignHigh(10, MEM_ALIGN_1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(viaMask) % 1024, 0u);
}

// Large alignments are alignments of arena addresses, so the layout is the
// same wherever the host mapped the arena.
TEST_F(FasterList, AlignmentsAboveAPageHoldForArenaAddresses)
{
    for (const uint32_t alignment : {8192u, 64u * 1024, 1u << 20, 2u << 20}) {
        SCOPED_TRACE(alignment);
        Bind(8u << 20);
        void* low = list->CustomAlignLow(100, alignment);
        void* high = list->CustomAlignHigh(100, alignment);
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        EXPECT_EQ(ToArenaAddress(low) % alignment, 0u);
        EXPECT_EQ(ToArenaAddress(high) % alignment, 0u);
        EXPECT_TRUE(list->FullSanityCheck());
    }
}

TEST_F(FasterList, ReallocShrinksAndGrowsInPlace)
{
    Bind(64 * 1024);
    void* p = list->AllocLow(256);
    void* barrier = list->AllocLow(32);

    EXPECT_EQ(list->Realloc(p, 224), p); // 32 smaller: unchanged
    EXPECT_EQ(SizeOf(p), 256u);
    EXPECT_EQ(list->Realloc(p, 192), p); // 64 smaller: a 32-byte tail is freed
    EXPECT_EQ(SizeOf(p), 192u);
    auto records = Walk();
    ASSERT_GE(records.size(), 2u);
    EXPECT_FALSE(records[1].allocated);
    EXPECT_EQ(records[1].size, 32u);
    EXPECT_TRUE(list->FullSanityCheck());

    // Growing into the free follower: with less than two granules to spare
    // the follower is absorbed whole.
    EXPECT_EQ(list->Realloc(p, 230), p);
    EXPECT_EQ(SizeOf(p), 256u);
    list->Free(barrier);
    // Now the follower is the big free rest: it is cut, not absorbed.
    std::memset(p, 0x5A, 230);
    EXPECT_EQ(list->Realloc(p, 1000), p);
    EXPECT_EQ(SizeOf(p), 1024u);
    EXPECT_EQ(static_cast<uint8_t*>(p)[229], 0x5A);
    EXPECT_EQ(Stats().m_freeBlocks, 1u);
    EXPECT_TRUE(list->FullSanityCheck());
}

TEST_F(FasterList, ReallocThatMustMoveKeepsTheEndTheAlignmentAndTheLeakMark)
{
    Bind(64 * 1024);
    // The top block's follower is the sentinel: it cannot grow in place.
    uint8_t* high = static_cast<uint8_t*>(list->AllocHigh(64));
    void* below = list->AllocHigh(64);
    std::memset(high, 0x11, 64);
    list->IgnoreInLeakCheck(high);
    list->IgnoreInLeakCheck(below);
    uint8_t* moved = static_cast<uint8_t*>(list->Realloc(high, 4096));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, high);
    EXPECT_GT(moved, range + 32 * 1024); // from the high end
    EXPECT_EQ(moved[63], 0x11);
    EXPECT_FALSE(list->CheckLeaksHandler(0, 0xFFFFFFFF)); // the mark moved with it
    EXPECT_TRUE(list->FullSanityCheck());

    // An aligned block with an allocated follower moves to an address of the
    // same alignment at the low end. The first 960 bytes fill the padding
    // that the alignment split off, so the follower lands behind the block.
    Bind(64 * 1024);
    uint8_t* aligned = static_cast<uint8_t*>(list->CustomAlignLow(64, 1024));
    ASSERT_EQ(aligned, range + 1024);
    EXPECT_EQ(list->AllocLow(960), range + kHeader);
    EXPECT_EQ(list->AllocLow(32), aligned + 64 + kHeader);
    uint8_t* alignedMoved = static_cast<uint8_t*>(list->Realloc(aligned, 2048));
    ASSERT_NE(alignedMoved, nullptr);
    EXPECT_NE(alignedMoved, aligned);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(alignedMoved) % 1024, 0u);
    EXPECT_LT(alignedMoved, range + 32 * 1024); // from the low end
    EXPECT_TRUE(list->FullSanityCheck());
}

// The caller keeps its block, so that its heap can try elsewhere.
TEST_F(FasterList, ReallocThatCannotBeServedKeepsTheBlock)
{
    Bind(4096);
    auto* p = static_cast<uint8_t*>(list->AllocLow(1024));
    void* barrier = list->AllocLow(32);
    (void)barrier;
    std::memset(p, 0x42, 1024);
    const HeapStats before = Stats();
    EXPECT_EQ(list->Realloc(p, 8192), nullptr);
    const HeapStats after = Stats();
    EXPECT_EQ(after.m_totalUsed, before.m_totalUsed);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
    EXPECT_EQ(SizeOf(p), 1024u);
    EXPECT_EQ(p[1023], 0x42);
    EXPECT_TRUE(list->FullSanityCheck());
}

TEST_F(FasterList, RequestsThatWouldWrapWhenRoundedAreRefused)
{
    Bind(4096);
    for (const uint32_t size : {0xFFFFFFFFu, 0xFFFFFFE1u}) {
        EXPECT_EQ(list->AllocLow(size), nullptr);
        EXPECT_EQ(list->AllocHigh(size), nullptr);
        EXPECT_EQ(list->CustomAlignLow(size, 64), nullptr);
    }
    EXPECT_EQ(Stats().m_allocBlocks, 0u);
}

TEST_F(FasterList, ZeroByteBlocksFromEitherEndCanBeFreed)
{
    Bind(4096);
    void* low = list->AllocLow(0);
    void* high = list->AllocHigh(0);
    EXPECT_TRUE(list->IsOurs(high));
    EXPECT_EQ(list->Realloc(low, 0), low);
    BreakCatcher breaks;
    list->Free(low);
    list->Free(high);
    EXPECT_EQ(breaks.Count(), 0);
    EXPECT_EQ(Stats().m_allocBlocks, 0u);
    EXPECT_EQ(list->LargestFreeBlock(), 4096u - kHeader);
}

TEST_F(FasterList, ForeignAndRepeatedFreesAreReportedAndChangeNothing)
{
    Bind(4096);
    uint8_t* a = static_cast<uint8_t*>(list->AllocLow(64));
    uint8_t* b = static_cast<uint8_t*>(list->AllocLow(64));
    uint8_t* c = static_cast<uint8_t*>(list->AllocLow(64));
    std::memset(c, 0, 64); // no stale header inside c can pass for a block
    list->Free(b);
    list->Free(a); // a absorbs b: b's old header now lies inside a free block
    const HeapStats before = Stats();

    BreakCatcher breaks;
    int outside = 0;
    uint8_t* const refused[] = {a, b, c + 8, c + 32, range, range + 4096, reinterpret_cast<uint8_t*>(&outside)};
    for (uint8_t* p : refused)
        list->Free(p);
    EXPECT_EQ(breaks.Count(), static_cast<int>(std::size(refused)));
    EXPECT_EQ(list->Realloc(a, 10), nullptr);
    EXPECT_EQ(breaks.Count(), static_cast<int>(std::size(refused)) + 1);

    const HeapStats after = Stats();
    EXPECT_EQ(after.m_totalFree, before.m_totalFree);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
    EXPECT_TRUE(list->FullSanityCheck());
    uint32_t size = 0;
    EXPECT_FALSE(list->GetAllocationSize(a, &size));
    list->Free(c);
    EXPECT_EQ(Stats().m_freeBlocks, 1u);
}

TEST_F(FasterList, SanityCheckFindsCorruptedHeaders)
{
    struct Corruption {
        int word; // of the second block's header
        uint32_t delta;
    };
    const Corruption corruptions[] = {{0, 32}, {1, 32}, {7, 32}, {6, 0x80000000u}};
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.word);
        Bind(4096);
        list->AllocLow(64);
        uint8_t* second = static_cast<uint8_t*>(list->AllocLow(64));
        list->AllocLow(64);
        uint32_t* word = reinterpret_cast<uint32_t*>(second - kHeader) + c.word;
        const uint32_t original = PeekWord(word);
        PokeWord(word, original + c.delta);
        {
            BreakCatcher breaks;
            EXPECT_FALSE(list->FullSanityCheck());
            EXPECT_EQ(breaks.Count(), 1);
        }
        PokeWord(word, original);
        EXPECT_TRUE(list->FullSanityCheck());
    }
}

TEST_F(FasterList, WalkReportsEveryBlockOnceInAddressOrder)
{
    Bind(8192);
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(list->AllocLow(32 * (i + 1)));
    list->Free(blocks[1]);
    list->Free(blocks[4]);
    const auto records = Walk();
    ASSERT_EQ(records.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(records[i].mem, blocks[i]);
        EXPECT_EQ(records[i].allocated, i != 1 && i != 4);
        EXPECT_EQ(records[i].description[0], records[i].allocated ? 'A' : 'F');
        EXPECT_EQ(records[i].tag, static_cast<uint8_t*>(blocks[i]) - kHeader);
    }
    EXPECT_FALSE(records[6].allocated);
    char expected[64];
    std::snprintf(expected, sizeof expected, "F %8p,sz %7d", blocks[1], 64);
    EXPECT_EQ(records[1].description, expected);

    RecordingWalker stopper(3);
    EXPECT_FALSE(list->WalkHeap(stopper));
    EXPECT_EQ(stopper.records.size(), 3u);
}

TEST_F(FasterList, LeakWindowsFindBlocksAllocatedInsideThem)
{
    Bind(8192);
    void* early = list->AllocLow(64);
    const uint32_t start = DebugableMemManagerBase::CurrentAllocTime() & 0x7FFFFF;
    void* inside = list->AllocLow(64);
    void* excluded = list->AllocHigh(64);
    void* freed = list->AllocLow(64);
    const uint32_t end = DebugableMemManagerBase::CurrentAllocTime() & 0x7FFFFF;
    void* late = list->AllocLow(64);
    (void)early;
    (void)late;
    list->IgnoreInLeakCheck(excluded);
    list->Free(freed);

    EXPECT_TRUE(list->CheckLeaksHandler(start, end));
    RecordingWalker walker;
    EXPECT_TRUE(list->GetLeakInfoHandler(walker, start, end));
    ASSERT_EQ(walker.records.size(), 1u);
    EXPECT_EQ(walker.records[0].mem, inside);
    EXPECT_EQ(walker.records[0].time, start);
    EXPECT_EQ(walker.records[0].description.rfind("A ", 0), std::string::npos); // leak form has no prefix

    list->IgnoreInLeakCheck(inside);
    EXPECT_FALSE(list->CheckLeaksHandler(start, end));
    RecordingWalker none;
    EXPECT_FALSE(list->GetLeakInfoHandler(none, start, end));
    EXPECT_TRUE(none.records.empty());
}

} // namespace
