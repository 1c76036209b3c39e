/*
 * Gathers key and mouse events between frames and turns them into one remote state per Sample. The
 * latch holds one bit per kKeyMap row, and Sample merges the effects of the rows held: buttons are
 * joined, stick pushes added up.
 */
#include "platform/window/KeyboardRemote.h"

#include <algorithm>

namespace host_window {

void KeyboardRemote::Key(SDL_Scancode key, bool down)
{
    for (int row = 0; row < kKeyMapRows; ++row) {
        if (kKeyMap[row].key == key)
            m_keys.Change(row, down);
    }
}

void KeyboardRemote::Point(float x, float y)
{
    m_pointer[0] = std::clamp(x, -1.0f, 1.0f);
    m_pointer[1] = std::clamp(y, -1.0f, 1.0f);
}

void KeyboardRemote::ReleaseAll() { m_keys.ReleaseAll(); }

InputScriptState KeyboardRemote::Sample(bool read)
{
    const uint32_t held = m_keys.Next(read);
    // Compared by row, not by button: pressing P while Enter is held starts a new change, though
    // both are Plus.
    if ((held & ~m_held) != 0)
        ++m_line;
    m_held = held;
    InputScriptState state{};
    state.line = m_line;
    state.present = true;
    state.device = kWPADDevNunchuk;
    state.id = 1;
    int stick[2] = {0, 0};
    bool shaking = false;
    for (int row = 0; row < kKeyMapRows; ++row) {
        if ((m_held & (1u << row)) == 0)
            continue;
        state.buttons |= kKeyMap[row].button;
        stick[0] += kKeyMap[row].stickX;
        stick[1] += kKeyMap[row].stickY;
        shaking = shaking || kKeyMap[row].shake;
    }
    // Opposite arrows held together cancel out, as a stick cannot lean both ways.
    for (int axis = 0; axis < 2; ++axis)
        state.stick[axis] = static_cast<int16_t>(std::clamp(stick[axis], -1, 1) * kWPADNunchukStickFullScale);
    // A held shake gives 3 g, -1 g, 3 g and so on; letting go resets the phase, so the next shake
    // starts at 3 g again.
    state.acc[2] = shaking ? kShakeAccZ[m_shakePhase++ % 2] : kRestAccZ;
    if (!shaking)
        m_shakePhase = 0;
    state.pointer[0] = m_pointer[0];
    state.pointer[1] = m_pointer[1];
    return state;
}

} // namespace host_window
