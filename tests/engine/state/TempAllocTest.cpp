/*
 * Checks the two-buffer temporary allocator on 64-byte buffers, small enough that a second 32-byte
 * block already fails. The fixture starts the allocator afresh for its tests and keeps the first
 * free Mem1 address, against which the returned pointers are measured. Both buffers share one
 * session number, and starting a session empties them. The start-up test stands apart from the
 * fixture because it needs an allocator that was never initialised.
 */
#include "engine/state/KoTempAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "TTYCapture.h"

namespace {

// Buffers of 64 bytes each: room for one 32-byte block, since a block may
// not end on the buffer's end.
class TempAllocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KoTempAllocInit(64, 64);
        m_start = static_cast<uint8_t*>(KoTempAllocGetMem1Next());
    }

    uint8_t* m_start = nullptr;
};

TEST_F(TempAllocTest, RequestsRoundUpToWholeGranules)
{
    ASSERT_NE(m_start, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_start) % 32, 0u);
    EXPECT_EQ(KoTempAllocMem1(0), m_start);
    EXPECT_EQ(KoTempAllocGetMem1Next(), m_start);
    EXPECT_EQ(KoTempAllocMem1(1), m_start);
    EXPECT_EQ(KoTempAllocGetMem1Next(), m_start + 32);
}

// The first block ends at 32. The second would end at 64, the buffer's end itself, so it fails
// without moving the pointer, yet the watermark counts it: 32 + 32 = 64.
TEST_F(TempAllocTest, ABlockMayNotEndOnTheBufferEnd)
{
    EXPECT_EQ(KoTempAllocMem1(32), m_start);
    EXPECT_EQ(KoTempAllocMem1(32), nullptr);
    EXPECT_EQ(KoTempAllocGetMem1Next(), m_start + 32);
    EXPECT_EQ(KoTempAllocMem1Watermark(), 64u);
}

// Lengths are compared, so no request can wrap the pointer round.
TEST_F(TempAllocTest, NegativeAndHugeRequestsFailWithThePointerUnmoved)
{
    // -32 is a whole number of granules, so rounding alone would not reject it and the pointer
    // could step back. 64 is the plain misfit.
    for (const int size : {-1, -32, INT_MIN, INT_MAX, 64}) {
        EXPECT_EQ(KoTempAllocMem1(size), nullptr) << size;
        EXPECT_EQ(KoTempAllocGetMem1Next(), m_start) << size;
    }
    EXPECT_NE(KoTempAllocMem1(16), nullptr);
}

TEST_F(TempAllocTest, ANewSessionEmptiesBothBuffers)
{
    const uint32_t session = KoTempAllocGetSession();
    void* mem2 = KoTempAllocMem2(32, false);
    ASSERT_NE(KoTempAllocMem1(32), nullptr);
    ASSERT_NE(mem2, nullptr);

    KoTempAllocSetCurrentBuffer(1);
    EXPECT_EQ(KoTempAllocGetSession(), session + 1);
    EXPECT_EQ(KoTempAllocMem1(32), m_start);
    EXPECT_EQ(KoTempAllocMem2(32, false), mem2);
    // The watermark spans sessions.
    EXPECT_EQ(KoTempAllocMem1Watermark(), 32u);
}

TEST_F(TempAllocTest, SessionNumbersSkipZeroAndOneWhenTheyWrap)
{
    // Adding one gives 0, and the allocator goes on to 2 instead.
    g_uTempAllocSession = 0xFFFFFFFFu;
    KoTempAllocSetCurrentBuffer(0);
    EXPECT_EQ(KoTempAllocGetSession(), 2u);
}

TEST_F(TempAllocTest, Mem2FailureReportsUnlessAccepted)
{
    ASSERT_NE(KoTempAllocMem2(32, false), nullptr);
    {
        TTYCapture tty(tty::kSystem);
        EXPECT_EQ(KoTempAllocMem2(32, true), nullptr);
        EXPECT_EQ(tty.Take().find("BSOD"), std::string::npos);
    }
    TTYCapture tty(tty::kSystem);
    EXPECT_EQ(KoTempAllocMem2(32, false), nullptr);
    EXPECT_NE(tty.Take().find("KoTempAllocMem2: Out of memory"), std::string::npos);
    // Two failed requests leave 64 and not 96, since each is measured from the unmoved pointer.
    EXPECT_EQ(KoTempAllocMem2Watermark(), 64u);
}

// Run in a fresh process: the allocator there has never been started.
TEST(TempAllocDeathTest, RequestsBeforeStartUpGiveNull)
{
    // The threadsafe style runs the test binary again for the child, so it inherits no allocator
    // state from earlier tests, as a plain fork would.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool none = KoTempAllocMem1(32) == nullptr && KoTempAllocMem1(0) == nullptr &&
                              KoTempAllocMem2(32, true) == nullptr && KoTempAllocGetMem1Next() == nullptr;
            std::exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
