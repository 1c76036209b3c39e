#include "platform/window/FrameRateMeter.h"

#include <gtest/gtest.h>

namespace {

using host_window::FrameRateMeter;

TEST(FrameRateMeter, CountsTheFramesOfEachSecondOfWallTime)
{
    FrameRateMeter meter;
    int64_t now = 5'000'000'000;
    EXPECT_FALSE(meter.Frame(now)); // opens the first period
    int reports = 0;
    // 90 frames at 60 a second, then 30 at 30 a second: one report each second.
    for (int i = 0; i < 90; ++i) {
        now += 16'666'667;
        reports += meter.Frame(now) ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
    EXPECT_NEAR(meter.Rate(), 60.0, 1e-3);
    for (int i = 0; i < 30; ++i) {
        now += 33'333'333;
        if (meter.Frame(now))
            ++reports;
    }
    EXPECT_EQ(reports, 2);
    EXPECT_NEAR(meter.Rate(), 45.0, 0.1); // the second second: 30 at 60 a second, 15 at 30
}

} // namespace
