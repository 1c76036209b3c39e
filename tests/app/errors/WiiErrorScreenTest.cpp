#include "app/errors/WiiErrorScreen.h"

#include <gtest/gtest.h>

#include <string>

#include "../../framework/TTYCapture.h"
#include "../../resources/TestDisc.h"
#include "RecordingPlatform.h"
#include "app/WiiStartUp.h"
#include "app/errors/RomFontError.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "app/errors/WiiReset.h"
#include "app/input/ControllerWii.h"
#include "app/input/WiiContInfo.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/dvd/DVD.h"
#include "progress/SaveData.h"

namespace {

using Errors = WiiScreenErrors;
using Screen = WiiErrorScreen;

// The error screens over a mounted disc, with four plain controllers whose A
// presses the test makes. The pop-up package is not loaded: its scenes are
// missing, so their animations end at once, which the state machine takes
// as finished.
class ErrorScreenTest : public ::testing::Test {
protected:
    ErrorScreenTest()
    {
        m_disc.Write("opening.bnr", std::string(32, 'b'));
        m_disc.Mount();
        host_dvd::SetDriveStatus(kDVDStateReady);
        Screen::Shutdown();
        g_yVideoFPS = 60; // an NTSC console, whatever an earlier test started
        for (int32_t i = 0; i < 4; ++i) {
            WiimoteHW[i] = WiiContInfo{};
            m_platform.GetInputManager()->pControllers[i] = new VrnController(i);
            SaveData::ms_yPadSchemes[i] = SaveData::ms_yDesiredPadSchemes[i] = -1;
        }
        m_platform.GetInputManager()->MaxControllers = 4;
        ControllerWii::ms_yAllowJoiners = 0;
        g_yInteresting_Main = g_yInteresting_Master = g_yKeepAlive = 0;
        m_savedBlockPadOut = g_yBlockPadOut;
    }
    ~ErrorScreenTest() override
    {
        Screen::Shutdown();
        WiiBlockingLoopHandler::Shutdown();
        g_yResetLock = 0;
        g_yBlockPadOut = m_savedBlockPadOut;
        g_yInteresting_Main = g_yInteresting_Master = g_yKeepAlive = 0;
        for (int32_t i = 0; i < 4; ++i) {
            WiimoteHW[i] = WiiContInfo{};
            SaveData::ms_yPadSchemes[i] = SaveData::ms_yDesiredPadSchemes[i] = -1;
        }
        host_dvd::SetDriveStatus(kDVDStateReady);
    }

    // The pop-up package is in: errors show as scenes.
    static void PackageLoaded() { Screen::ms_ePreferredErrorMode = eErrorDispMode_Blocking; }

    static void Connect(int32_t controller, uint32_t device = 0)
    {
        WiimoteHW[controller].cstate = eConnected;
        WiimoteHW[controller].type = device;
    }

    void PressA(int32_t controller)
    {
        m_platform.GetInputManager()->pControllers[controller]->StateFlags[eIChan_ErrorBox * kNumVirtualInputs +
                                                                             EVI_ButtonBottom] = input_state::kPressed;
    }

    // One presented frame; presses last one frame.
    void Frame()
    {
        Screen::Update();
        for (int32_t i = 0; i < 4; ++i) {
            uint8_t& a = m_platform.GetInputManager()->pControllers[i]
                             ->StateFlags[eIChan_ErrorBox * kNumVirtualInputs + EVI_ButtonBottom];
            a = 0;
        }
    }

    // Frames until `error` is fully on (at most 100).
    void UntilOn(const Errors* error)
    {
        for (int i = 0; i < 100 && !(Screen::ms_pCurrentVisibleError == error && Screen::ms_eErrorState ==
                                                                                    Screen::eErrState_On);
             ++i)
            Frame();
        ASSERT_EQ(Screen::ms_pCurrentVisibleError, error);
        ASSERT_EQ(Screen::ms_eErrorState, Screen::eErrState_On);
    }

    static bool Listed(const Errors* error)
    {
        for (const Errors* e = Screen::ms_ErrorList.GetFirst(); e != nullptr; e = WiiScreenErrorList::GetNext(e)) {
            if (e == error)
                return true;
        }
        return false;
    }

    TestDisc m_disc;
    RecordingPlatform m_platform;
    uint8_t m_savedBlockPadOut = 0;
};

// Controller errors wait for the package; then the lower controller shows
// first, and A on the controller that came back dismisses it.
TEST_F(ErrorScreenTest, DisconnectedControllersShowLowestFirstOnceThePackageIsIn)
{
    Screen::AddError(Errors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED, 2);
    Screen::AddError(Errors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED, 1);
    // A controller outside 0-3 names no error.
    Screen::AddError(Errors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED, 4);
    Screen::AddError(Errors::WII_SCR_ERROR_CONTROLLER_BATTERY_LOW, -1);
    EXPECT_EQ(Screen::ms_ErrorList.GetCount(), 2u);
    EXPECT_EQ(Screen::ms_ErrorList.GetFirst(), &s_ControllerDisconnectedError[1]);
    Frame();
    EXPECT_EQ(Screen::ms_pCurrentVisibleError, nullptr); // filtered before the package
    EXPECT_FALSE(Screen::NeedsBlockingLoop());

    PackageLoaded();
    TTYCapture capture(tty::kSystem);
    UntilOn(&s_ControllerDisconnectedError[1]);
    EXPECT_TRUE(Screen::NeedsBlockingLoop());
    EXPECT_EQ(Screen::ms_VornToolScene, g_AnimData_CtrlError.uScene);

    // Back, but not yet confirmed: it stays.
    Connect(1);
    Frame();
    EXPECT_EQ(Screen::ms_pCurrentVisibleError, &s_ControllerDisconnectedError[1]);
    PressA(1);
    Frame();
    EXPECT_FALSE(s_ControllerDisconnectedError[1].m_bVisible);
    UntilOn(&s_ControllerDisconnectedError[2]);
    EXPECT_FALSE(Listed(&s_ControllerDisconnectedError[1]));
    const std::string out = capture.Take();
    EXPECT_NE(out.find("Error screen: controller disconnected on (scene)\n"
                       "Error screen: controller disconnected off\n"
                       "Error screen: controller disconnected on (scene)\n"),
              std::string::npos)
        << out;
}

// With no player's controller in use, A on any connected controller
// dismisses the pop-up, and the master moves to it from the lost one.
TEST_F(ErrorScreenTest, AnyControllerMayStandInForALostMaster)
{
    VrnInputManager& input = *m_platform.GetInputManager();
    input.m_bMasterControllerSelected = true;
    input.m_iMasterController = 0;
    PackageLoaded();
    Connect(3);
    Screen::AddError(Errors::WII_SCR_ERROR_CONTROLLER_DISCONNECTED, 0);
    UntilOn(&s_ControllerDisconnectedError[0]);
    PressA(2); // not connected: no answer
    Frame();
    EXPECT_TRUE(s_ControllerDisconnectedError[0].m_bVisible);
    PressA(3);
    Frame();
    EXPECT_FALSE(s_ControllerDisconnectedError[0].m_bVisible);
    EXPECT_EQ(input.m_iMasterController, 3);
    // The controller itself is still gone: the error stays listed, unseen.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Screen::ms_pCurrentVisibleError, nullptr);
    EXPECT_TRUE(Listed(&s_ControllerDisconnectedError[0]));
}

// A disc error outranks a battery warning on screen, stays at least a
// second though the drive recovers at once, and the warning comes back.
TEST_F(ErrorScreenTest, ADiscErrorOutranksABatteryWarningAndStaysASecond)
{
    PackageLoaded();
    Connect(0);
    WiimoteHW[0].lowBat = true;
    Screen::AddError(Errors::WII_SCR_ERROR_CONTROLLER_BATTERY_LOW, 0);
    UntilOn(&s_ControllerBatteryLowError[0]);

    host_dvd::SetDriveStatus(kDVDStateNoDisc);
    Frame();
    EXPECT_EQ(Screen::ms_eErrorState, Screen::eErrState_SlideOff);
    UntilOn(&s_DiscError);
    EXPECT_EQ(s_DiscError.m_Type, Errors::WII_SCR_ERROR_WRONG_DISC);
    EXPECT_FALSE(Wii_GetPowerLock(ePowerLock_ErrorScreen));

    host_dvd::SetDriveStatus(kDVDStateReady);
    int frames = 0;
    while (Listed(&s_DiscError) && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 60);
    UntilOn(&s_ControllerBatteryLowError[0]);
}

// A fatal drive error is never downgraded, locks the power and stays.
TEST_F(ErrorScreenTest, AFatalDriveErrorIsNeverDowngradedAndLocksThePower)
{
    Screen::AddError(Errors::WII_SCR_ERROR_DISC_ERROR, kDVDStateFatal);
    EXPECT_TRUE(Wii_GetPowerLock(ePowerLock_ErrorScreen));
    EXPECT_EQ(Screen::ms_pCurrentVisibleError, &s_DiscError); // the ROM font shows it before the package
    EXPECT_EQ(Screen::ms_VornToolScene, 0u);
    Screen::AddError(Errors::WII_SCR_ERROR_DISC_ERROR, kDVDStateRetry);
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(s_DiscError.m_Type, Errors::WII_SCR_ERROR_FATAL);
    EXPECT_EQ(Screen::ms_eErrorState, Screen::eErrState_On);
    EXPECT_EQ(g_ftROMFontFade, 1.0f);
    EXPECT_FALSE(s_DiscError.allowHome());
}

// A nunchuk on a remote whose player has scheme 1 asks first; A accepts
// scheme 2. A controller with no scheme yet takes its device's at once.
TEST_F(ErrorScreenTest, ANewExtensionAsksBeforeItsSchemeIsTaken)
{
    PackageLoaded();
    SetBlockPadOutMessage(0xFF, 0);
    SetControllerInteresting(0, true);
    SetControllerInteresting(1, true);
    SaveData::ms_yPadSchemes[0] = 1;
    Connect(0, 1);
    Connect(1, 2);
    Frame();
    EXPECT_EQ(SaveData::ms_yPadSchemes[1], 3);
    EXPECT_EQ(SaveData::ms_yPadSchemes[0], 1);
    EXPECT_EQ(SaveData::ms_yDesiredPadSchemes[0], 2);
    UntilOn(&s_ControllerTypeChanged[0]);
    EXPECT_EQ(Screen::ms_VornToolScene, g_AnimData_ExtensionError.uScene);
    PressA(0);
    Frame();
    EXPECT_EQ(SaveData::ms_yPadSchemes[0], 2);
    EXPECT_FALSE(Listed(&s_ControllerTypeChanged[0]));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Screen::ms_pCurrentVisibleError, nullptr);
}

} // namespace
