/*
 * Checks the display layer of the Wii build against a simulated console: frame pacing, clear
 * colour, viewport, cached render state, frame-buffer clears and letterbox bands. The fixture
 * starts a console for a chosen TV format, a test calls the display functions, and the results are
 * read from the host's recorded GX state, draw records and retrace counter. The engine's globals
 * and caches outlive a single test, so the fixture puts back the frame-rate flag and clear colour.
 * The band calculation is also tested alone, without a console.
 */
#include "app/display/WiiDisplay.h"

#include <gtest/gtest.h>

#include <vector>

#include "../TestConsole.h"
#include "app/WiiStartUp.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/gx/GXState.h"
#include "platform/vi/VI.h"

namespace {

class WiiDisplayTest : public ::testing::Test {
protected:
    // Brings up a fresh console in the order the display needs: console, system, video, then frame
    // rectangle. It may be called repeatedly within one test, as the pacing test does to change TV
    // format. The height expression is evaluated after video start-up; the tests then expect 448
    // lines for NTSC and 480 for PAL.
    void StartUp(VITvFormat tv)
    {
        m_console.reset(); // its settings go before the next console's are made
        m_console = std::make_unique<TestConsole>(TestConsole::Setup{"TEST00", tv});
        WiiStartUp();
        WiiVideoStartUp(0);
        DispInitialiseDisplay(640, 480 - WiiVerticalOverScan, 0, 0);
    }
    void TearDown() override
    {
        // Tests change these globals directly, and a new fixture object would not reset them.
        g_bForce30 = true;
        DispSetClearColour(0);
    }

    // Retraces waited by one swap whose frame took `ms` of work before it.
    uint32_t RetracesForFrame(double ms)
    {
        WiiSwapBuffers(); // line up on a retrace
        host_clock::Advance(static_cast<OSTime>(ms * OS_TIMER_CLOCK / 1000.0));
        // Read after the clock has moved, so the difference covers the second swap alone.
        const uint32_t before = host_vi::GetRetraceCount();
        WiiSwapBuffers();
        return host_vi::GetRetraceCount() - before;
    }

    // Null until StartUp runs; the fixture owns the one live console and destroys it after
    // TearDown.
    std::unique_ptr<TestConsole> m_console;
};

// A race frame is held for two fields unless it already took one and a half
// field periods (25 ms at 60 Hz, 30 ms at 50 Hz), measured from the last
// presented retrace to the first retrace after the work.
TEST_F(WiiDisplayTest, RaceFramesAreHeldToHalfTheFieldRate)
{
    struct Case {
        VITvFormat tv;
        double workMs; // the retrace adds one field: 16.68 ms or 20 ms
        bool force30;
        uint32_t retraces;
    };
    // The rows sit on both sides of the limit. At 60 Hz, 8.0 + 16.68 = 24.68 ms falls short of 25
    // and waits a second field, while 9.4 + 16.68 = 26.08 ms does not. A limit moved outside these
    // gaps fails a row.
    const Case cases[] = {
        {VI_TV_NTSC, 3.3, true, 2},   // 20 ms
        {VI_TV_NTSC, 8.0, true, 2},   // 24.7 ms
        {VI_TV_NTSC, 9.4, true, 1},   // 26 ms
        {VI_TV_NTSC, 3.3, false, 1},  // front-end frame
        {VI_TV_PAL, 9.0, true, 2},    // 29 ms
        {VI_TV_PAL, 11.0, true, 1},   // 31 ms
        {VI_TV_PAL, 0.0, false, 1},
    };
    for (const Case& c : cases) {
        StartUp(c.tv);
        g_bForce30 = c.force30;
        EXPECT_EQ(RetracesForFrame(c.workMs), c.retraces) << "tv " << c.tv << " work " << c.workMs << " ms";
    }
}

TEST_F(WiiDisplayTest, BeginFrameCompletesTheLastFrameAndAsksForItsCopy)
{
    StartUp(VI_TV_NTSC);
    g_bForce30 = false;
    // Start-up may already have raised these counters, so the checks compare against values taken
    // here.
    const uint32_t copies = host_gx::GetStats().copies;
    const uint32_t drawDones = host_gx::GetStats().drawDones;

    DispBeginFrame();
    // The retrace that the swap waited for served the copy request.
    EXPECT_EQ(host_gx::GetStats().drawDones, drawDones + 1);
    EXPECT_EQ(host_gx::GetStats().copies, copies + 1);
    EXPECT_FALSE(vi_do_copy);
    EXPECT_EQ(FrameCounter, 1);
    // Kept because the next call must hand this start time on to g_lastFrameStartTime.
    const OSTick firstStart = g_FrameStartTime;

    DispBeginFrame();
    EXPECT_EQ(FrameCounter, 2);
    EXPECT_EQ(g_lastFrameStartTime, firstStart);
    EXPECT_GT(g_FrameStartTime, firstStart);
    EXPECT_EQ(host_gx::GetState().viewport.height, 448.0f);
}

TEST_F(WiiDisplayTest, ClearColourUnpacksTheArgbWordIntoTheCopyClear)
{
    StartUp(VI_TV_NTSC);
    // The word splits into alpha FF, red 40, green 80 and blue C0, whereas GXColor lists red first
    // and alpha last.
    DispSetClearColour(0xFF4080C0u);
    EXPECT_EQ(DispGetClearColour(), (GXColor{0x40, 0x80, 0xC0, 0xFF}));
    DispResetCopyClear();
    EXPECT_EQ(host_gx::GetState().copyClearColour, (GXColor{0x40, 0x80, 0xC0, 0xFF}));
    EXPECT_EQ(host_gx::GetState().copyClearZ, GX_MAX_Z24);
}

TEST_F(WiiDisplayTest, FullScreenViewportCoversTheFrameRect)
{
    StartUp(VI_TV_PAL);
    DispResetFullScreenViewport();
    const host_gx::State& gx = host_gx::GetState();
    EXPECT_EQ(gx.viewport.width, 640.0f);
    EXPECT_EQ(gx.viewport.height, 480.0f);
    EXPECT_EQ(gx.scissor.width, 640u);
    EXPECT_EQ(gx.scissor.height, 480u);
}

// Each state is sent only when the engine's cache holds another.
TEST_F(WiiDisplayTest, SingleColourStateGoesThroughTheCaches)
{
    StartUp(VI_TV_NTSC);
    // Blend mode 1 adds source to destination, both factors being one.
    SetTEVForSingleColour(GXColor{1, 2, 3, 4}, 1);
    const host_gx::State& gx = host_gx::GetState();
    EXPECT_EQ(gx.blend, (host_gx::Blend{GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR}));
    EXPECT_EQ(RVL_PixelBlendMode, 1);
    EXPECT_EQ(RVL_ZMode, PackZMode(false, GX_LEQUAL, false));
    EXPECT_EQ(gx.cullMode, GX_CULL_NONE);
    EXPECT_EQ(gx.tevKColors[GX_KCOLOR0], (GXColor{1, 2, 3, 4}));
    // The reset left no alpha test to undo.
    EXPECT_EQ(gx.alphaCompare.comp0, GX_ALWAYS);

    // Changes the hardware setting while the cache still records mode 1. The second call must
    // therefore see a match and send nothing, leaving GX_BM_NONE in place; a resend would restore
    // GX_BM_BLEND.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, GX_LO_CLEAR); // behind the cache
    RVL_SetPunchThroughAlphaTest();
    SetTEVForSingleColour(GXColor{1, 2, 3, 4}, 1);
    EXPECT_EQ(gx.blend.mode, GX_BM_NONE);
    EXPECT_EQ(gx.alphaCompare, (host_gx::AlphaCompare{GX_GEQUAL, 1, GX_AOP_AND, GX_ALWAYS, 0}));
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);
}

// The first completion clears the whole embedded frame buffer to opaque black
// at depth 0 with one quad and copies nothing; later ones do not clear.
TEST_F(WiiDisplayTest, TheFirstCompletedFrameClearsTheWholeFrameBuffer)
{
    StartUp(VI_TV_NTSC);
    // Set after start-up so that the next completion counts as the first, whatever start-up did.
    g_fFirstFrame = true;
    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    // Counts quads running from (0, 0) at depth 0 to (640, 528), the full embedded frame buffer
    // rather than the 448 displayed lines. It captures the vector by reference, so after
    // drawn.clear() it sees only the later completion.
    const auto clears = [&] {
        int found = 0;
        for (const host_gx::DrawRecord& r : drawn)
            if (r.primitive == GX_QUADS && r.vertices.size() == 4 && r.vertices[2].x == 640.0f &&
                r.vertices[2].y == 528.0f && r.vertices[0].x == 0.0f && r.vertices[0].z == 0.0f) {
                // Depth 0 reaches every pixel only with updates on and a comparison that passes
                // whatever was stored.
                EXPECT_TRUE(r.z.update);
                EXPECT_EQ(r.z.function, GX_ALWAYS);
                EXPECT_TRUE(r.colourUpdate);
                ++found;
            }
        return found;
    };
    const uint32_t copies = host_gx::GetStats().texCopies;
    WiiDoneRender();
    EXPECT_EQ(clears(), 1);
    EXPECT_EQ(host_gx::GetStats().texCopies, copies);
    EXPECT_FALSE(g_fFirstFrame);
    drawn.clear();
    WiiDoneRender();
    EXPECT_EQ(clears(), 0);
    // The sink points at a local vector and must be detached before that vector goes out of scope.
    host_gx::SetDrawSink(nullptr);
    DispInitRVLHardwareState();
}

TEST_F(WiiDisplayTest, FrameCompletionWritesAlphaOnlyWhenTheFrameBufferHoldsIt)
{
    StartUp(VI_TV_NTSC);
    // Starts from the opposite depth state, so the checks pass only if frame completion sets it.
    RVL_SetZModeCached(false, GX_ALWAYS, false);
    WiiDoneRender();
    EXPECT_EQ(host_gx::GetState().z, (host_gx::ZMode{true, GX_LEQUAL, true}));
    EXPECT_EQ(RVL_ZMode, 0x33);
    EXPECT_FALSE(host_gx::GetState().alphaUpdate);

    // Only the engine's format variable changes, which shows that the alpha decision follows it.
    RVL_gEFBPixfmt = GX_PF_RGBA6_Z24;
    WiiDoneRender();
    EXPECT_TRUE(host_gx::GetState().alphaUpdate);
    DispInitRVLHardwareState();
}

TEST(WiiLetterBox, BandsFollowTheSingleForcedView)
{
    // Left, top, width and height as fractions of the screen. On 448 lines the top is 0.125 x 448
    // = 56 and the bottom 56 + 0.75 x 448 = 392.
    const float letterbox[4] = {0.0f, 0.125f, 1.0f, 0.75f};
    struct Case {
        bool whole;
        WiiLetterBoxViews views;
        WiiLetterBoxBands bands;
    };
    // The whole-screen flag overrides the rectangle, even a null one, and still asks for drawing.
    // Without it, bands need a forced view, exactly one view and a rectangle; otherwise all
    // results are zero.
    const Case cases[] = {
        {false, {true, 1, letterbox}, {true, 56, 392}},
        {true, {true, 1, letterbox}, {true, 0, 448}},
        {true, {true, 1, nullptr}, {true, 0, 448}},
        {false, {true, 1, nullptr}, {false, 0, 0}},
        {false, {true, 2, letterbox}, {false, 0, 0}},
        {false, {false, 1, letterbox}, {false, 0, 0}},
    };
    for (const Case& c : cases) {
        const WiiLetterBoxBands bands = WiiGetLetterBoxBands(c.whole, c.views, 448);
        EXPECT_EQ(bands.draw, c.bands.draw);
        EXPECT_EQ(bands.nTop, c.bands.nTop);
        EXPECT_EQ(bands.nBottom, c.bands.nBottom);
    }
}

TEST_F(WiiDisplayTest, LetterBoxDrawsTwoOpaqueBandsAndRestoresTheView)
{
    StartUp(VI_TV_NTSC);
    // Deliberately not full screen, so a missing restore shows up in the checks below.
    GXSetViewport(10.0f, 20.0f, 300.0f, 200.0f, 0.0f, 1.0f);
    GXSetScissor(10, 20, 300, 200);
    // A copy, unlike the reference taken later, so it keeps the projection from before the bands.
    const host_gx::State before = host_gx::GetState();
    const host_gx::Stats counted = host_gx::GetStats();

    const float letterbox[4] = {0.0f, 0.125f, 1.0f, 0.75f};
    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    WiiCleanUpLetterBox(false, {true, 1, letterbox});
    // Detached before the ASSERT below, which would leave the test early and strand a pointer to a
    // dead vector.
    host_gx::SetDrawSink(nullptr);

    const host_gx::State& gx = host_gx::GetState();
    EXPECT_EQ(host_gx::GetStats().primitives, counted.primitives + 2);
    EXPECT_EQ(host_gx::GetStats().vertices, counted.vertices + 8);
    ASSERT_EQ(drawn.size(), 2u);
    // The bottom band: from line 392 to one past the 448 drawn lines.
    EXPECT_EQ(drawn[1].vertices[0], (host_gx::DrawnVertex{-1.0f, 392.0f, 0.0f, GX_PNMTX9}));
    EXPECT_EQ(drawn[1].vertices[2], (host_gx::DrawnVertex{641.0f, 449.0f, 0.0f, GX_PNMTX9}));
    // Blend, colour, depth and cull settings stay as the bands left them; only viewport, scissor
    // and projection are put back.
    EXPECT_EQ(gx.blend.mode, GX_BM_NONE);
    EXPECT_EQ(gx.tevKColors[GX_KCOLOR0], (GXColor{0, 0, 0, 255}));
    EXPECT_EQ(gx.tevStages[0].colourIn.d, GX_CC_KONST);
    EXPECT_EQ(gx.tevStages[0].kAlphaSel, GX_TEV_KASEL_K0_A);
    EXPECT_FALSE(gx.z.compare);
    EXPECT_EQ(gx.cullMode, GX_CULL_NONE);
    EXPECT_EQ(gx.viewport.left, 10.0f);
    EXPECT_EQ(gx.viewport.width, 300.0f);
    EXPECT_EQ(gx.scissor.top, 20u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(gx.projection[i], before.projection[i]) << i;

    // With two views no band is drawn, so the count stays at the earlier two.
    WiiCleanUpLetterBox(false, {true, 2, letterbox});
    EXPECT_EQ(host_gx::GetStats().primitives, counted.primitives + 2);
}

} // namespace
