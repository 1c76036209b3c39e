#include "foundation/memory/managers/MemoryManager_Block.h"

#include <gtest/gtest.h>

#include <vector>

#include "MemTestSupport.h"

namespace {

TEST(BlockPool, BindingChecksTheBlocksAgainstTheLimit)
{
    struct Case {
        uint32_t blockSize, blocks, bufferBytes, startOffset;
        bool bound;
    };
    const Case cases[] = {
        {24, 1025, 24600, 0, true},  // exactly number x size
        {24, 1025, 24599, 0, false}, // one byte short
        {24, 1025, 24600, 2, false}, // the start is rounded up to 4 and no longer fits
        {24, 1025, 24604, 2, true},
        {4, 3, 24, 0, true},  // blocks of 4 bytes become 8
        {4, 3, 23, 0, false},
        {16, 0, 64, 0, false}, // a pool needs at least one block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blockSize << " x " << c.blocks << " in " << c.bufferBytes);
        std::vector<uint32_t> storage(c.bufferBytes / 4 + 2);
        uint8_t* begin = reinterpret_cast<uint8_t*>(storage.data()) + c.startOffset;
        MemoryManager_Block pool;
        EXPECT_EQ(pool.Bind(begin, reinterpret_cast<uint8_t*>(storage.data()) + c.bufferBytes, c.blockSize, c.blocks),
                  c.bound);
        EXPECT_EQ(pool.Alloc(1) != nullptr, c.bound);
    }
}

TEST(BlockPool, HandsOutEveryBlockOnceThenNothing)
{
    std::vector<uint32_t> storage(4 * 6);
    MemoryManager_Block pool;
    ASSERT_TRUE(pool.Bind(storage.data(), storage.data() + storage.size(), 4, 12));
    EXPECT_EQ(pool.GetBlockSize(), 8u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pool.Alloc(8), reinterpret_cast<uint8_t*>(storage.data()) + 8 * i);
    EXPECT_EQ(pool.Alloc(1), nullptr);
}

TEST(BlockPool, OversizedRequestsGetNothingAndFreedBlocksComeBackLastInFirstOut)
{
    std::vector<uint32_t> storage(64);
    MemoryManager_Block pool;
    ASSERT_TRUE(pool.Bind(storage.data(), storage.data() + storage.size(), 24, 10));
    EXPECT_EQ(pool.Alloc(25), nullptr);
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(1);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(24), b);
    EXPECT_EQ(pool.Alloc(24), a);
}

// The owner's buffer is written only as blocks are handed out; a block never
// handed out cannot be freed.
TEST(BlockPool, BlocksAreWrittenOnlyOnceHandedOut)
{
    std::vector<uint32_t> storage(16 * 64 / 4, 0xCDCDCDCDu);
    auto* begin = reinterpret_cast<uint8_t*>(storage.data());
    MemoryManager_Block pool;
    ASSERT_TRUE(pool.Bind(begin, begin + 16 * 64, 16, 64));
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(16);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(16), a);
    pool.Free(b);
    {
        BreakCatcher breaks;
        pool.Free(begin + 16 * 5);
        EXPECT_EQ(breaks.Count(), 1);
    }
    for (uint32_t offset = 32; offset < 16 * 64; offset += 4)
        ASSERT_EQ(PeekWord(begin + offset), 0xCDCDCDCDu) << offset;
    EXPECT_EQ(pool.Alloc(16), b);
    EXPECT_EQ(pool.Alloc(16), begin + 32); // then the lowest block never handed out
}

TEST(BlockPool, ForeignAndRepeatedFreesAreReportedAndChangeNothing)
{
    std::vector<uint32_t> storage(64);
    MemoryManager_Block pool;
    ASSERT_TRUE(pool.Bind(storage.data(), storage.data() + storage.size(), 16, 4));
    uint8_t* a = static_cast<uint8_t*>(pool.Alloc(16));
    uint8_t* b = static_cast<uint8_t*>(pool.Alloc(16));
    pool.Free(a);
    BreakCatcher breaks;
    int outside = 0;
    for (void* p : {static_cast<void*>(a), static_cast<void*>(b + 4), static_cast<void*>(&outside)})
        pool.Free(p);
    EXPECT_EQ(breaks.Count(), 3);
    // Still two free blocks besides b, and a only once among them.
    EXPECT_EQ(pool.Alloc(16), a);
    EXPECT_NE(pool.Alloc(16), a);
    EXPECT_NE(pool.Alloc(16), nullptr);
    EXPECT_EQ(pool.Alloc(16), nullptr);
}

} // namespace
