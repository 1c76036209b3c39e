/*
 * Captures standard error to check that OSReport obeys its bit in g_activeTTYOutputTypes while
 * OSPanic prints regardless and ends the process. The mask is global, so both tests set it again
 * before they return.
 */
#include "platform/OSReport.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/DebugTTY.h"

namespace {

TEST(OSReport, GoesToTheConsoleChannel)
{
    const uint32_t saved = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = tty::kWii;
    ::testing::internal::CaptureStderr();
    OSReport("grid %d\n", 8);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "grid 8\n");

    // With the other channels left on, empty output ties the report to this one bit.
    g_activeTTYOutputTypes = tty::kAll & ~tty::kWii;
    ::testing::internal::CaptureStderr();
    OSReport("grid %d\n", 8);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    g_activeTTYOutputTypes = saved;
}

TEST(OSReportDeathTest, PanicNamesTheSourceAndStops)
{
    g_activeTTYOutputTypes = 0; // a panic shows even with every channel off
    EXPECT_DEATH(OSPanic("MemoryWii", 52, "MEM%d heap allocation error.\n", 1), "MemoryWii:52: MEM1 heap allocation error.");
    // The panic ends the death test's child process; the parent carries on to here.
    g_activeTTYOutputTypes = tty::kDefaultMask;
}

} // namespace
