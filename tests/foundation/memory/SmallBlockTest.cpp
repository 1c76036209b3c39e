/*
 * Exercises the small block manager on its own: a table of size classes is laid over one aligned
 * piece of scratch memory, and blocks are then allocated, freed, walked and deliberately misused.
 * The fixture owns the class table and the pools, and a test must bind them before it allocates.
 * Results are mostly judged by which class served a request and by the address handed out. Tests
 * that provoke a refusal count debugger breaks with a catcher, so the run goes on, and often
 * finish with the manager's full consistency check.
 */
#include "foundation/memory/managers/MemoryManager_SmallBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ArenaScratch.h"
#include "MemTestSupport.h"

namespace {

using Element = MemoryManager_SmallBlockElement;

struct Row {
    uint32_t blockSize, count, threshold;
};

// The first bank's size classes, as the console heaps use them.
const std::vector<Row> kBankOneRows = {
    {4, 2032, 4},   {8, 384, 8},    {16, 128, 16},  {32, 1024, 32}, {48, 1024, 32}, {64, 1280, 32},
    {80, 1024, 32}, {96, 1280, 32}, {128, 128, 32}, {192, 64, 32},  {256, 96, 32},
};

class SmallBlock : public ::testing::Test {
protected:
    // Builds the elements in place in raw storage, since each takes its own constructor arguments.
    // They must exist before the pools are taken, because the size and alignment of the pools are
    // worked out from them.
    void Bind(const std::vector<Row>& rows)
    {
        classes = std::allocator<Element>().allocate(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            new (&classes[i]) Element(rows[i].blockSize, rows[i].count, rows[i].threshold);
        count = static_cast<uint32_t>(rows.size());
        uint32_t size = 0;
        uint32_t alignment = 0;
        MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(classes, count, &size, &alignment);
        pools = static_cast<uint8_t*>(scratch.Take(size, alignment));
        smb.Bind(pools, classes, count);
    }

    // The elements were built in place, so they are destroyed by hand before their storage is
    // returned. The count must be the one allocated with, also where a test fills in the table
    // itself.
    ~SmallBlock() override
    {
        for (uint32_t i = 0; i < count; ++i)
            classes[i].~Element();
        std::allocator<Element>().deallocate(classes, count);
    }

    // Gives the block size of the class that owns an address, or 0 for null and for an address the
    // manager does not own, so a refused request compares equal to 0.
    uint32_t ClassOf(const void* p)
    {
        uint32_t size = 0;
        return p != nullptr && smb.GetAllocationSize(p, &size) ? size : 0;
    }

    ArenaScratch scratch;
    MemoryManager_SmallBlock smb{"TestHeap", "SMB"};
    Element* classes = nullptr;
    uint32_t count = 0;
    uint8_t* pools = nullptr;
};

TEST_F(SmallBlock, PoolsArePlacedPowerOfTwoClassesFirstLargestFirst)
{
    Bind(kBankOneRows);
    uint32_t size = 0;
    uint32_t alignment = 0;
    MemoryManager_SmallBlock::GetBlockDataSizeAndAlignment(classes, count, &size, &alignment);
    EXPECT_EQ(size, 435136u);
    EXPECT_EQ(alignment, 256u);

    // Descending powers of two keep each of those pools aligned to its own block size without
    // padding: the 256 pool takes 256 * 96 = 24576 bytes, which is a multiple of 128, so the 128
    // pool can follow directly. The other sizes come last, where they cannot disturb this.
    const uint32_t order[] = {256, 128, 64, 32, 16, 8, 4, 192, 96, 80, 48};
    const uint8_t* at = pools;
    for (const uint32_t blockSize : order) {
        SCOPED_TRACE(blockSize);
        const Element* e = std::find_if(classes, classes + count, [&](const Element& c) {
            return c.GetBlockSize() == blockSize;
        });
        EXPECT_EQ(e->GetStart(), at);
        if ((blockSize & (blockSize - 1)) == 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(e->GetStart()) % blockSize, 0u);
        }
        at += blockSize * e->GetNumBlocks();
    }
    EXPECT_EQ(at, pools + 435136);
    EXPECT_TRUE(smb.FullSanityCheck());
}

// Which class serves each size while no class is exhausted (0: none, the
// list manager takes it).
TEST_F(SmallBlock, EachSizeGoesToTheFirstClassThatWastesLessThanItsThreshold)
{
    Bind(kBankOneRows);
    // The waste is the block size less the request and must be below the class's threshold. With a
    // threshold of 32, 160 bytes would waste 32 in a 192 block and are refused, while 161 waste 31
    // and fit.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0},    {1, 4},     {4, 4},     {5, 8},     {8, 8},     {9, 16},    {16, 16},   {17, 32},   {32, 32},
        {33, 48},  {48, 48},   {49, 64},   {65, 80},   {81, 96},   {96, 96},   {97, 128},  {128, 128}, {129, 0},
        {160, 0},  {161, 192}, {192, 192}, {193, 0},   {224, 0},   {225, 256}, {256, 256}, {257, 0},
    };
    for (const auto& [size, expected] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ClassOf(smb.AllocLow(size)), expected);
    }
}

TEST_F(SmallBlock, AnExhaustedClassPassesTheRequestOnWhileTheWasteStaysBelowThreshold)
{
    Bind({{4, 2, 4}, {8, 1, 8}, {16, 1, 16}, {32, 1, 32}, {48, 1, 32}});
    // Three bytes waste 1, 5, 13 and 29 in the first four classes, each below its threshold. The
    // 48 class would waste 45 against a threshold of 32, so the last request fails although a
    // block is free.
    const uint32_t expected[] = {4, 4, 8, 16, 32, 0};
    for (const uint32_t blockSize : expected)
        EXPECT_EQ(ClassOf(smb.AllocLow(3)), blockSize);
    EXPECT_EQ(smb.LargestFreeBlock(), 48u);
}

TEST_F(SmallBlock, AlignedRequestsTakeOnlyClassesWhoseBlocksLieOnTheAlignment)
{
    Bind(kBankOneRows);
    struct Case {
        uint32_t size, alignment, expected;
    };
    // Both rules must hold. 48 bytes aligned to 64 skip the 48 class and waste 16 in a 64 block.
    // 96 bytes aligned to 64 cannot use the 96 class, and 128 would waste 32, which is not below
    // its threshold. An alignment of 0 asks for none.
    const Case cases[] = {
        {3, 4, 4},   {3, 16, 16},  {3, 32, 32}, {3, 64, 0},   {48, 16, 48}, {48, 64, 64},
        {96, 32, 96}, {96, 64, 0}, {20, 0, 32}, {100, 128, 128}, {8, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " aligned " << c.alignment);
        void* p = smb.CustomAlignLow(c.size, c.alignment);
        EXPECT_EQ(ClassOf(p), c.expected);
        if (p != nullptr && c.alignment != 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        }
    }
}

TEST_F(SmallBlock, FreedBlocksAreReusedLastInFirstOut)
{
    Bind(kBankOneRows);
    void* a = smb.AllocLow(40);
    void* b = smb.AllocLow(40);
    EXPECT_TRUE(smb.Free(a));
    EXPECT_TRUE(smb.Free(b));
    EXPECT_EQ(smb.AllocLow(40), b);
    EXPECT_EQ(smb.AllocLow(40), a);
    int outside = 0;
    // False means the address lies in no pool, which lets a caller try another manager.
    EXPECT_FALSE(smb.Free(&outside));
    EXPECT_TRUE(smb.FullSanityCheck());
}

// Start-up binds pools of about 2 MB: their pages are touched only as blocks
// are handed out.
TEST_F(SmallBlock, BlocksAreWrittenOnlyOnceHandedOut)
{
    // Bound by hand rather than through Bind, because the pattern has to be in the pools before
    // the manager sees them.
    pools = static_cast<uint8_t*>(scratch.Take(16 * 256, 16));
    std::memset(pools, 0xCD, 16 * 256);
    classes = std::allocator<Element>().allocate(1);
    new (classes) Element(16, 256, 16);
    count = 1;
    smb.Bind(pools, classes, count);
    void* a = smb.AllocLow(16);
    void* b = smb.AllocLow(16);
    smb.Free(a);
    EXPECT_EQ(smb.AllocLow(16), a);
    EXPECT_EQ(smb.AllocLow(16), pools + 32); // then the lowest fresh block
    smb.Free(b);
    // Three blocks of 16 bytes were handed out, so everything from offset 48 on must still hold
    // the pattern, even after the frees.
    for (uint32_t offset = 48; offset < 16 * 256; offset += 4)
        ASSERT_EQ(PeekWord(pools + offset), 0xCDCDCDCDu) << offset;
    EXPECT_TRUE(smb.FullSanityCheck());
}

TEST_F(SmallBlock, AnyAddressInsideAPoolBelongsToItsClass)
{
    Bind(kBankOneRows);
    const Element* e48 = std::find_if(classes, classes + count, [](const Element& c) { return c.GetBlockSize() == 48; });
    // The last offset is the final byte of the last of the 1024 blocks, so the whole pool is
    // covered, not just block starts.
    for (const uint32_t offset : {0u, 1u, 47u, 48u, 48u * 1023 + 47}) {
        EXPECT_TRUE(smb.IsASmallMemoryBlock(e48->GetStart() + offset));
        EXPECT_EQ(ClassOf(e48->GetStart() + offset), 48u);
    }
    EXPECT_FALSE(smb.IsASmallMemoryBlock(pools + 435136));
    EXPECT_FALSE(smb.IsASmallMemoryBlock(pools - 1));
}

TEST_F(SmallBlock, WalkGroupsNeighbouringFreeBlocksIntoRuns)
{
    Bind({{16, 6, 16}});
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(smb.AllocLow(16));
    // Only block 2 stays allocated, which splits the pool into a free run of 2 blocks, one used
    // block and a free run of 3: 32, 16 and 48 bytes.
    for (const int i : {0, 1, 3, 4, 5})
        smb.Free(blocks[i]);
    RecordingWalker walker;
    EXPECT_TRUE(smb.WalkHeap(walker));
    ASSERT_EQ(walker.classes.size(), 1u);
    EXPECT_EQ(walker.classes[0].blocks, 6u);
    EXPECT_EQ(walker.classes[0].free, 5u);
    ASSERT_EQ(walker.records.size(), 3u);
    const uint32_t sizes[] = {32, 16, 48};
    const bool allocated[] = {false, true, false};
    const void* starts[] = {blocks[0], blocks[2], blocks[3]};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(walker.records[i].size, sizes[i]);
        EXPECT_EQ(walker.records[i].allocated, allocated[i]);
        EXPECT_EQ(walker.records[i].mem, starts[i]);
        EXPECT_EQ(walker.records[i].tag, nullptr);
    }
    char address[32];
    std::snprintf(address, sizeof address, "%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(blocks[3])));
    EXPECT_EQ(walker.records[2].description, std::string("F ") + address + ",sz    48,    3 block(s)");
    EXPECT_EQ(walker.records[1].description.rfind("A ", 0), 0u);

    HeapStats stats;
    smb.GetStats(&stats);
    EXPECT_EQ(stats.m_totalUsed, 16u);
    EXPECT_EQ(stats.m_totalFree, 80u);
    EXPECT_EQ(stats.m_allocBlocks, 1u);
    EXPECT_EQ(stats.m_usedBlocks, 1u);
    EXPECT_EQ(stats.m_freeBlocks, 5u);
    // The largest free size is one block, not the 48 byte run, since neighbouring free blocks are
    // not joined to serve a request.
    EXPECT_EQ(stats.m_maxFree, 16u);
}

TEST_F(SmallBlock, FreesOfNonBlocksAndRepeatedFreesAreRefused)
{
    Bind(kBankOneRows);
    uint8_t* a = static_cast<uint8_t*>(smb.AllocLow(64));
    uint8_t* b = static_cast<uint8_t*>(smb.AllocLow(64));
    BreakCatcher breaks;
    EXPECT_TRUE(smb.Free(a + 4)); // owned, so not passed on, but refused
    EXPECT_EQ(breaks.Count(), 1);
    smb.Free(a);
    smb.Free(a); // a is at the head of its chain
    EXPECT_EQ(breaks.Count(), 2);
    EXPECT_TRUE(smb.FullSanityCheck());
    EXPECT_EQ(smb.AllocLow(64), a);
    // Had the second free been accepted, a would be in the chain twice and be handed out again
    // here.
    EXPECT_NE(smb.AllocLow(64), a);
    smb.Free(b);
}

// A class with more blocks than the debug heap has records for can only tell
// a free block by its chain.
TEST_F(SmallBlock, RepeatedFreesAreRefusedEvenWithoutDebugRecords)
{
    Bind({{4, 200000, 4}}); // records for these would not fit the debug heap
    void* a = smb.AllocLow(4);
    void* b = smb.AllocLow(4);
    smb.Free(a);
    smb.Free(b);
    BreakCatcher breaks;
    // The chain now runs from b to a, so comparing with its head alone would miss this repeat.
    smb.Free(a); // not at the head of the chain
    EXPECT_EQ(breaks.Count(), 1);
    EXPECT_TRUE(smb.FullSanityCheck());
    EXPECT_EQ(smb.AllocLow(4), b);
    EXPECT_EQ(smb.AllocLow(4), a);
    // The chain held a and b once each, so the third block must be a different one.
    void* third = smb.AllocLow(4);
    EXPECT_NE(third, a);
    EXPECT_NE(third, b);
}

TEST_F(SmallBlock, SanityCheckFindsABrokenChain)
{
    Bind({{16, 4, 16}, {32, 4, 32}});
    void* a = smb.AllocLow(16);
    void* b = smb.AllocLow(16);
    smb.Free(a);
    // a's link now leads to the next free block; send it outside the pool.
    const uint32_t link = PeekWord(a);
    PokeWord(a, link + 4);
    {
        // The catcher lives only for the failing check, so the check after the repair runs with
        // the previous handler back in place.
        BreakCatcher breaks;
        EXPECT_FALSE(smb.FullSanityCheck());
        EXPECT_EQ(breaks.Count(), 1);
    }
    // The link is put back before b is freed, so that the free works on an intact chain.
    PokeWord(a, link);
    EXPECT_TRUE(smb.FullSanityCheck());
    smb.Free(b);
}

} // namespace
