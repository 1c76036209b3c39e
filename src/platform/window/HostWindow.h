#pragma once

#include <cstddef>

#include "platform/window/WindowSettings.h"

struct SDL_Window;

// Playing in a window (--window): the window shows every presented frame,
// the keyboard, the mouse and the game pads play the console's controllers,
// and the mix plays on the host's sound device. Each retrace poll shows the
// frame and reads the controllers; closing the window presses POWER. The
// game's layers never know whether a window is there.
namespace host_window {

// Opens the window and the sound device. False, with the reason, when there
// is no display to open a window on; a missing sound device only leaves the
// game silent (one line on the system channel says so).
bool Start(const WindowSettings& settings, char* error, size_t errorSize);
// Closes them again; the sound's underruns and drops go to the system channel.
void Stop();
bool Running();

// Tests: the window, to read back what it shows and to send it events; null
// when none is open.
SDL_Window* NativeWindow();

} // namespace host_window
