#include "platform/window/HostWindow.h"

#include <cstdio>
#include <cstdlib>

#include "platform/DebugChannels.h"
#include "platform/audio/AI.h"
#include "platform/gx/GXUnseenFrames.h"
#include "platform/host/HostPoll.h"
#include "platform/os/HostMemoryScope.h"
#include "platform/os/OSReset.h"
#include "platform/window/AudioDevice.h"
#include "platform/window/GameWindow.h"
#include "platform/window/SdlLibrary.h"

namespace host_window {

namespace {

constinit bool s_running = false;

GameWindow& Window()
{
    static GameWindow window;
    return window;
}

AudioDevice& Sound()
{
    static AudioDevice device;
    return device;
}

bool SystemChannel() { return (g_activeTTYOutputTypes & tty::kSystem) != 0; }

void PlayLive(const int16_t* samples, uint32_t frames) { Sound().Queue(samples, frames); }

// Every retrace: the frame the screen now shows, then the controllers for
// the next one. Closing the window presses POWER, whose callback is the
// game's own and allocates from the game's heaps, outside the library scope.
void Poll()
{
    if (!s_running)
        return;
    bool closed = false;
    {
        const host_memory::HostScope library;
        Window().Present();
        closed = Window().HandleEvents();
    }
    if (closed)
        host_os::PressPower();
}

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

void StartSound()
{
    char error[256] = "";
    bool opened = false;
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0)
        std::snprintf(error, sizeof error, "%s", Sdl().GetError());
    else
        opened = Sound().Open(error, sizeof error);
    if (!opened) {
        if (SystemChannel())
            std::fprintf(stderr, "Audio: no sound device (%s); the game plays silent\n", error);
        return;
    }
    host_ai::SetLiveOutput(PlayLive);
}

} // namespace

bool Start(const WindowSettings& settings, char* error, size_t errorSize)
{
    if (s_running)
        return true;
    if (!HasDisplay()) {
        std::snprintf(error, errorSize, "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return false;
    }
    const host_memory::HostScope library;
    if (!LoadSdl(error, errorSize))
        return false;
    // The host's own handlers turn SIGINT and SIGTERM into the POWER button.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window shows the frame through the display server's own image
    // calls: a GL context of SDL's would displace the renderer's on this thread.
    Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Pads are the console's controllers: they keep playing while another
    // window has the keyboard (and wherever no window manager gives focus).
    Sdl().SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (Sdl().Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::snprintf(error, errorSize, "no display to open a window on: %s", Sdl().GetError());
        return false;
    }
    if (!Window().Open(settings, error, errorSize)) {
        Sdl().Quit();
        return false;
    }
    StartSound();
    host_poll::Register(Poll);
    // The window shows every frame: each is drawn.
    host_gx::SetFrameWanted(nullptr);
    s_running = true;
    return true;
}

void Stop()
{
    if (!s_running)
        return;
    const host_memory::HostScope library;
    host_ai::SetLiveOutput(nullptr);
    if (Sound().IsOpen()) {
        Sound().Close();
        const AudioRing::Counts counts = Sound().Ring().GetCounts();
        if (SystemChannel())
            std::fprintf(stderr, "Audio: %llu underruns (%llu frames of silence), %llu frames dropped\n",
                         static_cast<unsigned long long>(counts.underruns),
                         static_cast<unsigned long long>(counts.silent),
                         static_cast<unsigned long long>(counts.dropped));
    }
    if (Window().Close())
        Sdl().Quit();
    else if (SystemChannel())
        std::fprintf(stderr, "Window: the display server did not answer; the window is left open until the program ends\n");
    s_running = false;
}

bool Running() { return s_running; }

SDL_Window* NativeWindow() { return s_running ? Window().Window() : nullptr; }

bool WaitShown() { return s_running && Window().WaitShown(); }

} // namespace host_window
