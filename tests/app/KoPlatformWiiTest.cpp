/*
 * Starts a KoPlatformWii on a simulated console and checks both the shared state its constructor
 * leaves behind and the answers it then gives on screen size, time steps, gamma, language and
 * stopping. The console or disc is set up first in each test, because the constructor reads its
 * settings from it. Time moves by advancing the host clock and then calling Update, which takes
 * the new measurement. The last test puts a KoApplication on top and follows its debug text from
 * the queue to the recorded draws. Much of what is checked is global, so tests that change a
 * switch or a limit put it back.
 */
#include "app/KoPlatformWii.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../resources/TestDisc.h"
#include "IdleStartUp.h"
#include "TestConsole.h"
#include "app/KoApplication.h"
#include "app/display/WiiDisplay.h"
#include "app/display/WiiGamma.h"
#include "app/input/VrnInputManager.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "framework/Settings.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXState.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"
#include "resources/loading/VornPlatformIO.h"

namespace {

// Each step leaves its mark, and the later steps are shaped by the earlier
// ones: video and display take the television mode the console chose, the
// loader is reset after the console's disc start-up, and the input manager
// is made last. The state each step sets is soiled first, so that a step
// left out or run before its predecessor shows.
TEST(KoPlatformWii, BringsTheConsoleUpInItsDesignedOrder)
{
    // A PAL console, while the render mode is soiled below with an NTSC one, so a mode left
    // unchosen shows in the copy height.
    TestConsole console({"Q7KP00", VI_TV_PAL, 0, kSCAspect16x9});
    std::ofstream(console.Path() + "/notes.txt") << "laps";
    g_bWiiTrigLookupsInitialised = false;
    BackgroundColour = GXColor{1, 2, 3, 4};
    WiiRenderMode::ms_Info = GXNtsc480IntDf;
    frameRect = {};
    RVL_ZMode = -1;
    DVDInit();
    DVDFileInfo* pending = g_platformIO.OpenAsync("notes.txt");
    ASSERT_NE(pending, nullptr);
    // Disc reads move whole 32-byte blocks to 32-byte aligned memory, so the buffer holds a full
    // block although four bytes are asked for.
    alignas(32) static uint8_t buffer[32];
    ASSERT_TRUE(g_platformIO.ReadAsync(pending, 0, 4, buffer, nullptr, nullptr));
    {
        // The inner scope ends the platform's life before the last check, which expects its
        // destructor to clear the current platform.
        KoPlatformWii platform;
        EXPECT_EQ(KoPlatform::GetPlatform(), &platform);
        EXPECT_TRUE(g_bWiiTrigLookupsInitialised);
        EXPECT_EQ(std::memcmp(&BackgroundColour, "\0\0\0\0", 4), 0);
        EXPECT_EQ(platform.GetRegion(), REGION_EUROPE);
        EXPECT_TRUE(platform.IsWideScreen());

        const host_gx::State& gx = host_gx::GetState();
        // 0xC0000 bytes are 768 KiB.
        EXPECT_EQ(gx.fifoSize, 0xC0000u);
        // The engine's render state is up: chip defaults, vertex formats,
        // temporary buffers and the script globals.
        EXPECT_EQ(RVL_ZMode, 0x33);
        EXPECT_EQ(gx.vtxFormats[GX_VTXFMT2][GX_VA_NRM].type, GX_S8);
        EXPECT_NE(KoTempAllocMem1(32), nullptr);
        EXPECT_NE(KoTempAllocMem2(32, false), nullptr);
        EXPECT_TRUE(KoGlobalRenderState::IsWidescreen());
        VrnScriptVM::VMValue farPlane;
        EXPECT_TRUE(VrnScriptVM::GetGlobalVariable("Camera_FarClipPlane", &farPlane));
        EXPECT_EQ(gx.copyDestHeight, GXPal528IntDf.xfbHeight);
        // The edges are inclusive: 640 columns end at 639 and 480 rows at 479.
        EXPECT_EQ(frameRect.right, 639);
        EXPECT_EQ(frameRect.bottom, 479); // PAL: no vertical overscan

        // The read left pending is forgotten; a new one starts and completes.
        bool delivered = false;
        // The four bytes asked for are rounded up to one block, so a good read reports 32; another
        // count leaves the flag false.
        auto onRead = [](int32_t bytes, void* done) { *static_cast<bool*>(done) = bytes == 32; };
        DVDFileInfo* file = g_platformIO.OpenAsync("notes.txt");
        ASSERT_TRUE(g_platformIO.ReadAsync(file, 0, 4, buffer, onRead, &delivered));
        // The bound of four retraces makes a lost completion fail the test instead of hanging it.
        for (int retrace = 0; retrace < 4 && !delivered; ++retrace) {
            VIWaitForRetrace();
            g_platformIO.Update();
        }
        EXPECT_TRUE(delivered);
        EXPECT_EQ(std::memcmp(buffer, "laps", 4), 0);
        g_platformIO.Close(file);

        const VrnInputManager* input = platform.GetInputManager();
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->bInitialised);
    }
    // This handle was opened before the platform existed and is still the test's to close, though
    // its read was dropped.
    g_platformIO.Close(pending);
    EXPECT_EQ(KoPlatform::GetPlatform(), nullptr);
}

TEST(KoPlatformWii, ScreenSizeIsTheDrawableArea)
{
    struct Case {
        VITvFormat tv;
        uint8_t euRgb60;
        int height;
    };
    for (const Case c : {Case{VI_TV_NTSC, 0, 448}, Case{VI_TV_PAL, 0, 480}, Case{VI_TV_PAL, 1, 448}}) {
        TestConsole console({"TEST00", c.tv, c.euRgb60, kSCAspect16x9});
        KoPlatformWii platform;
        // The width stays 640 on a 16:9 console; the wide picture is reported by IsWideScreen
        // alone.
        EXPECT_EQ(platform.GetScreenWidth(), 640);
        EXPECT_EQ(platform.GetScreenHeight(), c.height);
        EXPECT_EQ(platform.GetScreenDepth(), 0);
        EXPECT_TRUE(platform.IsWideScreen());
        EXPECT_FALSE(platform.GetDLCFileExists(const_cast<char*>("pack")));
    }
}

TEST(KoPlatformWii, TimeStepIsZeroFirstAndSurvivesTheMillisecondWrap)
{
    TestConsole console;
    KoPlatformWii platform;
    host_clock::Advance(OSMillisecondsToTicks(40));
    // There is no earlier reading to subtract, so the 40 ms already passed do not count as a step.
    platform.Update();
    EXPECT_EQ(platform.GetTimeDiff(), 0u);

    host_clock::Advance(OSMillisecondsToTicks(33));
    platform.Update();
    EXPECT_EQ(platform.GetTimeDiff(), 33u);

    // Up to 5 ms before the 32-bit millisecond clock wraps, then 12 ms on.
    const uint32_t now = platform.GetTimeNow();
    // The clock goes to 0xFFFFFFFB, and this Update stores that as the previous reading. Twelve
    // more milliseconds bring it to 7, and 7 - 0xFFFFFFFB in unsigned 32-bit arithmetic is 12.
    host_clock::Advance(OSMillisecondsToTicks(0xFFFFFFFFll - now - 4));
    platform.Update();
    host_clock::Advance(OSMillisecondsToTicks(12));
    // Shows that the clock really wrapped; without that the last check would prove nothing.
    ASSERT_LT(platform.GetTimeNow(), 100u);
    platform.Update();
    EXPECT_EQ(platform.GetTimeDiff(), 12u);
}

TEST(KoPlatformWii, BrightnessPicksOneOfElevenGammas)
{
    TestConsole console;
    KoPlatformWii platform;
    struct Case {
        float brightness;
        int gamma;
    };
    // The cases fit 5 plus ten times the brightness, cut to a whole number and held within 5 to
    // 15: 0.99 gives 5 + 9 = 14, and 1.7 stops at 15.
    for (const Case c : {Case{-0.3f, 5}, Case{0.0f, 5}, Case{0.5f, 10}, Case{0.99f, 14}, Case{1.0f, 15},
                         Case{1.7f, 15}}) {
        platform.SetBrightness(c.brightness);
        EXPECT_EQ(g_eMasterGamma, c.gamma) << c.brightness;
    }
    platform.SetBrightness(0.5f);
}

TEST(KoPlatformWii, LanguageFollowsTheConsoleSettingWithEnglishForTheRest)
{
    struct Case {
        SCLanguage language;
        uint32_t expected;
    };
    const Case cases[] = {
        {kSCLanguageJapanese, LANGUAGE_ENGLISH}, {kSCLanguageEnglish, LANGUAGE_ENGLISH},
        {kSCLanguageGerman, LANGUAGE_GERMAN},    {kSCLanguageFrench, LANGUAGE_FRENCH},
        {kSCLanguageSpanish, LANGUAGE_SPANISH},  {kSCLanguageItalian, LANGUAGE_ITALIAN},
        {kSCLanguageDutch, LANGUAGE_ENGLISH},
    };
    for (const Case& c : cases) {
        // The television stays NTSC throughout, so the language can only come from the console's
        // language setting.
        TestConsole console({"TEST00", VI_TV_NTSC, 0, kSCAspect4x3, c.language});
        KoPlatformWii platform;
        EXPECT_EQ(platform.GetLanguage(), c.expected) << int(c.language);
    }
}

TEST(KoPlatformWii, HostStopEndsTheRunAtTheNextUpdate)
{
    TestConsole console;
    KoPlatformWii platform;
    platform.Update();
    EXPECT_FALSE(platform.Finished());
    // The limit is the retrace count already reached, so the very next Update meets it.
    host_stop::SetFrameLimit(host_vi::GetRetraceCount());
    platform.Update();
    // The limit is global and is cleared before the check, so Finished has to remember what Update
    // saw.
    host_stop::SetFrameLimit(0);
    EXPECT_TRUE(platform.Finished());
}

// Font quads whose first corner stands at a debug-text cell of row 0.
std::vector<host_gx::DrawRecord> TextAtRow0(const std::vector<host_gx::DrawRecord>& drawn, int column)
{
    std::vector<host_gx::DrawRecord> found;
    for (const host_gx::DrawRecord& d : drawn) {
        // Cells are 8 units wide, so column 2 starts at x = 16. Only the first corner of a draw is
        // compared, so a string is found by its first character; the count is tested before the
        // vertices are read.
        if (d.primitive == GX_QUADS && d.format == GX_VTXFMT0 && d.count >= 4 && d.vertices[0].y == 0.0f &&
            d.vertices[0].x == static_cast<float>(column * 8))
            found.push_back(d);
    }
    return found;
}

// Every application frame prints its frame rate, which the platform's 2D
// scene draws in font quads at cell (2, 0); with the debug text off the
// queue is dropped instead. With the soft-reset setting three stars follow.
TEST(KoPlatformWii, ApplicationFramesDrawTheFrameRateInFontQuads)
{
    TestDisc disc;
    // The start-up package has to be on the disc before it is mounted and the application
    // initialised.
    disc.Write("Scripts/FrontEndScripts.sbn", IdleStartUpPackage());
    disc.Mount();
    KoPlatformWii platform;
    KoApplication app(platform);
    app.Initialise();
    VrnScriptVM::VMValue softReset;
    softReset = 1;
    g_GameSettings.Set(Hash("cmdline_soft_reset"), softReset);
    std::vector<host_gx::DrawRecord> drawn;
    host_gx::SetDrawSink(&drawn);
    for (int frame = 0; frame < 3; ++frame) {
        // Emptying the list before each frame leaves just the third one's draws, which match the
        // time step the platform still holds.
        drawn.clear();
        app.Update();
        app.Render();
    }
    host_gx::SetDrawSink(nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02.2f", 1000.0f / static_cast<float>(platform.GetTimeDiff()));
    const std::vector<host_gx::DrawRecord> rate = TextAtRow0(drawn, 2);
    ASSERT_EQ(rate.size(), 1u) << expected;
    // One draw carries the whole string, four corners to a character: "50.00" would make 20
    // vertices.
    ASSERT_EQ(rate[0].count, 4 * std::strlen(expected));
    for (size_t i = 0; i < std::strlen(expected); ++i) {
        // The font sheet has 16 glyphs of 8 by 8 in a row: '5' is code 53, so column 5 and row 3,
        // at s = 40 and t = 24.
        const auto c = static_cast<uint8_t>(expected[i]);
        EXPECT_EQ(rate[0].vertices[4 * i].s, static_cast<float>(c % 16 * 8)) << expected;
        EXPECT_EQ(rate[0].vertices[4 * i].t, static_cast<float>(c / 16 * 8)) << expected;
    }
    // Each star is found by its own first corner, so the three must be separate draws.
    for (int column = 66; column <= 68; ++column)
        EXPECT_EQ(TextAtRow0(drawn, column).size(), 1u) << column;

    KoApplication::s_bShowDebugText = false;
    drawn.clear();
    host_gx::SetDrawSink(&drawn);
    app.Update();
    app.Render();
    host_gx::SetDrawSink(nullptr);
    KoApplication::s_bShowDebugText = true;
    softReset = 0;
    g_GameSettings.Set(Hash("cmdline_soft_reset"), softReset);
    EXPECT_TRUE(TextAtRow0(drawn, 2).empty());
    // The queue must be emptied even when nothing is drawn from it, or undrawn text would pile up
    // frame after frame.
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 0u);
}

} // namespace
