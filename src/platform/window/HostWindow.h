#pragma once

#include <cstddef>

#include "platform/window/WindowSettings.h"

struct SDL_Window;

// Playing in a window (--window): the window shows every presented frame,
// the keyboard, the mouse and the game pads play the console's controllers,
// and the mix plays on the host's sound device. Each retrace poll hands the
// frame to the window's own thread and reads the controllers; closing the window presses POWER. The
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
// Tests: waits (at most 30 seconds) until the window shows the frame of the
// last retrace; the window draws on a thread of its own.
bool WaitShown();

} // namespace host_window
