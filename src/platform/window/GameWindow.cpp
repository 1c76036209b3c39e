/*
 * Joins the host's window to the game, frame by frame. Present copies what the video interface
 * shows and passes it to m_presenter, unless it equals the copy kept from the last handover.
 * HandleEvents drains SDL's queue into the keyboard remote and the pads, then hands their states
 * over. Open comes first, as it creates the window and starts the presenter on it; Close stops the
 * presenter before it destroys that window.
 */
#include "platform/window/GameWindow.h"

#include <cstdio>
#include <cstring>

#include "platform/controllers/InputScript.h"
#include "platform/gx/GXRenderMode.h"
#include "platform/host/SC.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIXfb.h"
#include "platform/window/Letterbox.h"
#include "platform/window/SdlLibrary.h"

namespace host_window {

namespace {

// Before the game configures the video, the frame has the console's usual size.
constexpr int32_t kDefaultFrameWidth = 640;
constexpr int32_t kDefaultFrameHeight = 480;
// How long a test waits for the window's thread to show a frame: the bound
// only ends a wait that will never end, and a busy machine can keep the
// thread from the processor for seconds (2 s ran out at a load of 17-45).
constexpr int64_t kShownLimitNs = 30000000000;

// Besides the window's shape, these two numbers set how many bytes Present reads from the frame
// buffer.
void FrameSize(int32_t* width, int32_t* height)
{
    const GXRenderModeObj* mode = host_vi::GetMode();
    *width = mode != nullptr ? mode->fbWidth : kDefaultFrameWidth;
    *height = mode != nullptr ? mode->xfbHeight : kDefaultFrameHeight;
}

} // namespace

bool GameWindow::Open(const WindowSettings& settings, char* error, size_t errorSize)
{
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    FrameSize(&frameWidth, &frameHeight);
    SDL_Rect usable{0, 0, 0, 0};
    // A zero area tells DefaultWindowSize that the display's size is unknown, and it then takes
    // twice the frame.
    if (Sdl().GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect{0, 0, 0, 0};
    const WindowSize fitted = DefaultWindowSize(frameWidth, frameHeight, usable.w, usable.h);
    // Each side is settled by itself: a width set alone still goes with the fitted height.
    const int32_t width = settings.width > 0 ? settings.width : fitted.width;
    const int32_t height = settings.height > 0 ? settings.height : fitted.height;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (settings.fullscreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0u);
    m_window = Sdl().CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (m_window == nullptr) {
        std::snprintf(error, errorSize, "the window cannot be opened: %s", Sdl().GetError());
        return false;
    }
    // Forgets the frame handed to an earlier window, so that this one gets a picture even if the
    // game's frame has not changed.
    m_handedValid = false;
    m_presenter.Start(m_window);
    return true;
}

bool GameWindow::Close()
{
    m_pads.CloseAll();
    host_input::SetLiveState(InputScriptRemote(0), nullptr);
    const bool stopped = m_presenter.Stop();
    // A presenter that did not stop may still be using the window, so the window is left
    // undestroyed. The pointer is dropped either way, and IsOpen turns false.
    if (m_window != nullptr && stopped)
        Sdl().DestroyWindow(m_window);
    m_window = nullptr;
    return stopped;
}

bool GameWindow::HandleEvents()
{
    bool closed = false;
    SDL_Event event;
    // The queue is emptied even after SDL_QUIT, so key and button releases behind it still arrive.
    while (Sdl().PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                m_keyboard.ReleaseAll();
            // Present skips a frame that has not changed, so a still picture would not be redrawn
            // without this.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_presenter.Redraw();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Repeats of a held key are not new presses.
            if (event.key.repeat == 0)
                m_keyboard.Key(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION: {
            float x = 0.0f;
            float y = 0.0f;
            // Measured on the picture, not the window: with bars at the sides, -1 is the picture's
            // left edge, and a mouse over a bar is clamped to the nearest edge.
            m_presenter.Box().PointAt(event.motion.x, event.motion.y, &x, &y);
            m_keyboard.Point(x, y);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // SDL puts a device index in `which` here, but an instance id in the removal and
            // button events.
            m_pads.Added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            m_pads.Removed(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            m_pads.Button(event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
        }
    }
    const InputScriptState remote = m_keyboard.Sample(host_input::LiveStateRead(InputScriptRemote(0)));
    host_input::SetLiveState(InputScriptRemote(0), &remote);
    m_pads.Publish();
    return closed;
}

void GameWindow::Present()
{
    int32_t width = 0;
    int32_t height = 0;
    FrameSize(&width, &height);
    const host_vi::Shown shown = host_vi::GetShown();
    // A black frame is handed over with its size and shape but no pixels, so a null frame buffer
    // is never read.
    const bool black = shown.black || shown.frameBuffer == nullptr;
    const bool wide = host_sc::Get().aspectRatio == kSCAspect16x9;
    const std::size_t bytes =
        black ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * host_vi::kXfbPixelBytes;
    const auto* xfb = static_cast<const uint8_t*>(shown.frameBuffer);
    // A race shows each frame for two retraces: the second costs a comparison.
    const bool same = m_handedValid && shown.frameBuffer == m_handedBuffer && width == m_handed.width &&
                      height == m_handed.height && wide == m_handed.wide && m_handed.pixels.size() == bytes &&
                      (bytes == 0 || std::memcmp(m_handed.pixels.data(), xfb, bytes) == 0);
    // An equal address alone would not do, as the game can draw a new picture into the same
    // buffer; the pixels had to match too.
    if (same)
        return;
    // Filled twice: m_next goes to the presenter, while m_handed stays here for the next call's
    // comparison.
    for (PresentedFrame* frame : {&m_handed, &m_next}) {
        frame->pixels.assign(xfb, xfb + bytes);
        frame->width = width;
        frame->height = height;
        frame->wide = wide;
    }
    m_handedValid = true;
    m_handedBuffer = shown.frameBuffer;
    m_presenter.Show(m_next);
}

bool GameWindow::WaitShown() const { return m_presenter.WaitShown(kShownLimitNs); }

} // namespace host_window
