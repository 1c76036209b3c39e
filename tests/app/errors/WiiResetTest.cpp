#include "app/errors/WiiReset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../framework/TTYCapture.h"
#include "HomeConsole.h"
#include "SaveSystemReset.h"
#include "TestStorage.h"
#include "app/WiiStartUp.h"
#include "app/display/WiiGamma.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

TEST(WiiReset, TheFirstRequestWinsAndNoneSetsNothing)
{
    HomeConsole console;
    Wii_SetSystemReset(eUserReset_None);
    EXPECT_EQ(g_eUserRequestedReset, eUserReset_None);
    EXPECT_FALSE(Wii_IsResetPending());
    Wii_SetSystemReset(eUserReset_ReturnToDataManager);
    Wii_SetSystemReset(eUserReset_Restart);
    EXPECT_EQ(g_eUserRequestedReset, eUserReset_ReturnToDataManager);
    EXPECT_TRUE(Wii_IsResetPending());
}

TEST(WiiReset, PowerLockBitsAndHomeInhibitBitsAreSeparate)
{
    HomeConsole console;
    Wii_SetPowerLock(ePowerLock_ErrorScreen, true);
    EXPECT_TRUE(Wii_GetPowerLock(ePowerLock_ErrorScreen));
    EXPECT_FALSE(Wii_GetPowerLock(ePowerLock_SaveGame));
    EXPECT_TRUE(Wii_GetPowerLock());
    Wii_SetPowerLock(ePowerLock_SaveGame, true);
    Wii_SetPowerLock(ePowerLock_ErrorScreen, false);
    EXPECT_EQ(g_yResetLock, 0x01);
    Wii_SetHBMInhibit(5, true);
    EXPECT_EQ(g_yInhibitHBMDueToMemcardOp, 0x20);
    EXPECT_EQ(g_yResetLock, 0x01);
    Wii_SetPowerLock(ePowerLock_SaveGame, false);
    EXPECT_FALSE(Wii_GetPowerLock());
}

// Each event ends in its hand-over, once, through the shutdown sequence:
// picture black at gamma 1.0, the remotes' motors blocked.
TEST(WiiReset, EachEventHandsTheConsoleOverOnceTheLockIsGone)
{
    struct Case {
        const char* what;
        void (*raise)();
        host_os::HandOver handOver;
        const char* text;
        bool noDisc = false; // the disc goes as the lock does: the reset finds it missing
        ePowerLockBit lock = ePowerLock_ErrorScreen;
    };
    const Case cases[] = {
        // POWER waits only for a lock a save may hold (here a script's).
        {"POWER", host_os::PressPower, host_os::HandOver::PowerOff, "Console: power off\n", false,
         static_cast<ePowerLockBit>(5)},
        {"RESET", host_os::PressReset, host_os::HandOver::Restart, "Console: restart\n"},
        {"to the menu", [] { Wii_SetSystemReset(eUserReset_ReturnToMenu); }, host_os::HandOver::ReturnToMenu,
         "Console: return to menu\n"},
        {"to the data manager", [] { Wii_SetSystemReset(eUserReset_ReturnToDataManager); },
         host_os::HandOver::ReturnToDataManager, "Console: return to data manager\n"},
        {"restart", [] { Wii_SetSystemReset(eUserReset_Restart); }, host_os::HandOver::Restart,
         "Console: restart\n"},
        {"RESET without the disc", host_os::PressReset, host_os::HandOver::ReturnToMenu, "Console: return to menu\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomeConsole console;
        TTYCapture capture(tty::kSystem);
        Wii_SetPowerLock(c.lock, true);
        c.raise();
        EXPECT_TRUE(g_fResetPending);
        console.Frame();
        console.Frame();
        EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
        EXPECT_FALSE(host_vi::GetShown().black);

        Wii_SetPowerLock(c.lock, false);
        if (c.noDisc)
            host_dvd::SetDriveStatus(kDVDStateNoDisc);
        console.Frame();
        EXPECT_EQ(host_os::GetHandOver(), c.handOver);
        console.Frame();
        EXPECT_EQ(CountOf(capture.Take(), c.text), 1);
        EXPECT_TRUE(host_vi::GetShown().black);
        EXPECT_EQ(g_eGammaState, GAMMA_SHUTDOWN);
        EXPECT_EQ(host_vi::GetShown().gamma, VI_GM_1_0);
        host_dvd::SetDriveStatus(kDVDStateReady);
    }
}

// The fatal error screen asks the player to switch off: its lock holds RESET
// but not POWER. A save's lock holds POWER, but a lock nobody lifts only for
// a few seconds.
TEST(WiiReset, PowerPassesAnErrorScreensLockAndWaitsForALockedSaveOnlySoLong)
{
    {
        HomeConsole console;
        Wii_SetPowerLock(ePowerLock_ErrorScreen, true);
        host_os::PressReset();
        console.Frame();
        EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
        host_os::PressPower();
        console.Frame();
        EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    }
    // The patience counts wall time, however slowly the frames come: frames
    // of 50 ms end a patience of 200 ms within a few of them, where five
    // seconds of retraces would take 300.
    constexpr int64_t kPatienceNs = 200000000;
    WiiSetPowerLockPatience(kPatienceNs);
    HomeConsole console;
    Wii_SetPowerLock(static_cast<ePowerLockBit>(5), true); // a script's lock, never lifted
    host_os::PressPower();
    const int64_t pressed = host_clock::MonotonicNs();
    int frames = 0;
    for (; host_os::GetHandOver() == host_os::HandOver::None && frames < 100; ++frames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        console.Frame();
    }
    WiiSetPowerLockPatience(kPowerLockPatienceNs);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_GE(host_clock::MonotonicNs() - pressed, kPatienceNs);
    EXPECT_LT(frames, 20);
}

TEST(WiiReset, PowerGoesBeforeResetAndATakenDownPlatformLeavesNoCallback)
{
    HomeConsole console;
    host_os::PressReset();
    host_os::PressPower();
    console.Frame();
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);

    // Taken down, the platform leaves no callback behind: a press now is the
    // system's own.
    console.platform.reset();
    EXPECT_FALSE(g_fResetPending);
    host_os::Reset();
    host_os::PressReset();
    EXPECT_FALSE(g_fResetPending);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::Restart);
}

// POWER pressed while a save holds the lock waits; each reset check steps
// the save system meanwhile, so the save is written whole and only then
// does the console switch off.
TEST(WiiReset, APowerOffUnderASavesLockDrivesTheSaveToItsEnd)
{
    HomeConsole console;
    TestStorage storage;
    ResetSaveSystemOverLiveData();
    g_KoMemCard.SetCmd(MC_CMD_SAVE_FILE);
    g_KoMemCard.Update();
    ASSERT_TRUE(Wii_GetPowerLock(ePowerLock_SaveGame));

    host_os::PressPower();
    int frames = 0;
    while (host_os::GetHandOver() == host_os::HandOver::None && frames < 100) {
        console.Frame();
        ++frames;
    }
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_GT(frames, 2);
    EXPECT_EQ(g_KoMemCard.m_iSaveState, SaveGameFileSystemCommon::SS_IDLE);
    EXPECT_EQ(storage.Read("savedata.bin").size(), g_KoMemCard.m_pSaveData->file_size);
    ResetSaveSystem();
}

} // namespace
