/*
 * Checks where console output goes and how panics and failed assertions end the program. Reports
 * are filtered by the mask in g_activeTTYOutputTypes, while a panic ignores it. The mask and the
 * assert handler are global, so each test sets them back. The fatal paths run under EXPECT_DEATH,
 * which executes the statement in a child process and matches its stderr.
 */
#include "platform/os/OSReport.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/DebugChannels.h"

namespace {

TEST(OSReport, GoesToTheConsoleChannel)
{
    const uint32_t saved = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = tty::kWii;
    ::testing::internal::CaptureStderr();
    OSReport("grid %d\n", 8);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "grid 8\n");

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
    g_activeTTYOutputTypes = tty::kDefaultMask;
}

TEST(OSReportDeathTest, AFailedCheckPanicsUnlessAHandlerTakesIt)
{
    // Static, so the lambda can reach it without a capture.
    static int s_failures = 0;
    const OSAssertHandler previous = OSSetAssertHandler([](const char*, const char*, int) { ++s_failures; });
    const int lanes = 4;
    OS_ASSERT(lanes < 4);
    OS_ASSERT(lanes == 4);
    EXPECT_EQ(s_failures, 1);
    // With no handler set, a failed check panics again.
    OSSetAssertHandler(nullptr);
    EXPECT_DEATH(OS_ASSERT(lanes < 4), ":[0-9]+: assertion failed: lanes < 4");
    OSSetAssertHandler(previous);
}

} // namespace
