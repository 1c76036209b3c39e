/*
 * Checks that VehicleInputHooks::Get gives a usable object with neutral answers both before any
 * hooks are set and after Set(nullptr), and that installed hooks answer in between.
 */
#include <gtest/gtest.h>

#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Until the application installs its hooks nothing rumbles, no pad is
// watched and every input reads released.
TEST(VehicleInputHooks, WithoutTheApplicationNothingIsWatchedOrPressed)
{
    VehicleInputHooks& hooks = VehicleInputHooks::Get();
    // The setters run first with true, so the zero and false reads below show that the defaults
    // drop what they are given.
    hooks.SetControllerInteresting(1, true);
    hooks.SetErrorScreenExternalPause(true);
    hooks.SetMasterCheckedRecently(true);
    hooks.StartVibration(1, 2, nullptr, nullptr, 1.0f);
    EXPECT_EQ(hooks.GetMainControllersInteresting(), 0u);
    EXPECT_FALSE(hooks.GetErrorScreenExternalPause());
    EXPECT_FALSE(hooks.GetMasterCheckedRecently());
    EXPECT_FALSE(hooks.IsHeld(1, 30));
    EXPECT_FALSE(hooks.IsPressed(1, 30));
    EXPECT_EQ(hooks.GetValue(1, 9), 0.0f);
    EXPECT_FALSE(hooks.IsMasterHeld(30));
    EXPECT_EQ(hooks.GetMasterValue(9), 0.0f);
}

// Overrides a single query, for one controller and input, leaving the rest to the base class.
class Pad : public VehicleInputHooks {
public:
    bool IsHeld(int32_t controller, int32_t input) const override { return controller == 2 && input == 30; }
};

TEST(VehicleInputHooks, InstalledHooksAnswerUntilTakenAway)
{
    Pad pad;
    VehicleInputHooks::Set(&pad);
    EXPECT_TRUE(VehicleInputHooks::Get().IsHeld(2, 30));
    EXPECT_FALSE(VehicleInputHooks::Get().IsPressed(2, 30)) << "what it does not answer stays neutral";
    // Pad lives on this test's stack, so it must be uninstalled before the scope ends or later Get
    // calls would reach a destroyed object.
    VehicleInputHooks::Set(nullptr);
    EXPECT_FALSE(VehicleInputHooks::Get().IsHeld(2, 30));
}

} // namespace
