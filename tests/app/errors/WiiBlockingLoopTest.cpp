#include "app/errors/WiiBlockingLoopHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "../../framework/TTYCapture.h"
#include "HomeConsole.h"
#include "SaveSystemReset.h"
#include "TestStorage.h"
#include "app/KoApplication.h"
#include "engine/effects/KoWiiEFBPreserver.h"
#include "framework/GameTime.h"
#include "platform/vi/VI.h"
#include "resources/loading/WiiDisc.h"

namespace {

using Loop = WiiBlockingLoopHandler;

// The disc is taken out while a read waits: the game freezes behind the
// disc error, a HOME press opens the menu over it, and when the disc is back
// the menu still holds the same frozen period until it closes; then the read
// completes with its bytes.
TEST(WiiBlockingLoop, AnEjectDuringAReadFreezesTheGameUntilTheDiscIsBack)
{
    HomeConsole console;
    std::string data(64, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    console.Disc().Write("Data/track.bin", data);
    console.Disc().Mount();
    KoApplication app(*console.platform); // sets the disc wrappers' hooks

    const uint32_t now = host_vi::GetRetraceCount();
    const std::string text = std::to_string(now) + " remote0 alone\n" + std::to_string(now + 20) +
                             " remote0 alone buttons=HOME\n" + std::to_string(now + 26) + " remote0 alone\n" +
                             std::to_string(now + 60) + " drive ready\n";
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);
    host_hbm::ScriptChoice(HBM_SELECT_CLOSE, 60);

    int nestedTries = 0;
    bool contextsTogether = false;
    console.platform->afterUpdate = [&] {
        contextsTogether = contextsTogether || Loop::ms_yActive == 0x03;
        EXPECT_TRUE(GameTime::ms_bSystemPause);
        EXPECT_TRUE(KoWiiEFBPreserver::ms_Instance.m_fRunning); // the frozen picture is kept
        // A disc error met inside the loop does not start another.
        if (DVDGetDriveStatus() == kDVDStateNoDisc && nestedTries++ == 0)
            WiiDiskAndErrorCheck();
    };

    DVDFileInfo file{};
    ASSERT_TRUE(DoDVDOpen("Data/track.bin", &file));
    host_dvd::SetDriveStatus(kDVDStateNoDisc);
    alignas(32) static uint8_t buffer[64];
    TTYCapture capture(tty::kSystem);
    EXPECT_EQ(DoDVDRead(&file, buffer, 64, 0), 64);
    const std::string out = capture.Take();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 64), data);
    DoDVDClose(&file);

    EXPECT_EQ(CountOf(out, "Error screen: wrong disc on (ROM font)\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Error screen: wrong disc off\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Blocking loop: game frozen\n"), 1) << out;
    EXPECT_EQ(CountOf(out, "Blocking loop: released\n"), 1) << out;
    EXPECT_GT(nestedTries, 0);
    EXPECT_TRUE(contextsTogether);                 // the menu opened over the disc error
    EXPECT_GT(host_hbm::GetStatus().draws, 0u);
    EXPECT_EQ(Loop::ms_yActive, 0);
    EXPECT_FALSE(GameTime::ms_bSystemPause);
    EXPECT_FALSE(KoWiiEFBPreserver::ms_Instance.m_fRunning);
    // The menu closed after the disc came back: its close began a disc check.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_checkBuffer), 32), kBanner);
}

// POWER ends a drive problem that never clears: the loop stops with the
// program, which hands the console over. (A fatal drive error would hold
// POWER back: it keeps the console locked until it is switched off.)
TEST(WiiBlockingLoop, PowerEndsALoopThatWouldNeverEnd)
{
    HomeConsole console;
    KoApplication app(*console.platform);
    int passes = 0;
    console.platform->afterUpdate = [&] {
        if (++passes == 5)
            host_os::PressPower();
    };
    host_dvd::SetDriveStatus(kDVDStateRetry);
    TTYCapture capture(tty::kSystem);
    WiiDiskAndErrorCheck();
    const std::string out = capture.Take();
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_NE(out.find("Error screen: disc unreadable on (ROM font)\nBlocking loop: game frozen\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Console: power off\nBlocking loop: released\n"), std::string::npos) << out;
    host_dvd::SetDriveStatus(kDVDStateReady);
}

// A save started before the game froze goes on inside the loop, a step a
// pass, and is written whole while the game stays frozen.
TEST(WiiBlockingLoop, ASaveGoesOnWhileTheGameIsFrozen)
{
    HomeConsole console;
    KoApplication app(*console.platform);
    TestStorage storage;
    ResetSaveSystemOverLiveData();
    g_KoMemCard.SetCmd(MC_CMD_SAVE_FILE);

    int passes = 0;
    int savedAt = 0;
    console.platform->afterUpdate = [&] {
        ++passes;
        if (savedAt == 0 && g_KoMemCard.m_uSystemStatus == SaveGameFileSystemCommon::kStatusIdle) {
            savedAt = passes;
            EXPECT_TRUE(GameTime::ms_bSystemPause);
            host_dvd::SetDriveStatus(kDVDStateReady);
        }
        if (passes == 300)
            host_dvd::SetDriveStatus(kDVDStateReady);
    };
    host_dvd::SetDriveStatus(kDVDStateNoDisc);
    WiiDiskAndErrorCheck();
    EXPECT_GT(savedAt, 2);
    EXPECT_EQ(storage.Read("savedata.bin").size(), g_KoMemCard.m_pSaveData->file_size);
    EXPECT_FALSE(GameTime::ms_bSystemPause);
    ResetSaveSystem();
}

} // namespace
