/*
 * Checks the clock in its two modes and the conversions between ticks and time units. In virtual
 * mode only host_clock::Advance moves time; in real-time mode the host's clock does and Advance
 * has no effect. The mode is shared by the process, so the fixture returns it to virtual after
 * each test.
 */
#include "platform/os/OSClock.h"

#include <gtest/gtest.h>

#include "platform/os/OSThread.h"

namespace {

class OSClockTest : public ::testing::Test {
protected:
    void TearDown() override { host_clock::SetMode(host_clock::Mode::Virtual); }
};

TEST_F(OSClockTest, VirtualTimeMovesOnlyWhenAdvanced)
{
    host_clock::SetMode(host_clock::Mode::Virtual);
    const OSTime start = OSGetTime();
    EXPECT_GT(start, 0); // 0 is nobody's timestamp
    OSSleepTicks(OSMillisecondsToTicks(2)); // host time passes, virtual time does not
    EXPECT_EQ(OSGetTime(), start);
    host_clock::Advance(1013512);
    host_clock::Advance(1013513);
    EXPECT_EQ(OSGetTime() - start, 2027025);

    // The tick is the low word of the time base and wraps with it.
    host_clock::Advance((OSTime{1} << 32) - OSGetTime() + 5);
    EXPECT_EQ(OSGetTick(), 5u);
    EXPECT_EQ(OSGetTime(), (OSTime{1} << 32) + 5);
}

TEST_F(OSClockTest, RealTimeFollowsTheHostClock)
{
    host_clock::SetMode(host_clock::Mode::RealTime);
    const OSTime start = OSGetTime();
    EXPECT_GE(start, host_clock::kStartTime);
    EXPECT_LT(start, host_clock::kStartTime + OSMillisecondsToTicks(1000));
    // Were this to count, the upper bound of 10000 ms below would fail.
    host_clock::Advance(OSMillisecondsToTicks(10000)); // cannot push real time
    OSSleepTicks(OSMillisecondsToTicks(3));
    const OSTime later = OSGetTime();
    EXPECT_GE(later - start, OSMillisecondsToTicks(3));
    EXPECT_LT(later - start, OSMillisecondsToTicks(10000));
}

TEST_F(OSClockTest, ConversionsUseAQuarterOfTheBusClock)
{
    EXPECT_EQ(OSMillisecondsToTicks(1), 60750);
    // 60750 ticks a millisecond times 500 / 1000 gives 30375.
    EXPECT_EQ(OSMicrosecondsToTicks(500), 30375);
    EXPECT_EQ(OSTicksToMilliseconds(OSMillisecondsToTicks(123456)), 123456);
    // One tick short of a millisecond: the division rounds down.
    EXPECT_EQ(OSTicksToMilliseconds(60749), 0);
}

} // namespace
