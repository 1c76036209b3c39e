#include "online/wfc/Mma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A block of arena memory (the test program's global new serves from the
// game's heaps) closed again at the end of each test.
struct AreaFixture : ::testing::Test {
    static constexpr uint32_t kSize = 4096;
    static constexpr int32_t kBlocks = 8;
    std::unique_ptr<uint8_t[]> memory{new uint8_t[kSize]};
    mmaArea* area = mmaOpen(memory.get(), kSize, kBlocks);
    ~AreaFixture() override { mmaClose(area); }

    int32_t ElementsInUse() const
    {
        int32_t n = 0;
        for (const mmaEmt* e = area->FreeListS; e < area->FreeListL; ++e)
            n += e->Len != 0;
        return n;
    }
};

TEST_F(AreaFixture, BlocksTakeTheHeaderAndTheSizeRoundedUpTo32)
{
    ASSERT_NE(area, nullptr);
    const uint32_t heap = kSize - 24 * kBlocks;
    EXPECT_EQ(mmaAllBlocks(area), heap);
    const struct {
        int32_t size;
        uint32_t takes;
    } cases[] = {{1, 64}, {32, 64}, {33, 96}, {64, 96}, {65, 128}};
    uint32_t used = 0;
    for (const auto& c : cases) {
        void* p = mmaAlloc(c.size, area);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, reinterpret_cast<uintptr_t>(memory.get()) % 32);
        used += c.takes;
        EXPECT_EQ(mmaAllBlocks(area), heap - used) << c.size;
    }
    EXPECT_EQ(mmaAlloc(0, area), nullptr);
    EXPECT_EQ(mmaAlloc(-5, area), nullptr);
}

TEST_F(AreaFixture, NeighboursFreedInEitherOrderLeaveOneElement)
{
    for (bool firstFirst : {true, false}) {
        void* a = mmaAlloc(100, area);
        void* b = mmaAlloc(100, area);
        void* c = mmaAlloc(100, area); // keeps a and b apart from the rest of the heap
        ASSERT_TRUE(a && b && c);
        const uint32_t before = mmaAllBlocks(area);
        EXPECT_EQ(mmaFree(firstFirst ? a : b, area), 0);
        EXPECT_EQ(mmaFree(firstFirst ? b : a, area), 0);
        EXPECT_EQ(mmaAllBlocks(area), before + 2 * 160);
        EXPECT_EQ(ElementsInUse(), 2); // a+b merged, and the rest of the heap
        // The merged range serves one block as large as both.
        void* ab = mmaAlloc(2 * 160 - 32, area);
        EXPECT_EQ(ab, a);
        EXPECT_EQ(mmaFree(ab, area), 0);
        EXPECT_EQ(mmaFree(c, area), 0);
        EXPECT_EQ(ElementsInUse(), 1);
        EXPECT_EQ(mmaAllBlocks(area), kSize - 24 * kBlocks);
    }
}

TEST_F(AreaFixture, BlocksMaxStopsAllocationWithBytesFree)
{
    std::vector<void*> blocks;
    for (int32_t i = 0; i < kBlocks; ++i)
        blocks.push_back(mmaAlloc(1, area));
    for (void* p : blocks)
        ASSERT_NE(p, nullptr);
    EXPECT_GT(mmaAllBlocks(area), 64u);
    EXPECT_EQ(mmaAlloc(1, area), nullptr);
    EXPECT_EQ(mmaClose(area), kBlocks);
    area->Flag = 1; // reopened for the fixture's close
}

TEST_F(AreaFixture, FreeRefusesWhatIsNotABlockOfTheArea)
{
    EXPECT_EQ(mmaFree(memory.get() + 1024, area), -1); // nothing allocated
    void* p = mmaAlloc(40, area);
    const uint32_t before = mmaAllBlocks(area);
    EXPECT_EQ(mmaFree(nullptr, area), -1);
    EXPECT_EQ(mmaFree(p, nullptr), -1);
    EXPECT_EQ(mmaFree(memory.get(), area), -1); // the free-list storage
    EXPECT_EQ(mmaAllBlocks(area), before);
    EXPECT_EQ(mmaFree(p, area), 0);
}

// The heap is cleared as blocks first reach it, not at the open: a block
// still comes out cleared from memory that held other data, and nothing past
// what was ever handed out passes for a block, whatever it holds.
TEST(Mma, BlocksComeClearedAndOnlyHandedOutOnesAreFreed)
{
    constexpr uint32_t kSize = 4096;
    std::unique_ptr<uint8_t[]> memory{new uint8_t[kSize]};
    std::memset(memory.get(), 0xAB, kSize);
    mmaArea* area = mmaOpen(memory.get(), kSize, 8);
    ASSERT_NE(area, nullptr);
    for (int32_t size : {40, 300, 1, 700}) {
        auto* p = static_cast<uint8_t*>(mmaAlloc(size, area));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(std::all_of(p, p + size, [](uint8_t b) { return b == 0; })) << size;
    }
    // A header planted beyond the blocks handed out, with a length a block could have.
    uint8_t* planted = memory.get() + kSize - 256;
    const mmaHdr fake{64, {}};
    std::memcpy(planted, &fake, sizeof fake);
    const uint32_t before = mmaAllBlocks(area);
    EXPECT_EQ(mmaFree(planted + kMmaHeader, area), -1);
    EXPECT_EQ(mmaAllBlocks(area), before);
    mmaClose(area);
}

TEST(Mma, OpenRefusesASizeWithoutHeapAndANinthArea)
{
    std::unique_ptr<uint8_t[]> memory{new uint8_t[9 * 512]};
    EXPECT_EQ(mmaOpen(memory.get(), 24 * 10, 10), nullptr);
    std::vector<mmaArea*> open;
    for (;;) {
        mmaArea* a = mmaOpen(memory.get() + open.size() * 512, 512, 4);
        if (!a)
            break;
        open.push_back(a);
    }
    EXPECT_EQ(open.size(), static_cast<size_t>(kMmaAreas));
    for (mmaArea* a : open)
        mmaClose(a);
    mmaArea* smallest = mmaOpen(memory.get(), 24 * 10 + 1, 10);
    EXPECT_NE(smallest, nullptr);
    mmaClose(smallest);
}

} // namespace
