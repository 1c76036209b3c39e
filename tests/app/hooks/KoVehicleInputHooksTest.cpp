/*
 * Starts a KoApplication on a KoPlatformWii and drives the VehicleInputHooks singleton, reading
 * each call's effect back from the pad-mask globals, the platform's input manager and the static
 * members behind the error screen. The inner block is the application's whole life: calls inside
 * it must reach the platform layer, and the call after it must change nothing. The masks are
 * global and outlast a test, so they are cleared before start-up.
 */
#include <gtest/gtest.h>

#include "../../resources/TestDisc.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/input/VrnController.h"
#include "app/input/VrnInputManager.h"
#include "app/input/WiiPadAssignment.h"
#include "resources/loading/ResourceManager.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Start-up gives the game layers the platform's controllers, pad masks and
// error-screen pause through their hooks; shutdown takes them away.
TEST(KoVehicleInputHooks, StartUpGivesTheGameLayersTheControllers)
{
    TestDisc disc;
    // The masks below are whole: no pad is left in play by earlier games.
    ClearInteresting();
    ClearKeepAlive(true);
    {
        KoPlatformWii platform;
        KoApplication app(platform);
        app.Initialise();
        VehicleInputHooks& hooks = VehicleInputHooks::Get();
        VrnInputManager& input = *platform.GetInputManager();

        hooks.SetControllerInteresting(2, true);
        hooks.SetControllerKeepAlive(3, true);
        // The mask has one bit for each pad: index 2 gives 1 << 2 = 0x4, and index 3 gives 0x8
        // below. Comparing the whole mask works only because it was empty before.
        EXPECT_EQ(GetMainControllersInteresting(), 0x4u);
        EXPECT_EQ(hooks.GetMainControllersInteresting(), 0x4u);
        EXPECT_EQ(g_yKeepAlive, 0x8u);
        hooks.SetControllerInteresting(2, false);
        hooks.SetControllerKeepAlive(3, false);
        hooks.SetRumbleBlocker(1, true);
        // Only bit 1 is tested, because this mask was not cleared at the start.
        EXPECT_EQ(g_yRumbleBlocker & 0x2u, 0x2u);
        hooks.SetRumbleBlocker(1, false);

        ASSERT_NE(input.pControllers[1], nullptr);
        const bool wasConnected = input.pControllers[1]->bConnected;
        for (const bool connected : {true, false}) {
            input.pControllers[1]->bConnected = connected;
            EXPECT_EQ(hooks.IsConnected(1), connected);
        }
        input.pControllers[1]->bConnected = wasConnected;
        EXPECT_FALSE(hooks.IsConnected(VrnInputManager::kMaxControllerSlots)) << "no such controller";
        EXPECT_FALSE(hooks.IsConnected(-1));
        input.pControllers[1]->StateFlags[eIChan_Base * kNumVirtualInputs + EVI_ButtonTop] =
            input_state::kHeld | input_state::kPressed;
        EXPECT_TRUE(hooks.IsHeld(1, EVI_ButtonTop));
        EXPECT_TRUE(hooks.IsPressed(1, EVI_ButtonTop));
        EXPECT_FALSE(hooks.IsHeld(0, EVI_ButtonTop));
        EXPECT_FALSE(hooks.IsHeld(VrnInputManager::kMaxControllerSlots, EVI_ButtonTop)) << "no such controller";
        // The master queries follow this index: slot 1 holds the flags set above, slot 0 has none.
        input.m_iMasterController = 1;
        EXPECT_TRUE(hooks.IsMasterPressed(EVI_ButtonTop));
        input.m_iMasterController = 0;
        EXPECT_FALSE(hooks.IsMasterHeld(EVI_ButtonTop));
        input.pControllers[1]->StateFlags[eIChan_Base * kNumVirtualInputs + EVI_ButtonTop] = 0;

        const RumbleASDR envelope{2, 10, 2, 1.0f, 1};
        hooks.StartVibration(1, 3, &envelope, nullptr, 0.5f);
        // The animation keeps the envelope's address, not a copy, so the envelope must live until
        // the vibration stops.
        EXPECT_EQ(input.pControllers[1]->m_RumbleAnims[3].m_pSmallMotor.m_pASDR, &envelope);
        hooks.StopVibration(1, VehicleInputHooks::kAllRumbleSlots, false);
        EXPECT_EQ(input.pControllers[1]->m_RumbleAnims[3].m_pSmallMotor.m_pASDR, nullptr);

        hooks.SetErrorScreenExternalPause(true);
        EXPECT_TRUE(WiiNonBlockingError::ms_fExternalPause);
        hooks.SetErrorScreenExternalPause(false);
        hooks.SetMasterCheckedRecently(true);
        EXPECT_TRUE(VrnInputManager::ms_fMasterCheckedRecently);
        hooks.SetMasterCheckedRecently(false);
        ResourceManager::Destroy();
    }
    // A hook still installed would set bit 2 here and give 0x4.
    VehicleInputHooks::Get().SetControllerInteresting(2, true);
    EXPECT_EQ(GetMainControllersInteresting(), 0u);
}

} // namespace
