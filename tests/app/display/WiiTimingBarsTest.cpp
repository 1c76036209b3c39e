#include "app/display/WiiTimingBars.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/display/WiiDisplay.h"
#include "app/screenshot/WiiHiResScreenShots.h"
#include "engine/state/WiiFrameState.h"
#include "engine/state/WiiPerfMarkers.h"
#include "platform/os/OSClock.h"

namespace {

struct Shape {
    float left, top, right, bottom;
    GXColor colour;
};

class Recorder : public TimingBarShapes {
public:
    void Quad(float left, float top, float right, float bottom, GXColor colour) override
    {
        quads.push_back({left, top, right, bottom, colour});
    }
    void FieldLine(float x, float top, float bottom, GXColor colour) override
    {
        lines.push_back({x, top, x, bottom, colour});
    }
    std::vector<Shape> quads;
    std::vector<Shape> lines;
};

// Ticks of `microseconds`, exact at the time-base rate.
uint32_t Ticks(uint32_t microseconds) { return static_cast<uint32_t>(OSMicrosecondsToTicks(microseconds)); }

constexpr float kBottom = 479.0f;
constexpr uint32_t kStart = 1000000;
constexpr GXColor kRed{255, 0, 0, 200};
constexpr GXColor kGreen{0, 255, 0, 200};

class WiiTimingBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frameRect = {0, 0, 639, 479};
        FrameCounter = 3; // the bars show buffer 0
        g_lastFrameStartTime = kStart;
        // The application's frames may have left markers in either buffer.
        CPUPerfCount[0] = GPUPerfCount[0] = CPUPerfCount[1] = GPUPerfCount[1] = 0;
        RenderCircuitWiiMarker = -1;
        WiiHiResScreenShots::ms_Phase = 0;
    }
    void TearDown() override
    {
        CPUPerfCount[0] = GPUPerfCount[0] = CPUPerfCount[1] = GPUPerfCount[1] = 0;
        WiiHiResScreenShots::ms_Phase = 0; // no capture goes on in later tests
    }

    void AddCpu(uint32_t microseconds, GXColor colour)
    {
        CPUPerfs[0][CPUPerfCount[0]++] = {kStart + Ticks(microseconds), colour, ""};
    }
    GPUPerfRec& AddGpu(uint32_t microseconds, GXColor colour)
    {
        GPUPerfRec& rec = GPUPerfs[0][GPUPerfCount[0]++];
        rec = {};
        rec.time = microseconds == 0 ? 0 : kStart + Ticks(microseconds);
        rec.color = colour;
        return rec;
    }
    Recorder LayOut(const TimingBarRace& race = {})
    {
        Recorder shapes;
        LayOutTimingBars(static_cast<int>(Ticks(20000)), 60.0f, race, shapes);
        return shapes;
    }
};

// The background spans whole fields past the frame's length; one field line
// per field; CPU segments run on from each other at 200 pixels per field.
TEST_F(WiiTimingBarsTest, CpuMarkersDrawConsecutiveSegmentsOverTheFieldBackground)
{
    AddCpu(5000, kRed);   // 0.3 fields
    AddCpu(10000, kGreen); // 0.3 more
    const Recorder shapes = LayOut();
    ASSERT_EQ(shapes.quads.size(), 3u);
    const Shape& background = shapes.quads[0];
    EXPECT_EQ(background.left, 20.0f);
    EXPECT_EQ(background.right, 420.0f); // 20 ms: one whole field, so two
    EXPECT_EQ(background.top, kBottom - 40.0f);
    EXPECT_EQ(numFrames, 2);
    ASSERT_EQ(shapes.lines.size(), 2u);
    EXPECT_EQ(shapes.lines[1].left, 220.0f);

    EXPECT_EQ(shapes.quads[1].left, 20.0f);
    EXPECT_FLOAT_EQ(shapes.quads[1].right, 80.0f);
    EXPECT_EQ(shapes.quads[1].top, kBottom - 38.0f);
    EXPECT_EQ(shapes.quads[1].colour, kRed);
    EXPECT_FLOAT_EQ(shapes.quads[2].left, 80.0f);
    EXPECT_FLOAT_EQ(shapes.quads[2].right, 140.0f);
}

TEST_F(WiiTimingBarsTest, TheSixtyFifthMarkerOfAFrameIsDropped)
{
    FrameCounter = 4; // markers go to buffer 0
    CPUPerfCount[0] = GPUPerfCount[0] = 0;
    for (int i = 0; i < 65; ++i) {
        AddCPUPerfMarker("m", kRed);
        AddGPUPerfMarker("m", kRed);
    }
    EXPECT_EQ(CPUPerfCount[0], 64);
    EXPECT_EQ(GPUPerfCount[0], 64);
    EXPECT_EQ(CPUPerfCount[1], 0);
}

// The chip stamps a GPU marker when it reaches it and files the counters
// under the configuration its frame selected (frame 4: configuration 2).
TEST_F(WiiTimingBarsTest, DrawSyncStampsTheGpuMarkerAndFilesItsCounters)
{
    const GXDrawSyncCallback previous = GXSetDrawSyncCallback(GPUPerfDrawSyncCallback);
    FrameCounter = 4;
    OpenPerfMarkers(FrameCounter);
    GXSetGPMetric(GX_PERF0_VERTICES, GX_PERF1_CLOCKS); // the one counter the host keeps
    GXClearGPMetric();
    host_clock::Advance(1234);
    const OSTick now = OSGetTick();
    GPUPerfs[0][0].Metrics[2] = {99, 99};
    AddGPUPerfMarker("gpu", kRed);
    EXPECT_EQ(GPUPerfs[0][0].time, now);
    EXPECT_EQ(GPUPerfs[0][0].Metrics[2].perf0, 0u); // no vertices drawn since the clear
    EXPECT_EQ(GPUPerfs[0][0].Metrics[2].perf1, 0u);
    GPUPerfDrawSyncCallback(64); // not a marker: ignored
    GXSetDrawSyncCallback(previous);
}

// A GPU marker the chip never reached draws nothing; the next segment spans
// from the last reached one. Without CPU markers the GPU row moves up to the
// CPU row's place.
TEST_F(WiiTimingBarsTest, UnreachedGpuMarkersLeaveNoSegmentAndTheRowMovesUp)
{
    AddGpu(5000, kRed);
    AddGpu(0, kGreen);
    AddGpu(10000, kGreen);
    const Recorder shapes = LayOut();
    ASSERT_EQ(shapes.quads.size(), 3u); // background and two segments
    EXPECT_EQ(shapes.quads[1].top, kBottom - 38.0f);
    EXPECT_FLOAT_EQ(shapes.quads[2].left, 80.0f);
    EXPECT_FLOAT_EQ(shapes.quads[2].right, 140.0f);

    AddCpu(5000, kRed);
    EXPECT_EQ(LayOut().quads.back().top, kBottom - 32.0f); // below the CPU row now
}

// Configuration 1 counts XF_WAIT_IN against clocks (row 1, red), 2 counts
// XF_WAIT_OUT (row 1, green). A part under one pixel is skipped without
// moving the next; a counter reading 0 draws nothing.
TEST_F(WiiTimingBarsTest, CounterRowsSplitTheGpuSegmentByCounter)
{
    GPUPerfRec& rec = AddGpu(10000, kRed); // 120 pixels
    rec.Metrics[1] = {1, 1000};            // 0.12 pixels: skipped
    rec.Metrics[2] = {500, 1000};          // 60 pixels
    rec.Metrics[9] = {1000, 250};          // TX_MEMSTALL on the perf1 side: row 4, 30 pixels
    rec.Metrics[3] = {0, 1000};            // nothing
    const Recorder shapes = LayOut();
    ASSERT_EQ(shapes.quads.size(), 4u);
    const Shape& waitOut = shapes.quads[2];
    EXPECT_EQ(waitOut.left, 20.0f);
    EXPECT_FLOAT_EQ(waitOut.right, 80.0f);
    EXPECT_EQ(waitOut.top, kBottom - 32.0f);
    EXPECT_EQ(waitOut.colour, (GXColor{0, 255, 0, 200}));
    const Shape& memStall = shapes.quads[3];
    EXPECT_FLOAT_EQ(memStall.right - memStall.left, 30.0f);
    EXPECT_EQ(memStall.top, kBottom - 38.0f + 24.0f);
    EXPECT_EQ(memStall.colour, (GXColor{255, 0, 0, 200}));
}

// 1.8 fields of GPU load in a one-view race: orange and 360 pixels with 8
// racers; with 6 the missing racers' allowance makes it 1.91 fields. The
// bar lies just above the bars' background at the bottom, clear of the race
// HUD's plate at the top.
TEST_F(WiiTimingBarsTest, WarningBarWeighsTheLoadByTheRacersPresent)
{
    RenderCircuitWiiMarker = 0;
    struct Case {
        TimingBarRace race;
        float fields;
        GXColor colour;
    };
    const Case cases[] = {
        {{true, 8, 1}, 1.8f, {255, 128, 0, 128}},
        {{true, 6, 1}, 1.91f, {255, 128, 0, 128}},
        {{true, 2, 1}, 2.13f, {255, 0, 0, 128}},
        {{true, 4, 2}, 1.92f, {255, 128, 0, 128}},
    };
    for (const Case& c : cases) {
        Recorder shapes;
        LayOutTotalGPUWarningBar(60.0f, kStart + Ticks(30000), c.race, shapes);
        ASSERT_EQ(shapes.quads.size(), 1u);
        EXPECT_NEAR(shapes.quads[0].right - shapes.quads[0].left, 200.0f * c.fields, 0.01f);
        EXPECT_EQ(shapes.quads[0].top, 479.0f - 62.0f);
        EXPECT_EQ(shapes.quads[0].bottom, 479.0f - 46.0f);
        EXPECT_EQ(shapes.quads[0].colour, c.colour);
    }
    Recorder none;
    LayOutTotalGPUWarningBar(60.0f, kStart + Ticks(30000), {}, none); // no race
    RenderCircuitWiiMarker = -1;
    LayOutTotalGPUWarningBar(60.0f, kStart + Ticks(30000), {true, 8, 1}, none);
    EXPECT_TRUE(none.quads.empty());

    // Drawn at the end of the bars, from the last GPU marker reached.
    RenderCircuitWiiMarker = 0;
    AddGpu(30000, kRed);
    AddGpu(0, kRed);
    const Recorder bars = LayOut({true, 8, 1});
    EXPECT_FLOAT_EQ(bars.quads.back().right - bars.quads.back().left, 360.0f);
}

TEST_F(WiiTimingBarsTest, NothingIsDrawnWhileACaptureRunsOrWithoutGpuMarkers)
{
    RenderCircuitWiiMarker = 0;
    AddCpu(5000, kRed);
    EXPECT_EQ(LayOut({true, 8, 1}).quads.size(), 2u); // no GPU row, no warning bar
    AddGpu(5000, kRed);
    WiiHiResScreenShots::ms_Phase = 3;
    const Recorder shapes = LayOut({true, 8, 1});
    EXPECT_TRUE(shapes.quads.empty());
    EXPECT_TRUE(shapes.lines.empty());
}

} // namespace
