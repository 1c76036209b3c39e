#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/HostAllocator.h"

#include "platform/window/FrameRateMeter.h"
#include "platform/window/Letterbox.h"

struct SDL_Surface;
struct SDL_Window;

namespace host_window {

// The window's title, to which the frame rate shown is added.
inline constexpr const char* kWindowTitle = "kart";

// What the window is to show: the external frame buffer's pixels as they
// were when it was handed over.
struct PresentedFrame {
    std::vector<uint8_t, host_memory::HostAllocator<uint8_t>> pixels; // empty when black
    int32_t width = 0;
    int32_t height = 0;
    bool wide = false; // 16:9, else 4:3
};

// Shows the window's frames on a thread of its own: decoding the frame,
// scaling it into the window and the display server's round trip never hold
// the game, however slow the server is. The game hands over the frame the
// screen shows and goes on at once; a frame handed over while the thread is
// still showing the one before replaces any that waits, so the window always
// catches up with the newest.
class FramePresenter {
public:
    FramePresenter() = default;
    ~FramePresenter() { Stop(); }
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    void Start(SDL_Window* window);
    // Ends the thread once the frame it shows is done. False when the display
    // server kept it past a bound: the thread is left to end by itself, and the
    // window and SDL must then be left alone until the process exits.
    bool Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // Hands over a new frame (`frame` is left with the buffer it replaced).
    void Show(PresentedFrame& frame);
    // The window lost its contents (resized, uncovered): the frame is drawn again.
    void Redraw();
    // Where the last frame shown lies in the window.
    Letterbox Box() const;
    // Waits, at most `timeoutNs`, until every frame handed over is on the
    // window (tests read the window right after a retrace). False on timeout.
    bool WaitShown(int64_t timeoutNs) const;

private:
    // Shared with the thread, which keeps it alive when it has to be left.
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable wake;  // work to do or stop
        mutable std::condition_variable shown; // the thread went idle
        PresentedFrame pending;
        bool newFrame = false;
        bool redraw = false;
        bool busy = false;
        bool stop = false;
        bool stopped = false;
        Letterbox box{};
    };
    // What the thread alone touches.
    struct Screen {
        SDL_Window* window = nullptr;
        SDL_Surface* frame = nullptr; // the shown frame, decoded
        PresentedFrame shown;
        FrameRateMeter meter;
    };

    static void Run(std::shared_ptr<State> state, std::unique_ptr<Screen> screen);
    // Decodes a new frame into the screen's surface; false when none can be had.
    static bool Decode(Screen& screen);
    // Scales the decoded frame into the window; false when the window has no surface.
    static bool Draw(Screen& screen, Letterbox* box);
    static void Title(Screen& screen);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace host_window
