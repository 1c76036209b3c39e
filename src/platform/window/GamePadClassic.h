#pragma once

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>

#include "platform/controllers/InputScript.h"
#include "platform/controllers/WPAD.h"

// A game pad as a remote with the classic controller plugged in. The face
// buttons go by position (the bottom one is the classic's B, the right one
// its A), the shoulders are L and R, the analogue triggers ZL and ZR, and the
// sticks and the d-pad are the classic's own.
namespace host_window {

// One reading of a pad: the buttons held (bit n for SDL's button n) and the
// axes as SDL reports them (sticks -32768 .. 32767, down is +Y; triggers
// 0 .. 32767).
struct GamePadReading {
    uint32_t buttons;
    int16_t axes[SDL_CONTROLLER_AXIS_MAX];
};

struct PadBinding {
    SDL_GameControllerButton button;
    uint16_t classic;
    const char* name; // as the README's table names it
};

inline constexpr PadBinding kPadMap[] = {
    {SDL_CONTROLLER_BUTTON_A, kWPADClassicB, "bottom face button"},
    {SDL_CONTROLLER_BUTTON_B, kWPADClassicA, "right face button"},
    {SDL_CONTROLLER_BUTTON_X, kWPADClassicY, "left face button"},
    {SDL_CONTROLLER_BUTTON_Y, kWPADClassicX, "top face button"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kWPADClassicL, "left shoulder"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kWPADClassicR, "right shoulder"},
    {SDL_CONTROLLER_BUTTON_START, kWPADClassicPlus, "start"},
    {SDL_CONTROLLER_BUTTON_BACK, kWPADClassicMinus, "back"},
    {SDL_CONTROLLER_BUTTON_GUIDE, kWPADClassicHome, "guide"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kWPADClassicUp, "d-pad up"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kWPADClassicDown, "d-pad down"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kWPADClassicLeft, "d-pad left"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kWPADClassicRight, "d-pad right"},
};

// An analogue trigger past this much of its travel holds ZL or ZR.
inline constexpr int16_t kTriggerPressed = 16384;

class GamePadClassic {
public:
    explicit GamePadClassic(uint8_t remoteId) : m_id(remoteId) {}

    // The remote's state for the next video frame. A button newly held starts
    // a new change, which brings back a remote that the game sent away.
    InputScriptState Sample(const GamePadReading& reading);

private:
    uint8_t m_id;
    uint32_t m_line = 1;
    uint16_t m_lastButtons = 0;
};

} // namespace host_window
