#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/HostAllocator.h"

#include "platform/window/FrameRateMeter.h"
#include "platform/window/GamePads.h"
#include "platform/window/KeyboardRemote.h"
#include "platform/window/Letterbox.h"
#include "platform/window/WindowSettings.h"

struct SDL_Surface;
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
    void Close();
    bool IsOpen() const { return m_window != nullptr; }

    // Handles what happened since the last call (keys, the mouse, pads
    // plugged or pulled), then hands the controllers' states to the
    // controller libraries for the next video frame. True when the window
    // was asked to close.
    bool HandleEvents();
    // Shows the frame the video interface shows now. A frame already shown
    // is drawn again only when the window needs it (resized or uncovered).
    void Present();

    SDL_Window* Window() const { return m_window; }

private:
    // Whether the screen shows other pixels than the frame last decoded;
    // keeps a copy of what it shows now.
    bool Changed();
    // Decodes the external frame buffer the screen shows into m_frame
    // (XRGB, a word a pixel); black when it is blanked or has none.
    void Decode();
    void Title();

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_frame = nullptr; // the shown frame, decoded
    std::vector<uint8_t, host_memory::HostAllocator<uint8_t>> m_shown; // the decoded frame's buffer, as it was
    const void* m_shownBuffer = nullptr;
    bool m_shownValid = false;
    bool m_shownBlack = true;
    bool m_redraw = true; // the window's contents were lost
    KeyboardRemote m_keyboard;
    GamePads m_pads;
    FrameRateMeter m_meter;
    Letterbox m_box{};
};

} // namespace host_window
