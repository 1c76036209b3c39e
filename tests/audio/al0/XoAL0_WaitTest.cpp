/*
 * Checks that a wait lasts at least the time asked, in whole retraces of the virtual clock, and
 * that it draws a background frame when the strap screen flag is set. The flag and the hooks are
 * global, so the fixture puts them back after each test.
 */
#include "audio/al0/XoAL0_Wait.h"

#include <gtest/gtest.h>

#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "resources/WiiBackgroundRender.h"

namespace {

int s_frames = 0;
void CountFrame() { ++s_frames; }

class XoAL0_WaitTest : public ::testing::Test {
protected:
    XoAL0_WaitTest()
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        SetBackgroundRenderHooks({CountFrame, nullptr});
        s_frames = 0;
    }
    ~XoAL0_WaitTest() override
    {
        g_fBR_StrapScreen = false;
        SetBackgroundRenderHooks({});
    }
};

TEST_F(XoAL0_WaitTest, AWaitMovesTheVirtualClockByAtLeastItsTimeInRetraces)
{
    // One retrace is measured first, because it is the most that rounding up may add; a wait of 0
    // ms must therefore take less than one.
    const OSTime frame = OSGetTime();
    VIWaitForRetrace();
    const OSTime retrace = OSGetTime() - frame;

    for (uint32_t ms : {0u, 1u, 20u, 100u}) {
        const OSTime start = OSGetTime();
        XoAL0_Wait(ms);
        const OSTime waited = OSGetTime() - start;
        EXPECT_GE(waited, OSMillisecondsToTicks(ms)) << ms;
        EXPECT_LT(waited, OSMillisecondsToTicks(ms) + retrace) << ms;
    }
    EXPECT_EQ(s_frames, 0) << "background rendering is off";
}

TEST_F(XoAL0_WaitTest, ABackgroundFrameKeepsTheScreenAliveFirst)
{
    g_fBR_StrapScreen = true;
    XoAL0_Wait(20);
    EXPECT_EQ(s_frames, 1);
}

} // namespace
