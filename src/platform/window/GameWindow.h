#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window/FramePresenter.h"
#include "platform/window/GamePads.h"
#include "platform/window/KeyboardRemote.h"
#include "platform/window/WindowSettings.h"

struct SDL_Window;

// The window a person plays in: it shows the frame the video interface
// scans out, scaled to the window with the television's shape, and turns the
// keyboard, the mouse and the game pads into the console's controllers.
namespace host_window {

class GameWindow {
public:
    GameWindow() = default;
    ~GameWindow() { Close(); }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window (SDL's video must be initialised). False, with the
    // reason in `error`, when it cannot be had.
    bool Open(const WindowSettings& settings, char* error, size_t errorSize);
    // False when the display server kept the window's picture past a bound:
    // the window is then left as it is (SDL must not be shut down under it).
    bool Close();
    bool IsOpen() const { return m_window != nullptr; }

    // Handles what happened since the last call (keys, the mouse, pads
    // plugged or pulled), then hands the controllers' states to the
    // controller libraries for the next video frame. True when the window
    // was asked to close.
    bool HandleEvents();
    // Hands the frame the video interface shows now to the window's
    // presenter, without waiting for it to be shown. A frame already handed
    // over is drawn again only when the window needs it (resized, uncovered,
    // the television's shape changed).
    void Present();
    // Tests: waits (bounded) until the window shows what was handed over.
    bool WaitShown() const;

    SDL_Window* Window() const { return m_window; }

private:
    SDL_Window* m_window = nullptr;
    FramePresenter m_presenter;
    PresentedFrame m_handed; // the frame last handed over, as it was
    const void* m_handedBuffer = nullptr;
    bool m_handedValid = false;
    PresentedFrame m_next; // the buffer the next frame is handed over in
    KeyboardRemote m_keyboard;
    GamePads m_pads;
};

} // namespace host_window
