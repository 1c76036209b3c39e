/*
 * Drives the background renderer through its numbered operations and its blocking handler, with a
 * virtual clock in place of real time, so the intervals are exact. The Draw hook counts frames in
 * static fields that the tests compare with the returned values. The renderer's state outlives a
 * fixture, so construction and destruction both reset it, and a test must switch rendering on with
 * operation 0 before a frame can be drawn.
 */
#include "resources/WiiBackgroundRender.h"

#include <gtest/gtest.h>

#include "platform/os/OSClock.h"

namespace {

// The application's side, as hooks: counts frames; a frame can ask for
// another throttled frame from inside itself.
struct Frames {
    static inline int count = 0;
    static inline bool nestedRequest = false;
    static inline int nestedResult = -1;
    static inline bool blank = false;

    static void Draw()
    {
        ++count;
        // The clock moves 20 ms first, so the 8 ms interval cannot be what holds the inner request
        // back. The flag stays set, so an inner request that did draw would recurse without end.
        if (nestedRequest) {
            host_clock::Advance(OSMillisecondsToTicks(20));
            nestedResult = WiiBackgroundRenderOp(4);
        }
    }
    static bool Blank() { return blank; }
};

class WiiBackgroundRenderTest : public ::testing::Test {
protected:
    WiiBackgroundRenderTest()
    {
        Frames::count = 0;
        Frames::nestedRequest = false;
        Frames::nestedResult = -1;
        Frames::blank = false;
        host_clock::SetMode(host_clock::Mode::Virtual);
        SetBackgroundRenderHooks({Frames::Draw, Frames::Blank});
        // Operation 3 clears the flag that operation 2 reports, which operation 1 alone would
        // leave set.
        WiiBackgroundRenderOp(3);
        WiiBackgroundRenderOp(1);
    }
    ~WiiBackgroundRenderTest() override
    {
        WiiBackgroundRenderOp(3);
        WiiBackgroundRenderOp(1);
        SetBackgroundRenderHooks({});
    }

    static void AdvanceMs(double ms) { host_clock::Advance(static_cast<OSTime>(ms * OS_TIMER_CLOCK / 1000.0)); }
};

TEST_F(WiiBackgroundRenderTest, ThrottleDrawsAtMostOneFrameEveryEightMilliseconds)
{
    EXPECT_EQ(WiiBackgroundRenderOp(4), 0); // off: nothing
    EXPECT_EQ(Frames::count, 0);

    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1); // the first call draws at once
    AdvanceMs(3);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 0);
    // 3 + 4.9 = 7.9 ms since the last drawn frame is refused and 0.1 ms more is accepted, so the
    // refused calls did not restart the interval.
    AdvanceMs(4.9);
    EXPECT_FALSE(BlockingEventHandler(false));
    AdvanceMs(0.1);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    AdvanceMs(50);
    EXPECT_TRUE(BlockingEventHandler(false));
    EXPECT_EQ(Frames::count, 3);

    // Forced frames ignore the interval.
    EXPECT_TRUE(BlockingEventHandler(true));
    // Draws a frame although it returns 0: the count goes from 4 to 5 here.
    EXPECT_EQ(WiiBackgroundRenderOp(6), 0);
    EXPECT_EQ(Frames::count, 5);
}

TEST_F(WiiBackgroundRenderTest, SwitchingOffClearsTheStampButKeepsTheScreenFlag)
{
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    WiiBackgroundRenderOp(1);
    EXPECT_EQ(WiiBackgroundRenderOp(2), 1);
    EXPECT_EQ(WiiBackgroundRenderOp(5), 0);
    EXPECT_FALSE(BlockingEventHandler(true));
    EXPECT_EQ(WiiBackgroundRenderOp(6), 0);
    EXPECT_EQ(Frames::count, 1);

    // Back on: the cleared stamp lets the first call draw at once.
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    EXPECT_EQ(Frames::count, 2);

    WiiBackgroundRenderOp(3);
    EXPECT_EQ(WiiBackgroundRenderOp(2), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(5), 0);
}

TEST_F(WiiBackgroundRenderTest, RequestFromInsideAFrameReportsAFrameButDrawsNone)
{
    WiiBackgroundRenderOp(0);
    Frames::nestedRequest = true;
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    EXPECT_EQ(Frames::nestedResult, 1);
    EXPECT_EQ(Frames::count, 1);
}

TEST_F(WiiBackgroundRenderTest, ScanModeCountdownAndUnknownOps)
{
    Frames::blank = true;
    EXPECT_EQ(WiiBackgroundRenderOp(7), 1);
    Frames::blank = false;
    EXPECT_EQ(WiiBackgroundRenderOp(7), 0);
    // Switched on first, so the zeros below do not come from rendering being off.
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(8), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(-1), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(99), 0);
    EXPECT_EQ(Frames::count, 0);
}

// Without an application nothing is drawn, but the throttle still keeps time.
TEST_F(WiiBackgroundRenderTest, WithoutHooksFramesCountButDrawNothing)
{
    SetBackgroundRenderHooks({});
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(7), 0);
    EXPECT_EQ(Frames::count, 0);
}

} // namespace
