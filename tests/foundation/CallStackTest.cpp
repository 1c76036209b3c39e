#include "foundation/CallStack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Captures twice from one frame, with and without a skip, so the two lists
// share every frame above it. Each capturing function also records, from the
// compiler, its own return address: the entry the walk should find for it.
struct Capture {
    void* plain[8] = {};
    void* skipped[8] = {};
    int plainCount = 0;
    int skippedCount = 0;
    void* callers[3] = {}; // into Middle, into Outer, into the test body
};

__attribute__((noinline)) void CaptureInner(Capture& c, int maxCount, int skip)
{
    c.callers[0] = __builtin_return_address(0);
    c.plainCount = GetCallStack(c.plain, maxCount, skip);
    c.skippedCount = GetCallStack(c.skipped, maxCount, skip + 1);
    asm volatile(""); // keep this frame from becoming a tail call
}

__attribute__((noinline)) void CaptureMiddle(Capture& c, int maxCount, int skip)
{
    c.callers[1] = __builtin_return_address(0);
    CaptureInner(c, maxCount, skip);
    asm volatile("");
}

__attribute__((noinline)) void CaptureOuter(Capture& c, int maxCount, int skip)
{
    c.callers[2] = __builtin_return_address(0);
    CaptureMiddle(c, maxCount, skip);
    asm volatile("");
}

TEST(CallStack, StoresUpToMaxCountAndSkipShiftsByOne)
{
    Capture c;
    // Three frames of our own lie above CaptureInner: Middle, Outer and the
    // test body (the test framework's frames may not keep frame pointers).
    CaptureOuter(c, 3, 0);
    ASSERT_EQ(c.plainCount, 3);
    ASSERT_GE(c.skippedCount, 2);
    // Entry 0 is the return address into the caller's caller; a skip of one
    // starts a frame further out.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.plain[i], c.callers[i]) << "entry " << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(c.skipped[i], c.callers[i + 1]) << "skipped entry " << i;
    EXPECT_EQ(c.plain[3], nullptr); // nothing written past maxCount
}

TEST(CallStack, DegenerateRequestsStoreNothing)
{
    Capture none;
    CaptureOuter(none, 0, 0);
    EXPECT_EQ(none.plainCount, 0);
    EXPECT_EQ(none.plain[0], nullptr);

    Capture tooDeep;
    CaptureOuter(tooDeep, 4, 100000); // a chain shorter than the skip
    EXPECT_EQ(tooDeep.plainCount, 0);
}

TEST(CallStack, BSODReturnsForEveryInput)
{
    ::testing::internal::CaptureStderr();
    BSOD(nullptr, 0, 0, 0, nullptr);
    BSOD("malloc: Out of memory", 64, 0, 0, nullptr);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("malloc: Out of memory"), std::string::npos);
}

} // namespace
