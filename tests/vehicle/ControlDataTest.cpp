/*
 * Checks the per-step record of one driver's controls: button states, analogue axes, the mask of
 * allowed controls and the choice of controller layout. The start of a step ages the button states
 * and clears the driven axes, then presses and axis values are written, and the end of the step
 * removes what the mask does not allow. The tests run these stages alone or in short sequences and
 * also try button and layout numbers past the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/VrnController.h"
#include "vehicle/ControlData.h"

namespace {

TEST(ControlData, StartsWithEverythingOffAndDriftingAllowed)
{
    const ControlData data;
    EXPECT_EQ(data.m_uiPadNum, 0u);
    EXPECT_EQ(data.m_uiConfigID, 0u);
    // The loop covers the buttons by number, so a button added before BUTTON_MAX is checked
    // without a change here.
    for (uint32_t b = 0; b < ControlData::BUTTON_MAX; ++b)
        EXPECT_EQ(data.m_aButtonState[b], ControlData::BUTTON_STATE_OFF) << b;
    EXPECT_EQ(data.GetAcceleratorFloat(), 0.0f);
    EXPECT_EQ(data.GetCatchup(), 0.0f);
    EXPECT_TRUE(data.m_bSlidingEnabled);
    EXPECT_TRUE(data.m_bDriftingEnabled);
    EXPECT_FALSE(data.m_bSuperSteeringEnabled);
    EXPECT_EQ(data.m_ControlState, 0u);
}

TEST(ControlData, ButtonQueriesReadTheEdgeStates)
{
    ControlData data;
    struct Case {
        ControlData::ButtonState state;
        bool pressed, held, released;
    } const cases[] = {{ControlData::BUTTON_STATE_OFF, false, false, false},
                       {ControlData::BUTTON_STATE_PRESSED, true, true, false},
                       {ControlData::BUTTON_STATE_HELD, false, true, false},
                       {ControlData::BUTTON_STATE_RELEASED, false, false, true}};
    for (const Case& c : cases) {
        data.m_aButtonState[ControlData::BUTTON_STUNT] = c.state;
        EXPECT_EQ(data.IsButtonPressed(ControlData::BUTTON_STUNT), c.pressed) << c.state;
        EXPECT_EQ(data.IsButtonHeld(ControlData::BUTTON_STUNT), c.held) << c.state;
        EXPECT_EQ(data.IsButtonReleased(ControlData::BUTTON_STUNT), c.released) << c.state;
        EXPECT_FALSE(data.IsButtonHeld(ControlData::BUTTON_FIRE)) << "the others stay off";
    }
    // Another button is really held here, so a query that fell back to it for a number out of
    // range would wrongly answer true.
    data.m_aButtonState[ControlData::BUTTON_RESTART] = ControlData::BUTTON_STATE_HELD;
    EXPECT_FALSE(data.IsButtonHeld(static_cast<ControlData::Button>(13))) << "past the last button";
}

TEST(ControlData, AxesReadAsTheyWereWritten)
{
    ControlData data;
    // Written straight into the fields to test the readers apart from the setters. Exact
    // comparison is right because the values pass through unchanged.
    data.m_pkfLeftRight.m_Data = -0.75f;
    data.m_pkfUpDown.m_Data = 1.5f; // not clamped
    data.m_pkfBrake.m_Data = 0.3f;
    data.m_pkfCatchup.m_Data = 0.6f;
    EXPECT_EQ(data.GetLeftRight().v, -0.75f);
    EXPECT_EQ(data.GetLeftRightFloat(), -0.75f);
    EXPECT_EQ(data.GetUpDown().v, 1.5f);
    EXPECT_EQ(data.GetBrakeFloat(), 0.3f);
    EXPECT_EQ(data.GetCatchup(), 0.6f);
}

// Within one step producers press and release; the next step's start ages
// what they left.
TEST(ControlData, PressesAndReleasesGiveOneStepEdges)
{
    using S = ControlData::ButtonState;
    // Only the state left at the end is compared. For example "pu" from OFF goes to PRESSED and
    // then HELD, while "ru" from HELD goes to RELEASED and then OFF.
    struct Case {
        const char* what;
        S before;
        std::string ops; // p: press, r: release, u: start of a step
        S after;
    } const cases[] = {
        {"press", ControlData::BUTTON_STATE_OFF, "p", ControlData::BUTTON_STATE_PRESSED},
        {"press then release in one step", ControlData::BUTTON_STATE_OFF, "pr", ControlData::BUTTON_STATE_RELEASED},
        {"release then press in one step", ControlData::BUTTON_STATE_HELD, "rp", ControlData::BUTTON_STATE_HELD},
        {"pressed every step", ControlData::BUTTON_STATE_OFF, "pupupup", ControlData::BUTTON_STATE_HELD},
        {"pressed once", ControlData::BUTTON_STATE_OFF, "pu", ControlData::BUTTON_STATE_HELD},
        {"let go", ControlData::BUTTON_STATE_HELD, "r", ControlData::BUTTON_STATE_RELEASED},
        {"let go a step ago", ControlData::BUTTON_STATE_HELD, "ru", ControlData::BUTTON_STATE_OFF},
        {"released twice", ControlData::BUTTON_STATE_HELD, "rr", ControlData::BUTTON_STATE_RELEASED},
        {"nothing held", ControlData::BUTTON_STATE_OFF, "ru", ControlData::BUTTON_STATE_OFF},
        {"pressed twice", ControlData::BUTTON_STATE_OFF, "pp", ControlData::BUTTON_STATE_PRESSED},
    };
    // A release and a press within one step bring a held button back to HELD, not PRESSED, so no
    // second press is reported. Pressing on every step likewise stays HELD after the first. A
    // release with nothing held changes nothing.
    for (const Case& c : cases) {
        ControlData data;
        data.m_aButtonState[ControlData::BUTTON_STUNT] = c.before;
        for (const char op : c.ops) {
            if (op == 'p')
                data.PressButton(ControlData::BUTTON_STUNT);
            else if (op == 'r')
                data.ReleaseButton(ControlData::BUTTON_STUNT);
            else
                data.OnUpdate();
        }
        // Checks every button, so an operation that also touched a neighbour would fail.
        for (uint32_t b = 0; b < ControlData::BUTTON_MAX; ++b)
            EXPECT_EQ(data.m_aButtonState[b],
                      b == ControlData::BUTTON_STUNT ? c.after : ControlData::BUTTON_STATE_OFF)
                << c.what << ", button " << b;
    }
    // Numbers past the end must be ignored, both the first invalid one and one far beyond, without
    // changing any valid button.
    ControlData data;
    data.PressButton(ControlData::BUTTON_MAX);
    data.ReleaseButton(static_cast<ControlData::Button>(99));
    for (uint32_t b = 0; b < ControlData::BUTTON_MAX; ++b)
        EXPECT_EQ(data.m_aButtonState[b], ControlData::BUTTON_STATE_OFF) << "past the last button: " << b;
}

TEST(ControlData, TheStartOfAStepClearsTheDrivenAxesButNotTheCatchup)
{
    ControlData data;
    data.SetUpDown(0.5f);
    data.SetLeftRight(-1.5f); // stored as given
    data.SetAccelerator(1.0f);
    data.SetBrake(0.25f);
    data.SetCatchup(0.6f);
    EXPECT_EQ(data.GetLeftRightFloat(), -1.5f);
    // After this call an axis reads zero until it is set again, so whoever drives the car has to
    // write the axes on each step. The catch-up value holds until it is replaced.
    data.OnUpdate();
    EXPECT_EQ(data.GetUpDownFloat(), 0.0f);
    EXPECT_EQ(data.GetLeftRightFloat(), 0.0f);
    EXPECT_EQ(data.GetAcceleratorFloat(), 0.0f);
    EXPECT_EQ(data.GetBrakeFloat(), 0.0f);
    EXPECT_EQ(data.GetCatchup(), 0.6f);
}

// Each controls state's mask lets through what it allows and clears the
// rest at the end of the step; the up/down axis, the catch-up value and the
// stunt, direction, respot and restart buttons always pass.
TEST(ControlData, TheMaskClearsWhatTheRaceDoesNotAllow)
{
    using B = ControlData::Button;
    // The two fire buttons come first and the four view buttons after them; the check below splits
    // the list at that point.
    const B masked[] = {ControlData::BUTTON_FIRE, ControlData::BUTTON_FIRE_BACKWARDS, ControlData::BUTTON_LOOK_BACK,
                        ControlData::BUTTON_CAMERA_PREV, ControlData::BUTTON_CAMERA_NEXT, ControlData::BUTTON_CAMERA_VIEW};
    struct Case {
        const char* what;
        // The race mask differs from the countdown's by 0x10 alone, and fire is the one column
        // that changes with it. 0xA1 holds exactly the bits that 0x5E lacks, so that row shows
        // that none of them lets a masked control through.
        uint32_t mask;
        bool steering, accelerator, brake, fire, camera;
    } const cases[] = {
        {"nothing", 0x00, false, false, false, false, false},
        {"disabled or pre-race", 0x04, false, true, false, false, false},
        {"countdown", 0x4E, true, true, true, false, true},
        {"race", 0x5E, true, true, true, true, true},
        {"other bits alone", 0xA1, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        ControlData data;
        data.m_ControlState = c.mask;
        data.SetLeftRight(0.5f);
        data.SetAccelerator(0.75f);
        data.SetBrake(0.25f);
        data.SetUpDown(-0.5f);
        data.SetCatchup(0.3f);
        // Every button is pressed first, so one found off afterwards was cleared by the mask and
        // not merely left alone.
        for (uint32_t b = 0; b < ControlData::BUTTON_MAX; ++b)
            data.PressButton(static_cast<B>(b));
        // The mask acts only here; the setters and PressButton above stored their values
        // regardless of it.
        data.UpdateState();
        EXPECT_EQ(data.GetLeftRightFloat(), c.steering ? 0.5f : 0.0f) << c.what;
        EXPECT_EQ(data.GetAcceleratorFloat(), c.accelerator ? 0.75f : 0.0f) << c.what;
        EXPECT_EQ(data.GetBrakeFloat(), c.brake ? 0.25f : 0.0f) << c.what;
        EXPECT_EQ(data.GetUpDownFloat(), -0.5f) << c.what;
        EXPECT_EQ(data.GetCatchup(), 0.3f) << c.what;
        for (const B b : masked) {
            // Relies on the order of the enumeration: the fire buttons have the lowest numbers in
            // the list, and the others follow BUTTON_FIRE_BACKWARDS.
            const bool allowed = b <= ControlData::BUTTON_FIRE_BACKWARDS ? c.fire : c.camera;
            EXPECT_EQ(data.IsButtonPressed(b), allowed) << c.what << ", button " << b;
        }
        // These must still be pressed in every row, even with an empty mask.
        for (const B b : {ControlData::BUTTON_STUNT, ControlData::BUTTON_LEFT, ControlData::BUTTON_RIGHT,
                          ControlData::BUTTON_UP, ControlData::BUTTON_DOWN, ControlData::BUTTON_RESPOT,
                          ControlData::BUTTON_RESTART})
            EXPECT_TRUE(data.IsButtonPressed(b)) << c.what << ", button " << b;
    }
}

// The five layouts, by the input manager's names for the virtual inputs.
TEST(ControlData, EachConfigurationMapsItsSlots)
{
    using Row = std::vector<int32_t>;
    // Each row lists one layout slot by slot, with EVI_None where a slot has no input. The
    // position in the row is what counts, so a new slot needs an entry at the same place in all
    // five.
    const Row rows[ControlData::kNumConfigs] = {
        {EVI_ButtonTop, EVI_None, EVI_ButtonLeft, EVI_None, EVI_LeftPadX, EVI_LeftPadY, EVI_ButtonBottom,
         EVI_ButtonCancel, EVI_None, EVI_None, EVI_ButtonRight, EVI_None, EVI_None, EVI_None, EVI_None, EVI_None,
         EVI_None, EVI_None, EVI_None},
        {EVI_ButtonTop, EVI_None, EVI_ButtonLeft, EVI_ButtonRight, EVI_TiltAxisX, EVI_TiltAxisY, EVI_ButtonBottom,
         EVI_ButtonCancel, EVI_None, EVI_None, EVI_PadUp, EVI_None, EVI_PadDown, EVI_None, EVI_None, EVI_None,
         EVI_None, EVI_None, EVI_None},
        {EVI_ButtonBottom, EVI_None, EVI_ButtonRight, EVI_None, EVI_LeftStickX, EVI_LeftStickY, EVI_ButtonLeftStick,
         EVI_ButtonCancel, EVI_None, EVI_None, EVI_ButtonRightStick, EVI_None, EVI_None, EVI_None, EVI_None, EVI_None,
         EVI_None, EVI_None, EVI_None},
        {EVI_ButtonBottom, EVI_RightStickY, EVI_ButtonRight, EVI_RightShoulderTop, EVI_LeftStickX, EVI_LeftStickY,
         EVI_ButtonLeft, EVI_ButtonCancel, EVI_None, EVI_None, EVI_LeftShoulderTop, EVI_None, EVI_None,
         EVI_LeftShoulderBottom, EVI_RightShoulderBottom, EVI_None, EVI_None, EVI_None, EVI_None},
        {EVI_RightShoulderBottom, EVI_None, EVI_LeftShoulderBottom, EVI_None, EVI_LeftStickX, EVI_LeftStickY,
         EVI_RightStickY, EVI_None, EVI_PadUp, EVI_PadDown, EVI_ButtonRight, EVI_None, EVI_ButtonLeft, EVI_None,
         EVI_None, EVI_None, EVI_None, EVI_None, EVI_None},
    };
    // One object serves all the layouts, which shows that the number is looked up on each call.
    ControlData data;
    for (uint32_t config = 0; config < ControlData::kNumConfigs; ++config) {
        data.m_uiConfigID = config;
        const int32_t* row = data.GetConfig();
        // The pointer must lead into the shared table itself, not to a copy of the row.
        EXPECT_EQ(row, g_cControlConfigs[config]);
        // The row is a bare pointer without a length, so the slot count sets how much is copied
        // for the comparison.
        EXPECT_EQ(Row(row, row + ControlData::kNumConfigSlots), rows[config]) << "configuration " << config;
    }
    // kNumConfigs is the first number past the table. It falls back to layout 0 instead of reading
    // beyond the last row.
    data.m_uiConfigID = ControlData::kNumConfigs; // a damaged save's id
    EXPECT_EQ(data.GetConfig(), g_cControlConfigs[0]);
}

} // namespace
