#include "platform/window/GameWindow.h"

#include <time.h>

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
constexpr const char* kTitle = "kart";

int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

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
    if (Sdl().GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect{0, 0, 0, 0};
    const WindowSize fitted = DefaultWindowSize(frameWidth, frameHeight, usable.w, usable.h);
    const int32_t width = settings.width > 0 ? settings.width : fitted.width;
    const int32_t height = settings.height > 0 ? settings.height : fitted.height;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (settings.fullscreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0u);
    m_window = Sdl().CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (m_window == nullptr) {
        std::snprintf(error, errorSize, "the window cannot be opened: %s", Sdl().GetError());
        return false;
    }
    m_meter = FrameRateMeter{};
    return true;
}

void GameWindow::Close()
{
    m_pads.CloseAll();
    host_input::SetLiveState(InputScriptRemote(0), nullptr);
    if (m_frame != nullptr)
        Sdl().FreeSurface(m_frame);
    m_frame = nullptr;
    if (m_window != nullptr)
        Sdl().DestroyWindow(m_window);
    m_window = nullptr;
}

bool GameWindow::HandleEvents()
{
    bool closed = false;
    SDL_Event event;
    while (Sdl().PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                m_keyboard.ReleaseAll();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_redraw = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.repeat == 0)
                m_keyboard.Key(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION: {
            float x = 0.0f;
            float y = 0.0f;
            m_box.PointAt(event.motion.x, event.motion.y, &x, &y);
            m_keyboard.Point(x, y);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            m_pads.Added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            m_pads.Removed(event.cdevice.which);
            break;
        default:
            break;
        }
    }
    const InputScriptState remote = m_keyboard.Sample();
    host_input::SetLiveState(InputScriptRemote(0), &remote);
    m_pads.Publish();
    return closed;
}

void GameWindow::Present()
{
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    FrameSize(&frameWidth, &frameHeight);
    if (m_frame == nullptr || m_frame->w != frameWidth || m_frame->h != frameHeight) {
        if (m_frame != nullptr)
            Sdl().FreeSurface(m_frame);
        m_frame = Sdl().CreateRGBSurfaceWithFormat(0, frameWidth, frameHeight, 32, SDL_PIXELFORMAT_RGB888);
        if (m_frame == nullptr)
            return;
        m_shownValid = false;
        m_redraw = true;
    }
    // A race shows each frame for two retraces: the second costs nothing.
    const bool changed = Changed();
    if (!changed && !m_redraw)
        return;
    if (changed)
        Decode();

    SDL_Surface* screen = Sdl().GetWindowSurface(m_window);
    if (screen == nullptr)
        return;
    m_redraw = false;
    const bool wide = host_sc::Get().aspectRatio == kSCAspect16x9;
    m_box = Letterbox::Fit(screen->w, screen->h, wide ? 16 : 4, wide ? 9 : 3);
    Sdl().FillRect(screen, nullptr, Sdl().MapRGB(screen->format, 0, 0, 0));
    SDL_Rect target{m_box.x, m_box.y, m_box.width, m_box.height};
    Sdl().UpperBlitScaled(m_frame, nullptr, screen, &target);
    Sdl().UpdateWindowSurface(m_window);
    if (changed && m_meter.Frame(MonotonicNs()))
        Title();
}

bool GameWindow::Changed()
{
    const host_vi::Shown shown = host_vi::GetShown();
    const bool black = shown.black || shown.frameBuffer == nullptr;
    const std::size_t bytes =
        black ? 0 : static_cast<std::size_t>(m_frame->w) * static_cast<std::size_t>(m_frame->h) * host_vi::kXfbPixelBytes;
    const auto* xfb = static_cast<const uint8_t*>(shown.frameBuffer);
    const bool same = m_shownValid && black == m_shownBlack && shown.frameBuffer == m_shownBuffer &&
                      m_shown.size() == bytes && (bytes == 0 || std::memcmp(m_shown.data(), xfb, bytes) == 0);
    if (same)
        return false;
    m_shownValid = true;
    m_shownBlack = black;
    m_shownBuffer = shown.frameBuffer;
    m_shown.assign(xfb, xfb + bytes);
    return true;
}

void GameWindow::Decode()
{
    const host_vi::Shown shown = host_vi::GetShown();
    if (shown.black || shown.frameBuffer == nullptr) {
        Sdl().FillRect(m_frame, nullptr, 0);
        return;
    }
    const auto* xfb = static_cast<const uint8_t*>(shown.frameBuffer);
    const auto width = static_cast<std::size_t>(m_frame->w);
    for (int32_t y = 0; y < m_frame->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_frame->pixels) +
                                                static_cast<std::size_t>(y) * static_cast<std::size_t>(m_frame->pitch));
        host_vi::XfbDecodeLineXrgb(xfb + static_cast<std::size_t>(y) * width * host_vi::kXfbPixelBytes,
                                   static_cast<uint32_t>(width), row);
    }
}

void GameWindow::Title()
{
    char title[64];
    std::snprintf(title, sizeof title, "%s - %.1f frames/s", kTitle, m_meter.Rate());
    Sdl().SetWindowTitle(m_window, title);
}

} // namespace host_window
