/*
 * Drives the background renderer through its numbered ops on a virtual clock and counts the frames
 * it draws. Op 0 switches drawing on and op 1 off; while on, op 4 and BlockingEventHandler(false)
 * draw only once the interval has passed, whereas op 6 and BlockingEventHandler(true) draw
 * regardless. The renderer's state outlives a test, so the fixture resets it before and after.
 */
#include "app/WiiBackgroundRender.h"

#include <gtest/gtest.h>

#include "RecordingPlatform.h"
#include "app/KoApplication.h"
#include "app/WiiStartUp.h"
#include "platform/OSClock.h"

namespace {

// Counts background frames (each starts with a platform Update); an Update
// can ask for another throttled frame from inside one.
class BackgroundPlatform : public RecordingPlatform {
public:
    int frames = 0;
    bool nestedRequest = false;
    // Neither 0 nor 1, so a nested request that was not made cannot look like an answer.
    int nestedResult = -1;

    bool Update() override
    {
        ++frames;
        if (nestedRequest) {
            // 20 ms is past the 8 ms interval, so the throttle cannot be what holds the nested
            // frame back. nestedRequest stays set: a nested frame that did draw would enter Update
            // again and ask once more.
            host_clock::Advance(OSMillisecondsToTicks(20));
            nestedResult = WiiBackgroundRenderOp(4);
        }
        return RecordingPlatform::Update();
    }
};

class WiiBackgroundRenderTest : public ::testing::Test {
protected:
    WiiBackgroundRenderTest() : m_app(m_platform)
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        WiiBackgroundRenderOp(3);
        WiiBackgroundRenderOp(1);
    }
    ~WiiBackgroundRenderTest() override
    {
        WiiBackgroundRenderOp(3);
        WiiBackgroundRenderOp(1);
    }

    // Takes a double so that a test can stop a fraction of a millisecond short of the interval.
    static void AdvanceMs(double ms) { host_clock::Advance(static_cast<OSTime>(ms * OS_TIMER_CLOCK / 1000.0)); }

    // Declared ahead of m_app, whose constructor takes it: members are built in this order.
    BackgroundPlatform m_platform;
    KoApplication m_app;
};

TEST_F(WiiBackgroundRenderTest, ThrottleDrawsAtMostOneFrameEveryEightMilliseconds)
{
    EXPECT_EQ(WiiBackgroundRenderOp(4), 0); // off: nothing
    EXPECT_EQ(m_platform.frames, 0);

    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1); // the first call draws at once
    AdvanceMs(3);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 0);
    // 3 + 4.9 = 7.9 ms since the last frame is still too early; the 0.1 ms after it completes the
    // 8.
    AdvanceMs(4.9);
    EXPECT_FALSE(BlockingEventHandler(false));
    AdvanceMs(0.1);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    AdvanceMs(50);
    EXPECT_TRUE(BlockingEventHandler(false));
    EXPECT_EQ(m_platform.frames, 3);

    // Forced frames ignore the interval.
    EXPECT_TRUE(BlockingEventHandler(true));
    EXPECT_EQ(WiiBackgroundRenderOp(6), 0);
    EXPECT_EQ(m_platform.frames, 5);
}

TEST_F(WiiBackgroundRenderTest, SwitchingOffClearsTheStampButKeepsTheScreenFlag)
{
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    WiiBackgroundRenderOp(1);
    EXPECT_EQ(WiiBackgroundRenderOp(2), 1);
    EXPECT_EQ(WiiBackgroundRenderOp(5), 0);
    // While switched off, even forced frames are refused, so the count stays at 1.
    EXPECT_FALSE(BlockingEventHandler(true));
    EXPECT_EQ(WiiBackgroundRenderOp(6), 0);
    EXPECT_EQ(m_platform.frames, 1);

    // Back on: the cleared stamp lets the first call draw at once.
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    EXPECT_EQ(m_platform.frames, 2);

    WiiBackgroundRenderOp(3);
    EXPECT_EQ(WiiBackgroundRenderOp(2), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(5), 0);
}

TEST_F(WiiBackgroundRenderTest, RequestFromInsideAFrameReportsAFrameButDrawsNone)
{
    WiiBackgroundRenderOp(0);
    m_platform.nestedRequest = true;
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    EXPECT_EQ(m_platform.nestedResult, 1);
    EXPECT_EQ(m_platform.frames, 1);
}

TEST_F(WiiBackgroundRenderTest, ScanModeCountdownAndUnknownOps)
{
    const int32_t saved = g_nInterlaceChangeCounter;
    g_nInterlaceChangeCounter = 0;
    EXPECT_EQ(WiiBackgroundRenderOp(7), 1);
    g_nInterlaceChangeCounter = -1;
    EXPECT_EQ(WiiBackgroundRenderOp(7), 0);
    g_nInterlaceChangeCounter = saved;
    // Drawing is on here, so an unknown op mistaken for a frame request would show up in the frame
    // count.
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(8), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(-1), 0);
    EXPECT_EQ(WiiBackgroundRenderOp(99), 0);
    EXPECT_EQ(m_platform.frames, 0);
}

} // namespace
