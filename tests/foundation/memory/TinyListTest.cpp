/*
 * Drives the manager over small byte ranges and checks block sizes, splitting, merging, heap walks
 * and error reports. Each test binds a range first, allocates from it, and compares addresses,
 * statistics or walk records with values worked out from the 8-byte header. Several tests also run
 * FullSanityCheck, which must pass except while a header is damaged on purpose.
 */
#include "foundation/memory/managers/MemoryManager_TinyList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ArenaScratch.h"
#include "MemTestSupport.h"

namespace {

// A block's header sits directly before the pointer handed out, so the expected addresses step by
// payload plus this size.
constexpr uint32_t kTinyHeader = 8;

class TinyList : public ::testing::Test {
protected:
    // Binds `size` bytes that start `offset` bytes past a 256-byte boundary.
    void Bind(uint32_t size, uint32_t offset = 0)
    {
        range = static_cast<uint8_t*>(scratch.Take(size + offset)) + offset;
        tiny.Bind(range, size);
    }

    uint32_t SizeOf(const void* p)
    {
        uint32_t size = 0;
        EXPECT_TRUE(tiny.GetAllocationSize(p, &size));
        return size;
    }

    HeapStats Stats()
    {
        HeapStats stats;
        tiny.GetStats(&stats);
        return stats;
    }

    // Declared before tiny, so it is destroyed after the manager that was bound to its bytes.
    ArenaScratch scratch;
    MemoryManager_TinyList tiny{"TestHeap", "Main"};
    uint8_t* range = nullptr;
};

TEST_F(TinyList, BindingPlacesTheFirstHeaderOnTheNextEightByteBoundary)
{
    Bind(1024, 4);
    void* p = tiny.AllocLow(1);
    EXPECT_EQ(p, range + 4 + kTinyHeader);
    // The sentinel takes the top 16 bytes, rounded down to a boundary: 1000
    // bytes lie between the first header and it, less two headers and the
    // 8-byte block.
    EXPECT_EQ(Stats().m_totalFree, 1000u - 2 * kTinyHeader - 8);
    EXPECT_TRUE(tiny.FullSanityCheck());
}

// A free block of 1024 - 16 - 8 = 1000 bytes: up to 16 spare bytes go with
// the block, 24 or more are split off.
TEST_F(TinyList, SpareOfTwoGranulesIsTakenWholeThreeAreSplitOff)
{
    struct Case {
        uint32_t request, blockSize;
    };
    // 984 leaves 16 spare bytes, so the block keeps all 1000; 977 rounds up to 984 and ends the
    // same way. 976 leaves 24, which become a free block of their own.
    const Case cases[] = {{1, 8}, {0, 8}, {984, 1000}, {977, 1000}, {976, 976}, {1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Bind(1024);
        void* p = tiny.AllocLow(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(SizeOf(p), c.blockSize);
        EXPECT_TRUE(tiny.FullSanityCheck());
    }
    Bind(1024);
    // 1001 rounds up to 1008, more than the 1000 free. Rounding 0xFFFFFFFF up to a multiple of 8
    // would wrap to 0 in 32 bits and must not pass for a tiny request.
    EXPECT_EQ(tiny.AllocLow(1001), nullptr);
    EXPECT_EQ(tiny.AllocLow(0xFFFFFFFF), nullptr);
}

TEST_F(TinyList, AlignmentAndEndRequestsAreAllPlainLowAllocations)
{
    // The offset of 8 puts a 16 bytes past a 256-byte boundary, so it cannot be 64-aligned by
    // luck; c lands 64 bytes past one and cannot be 1024-aligned.
    Bind(4096, 8);
    uint8_t* a = static_cast<uint8_t*>(tiny.CustomAlignLow(10, 64));
    uint8_t* b = static_cast<uint8_t*>(tiny.AllocHigh(10));
    uint8_t* c = static_cast<uint8_t*>(tiny.AlignHigh(10, MEM_ALIGN_1024));
    EXPECT_EQ(a, range + kTinyHeader);
    EXPECT_EQ(b, a + 16 + kTinyHeader);
    EXPECT_EQ(c, b + 16 + kTinyHeader);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
}

TEST_F(TinyList, ReallocNeverMovesAndRefusesToGrow)
{
    Bind(1024);
    void* p = tiny.AllocLow(20);
    // 20 bytes were rounded up to 24, so anything up to 24 fits in place. Shrinking gives nothing
    // back: the size is still 24 at the end, even after the refused growth.
    EXPECT_EQ(tiny.Realloc(p, 4), p);
    EXPECT_EQ(tiny.Realloc(p, 24), p);
    EXPECT_EQ(tiny.Realloc(p, 25), nullptr);
    EXPECT_EQ(SizeOf(p), 24u);
    EXPECT_TRUE(tiny.FullSanityCheck());
}

TEST_F(TinyList, FreeingEveryBlockInAnyOrderLeavesOneFreeBlock)
{
    for (const size_t stride : {1u, 5u, 7u, 11u}) { // coprime with 12: each order is a permutation
        Bind(4096);
        const uint32_t whole = Stats().m_totalFree;
        std::vector<void*> blocks;
        // Requests of 1, 9, ... 89 bytes give blocks of 8, 16, ... 96, so no two have the same
        // size.
        for (int i = 0; i < 12; ++i)
            blocks.push_back(tiny.AllocLow(static_cast<uint32_t>(i * 8 + 1)));
        std::vector<size_t> order(blocks.size());
        // Stride 1 frees upwards, stride 11 frees 0, 11, 10, ... downwards, and stride 5 goes 0,
        // 5, 10, 3, ..., which leaves gaps to be merged from both sides later.
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = (i * stride) % order.size();
        for (size_t i : order) {
            tiny.Free(blocks[i]);
            ASSERT_TRUE(tiny.FullSanityCheck());
        }
        const HeapStats stats = Stats();
        EXPECT_EQ(stats.m_totalFree, whole);
        EXPECT_EQ(stats.m_freeBlocks, 0u); // free blocks are not counted
        EXPECT_EQ(stats.m_allocBlocks, 0u);
        RecordingWalker walker;
        tiny.WalkHeap(walker);
        EXPECT_EQ(walker.records.size(), 1u);
    }
}

TEST_F(TinyList, WalkDescribesEachBlockByItsHeader)
{
    Bind(1024);
    void* a = tiny.AllocLow(16);
    // This live block keeps a, once freed, from merging with the free tail; hence three records.
    tiny.AllocLow(8);
    tiny.Free(a);
    RecordingWalker walker;
    EXPECT_TRUE(tiny.WalkHeap(walker));
    ASSERT_EQ(walker.records.size(), 3u);
    EXPECT_FALSE(walker.records[0].allocated);
    EXPECT_TRUE(walker.records[1].allocated);
    EXPECT_EQ(walker.records[0].tag, static_cast<uint8_t*>(a) - kTinyHeader);
    EXPECT_EQ(walker.records[0].callstackSize, 0u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "F 0x%8p,sz %7d", static_cast<const void*>(range), 16);
    EXPECT_EQ(walker.records[0].description, expected);
}

TEST_F(TinyList, ForeignAndRepeatedFreesAreReportedAndChangeNothing)
{
    Bind(1024);
    uint8_t* a = static_cast<uint8_t*>(tiny.AllocLow(16));
    uint8_t* b = static_cast<uint8_t*>(tiny.AllocLow(16));
    uint8_t* c = static_cast<uint8_t*>(tiny.AllocLow(16));
    std::memset(c, 0, 16); // no stale header inside c can pass for a block
    tiny.Free(b);
    tiny.Free(a); // merges with b: b's header is stale now
    const HeapStats before = Stats();
    BreakCatcher breaks;
    // In turn: already free, swallowed by the merge, misaligned, inside a live block, the first
    // header itself, and the end of the range.
    for (uint8_t* p : {a, b, c + 4, c + 8, range, range + 1024})
        tiny.Free(p);
    EXPECT_EQ(breaks.Count(), 6);
    const HeapStats after = Stats();
    EXPECT_EQ(after.m_totalFree, before.m_totalFree);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
    EXPECT_TRUE(tiny.FullSanityCheck());
}

TEST_F(TinyList, SanityCheckFindsCorruptedHeaders)
{
    for (const int word : {0, 1}) {
        Bind(1024);
        tiny.AllocLow(16);
        uint8_t* second = static_cast<uint8_t*>(tiny.AllocLow(16));
        tiny.AllocLow(16);
        uint8_t* header = second - kTinyHeader + 4 * word;
        const uint32_t original = PeekWord(header);
        // Adding 8 leaves the low three bits as they were, so a check of alignment alone would not
        // notice the change.
        PokeWord(header, original + 8);
        {
            BreakCatcher breaks;
            EXPECT_FALSE(tiny.FullSanityCheck());
            EXPECT_EQ(breaks.Count(), 1);
        }
        // With the word put back the heap must pass again, which shows that the failed check
        // altered nothing.
        PokeWord(header, original);
        EXPECT_TRUE(tiny.FullSanityCheck());
    }
}

} // namespace
