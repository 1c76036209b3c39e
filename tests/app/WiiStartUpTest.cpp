/*
 * Checks how start-up turns the television setting, aspect and disc code into a render mode, and
 * how video start-up then brings up a picture. The mode choice is tried alone from a table; the
 * other tests build a TestConsole, call WiiStartUp and read the globals it leaves, such as
 * WiiRenderMode::ms_Info. WiiVideoStartUp follows WiiStartUp, and from then on the retrace
 * callback serves copy requests and ends the black period of a scan mode change, so those tests
 * move on by waiting for retraces.
 */
#include "app/WiiStartUp.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestConsole.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXState.h"

namespace {

TEST(WiiStartUp, ModeChoiceFallsBackToInterlacedWithoutADigitalCable)
{
    struct Case {
        VIScanMode scan;
        uint32_t dtv;
        VITvFormat format;
        uint8_t euRgb60;
        const GXRenderModeObj* expected;
    };
    // A progressive mode needs both a progressive scan and a dtv value of exactly 1; 2 gives
    // interlaced just as 0 does. In the interlaced rows, PAL and EURGB60 with euRgb60 at 0 take
    // the 528-line mode, PAL with 1 takes the 480-line EURGB60 mode, and MPAL shares the NTSC one.
    const Case cases[] = {
        {VI_SCAN_PROGRESSIVE, 1, VI_TV_NTSC, 0, &GXNtsc480Prog},
        {VI_SCAN_PROGRESSIVE, 0, VI_TV_NTSC, 0, &GXNtsc480IntDf},
        {VI_SCAN_PROGRESSIVE, 2, VI_TV_NTSC, 0, &GXNtsc480IntDf},
        {VI_SCAN_PROGRESSIVE, 1, VI_TV_PAL, 0, &GXEurgb60Hz480Prog},
        {VI_SCAN_PROGRESSIVE, 1, VI_TV_EURGB60, 0, &GXEurgb60Hz480Prog},
        {VI_SCAN_PROGRESSIVE, 0, VI_TV_PAL, 0, &GXPal528IntDf},
        {VI_SCAN_PROGRESSIVE, 0, VI_TV_PAL, 1, &GXEurgb60Hz480IntDf},
        {VI_SCAN_INTERLACE, 1, VI_TV_EURGB60, 0, &GXPal528IntDf},
        {VI_SCAN_INTERLACE, 1, VI_TV_MPAL, 1, &GXNtsc480IntDf},
        {VI_SCAN_DOUBLE_STRIKE, 1, VI_TV_NTSC, 0, &GXNtsc480IntDf},
    };
    // euRgb60 is a uint8_t, which a stream would print as a character, hence the cast to int in
    // the message.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseWiiRenderMode(c.scan, c.dtv, c.format, c.euRgb60), c.expected)
            << "scan " << c.scan << " dtv " << c.dtv << " format " << c.format << " eurgb60 " << int(c.euRgb60);
}

// The television setting, the aspect and the disc's game code decide the
// mode, the timing, the projection and the region.
TEST(WiiStartUp, TelevisionAndDiscDecideModeTimingProjectionAndRegion)
{
    struct Case {
        const char* discId;
        VITvFormat tv;
        uint8_t euRgb60;
        SCAspectRatio aspect;
        uint32_t region;
        bool pal;
        uint16_t drawableHeight; // embedded height less 32
        uint16_t xfbHeight;
        float frameScale;
        float virtualWidth;
        float viScaleH;
    };
    // In the Q7K rows the region follows the fourth letter against the television: P gives Europe
    // on NTSC, E gives North America on PAL. In the ABCD rows it follows the timing, Europe at 50
    // Hz and North America at 60. The frame scale of 1.2 is 60 / 50.
    const Case cases[] = {
        {"ABCD00", VI_TV_PAL, 0, kSCAspect4x3, REGION_EUROPE, true, 480, 528, 1.2f, 640.0f, kPalVerticalScale},
        {"ABCD00", VI_TV_PAL, 1, kSCAspect4x3, REGION_NORTH_AMERICA, false, 448, 448, 1.0f, 640.0f, 1.0f},
        {"ABCD00", VI_TV_NTSC, 0, kSCAspect16x9, REGION_NORTH_AMERICA, false, 448, 448, 1.0f, 854.0f, 1.0f},
        {"Q7KP00", VI_TV_NTSC, 0, kSCAspect4x3, REGION_EUROPE, false, 448, 448, 1.0f, 640.0f, 1.0f},
        {"Q7KE00", VI_TV_PAL, 0, kSCAspect16x9, REGION_NORTH_AMERICA, true, 480, 528, 1.2f, 854.0f, kPalVerticalScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.discId << " tv " << c.tv << " eurgb60 " << int(c.euRgb60));
        // Built anew for each row and destroyed at its end, so the settings of one row do not
        // reach the next.
        TestConsole console({c.discId, c.tv, c.euRgb60, c.aspect});
        EXPECT_EQ(WiiStartUp(), c.aspect == kSCAspect16x9);
        const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
        EXPECT_EQ(Wii_GetRegionCode(), c.region);
        EXPECT_EQ(WiiIsPal(), c.pal);
        EXPECT_EQ(mode.efbHeight - 32, c.drawableHeight);
        EXPECT_EQ(WiiRenderMode::ms_uEFBHeightForBlit, c.drawableHeight);
        EXPECT_EQ(mode.xfbHeight, c.xfbHeight);
        // At 60 Hz the overscan comes off the external buffer, 480 - 32 = 448 lines; PAL keeps its
        // full 528.
        EXPECT_EQ(WiiVerticalOverScan, c.pal ? 0 : 32);
        EXPECT_EQ(g_ftFrameScale, c.frameScale);
        EXPECT_EQ(g_yVideoFPS, c.pal ? 50 : 60);
        EXPECT_EQ(WiiRenderMode::ms_Proj.m_virtualWidth, c.virtualWidth);
        EXPECT_EQ(WiiRenderMode::ms_Proj.m_viScaleH, c.viScaleH);
        EXPECT_EQ(WiiRenderMode::ms_Proj.m_square[1], c.drawableHeight / 2);
        // The video width is centred on the 720-pixel raster.
        EXPECT_EQ(mode.viWidth, c.aspect == kSCAspect4x3 ? 660 : (c.pal ? 682 : 686));
        // The origins come out as 30, 19 and 17: 2 * 30 + 660, 2 * 19 + 682 and 2 * 17 + 686 each
        // make 720.
        EXPECT_EQ(mode.viXOrigin * 2 + mode.viWidth, 720);
        // Interlaced double-field modes set bit 3 of the display mode.
        EXPECT_EQ(DisplayMode, (c.pal ? kDisplayMode50Hz : kDisplayMode60Hz) | kDisplayModeDoubleField);

        ASSERT_NE(FrameBuffer1, nullptr);
        // The destination of a GX display copy has to be aligned to 32 bytes. There is a single
        // external buffer at this point, so CurrentBuffer can only be the first.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(FrameBuffer1) % 32, 0u);
        EXPECT_EQ(CurrentBuffer, FrameBuffer1);
        EXPECT_EQ(FrameBuffer2, nullptr);
    }
}

TEST(WiiStartUp, ProjectionCorrectsForThePixelAspect)
{
    TestConsole console({"TEST00", VI_TV_NTSC, 0, kSCAspect16x9});
    WiiStartUp();
    // ceil(0.5 * 686 * 1.1817299) and half of 448 lines.
    EXPECT_EQ(WiiRenderMode::ms_Proj.m_square[0], 406.0f);
    // The width above is 343 * 1.1817299 = 405.33, rounded up to 406; the height needs no
    // correction.
    EXPECT_EQ(WiiRenderMode::ms_Proj.m_square[1], 224.0f);
}

// The retrace callback gets no context pointer, so its calls are recorded at file scope and the
// test clears them before use.
std::vector<uint32_t> s_chained;
void Chained(uint32_t count) { s_chained.push_back(count); }

TEST(WiiStartUp, VideoStartUpShowsTheClearedBufferAndChainsTheOldCallback)
{
    TestConsole console;
    WiiStartUp();
    s_chained.clear();
    // Installed before WiiVideoStartUp, so that start-up finds it as the old callback and has
    // something to chain to.
    VISetPostRetraceCallback(Chained);
    // The ticker is compared with its value here because it is a global that need not start from
    // 0.
    const uint32_t ticker = g_uVSyncTicker;
    WiiVideoStartUp(0xC0001);

    const host_gx::State& gx = host_gx::GetState();
    EXPECT_EQ(gx.fifoSize, 0xC0000u);
    // 640 x 528 cleared in pieces of at most 448 lines, each copied twice.
    EXPECT_EQ(host_gx::GetStats().copies, 4u);
    EXPECT_EQ(gx.copyClearZ, GX_MAX_Z24);
    // The 528 lines split into 448 + 80, which copied twice each give the 4 copies. The scissor
    // and the copy source are left at the full 448, not at the 80 of the smaller piece.
    EXPECT_EQ(gx.scissor.height, 448u);
    EXPECT_EQ(gx.copySource.height, 448u);
    EXPECT_EQ(gx.copyGamma, GX_GM_1_0);
    EXPECT_EQ(gx.pixelFormat, GX_PF_RGB8_Z24);
    EXPECT_EQ(gx.xfFlushVertices, 8u);

    // Start-up waited one retrace, which showed the buffer un-blanked.
    EXPECT_EQ(g_uVSyncTicker, ticker + 1);
    // Exactly one entry, holding the current count: the old callback ran once, for the retrace
    // that start-up waited on.
    EXPECT_EQ(s_chained, std::vector<uint32_t>{host_vi::GetRetraceCount()});
    EXPECT_EQ(host_vi::GetShown().frameBuffer, FrameBuffer1);
    EXPECT_FALSE(host_vi::GetShown().black);

    // A copy request is served by the next retrace, into the external buffer.
    vi_do_copy = true;
    VIWaitForRetrace();
    EXPECT_FALSE(vi_do_copy);
    // The 4 copies of start-up plus the one requested here.
    EXPECT_EQ(host_gx::GetStats().copies, 5u);
    EXPECT_EQ(host_gx::GetStats().lastCopy.dest, FrameBuffer1);
    EXPECT_TRUE(host_gx::GetStats().lastCopy.clear);
    EXPECT_EQ(gx.copyYScale, 1.0f);
    EXPECT_EQ(s_chained.size(), 2u);
    // The callback is global, so it is removed before later tests wait for retraces.
    VISetPostRetraceCallback(nullptr);
}

TEST(WiiStartUp, PalCopyStretchesTheDrawnLinesToTheExternalBuffer)
{
    TestConsole console({"TEST00", VI_TV_PAL});
    WiiStartUp();
    // A size of 0 selects the default of 0x60000 bytes.
    WiiVideoStartUp(0);
    EXPECT_EQ(host_gx::GetState().fifoSize, 0x60000u);
    vi_do_copy = true;
    VIWaitForRetrace();
    const host_gx::CopyRecord& copy = host_gx::GetStats().lastCopy;
    EXPECT_EQ(copy.source.height, 480u);
    // Stretching 480 lines by 528 / 480 = 1.1 aims at 528. The copy may fall a few lines short,
    // but one line more would run past the end of the external buffer.
    EXPECT_LE(copy.lines, 528u);
    EXPECT_GT(copy.lines, 520u);
}

// A television that has to re-sync to another scan mode is kept black for
// 100 retraces; the retrace callback then un-blanks it.
TEST(WiiStartUp, ScanModeChangeKeepsThePictureBlackForOneHundredRetraces)
{
    TestConsole console;
    WiiStartUp();
    // Puts the video interface back to unconfigured after WiiStartUp, so that the progressive mode
    // set next is the one InitWiiRenderMode finds running.
    VIInit();
    VIConfigure(&GXNtsc480Prog); // the television currently runs progressive
    InitWiiRenderMode();         // no digital cable: interlaced is chosen
    ASSERT_EQ(g_nInterlaceChangeCounter, kInterlaceChangeRetraces);

    WiiVideoStartUp(0);
    // The limit of 200 retraces ends the loop even if the picture stays black, and the count check
    // below then fails.
    while (host_vi::GetShown().black && host_vi::GetRetraceCount() < 200)
        VIWaitForRetrace();
    // Black through retrace 101, whose callback un-blanks for the next one.
    EXPECT_EQ(host_vi::GetRetraceCount(), 102u);
    // -1 means that no scan mode change is pending any more.
    EXPECT_EQ(g_nInterlaceChangeCounter, -1);
}

} // namespace
