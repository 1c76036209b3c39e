#include "platform/vi/VI.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/HostPoll.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSThread.h"

namespace {

class VITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        host_vi::SetSystemTvFormat(VI_TV_NTSC);
        VIInit();
    }
    void TearDown() override
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        host_vi::SetSystemTvFormat(VI_TV_NTSC);
        VIInit();
    }
};

std::vector<uint32_t> s_callbackCounts;
std::vector<uint32_t> s_chainedCounts;
VIRetraceCallback s_chained = nullptr;

void Chained(uint32_t count) { s_chainedCounts.push_back(count); }

void Recording(uint32_t count)
{
    s_callbackCounts.push_back(count);
    if (s_chained != nullptr)
        s_chained(count);
}

// A frame loop that reads ticks the way the game does; `pause` varies only
// the host pacing, which must not change a single tick.
std::vector<OSTick> RunFrames(VITvFormat format, bool pause)
{
    host_clock::SetMode(host_clock::Mode::Virtual);
    host_vi::SetSystemTvFormat(format);
    VIInit();
    std::vector<OSTick> ticks;
    for (int frame = 0; frame < 200; ++frame) {
        ticks.push_back(OSGetTick());
        if (pause && frame % 50 == 0)
            OSSleepTicks(OSMillisecondsToTicks(1));
        VIWaitForRetrace();
        if (frame % 3 == 0)
            VIWaitForRetrace(); // a held frame, as at 30 frames per second
    }
    return ticks;
}

TEST_F(VITest, VirtualRunsRepeatTickForTick)
{
    for (VITvFormat format : {VI_TV_NTSC, VI_TV_PAL}) {
        const std::vector<OSTick> first = RunFrames(format, false);
        const std::vector<OSTick> second = RunFrames(format, true);
        EXPECT_EQ(first, second) << format;
        EXPECT_LT(first.front(), first.back());
    }
}

TEST_F(VITest, EachWaitAdvancesExactlyOneFrameOfTheMode)
{
    // 60000 frames at 60000/1001 Hz are exactly 1001 s; 50 PAL frames are 1 s.
    const OSTime start = OSGetTime();
    for (int i = 0; i < 60000; ++i)
        VIWaitForRetrace();
    EXPECT_EQ(OSGetTime() - start, OSTime{1001} * OS_TIMER_CLOCK);
    // The period never drifts by more than the half tick it cannot represent.
    const OSTime before = OSGetTime();
    VIWaitForRetrace();
    const OSTime one = OSGetTime() - before;
    EXPECT_TRUE(one == 1013512 || one == 1013513) << one;

    VIConfigure(&GXPal528IntDf);
    const OSTime palStart = OSGetTime();
    for (int i = 0; i < 50; ++i)
        VIWaitForRetrace();
    EXPECT_EQ(OSGetTime() - palStart, OS_TIMER_CLOCK);
}

TEST_F(VITest, PostRetraceCallbackFiresOncePerWaitAndChains)
{
    s_callbackCounts.clear();
    s_chainedCounts.clear();
    EXPECT_EQ(VISetPostRetraceCallback(Chained), nullptr);
    s_chained = VISetPostRetraceCallback(Recording);
    EXPECT_EQ(s_chained, Chained);
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    EXPECT_EQ(s_callbackCounts, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(s_chainedCounts, s_callbackCounts);
    EXPECT_EQ(host_vi::GetRetraceCount(), 3u);

    EXPECT_EQ(VISetPostRetraceCallback(nullptr), Recording);
    VIWaitForRetrace();
    EXPECT_EQ(s_callbackCounts.size(), 3u);
    s_chained = nullptr;
}

int s_polls = 0;
void CountPoll() { ++s_polls; }

TEST_F(VITest, CompletionPollersRunInsideEachWait)
{
    host_poll::Register(CountPoll);
    host_poll::Register(CountPoll); // once only
    s_polls = 0;
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_EQ(s_polls, 2);
}

TEST_F(VITest, SettingsShowFromTheRetraceAfterTheFlush)
{
    alignas(32) static uint8_t frame[64];
    EXPECT_TRUE(host_vi::GetShown().black); // a fresh interface is blanked
    VISetNextFrameBuffer(frame);
    VISetBlack(false);
    VISetGamma(VI_GM_1_5);
    VIWaitForRetrace();
    EXPECT_EQ(host_vi::GetShown().frameBuffer, nullptr); // not flushed yet

    VIFlush();
    EXPECT_TRUE(host_vi::GetShown().black); // flushed, but no retrace yet
    VIWaitForRetrace();
    const host_vi::Shown shown = host_vi::GetShown();
    EXPECT_EQ(shown.frameBuffer, frame);
    EXPECT_FALSE(shown.black);
    EXPECT_EQ(shown.gamma, VI_GM_1_5);
}

TEST_F(VITest, FormatAndScanComeFromTheSystemUntilAModeIsConfigured)
{
    host_vi::SetSystemTvFormat(VI_TV_PAL);
    VIInit();
    EXPECT_EQ(VIGetTvFormat(), VI_TV_PAL);
    EXPECT_EQ(VIGetScanMode(), VI_SCAN_INTERLACE);
    EXPECT_EQ(VIGetDTVStatus(), 0u);
    VIConfigure(&GXEurgb60Hz480Prog);
    EXPECT_EQ(VIGetTvFormat(), VI_TV_EURGB60);
    EXPECT_EQ(VIGetScanMode(), VI_SCAN_PROGRESSIVE);

    const uint32_t field = VIGetNextField();
    VIWaitForRetrace();
    EXPECT_NE(VIGetNextField(), field); // fields alternate
}

TEST_F(VITest, RealTimeRetracesFollowTheHostClock)
{
    host_clock::SetMode(host_clock::Mode::RealTime);
    VIInit();
    const OSTime start = OSGetTime();
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    // Retrace 3 is due three frame periods after VIInit; the wait cannot return earlier.
    EXPECT_GE(OSGetTime() - start, 3 * OSMillisecondsToTicks(16));
    EXPECT_GE(host_vi::GetRetraceCount(), 3u);
}

// The retrace's time is when it fell due: the host's work after it (here a
// slow post-retrace callback) does not move it, on either clock.
TEST_F(VITest, ARetracesTimeIsWhenItFellDue)
{
    constexpr OSTime kSlowCallback = OSMillisecondsToTicks(12);
    VISetPostRetraceCallback([](uint32_t) {
        if (host_clock::GetMode() == host_clock::Mode::RealTime)
            OSSleepTicks(kSlowCallback);
    });
    VIWaitForRetrace();
    EXPECT_EQ(host_vi::GetRetraceTime(), OSGetTime()); // the virtual clock stands still between waits

    host_clock::SetMode(host_clock::Mode::RealTime);
    const OSTime startedBefore = OSGetTime();
    VIInit(); // the schedule's retrace 0
    const OSTime startedAfter = OSGetTime();
    VISetPostRetraceCallback([](uint32_t) { OSSleepTicks(kSlowCallback); });
    const auto periods = [](int64_t count) { return OSNanosecondsToTicks(count * 1001000000000LL / 60000); };
    bool stalled = false;
    OSTime last = startedAfter;
    for (int i = 0; i < 3; ++i) {
        const OSTime before = OSGetTime();
        VIWaitForRetrace();
        const OSTime retrace = host_vi::GetRetraceTime();
        EXPECT_GE(retrace, before);
        EXPECT_LE(retrace, OSGetTime() - kSlowCallback);
        // A machine busy enough to keep the game four periods past a due
        // retrace starts the schedule again from then, by design.
        stalled = stalled || OSGetTime() - last > periods(4) + kSlowCallback;
        last = OSGetTime();
    }
    // However late the waits returned, the last retrace fell a whole number
    // of frame periods after the schedule's start (give or take the clock
    // reads' microsecond).
    const OSTime onSchedule = periods(host_vi::GetRetraceCount());
    const OSTime microsecond = OSMicrosecondsToTicks(1);
    if (!stalled) {
        EXPECT_GE(host_vi::GetRetraceTime() - startedBefore, onSchedule - microsecond);
        EXPECT_LE(host_vi::GetRetraceTime() - startedAfter, onSchedule + microsecond);
    }
    VISetPostRetraceCallback(nullptr);
}

struct OverscanCase {
    const GXRenderModeObj* mode;
    uint16_t ver;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viYOrigin;
    uint16_t viHeight;
};

TEST(GXRenderMode, OverscanTakesLinesOffTopAndBottom)
{
    const OverscanCase cases[] = {
        {&GXNtsc480IntDf, 16, 448, 448, 16, 448},
        {&GXEurgb60Hz480IntDf, 16, 448, 448, 16, 448},
        {&GXPal528IntDf, 0, 528, 528, 23, 528},
    };
    for (const OverscanCase& c : cases) {
        GXRenderModeObj out;
        GXAdjustForOverscan(c.mode, &out, 0, c.ver);
        EXPECT_EQ(out.efbHeight, c.efbHeight);
        EXPECT_EQ(out.xfbHeight, c.xfbHeight);
        EXPECT_EQ(out.viYOrigin, c.viYOrigin);
        EXPECT_EQ(out.viHeight, c.viHeight);
        EXPECT_EQ(out.fbWidth, 640);
        EXPECT_EQ(out.tvMode, c.mode->tvMode);
    }
    GXRenderModeObj inPlace = GXNtsc480IntDf;
    GXAdjustForOverscan(&inPlace, &inPlace, 8, 16);
    EXPECT_EQ(inPlace.fbWidth, 624);
    EXPECT_EQ(inPlace.viXOrigin, 48);
    EXPECT_EQ(inPlace.efbHeight, 448);
}

} // namespace
