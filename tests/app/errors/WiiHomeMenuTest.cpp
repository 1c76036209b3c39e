#include "app/errors/WiiHomeMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "HomeConsole.h"
#include "app/display/WiiDisplay.h"
#include "app/WiiStartUp.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiReset.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "framework/GameTime.h"
#include "platform/gx/GXState.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"

namespace {

using Loop = WiiBlockingLoopHandler;

std::string Text(const void* file, size_t size) { return std::string(static_cast<const char*>(file), size); }

// As if the menu's files could not be had: not loaded, and no library to
// load them with at the next press.
void ForgetMenuFiles()
{
    g_fHBMLoaded = false;
    host_hbm::SetAvailable(false);
}

TEST(WiiHomeMenu, APressTheGameCannotTakeShowsOnlyTheIcon)
{
    struct Case {
        const char* what;
        void (*set)();
        bool opens;
        bool icon;
        bool ignored = false; // refused without a word
    };
    const Case cases[] = {
        {"nothing in the way", [] {}, true, false},
        {"a reset pending", [] { Wii_SetSystemReset(eUserReset_ReturnToMenu); }, false, true},
        {"a save holding the power lock", [] { Wii_SetPowerLock(ePowerLock_SaveGame, true); }, false, true},
        {"the menu's files missing", [] { ForgetMenuFiles(); }, false, true},
        {"files and icon missing",
         [] {
             ForgetMenuFiles();
             g_fLoadedHBMIcon = false;
         },
         false, false},
        {"a save-data inhibit", [] { Wii_SetHBMInhibit(3, true); }, false, true},
        {"an inhibit while the error screen holds the game",
         [] {
             Wii_SetHBMInhibit(3, true);
             Loop::SetState(Loop::eContext_ErrorScreen, true);
         },
         true, false},
        {"the fatal drive error on screen",
         [] { WiiErrorScreen::AddError(WiiScreenErrors::WII_SCR_ERROR_DISC_ERROR, kDVDStateFatal); }, false, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomeConsole console;
        ASSERT_TRUE(g_fHBMLoaded);
        c.set();
        const uint8_t active = Loop::ms_yActive;
        TTYCapture capture(tty::kSystem);
        HomeConsole::PressHome();
        Wii_ProcessHomeScreen();
        EXPECT_FALSE(WiimoteHW[0].homeButtonTriggered); // taken
        EXPECT_EQ(WiiIsInHomeMenu(), c.opens);
        EXPECT_EQ(Loop::ms_yActive, c.opens ? (active | 1) : active);
        EXPECT_EQ(s_ftIconTimer, c.icon ? 1.0f : 0.0f);
        // A second press while the icon shows is ignored, without a word.
        HomeConsole::PressHome();
        Wii_ProcessHomeScreen();
        const int messages = CountOf(capture.Take(), "HOME menu: not available\n");
        EXPECT_EQ(messages, c.opens || c.ignored ? 0 : (c.icon ? 1 : 2));
    }

    // A remote still connecting has no HOME yet; its latch is dropped.
    HomeConsole console;
    WiimoteHW[0].cstate = eConnecting;
    WiimoteHW[0].homeButtonTriggered = true;
    Wii_ProcessHomeScreen();
    EXPECT_FALSE(WiiIsInHomeMenu());
    EXPECT_FALSE(WiimoteHW[0].homeButtonTriggered);
}

// Fades in over a quarter second, stays a second, fades out over a quarter
// second, whatever the frame rate.
TEST(WiiHomeMenu, TheIconFadesInStaysAndFadesOut)
{
    for (const int retracesPerFrame : {1, 2}) {
        SCOPED_TRACE(retracesPerFrame);
        HomeConsole console;
        ForgetMenuFiles();
        g_bForce30 = retracesPerFrame == 2;
        Wii_ProcessHomeScreen(); // the first processing measures nothing
        HomeConsole::PressHome();
        VIWaitForRetrace();
        Wii_ProcessHomeScreen();
        ASSERT_EQ(s_ftIconTimer, 1.0f);
        int retraces = 0;
        int fullAt = -1;
        while (s_ftIconTimer > 0.0f || s_ftIconFade > 0.0f) {
            for (int i = 0; i < retracesPerFrame; ++i)
                VIWaitForRetrace();
            retraces += retracesPerFrame;
            Wii_ProcessHomeScreen();
            if (fullAt < 0 && s_ftIconFade >= 1.0f)
                fullAt = retraces;
            ASSERT_LT(retraces, 200);
        }
        // 15 fields in, 60 shown, 15 out at 60 fields a second, give or
        // take the frame that crosses each boundary.
        EXPECT_NEAR(fullAt, 15, retracesPerFrame);
        EXPECT_NEAR(retraces, 90, 2 * retracesPerFrame);
        g_bForce30 = true;
    }
}

TEST(WiiHomeMenu, TheIconIsDrawnTopLeftWithItsFade)
{
    HomeConsole console;
    std::vector<host_gx::DrawRecord> draws;
    host_gx::SetDrawSink(&draws);
    Wii_DrawHomeIcon();
    EXPECT_TRUE(draws.empty()); // nothing to show
    s_ftIconFade = 0.5f;
    Wii_DrawHomeIcon();
    host_gx::SetDrawSink(nullptr);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].count, 4);
    // A 4:3 screen: 40 in from the left edge, 76 down from the top.
    const WiiProjectionInfo& proj = WiiRenderMode::ms_Proj;
    EXPECT_EQ(draws[0].vertices[0].x, -proj.m_square[0] + 40.0f);
    EXPECT_EQ(draws[0].vertices[0].y, proj.m_square[1] - 76.0f);
    EXPECT_EQ(draws[0].vertices[2].x, -proj.m_square[0] + 96.0f);
    EXPECT_EQ(draws[0].vertices[2].y, proj.m_square[1] - 132.0f);
    const host_gx::State& gx = host_gx::GetState();
    const TPLHeader& icon = *TPLGet(s_HomeInfo.m_IconTpl, 0)->textureHeader;
    EXPECT_EQ(gx.texMaps[GX_TEXMAP0].object.image, icon.data.Address());
    EXPECT_EQ(gx.texMaps[GX_TEXMAP0].object.width, 56);
    s_ftIconFade = 0.0f;
}

TEST(WiiHomeMenu, TheConsoleLanguageChoosesTheLayout)
{
    struct Case {
        uint8_t language;
        int32_t region;
        const char* layout;
    };
    const Case cases[] = {
        {kSCLanguageJapanese, 0, "homeBtn.arc"},
        {kSCLanguageEnglish, 1, "homeBtn_ENG.arc"},
        {kSCLanguageDutch, 6, "homeBtn_NED.arc"},
        {7, 7, "homeBtn_CHN.arc"},
        {8, 8, "homeBtn_CHN.arc"},
        {9, 9, "homeBtn_KOR.arc"},
        {10, 0, "homeBtn.arc"}, // past the known languages: the first layout
        {255, 0, "homeBtn.arc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        HomeConsole console(static_cast<SCLanguage>(c.language));
        const HBMDataInfo& info = s_HomeInfo.m_hbmInfo;
        EXPECT_EQ(info.region, c.region);
        ASSERT_NE(info.layoutBuf, nullptr);
        EXPECT_EQ(Text(info.layoutBuf, std::strlen(c.layout)), c.layout);
        EXPECT_EQ(Text(info.configBuf, info.configBufSize), "config.txt");
        EXPECT_EQ(Text(info.msgBuf, 15), "home_nosave.csv");
        EXPECT_EQ(Text(s_HomeInfo.m_sound_data, 16), "HomeButtonSe.arc");
        EXPECT_TRUE(g_fHBMLoaded);
        EXPECT_TRUE(g_fLoadedHBMIcon);
        EXPECT_EQ(info.sound_callback, SoundCallback);
        EXPECT_EQ(info.messageFlag, -1);
        EXPECT_EQ(info.memSize, 0x80000u);
    }
}

TEST(WiiHomeMenu, AMissingOrDamagedFileLeavesItsFlagFalse)
{
    {
        HomeConsole console(kSCLanguageEnglish, {"SpeakerSe.arc", "homeBtnIcon.tpl"});
        TTYCapture capture(tty::kSystem);
        Wii_LoadHomeButtonFiles();
        EXPECT_FALSE(Wii_LoadHomeMenuFiles());
        EXPECT_FALSE(g_fHBMLoaded);
        EXPECT_FALSE(g_fLoadedHBMIcon);
        EXPECT_EQ(s_HomeInfo.m_hbmInfo.spkSeBuf, nullptr);
        EXPECT_NE(s_HomeInfo.m_hbmInfo.layoutBuf, nullptr); // the others still load
        const std::string out = capture.Take();
        EXPECT_NE(out.find("System files: /Resource/System/HomeButton2/SpeakerSe.arc is not on the disc"),
                  std::string::npos) << out;
    }
    {
        HomeConsole console;
        console.Disc().Write("Resource/System/HomeButton2/homeBtnIcon.tpl", "KTPL with a count of nonsense");
        console.Disc().Mount();
        TTYCapture capture(tty::kSystem);
        Wii_LoadHomeButtonFiles();
        EXPECT_TRUE(Wii_LoadHomeMenuFiles());
        EXPECT_FALSE(g_fLoadedHBMIcon);
        EXPECT_TRUE(g_fHBMLoaded);
        EXPECT_NE(capture.Take().find("homeBtnIcon.tpl refused: texture count outside 1 .. 256"), std::string::npos);
    }
    {
        // Without the menu library only the icon is loaded.
        HomeConsole console;
        host_hbm::SetAvailable(false);
        Wii_LoadHomeButtonFiles();
        EXPECT_FALSE(Wii_LoadHomeMenuFiles());
        EXPECT_FALSE(g_fHBMLoaded);
        EXPECT_TRUE(g_fLoadedHBMIcon);
        EXPECT_EQ(s_HomeInfo.m_hbmInfo.layoutBuf, nullptr);
    }
}

// The start-up reads only the icon, spending no retraces on the menu; the
// first press reads the menu's files and opens it. While an error is on
// screen the drive is not asked: the press shows the icon.
TEST(WiiHomeMenu, TheFirstPressReadsTheMenusFiles)
{
    HomeConsole console;
    const uint32_t before = host_vi::GetRetraceCount();
    Wii_LoadHomeButtonFiles();
    EXPECT_EQ(host_vi::GetRetraceCount() - before, 2u) << "the icon's read alone";
    EXPECT_FALSE(g_fHBMLoaded);
    EXPECT_EQ(s_HomeInfo.m_hbmInfo.layoutBuf, nullptr);

    WiiErrorScreen::AddError(WiiScreenErrors::WII_SCR_ERROR_DISC_ERROR, kDVDStateNoDisc);
    ASSERT_NE(WiiErrorScreen::ms_pCurrentVisibleError, nullptr);
    HomeConsole::PressHome();
    Wii_ProcessHomeScreen();
    EXPECT_FALSE(WiiIsInHomeMenu());
    EXPECT_FALSE(g_fHBMLoaded);
    EXPECT_EQ(s_ftIconTimer, 1.0f);
    WiiErrorScreen::ms_ErrorList.Remove(WiiErrorScreen::ms_pCurrentVisibleError); // the disc is back
    WiiErrorScreen::ms_pCurrentVisibleError = nullptr;
    s_ftIconTimer = s_ftIconFade = 0.0f;

    HomeConsole::PressHome();
    Wii_ProcessHomeScreen();
    EXPECT_TRUE(WiiIsInHomeMenu());
    EXPECT_TRUE(g_fHBMLoaded);
    EXPECT_EQ(Text(s_HomeInfo.m_hbmInfo.layoutBuf, 15), "homeBtn_ENG.arc");
}

// What one pass of the blocking loop looked like at its platform update.
struct PassRecord {
    WiiHomeInfo::State state;
    uint8_t active;
    bool systemPause;
    bool discRead;
};

TEST(WiiHomeMenu, ClosingKeepsTheGameFrozenUntilTheDiscCheckHasReadAndTwoFramesPass)
{
    HomeConsole console;
    std::memset(g_checkBuffer, 0xEE, sizeof g_checkBuffer);
    HomeConsole::PressHome();
    console.platform->Update();
    ASSERT_EQ(s_HomeInfo.state, WiiHomeInfo::S_OFF_TO_ON);
    EXPECT_EQ(Loop::ms_yActive, 1 << Loop::eContext_HomeMenu);
    EXPECT_FALSE(GameTime::ms_bSystemPause);

    host_hbm::ScriptChoice(HBM_SELECT_CLOSE, 4);
    std::vector<PassRecord> passes;
    int busyPasses = -1;
    console.platform->afterUpdate = [&] {
        passes.push_back({s_HomeInfo.state, Loop::ms_yActive, GameTime::ms_bSystemPause, g_fCheckDiscComplete});
        // Once the menu closes the drive is slow for three passes, so the
        // disc check outlasts the menu's own closing passes.
        if (busyPasses < 0 && s_HomeInfo.state == WiiHomeInfo::S_ON_TO_OFF) {
            host_dvd::SetDriveStatus(kDVDStateBusy);
            busyPasses = 0;
        } else if (busyPasses >= 0 && ++busyPasses == 3) {
            host_dvd::SetDriveStatus(kDVDStateReady);
        }
    };
    TTYCapture capture(tty::kSystem);
    console.platform->EndFrame();
    const std::string out = capture.Take();

    EXPECT_EQ(CountOf(out, "Blocking loop: game frozen\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Blocking loop: released\n"), 1) << out;
    ASSERT_GE(passes.size(), 8u);
    for (const PassRecord& pass : passes)
        EXPECT_TRUE(pass.systemPause);
    EXPECT_FALSE(GameTime::ms_bSystemPause);
    EXPECT_EQ(passes[0].state, WiiHomeInfo::S_ON); // opened in the first pass
    EXPECT_EQ(passes[3].state, WiiHomeInfo::S_ON_TO_OFF);
    // The menu is off while the disc check alone holds the game ...
    size_t offWhileChecking = 0;
    for (const PassRecord& pass : passes)
        offWhileChecking += pass.state == WiiHomeInfo::S_OFF && pass.active == 1 << Loop::eContext_DiscCheck;
    EXPECT_GE(offWhileChecking, 2u);
    // ... until the read is in and two more frames have passed.
    size_t readAt = 0;
    while (readAt < passes.size() && !passes[readAt].discRead)
        ++readAt;
    EXPECT_EQ(passes.size() - readAt, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_checkBuffer), 32), kBanner);
    EXPECT_EQ(Loop::ms_yActive, 0);
    EXPECT_EQ(s_HomeInfo.state, WiiHomeInfo::S_OFF);
    EXPECT_FALSE(host_hbm::GetStatus().created);

    // The menu was made with this frame's work memory and the screen's shape.
    const HBMDataInfo& given = host_hbm::GetStatus().info;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(given.mem) % 64, 0u);
    EXPECT_EQ(given.adjust.x, 1.0f); // 4:3
    EXPECT_EQ(given.frameDelta, g_ftFrameScale);
    EXPECT_EQ(host_hbm::GetStatus().adjustFlag, 1);
    EXPECT_EQ(host_hbm::GetStatus().draws, 3u); // each pass while open
}

TEST(WiiHomeMenu, WithoutWorkMemoryTheMenuDoesNotOpen)
{
    HomeConsole console;
    // The frozen frame restarts the temporary buffer: too small a buffer
    // then holds neither the kept picture nor the menu's work memory.
    KoTempAllocInit(0x1000, 0x40000);
    HomeConsole::PressHome();
    console.platform->Update();
    TTYCapture capture(tty::kSystem);
    console.platform->EndFrame();
    const std::string out = capture.Take();
    EXPECT_NE(out.find("HOME menu: no work memory"), std::string::npos) << out;
    EXPECT_EQ(CountOf(out, "Blocking loop: released\n"), 1) << out;
    EXPECT_EQ(s_HomeInfo.state, WiiHomeInfo::S_OFF);
    EXPECT_EQ(Loop::ms_yActive, 0);
    EXPECT_FALSE(host_hbm::GetStatus().created);
    EXPECT_FALSE(GameTime::ms_bSystemPause);
}

TEST(WiiHomeMenu, TheMenuButtonsLeaveAtOnceOrOnceTheLockGoes)
{
    struct Case {
        HBMSelectButton button;
        bool locked;
        host_os::HandOver handOver;
        const char* text;
    };
    const Case cases[] = {
        {HBM_SELECT_BTN1, false, host_os::HandOver::ReturnToMenu, "Console: return to menu\n"},
        {HBM_SELECT_BTN2, false, host_os::HandOver::Restart, "Console: restart\n"},
        {HBM_SELECT_BTN1, true, host_os::HandOver::ReturnToMenu, "Console: return to menu\n"},
        {HBM_SELECT_BTN2, true, host_os::HandOver::Restart, "Console: restart\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.locked);
        HomeConsole console;
        HomeConsole::PressHome();
        console.platform->Update();
        // A script takes a power lock of its own while the menu is open (the
        // save system's bit follows its state, which is idle here).
        constexpr auto kScriptLock = static_cast<ePowerLockBit>(2);
        console.platform->afterUpdate = [&] { Wii_SetPowerLock(kScriptLock, c.locked); };
        host_hbm::ScriptChoice(c.button, 2);
        TTYCapture capture(tty::kSystem);
        console.platform->EndFrame();
        EXPECT_TRUE(g_fResetPending);
        if (c.locked) {
            // The game goes on with the request waiting.
            EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
            EXPECT_EQ(Loop::ms_yActive, 0); // closed without a disc check: the console leaves
            for (int i = 0; i < 3; ++i)
                console.Frame();
            EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
            console.platform->afterUpdate = nullptr;
            Wii_SetPowerLock(kScriptLock, false);
            console.Frame();
        }
        EXPECT_EQ(host_os::GetHandOver(), c.handOver);
        EXPECT_EQ(CountOf(capture.Take(), c.text), 1);
        EXPECT_TRUE(host_vi::GetShown().black);
    }
}

TEST(WiiHomeMenu, ResetWithTheMenuOpenBlacksItOutBeforeRestarting)
{
    HomeConsole console;
    HomeConsole::PressHome();
    console.platform->Update();
    int pass = 0;
    std::vector<bool> handedOverBefore;
    std::vector<bool> blackOutBefore;
    console.platform->beforeUpdate = [&] {
        handedOverBefore.push_back(host_os::GetHandOver() != host_os::HandOver::None);
        blackOutBefore.push_back(host_hbm::GetStatus().blackOut);
    };
    console.platform->afterUpdate = [&] {
        if (++pass == 2)
            host_os::PressReset();
    };
    console.platform->EndFrame();
    ASSERT_GE(handedOverBefore.size(), 3u);
    // The press in pass 2 is seen by that pass's reset check: the menu blacks
    // out, and its answer restarts the console in pass 3.
    EXPECT_FALSE(handedOverBefore[2]);
    EXPECT_TRUE(blackOutBefore[2]);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::Restart);
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_BTN2);
}

} // namespace

namespace {

// A fatal drive error met while the menu is open locks the console and is
// shown over the menu, for good: RESET is held back, and only POWER (or the
// program's stop) ends it.
TEST(WiiHomeMenu, AFatalDriveErrorInsideTheMenuShowsOverItUntilPowerGoesOff)
{
    HomeConsole console;
    WiiErrorScreen::ms_ePreferredErrorMode = eErrorDispMode_Blocking; // the pop-up package is in
    HomeConsole::PressHome();
    console.platform->Update();
    int passes = 0;
    int shownAt = -1;
    console.platform->afterUpdate = [&] {
        ++passes;
        if (passes == 2)
            host_dvd::SetDriveStatus(kDVDStateFatal);
        if (shownAt < 0 && WiiErrorScreen::ms_yFatalHomeError == 2)
            shownAt = passes;
        if (passes == 20) {
            EXPECT_TRUE(Wii_GetPowerLock(ePowerLock_ErrorScreen));
            EXPECT_NE(Loop::ms_yActive & 1 << Loop::eContext_FatalHomeError, 0);
            host_os::PressReset(); // held back by the lock
        }
        if (passes == 30) {
            EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
            host_os::PressPower(); // what the screen asks for
        }
        if (passes == 40)
            host_stop::SetFrameLimit(host_vi::GetRetraceCount());
    };
    TTYCapture capture(tty::kSystem);
    console.platform->EndFrame();
    host_stop::SetFrameLimit(0);
    const std::string out = capture.Take();
    EXPECT_EQ(passes, 30);
    EXPECT_GT(shownAt, 2);
    EXPECT_LT(shownAt, 6);
    EXPECT_EQ(CountOf(out, "Error screen: fatal disc error on (scene)\n"), 1) << out;
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_EQ(WiiErrorScreen::ms_pCurrentVisibleError, nullptr); // not raised inside the menu
    host_dvd::SetDriveStatus(kDVDStateReady);
}

} // namespace
