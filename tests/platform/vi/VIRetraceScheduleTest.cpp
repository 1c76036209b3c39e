#include "platform/vi/VIRetraceSchedule.h"

#include <gtest/gtest.h>

namespace {

using host_vi::RetraceSchedule;

constexpr int64_t kNtsc = 1001; // frame ticks at 60000/1001 Hz
constexpr int64_t kPal = 1200;  // at 50 Hz
constexpr int64_t kSecond = 1000000000;

// Waits that each wake exactly when their retrace is due; returns the time of
// the last retrace.
int64_t RunOnTime(RetraceSchedule& s, int64_t nowNs, int64_t frameTicks, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const RetraceSchedule::Plan plan = s.Next(nowNs, frameTicks);
        EXPECT_EQ(plan.overdue, 0);
        nowNs = plan.dueNs;
    }
    return nowNs;
}

// A change of rate keeps the frames already shown: the next retrace is one
// new period after the last, in either direction.
TEST(VIRetraceSchedule, ARateChangeStartsFromTheLastRetrace)
{
    struct Case {
        int64_t from, to, nextAfterNs;
    } cases[] = {{kNtsc, kPal, 20000000}, {kPal, kNtsc, 16683333}};
    for (const Case& c : cases) {
        RetraceSchedule s;
        s.Restart(5 * kSecond, c.from);
        const int64_t last = RunOnTime(s, 5 * kSecond, c.from, 120); // 2 s
        const RetraceSchedule::Plan plan = s.Next(last, c.to);
        EXPECT_EQ(plan.overdue, 0) << c.from;
        EXPECT_EQ(plan.dueNs - last, c.nextAfterNs) << c.from;
        // From there on the new rate runs on its own schedule.
        const int64_t afterOne = c.to * kSecond / 60000, afterFiftyOne = 51 * c.to * kSecond / 60000;
        EXPECT_EQ(RunOnTime(s, plan.dueNs, c.to, 50) - plan.dueNs, afterFiftyOne - afterOne) << c.from;
    }
}

// Due times are exact for any run length: well past the 2^63 ns products of
// a few days of frames, and whole numbers of seconds where the rate allows.
TEST(VIRetraceSchedule, DueTimesStayExactOverLongRuns)
{
    struct Case {
        int64_t frameTicks, retraces, dueSeconds;
    } cases[] = {
        {kNtsc, 60000, 1001},                                       // 1001 s
        {kPal, 8000000, 160000},                                    // about 44 hours
        {kNtsc, 60000 * int64_t{1000000}, 1001 * int64_t{1000000}}, // about 32 years
    };
    for (const Case& c : cases) {
        RetraceSchedule s;
        s.Restart(kSecond, c.frameTicks);
        s.count = c.retraces - 1;
        const int64_t previous = s.DueNs(c.retraces - 1);
        const RetraceSchedule::Plan plan = s.Next(previous, c.frameTicks);
        EXPECT_EQ(plan.overdue, 0) << c.retraces;
        EXPECT_EQ(plan.dueNs, kSecond + c.dueSeconds * kSecond) << c.retraces;
    }
}

TEST(VIRetraceSchedule, LateWaitsCatchUpThenRestart)
{
    RetraceSchedule s;
    s.Restart(0, kPal);
    // Two frames late: both run at once, the third is waited for.
    RetraceSchedule::Plan plan = s.Next(45000000, kPal);
    EXPECT_EQ(plan.overdue, 2);
    EXPECT_EQ(plan.dueNs, 60000000);
    // A long stall delivers kMaxCatchUp frames and restarts at the wake-up.
    plan = s.Next(10 * kSecond, kPal);
    EXPECT_EQ(plan.overdue, RetraceSchedule::kMaxCatchUp);
    EXPECT_EQ(plan.dueNs, 10 * kSecond + 20000000);
}

} // namespace
