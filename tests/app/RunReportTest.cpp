#include "app/RunReport.h"

#include <gtest/gtest.h>

#include "TestConsole.h"
#include "app/KoPlatformWii.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

// A block that lives only between two platform updates still shows as the
// peak of its bank, and only of its bank; a new run forgets it.
TEST(RunReport, ThePlatformsUpdatesKeepTheHighestUseOfEachBank)
{
    constexpr uint32_t kBlock = 3 * 1024 * 1024;
    TestConsole console;
    KoPlatformWii platform;
    run_report::Start();
    const run_report::BankUse mem1 = run_report::Mem1();
    const run_report::BankUse mem2 = run_report::Mem2();
    EXPECT_GT(mem1.peakUsed, 0u);
    EXPECT_GT(mem1.capacity, mem1.peakUsed);
    EXPECT_GT(mem2.capacity, mem2.peakUsed + kBlock);

    void* block = mem::Mem2Malloc(kBlock);
    ASSERT_NE(block, nullptr);
    platform.Update();
    mem::Mem2Free(block);
    platform.Update();
    EXPECT_GE(run_report::Mem2().peakUsed, mem2.peakUsed + kBlock);
    EXPECT_LT(run_report::Mem1().peakUsed, mem1.peakUsed + kBlock);

    run_report::Start();
    EXPECT_LT(run_report::Mem2().peakUsed, mem2.peakUsed + kBlock);
}

} // namespace
