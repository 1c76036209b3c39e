/*
 * Checks the expanded heap through its allocator interface, over one static buffer. The fixture
 * builds a new heap in that buffer before each test and binds an allocator with 32-byte alignment
 * to it. The tests then judge the heap from outside, by the addresses it returns, by null results
 * and by counted assertion failures. Several rely on first fit: a request that gets an earlier
 * address again shows that the free space there was given back and merged.
 */
#include "platform/os/MEMExpHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "AssertCounter.h"

namespace {

constexpr uint32_t kRangeSize = 256 * 1024;
alignas(64) uint8_t s_range[kRangeSize];

class MEMExpHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing destroys the previous heap; creating one over the same bytes must work whatever
        // blocks an earlier test left allocated.
        m_heap = MEMCreateExpHeapEx(s_range, kRangeSize, 0);
        ASSERT_NE(m_heap, nullptr);
        MEMInitAllocatorForExpHeap(&m_allocator, m_heap, 32);
    }

    bool InRange(const void* p, uint32_t size) const
    {
        const auto* b = static_cast<const uint8_t*>(p);
        // Testing size first keeps kRangeSize - size from wrapping; for 100 bytes the last valid
        // offset is 262144 - 100 = 262044.
        return b >= s_range && size <= kRangeSize && b - s_range <= static_cast<ptrdiff_t>(kRangeSize - size);
    }

    MEMHeapHandle m_heap = nullptr;
    MEMAllocator m_allocator{};
};

// The bank set-up: a probe block shows the first usable address, then one
// block from there to the end of the range takes everything.
TEST_F(MEMExpHeapTest, ProbeThenOneBlockClaimsTheWholeRange)
{
    auto* probe = static_cast<uint8_t*>(MEMAllocFromAllocator(&m_allocator, 0x8000));
    ASSERT_NE(probe, nullptr);
    MEMFreeToAllocator(&m_allocator, probe);

    const uint32_t size = static_cast<uint32_t>((s_range + kRangeSize) - probe) & ~31u;
    auto* bank = static_cast<uint8_t*>(MEMAllocFromAllocator(&m_allocator, size));
    EXPECT_EQ(bank, probe);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bank) % 32, 0u);
    ASSERT_TRUE(InRange(bank, size));
    std::memset(bank, 0xA5, size); // the whole block is ours to write
    EXPECT_EQ(MEMAllocFromAllocator(&m_allocator, 8), nullptr);
    EXPECT_LT(kRangeSize - size, 128u); // the bookkeeping costs little
}

TEST_F(MEMExpHeapTest, FreedRegionsMergeBackWhateverTheOrder)
{
    // The mixed orders free blocks whose neighbours are still in use, so later frees must join
    // free space on both sides. The four blocks take 8200 bytes, so the tail behind them cannot
    // serve the big request alone.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    void* whole = MEMAllocFromAllocator(&m_allocator, kRangeSize - 256);
    ASSERT_NE(whole, nullptr);
    MEMFreeToAllocator(&m_allocator, whole);

    for (const std::vector<int>& order : orders) {
        void* blocks[4];
        for (int i = 0; i < 4; ++i) {
            blocks[i] = MEMAllocFromAllocator(&m_allocator, 1000 + 700 * i);
            ASSERT_NE(blocks[i], nullptr);
            std::memset(blocks[i], i, 1000 + 700 * i);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(*static_cast<uint8_t*>(blocks[i]), i) << "blocks overlap";
        for (int i : order)
            MEMFreeToAllocator(&m_allocator, blocks[i]);
        // Only a fully merged free list can serve the big block again.
        void* again = MEMAllocFromAllocator(&m_allocator, kRangeSize - 256);
        EXPECT_EQ(again, whole);
        MEMFreeToAllocator(&m_allocator, again);
    }
}

TEST_F(MEMExpHeapTest, FirstFitReusesTheLowestHoleThatFits)
{
    void* a = MEMAllocFromAllocator(&m_allocator, 4096);
    // Staying allocated, b keeps the two holes apart; without it they would merge and the last
    // request would not land at c.
    void* b = MEMAllocFromAllocator(&m_allocator, 256);
    void* c = MEMAllocFromAllocator(&m_allocator, 4096);
    ASSERT_TRUE(a && b && c);
    MEMFreeToAllocator(&m_allocator, a);
    MEMFreeToAllocator(&m_allocator, c);
    EXPECT_EQ(MEMAllocFromAllocator(&m_allocator, 2048), a);
    // a's hole is too small now; c's hole merged with the free tail behind it.
    EXPECT_EQ(MEMAllocFromAllocator(&m_allocator, 8192), c);
}

TEST_F(MEMExpHeapTest, AlignmentIsHonoured)
{
    // The blocks stay allocated, so each alignment starts from a different free address. The
    // buffer itself is only 64-byte aligned, so 4096 must be met by the real address, not the
    // offset.
    for (int32_t alignment : {1, 8, 32, 256, 4096}) {
        MEMAllocator allocator;
        MEMInitAllocatorForExpHeap(&allocator, m_heap, alignment);
        void* p = MEMAllocFromAllocator(&allocator, 100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(alignment), 0u) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_TRUE(InRange(p, 100));
    }
}

TEST_F(MEMExpHeapTest, RequestsThatCannotFitFailCleanly)
{
    EXPECT_EQ(MEMAllocFromAllocator(&m_allocator, kRangeSize), nullptr);
    // Rounding this size up to 32 in 32 bits would give 0, which would seem to fit.
    EXPECT_EQ(MEMAllocFromAllocator(&m_allocator, 0xFFFFFFF0u), nullptr); // no wrap past the end
    EXPECT_NE(MEMAllocFromAllocator(&m_allocator, kRangeSize / 2), nullptr);

    EXPECT_EQ(MEMCreateExpHeapEx(nullptr, kRangeSize, 0), nullptr);
    EXPECT_EQ(MEMCreateExpHeapEx(s_range, 40, 0), nullptr);
    // This overwrites the bookkeeping of m_heap, so m_allocator must not be used afterwards.
    EXPECT_NE(MEMCreateExpHeapEx(s_range, 128, 0), nullptr);
}

TEST_F(MEMExpHeapTest, ASecondFreeIsCaughtAndChangesNothing)
{
    void* a = MEMAllocFromAllocator(&m_allocator, 64);
    void* b = MEMAllocFromAllocator(&m_allocator, 64);
    MEMFreeToAllocator(&m_allocator, a);
    // Freeing null is outside the counter's scope because it is not one of the two expected
    // failures.
    MEMFreeToAllocator(&m_allocator, nullptr);
    {
        AssertCounter asserts;
        MEMFreeToAllocator(&m_allocator, a);
        int local = 0;
        MEMFreeToAllocator(&m_allocator, &local);
        EXPECT_EQ(asserts.Failures(), 2);
    }
    // The hole left by a is served once, not twice.
    EXPECT_EQ(MEMAllocFromAllocator(&m_allocator, 64), a);
    void* c = MEMAllocFromAllocator(&m_allocator, 64);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

} // namespace
