/*
 * Feeds hand-built pad readings to GamePadClassic::Sample and checks the classic controller state
 * that comes back. Buttons and triggers end up in extButtons, sticks in signed counts, and line
 * changes when a new press begins. Sample keeps state between calls, so the press test reuses one
 * pad in a fixed order while the other tests build fresh ones.
 */
#include "platform/window/GamePadClassic.h"

#include <gtest/gtest.h>

namespace {

using host_window::GamePadClassic;
using host_window::GamePadReading;

// SDL's button value is the bit's index in the reading: B is 1, so its mask is 2.
constexpr uint32_t Bit(SDL_GameControllerButton button) { return 1u << button; }

TEST(GamePadClassic, FaceButtonsGoByPositionAndTheTriggersPressPastHalfway)
{
    struct Case {
        uint32_t buttons;
        int16_t triggerLeft, triggerRight;
        uint16_t classic;
    };
    // SDL names the bottom button A where the classic has B, so A and B swap, as do X and Y. The
    // trigger row sits on the threshold: one below it is up, the threshold itself is down.
    const Case cases[] = {
        {0, 0, 0, 0},
        {Bit(SDL_CONTROLLER_BUTTON_A), 0, 0, kWPADClassicB},
        {Bit(SDL_CONTROLLER_BUTTON_B) | Bit(SDL_CONTROLLER_BUTTON_Y), 0, 0, kWPADClassicA | kWPADClassicX},
        {Bit(SDL_CONTROLLER_BUTTON_X) | Bit(SDL_CONTROLLER_BUTTON_START), 0, 0, kWPADClassicY | kWPADClassicPlus},
        {Bit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) | Bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN), 0, 0,
         kWPADClassicL | kWPADClassicDown},
        {Bit(SDL_CONTROLLER_BUTTON_GUIDE) | Bit(SDL_CONTROLLER_BUTTON_BACK), 0, 0, kWPADClassicHome | kWPADClassicMinus},
        {0, host_window::kTriggerPressed - 1, host_window::kTriggerPressed, kWPADClassicZR},
        {0, 32767, 0, kWPADClassicZL},
        {Bit(SDL_CONTROLLER_BUTTON_LEFTSTICK), 0, 0, 0}, // the classic has no stick clicks
    };
    for (const Case& c : cases) {
        // A new pad for each case, so no button held in one row carries into the next.
        GamePadClassic pad(3);
        GamePadReading reading{};
        reading.buttons = c.buttons;
        reading.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = c.triggerLeft;
        reading.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = c.triggerRight;
        const InputScriptState state = pad.Sample(reading);
        EXPECT_EQ(state.extButtons, c.classic) << "case " << &c - cases;
        EXPECT_EQ(state.buttons, 0);
        EXPECT_EQ(state.device, kWPADDevClassic);
        EXPECT_EQ(state.id, 3);
        EXPECT_TRUE(state.present);
    }
}

TEST(GamePadClassic, SticksScaleToTheClassicsCountsWithUpPositive)
{
    GamePadReading reading{};
    reading.axes[SDL_CONTROLLER_AXIS_LEFTX] = -32768;
    reading.axes[SDL_CONTROLLER_AXIS_LEFTY] = -32768; // SDL's up
    // Half of the travel, to show that values between the ends scale too.
    reading.axes[SDL_CONTROLLER_AXIS_RIGHTX] = 16384;
    reading.axes[SDL_CONTROLLER_AXIS_RIGHTY] = 32767;
    const InputScriptState state = GamePadClassic(2).Sample(reading);
    EXPECT_EQ(state.stick[0], -kWPADClassicStickFullScale);
    EXPECT_EQ(state.stick[1], kWPADClassicStickFullScale);
    EXPECT_EQ(state.stick2[0], 161);
    EXPECT_EQ(state.stick2[1], -kWPADClassicStickFullScale);
}

TEST(GamePadClassic, OnlyANewlyHeldButtonStartsANewChange)
{
    GamePadClassic pad(2);
    GamePadReading reading{};
    // The baseline, sampled with nothing held.
    const uint32_t first = pad.Sample(reading).line;
    reading.buttons = Bit(SDL_CONTROLLER_BUTTON_A);
    const uint32_t pressed = pad.Sample(reading).line;
    EXPECT_NE(pressed, first);
    EXPECT_EQ(pad.Sample(reading).line, pressed);
    reading.axes[SDL_CONTROLLER_AXIS_LEFTX] = 30000; // a stick moving is no press
    EXPECT_EQ(pad.Sample(reading).line, pressed);
    // Letting go is no new press either, so the value stays.
    reading.buttons = 0;
    EXPECT_EQ(pad.Sample(reading).line, pressed);
}

} // namespace
