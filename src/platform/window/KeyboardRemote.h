#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

#include "platform/controllers/InputScript.h"
#include "platform/controllers/WPAD.h"
#include "platform/window/PressLatch.h"

// The keyboard and the mouse as remote 0 with its nunchuk: keys hold the
// remote's and the nunchuk's buttons, the arrow keys push the nunchuk's
// stick, a held shake key shakes the remote, and the mouse points.
namespace host_window {

// What one key does: a button bit (the remote's word), a push of the stick
// (-1, 0 or +1 on each axis, up is +Y), or a shake.
struct KeyBinding {
    SDL_Scancode key;
    uint16_t button;
    int8_t stickX, stickY;
    bool shake;
    const char* name; // the key, as the key map in the README names it
};

// The key map, one row per key.
inline constexpr KeyBinding kKeyMap[] = {
    {SDL_SCANCODE_UP, 0, 0, 1, false, "Up arrow"},
    {SDL_SCANCODE_DOWN, 0, 0, -1, false, "Down arrow"},
    {SDL_SCANCODE_LEFT, 0, -1, 0, false, "Left arrow"},
    {SDL_SCANCODE_RIGHT, 0, 1, 0, false, "Right arrow"},
    {SDL_SCANCODE_X, kWPADButtonA, 0, 0, false, "X"},
    {SDL_SCANCODE_Z, kWPADButtonB, 0, 0, false, "Z"},
    {SDL_SCANCODE_SPACE, kWPADButtonZ, 0, 0, false, "Space"},
    {SDL_SCANCODE_C, kWPADButtonC, 0, 0, false, "C"},
    {SDL_SCANCODE_1, kWPADButton1, 0, 0, false, "1"},
    {SDL_SCANCODE_2, kWPADButton2, 0, 0, false, "2"},
    {SDL_SCANCODE_W, kWPADButtonUp, 0, 0, false, "W"},
    {SDL_SCANCODE_S, kWPADButtonDown, 0, 0, false, "S"},
    {SDL_SCANCODE_A, kWPADButtonLeft, 0, 0, false, "A"},
    {SDL_SCANCODE_D, kWPADButtonRight, 0, 0, false, "D"},
    {SDL_SCANCODE_RETURN, kWPADButtonPlus, 0, 0, false, "Enter"},
    {SDL_SCANCODE_P, kWPADButtonPlus, 0, 0, false, "P"}, // pauses a race, as Enter does
    {SDL_SCANCODE_BACKSPACE, kWPADButtonMinus, 0, 0, false, "Backspace"},
    {SDL_SCANCODE_H, kWPADButtonHome, 0, 0, false, "H"},
    {SDL_SCANCODE_LSHIFT, 0, 0, 0, true, "Left Shift"},
};
inline constexpr int kKeyMapRows = static_cast<int>(sizeof kKeyMap / sizeof kKeyMap[0]);
static_assert(kKeyMapRows <= 32, "held keys are one bit each in a 32-bit word");

// Acceleration in counts (WPAD.h): lying level, and the two ends of a shake,
// which alternate sample by sample while the shake key is held.
inline constexpr int16_t kRestAccZ = kWPADAccCountsPerG;
inline constexpr int16_t kShakeAccZ[2] = {3 * kWPADAccCountsPerG, -kWPADAccCountsPerG};

// The rows of the keys the console must see held over two samples (HOME).
constexpr uint32_t SlowKeyRows()
{
    uint32_t rows = 0;
    for (int row = 0; row < kKeyMapRows; ++row)
        rows |= (kKeyMap[row].button & kWPADButtonHome) != 0 ? 1u << row : 0u;
    return rows;
}

class KeyboardRemote {
public:
    // A key went down or up; keys outside the map change nothing. Every
    // press and release counts, however short (PressLatch).
    void Key(SDL_Scancode key, bool down);
    // The mouse is over the shown frame at (x, y), each -1 .. 1 (clamped).
    void Point(float x, float y);
    // Lets go of every key: once the window loses the keyboard, releases
    // are no longer reported to it.
    void ReleaseAll();

    // The remote's state for the next video frame: each call is one frame;
    // `read`: the game has read the frame before. A key newly held starts a
    // new change, which brings back a remote that the game sent away.
    InputScriptState Sample(bool read);

private:
    PressLatch m_keys{SlowKeyRows()}; // one key per kKeyMap row
    uint32_t m_held = 0;              // the rows held in the last sample
    uint32_t m_line = 1;
    uint32_t m_shakePhase = 0;
    float m_pointer[2] = {0.0f, 0.0f};
};

} // namespace host_window
