/*
 * Runs a thread that decodes and draws frames handed over through a shared, mutex-guarded state.
 * Show and Redraw set flags and wake the thread; it takes the work under the lock, draws with the
 * lock released, then reports back through `shown`. Start must come before Show, Redraw, Box or
 * WaitShown, which use the state unchecked, and Stop drops that state.
 */
#include "platform/window/FramePresenter.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/os/HostMemoryScope.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VIXfb.h"
#include "platform/window/SdlLibrary.h"

namespace host_window {

namespace {

// The display server answered within 50 ms even on a loaded machine; a
// thread that is not done after this is taken to be stuck in it.
constexpr std::chrono::seconds kStopLimit{2};
// The thread's wait for work is bounded too, so that nothing depends on a
// wake-up alone.
constexpr std::chrono::milliseconds kIdleWait{100};

} // namespace

void FramePresenter::Start(SDL_Window* window)
{
    Stop();
    // Each thread gets a state of its own, so the stop flags of an earlier one cannot reach it.
    m_state = std::make_shared<State>();
    auto screen = std::make_unique<Screen>();
    screen->window = window;
    m_thread = std::thread(Run, m_state, std::move(screen));
}

bool FramePresenter::Stop()
{
    if (!m_thread.joinable())
        return true;
    std::unique_lock lock(m_state->mutex);
    m_state->stop = true;
    m_state->wake.notify_all();
    // The wait gives up the mutex, which the thread needs in order to see `stop` and to set
    // `stopped`. A plain join could block without limit.
    const bool ended = m_state->shown.wait_for(lock, kStopLimit, [this] { return m_state->stopped; });
    // Must come before the reset, which may destroy the mutex, and lets a thread that is left
    // behind still take it.
    lock.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
    m_state.reset();
    return ended;
}

void FramePresenter::Show(PresentedFrame& frame)
{
    {
        const std::lock_guard lock(m_state->mutex);
        // Buffers are swapped, not copied, so the lock is held only briefly. If the thread had not
        // yet taken the previous frame, that one goes back to the caller unshown.
        std::swap(m_state->pending, frame);
        m_state->newFrame = true;
    }
    m_state->wake.notify_one();
}

void FramePresenter::Redraw()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->redraw = true;
    }
    m_state->wake.notify_one();
}

Letterbox FramePresenter::Box() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->box;
}

bool FramePresenter::WaitShown(int64_t timeoutNs) const
{
    std::unique_lock lock(m_state->mutex);
    // `busy` covers the time when the flags are already cleared but the drawing is still going on.
    // A thread that has ended also satisfies the wait, as nothing more would come.
    return m_state->shown.wait_for(lock, std::chrono::nanoseconds(timeoutNs), [this] {
        return m_state->stopped || (!m_state->newFrame && !m_state->redraw && !m_state->busy);
    });
}

void FramePresenter::Run(std::shared_ptr<State> state, std::unique_ptr<Screen> screen)
{
    // SDL and the display server's library allocate as they please: never
    // from the game's heaps.
    const host_memory::HostScope library;
    std::unique_lock lock(state->mutex);
    while (!state->stop) {
        // A timeout without work just goes round to test `stop` again; `stop` wins over a frame
        // that is still waiting.
        if (!state->wake.wait_for(lock, kIdleWait,
                                  [&state] { return state->stop || state->newFrame || state->redraw; }) ||
            state->stop)
            continue;
        const bool changed = state->newFrame;
        // The buffer shown before goes into `pending`, from where the next Show hands it to the
        // caller for reuse.
        if (changed)
            std::swap(state->pending, screen->shown);
        state->newFrame = false;
        state->redraw = false;
        state->busy = true;
        // Everything up to the next lock touches only `screen`, so the game can hand over another
        // frame meanwhile.
        lock.unlock();

        Letterbox box{};
        // A redraw alone skips the decoding and scales the surface it already has.
        const bool drawn = (!changed || Decode(*screen)) && Draw(*screen, &box);
        // Redraws are not counted, so resizing the window does not raise the frame rate.
        if (drawn && changed && screen->meter.Frame(host_clock::MonotonicNs()))
            Title(*screen);

        lock.lock();
        state->busy = false;
        if (drawn)
            state->box = box;
        state->shown.notify_all();
    }
    // The surface is freed before `stopped` is set, because Stop's caller may go on to shut SDL
    // down after that.
    if (screen->frame != nullptr)
        Sdl().FreeSurface(screen->frame);
    state->stopped = true;
    state->shown.notify_all();
}

bool FramePresenter::Decode(Screen& screen)
{
    const PresentedFrame& shown = screen.shown;
    SDL_Surface*& frame = screen.frame;
    // The surface is kept from frame to frame and made anew only when the size changes.
    if (frame == nullptr || frame->w != shown.width || frame->h != shown.height) {
        if (frame != nullptr)
            Sdl().FreeSurface(frame);
        frame = Sdl().CreateRGBSurfaceWithFormat(0, shown.width, shown.height, 32, SDL_PIXELFORMAT_RGB888);
        if (frame == nullptr)
            return false;
    }
    if (shown.pixels.empty()) {
        Sdl().FillRect(frame, nullptr, 0);
        return true;
    }
    const auto width = static_cast<std::size_t>(frame->w);
    for (int32_t y = 0; y < frame->h; ++y) {
        // Surface rows lie `pitch` bytes apart, which may be more than the width needs, while the
        // source rows are packed: 1,280 bytes for 640 pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) +
                                                static_cast<std::size_t>(y) * static_cast<std::size_t>(frame->pitch));
        host_vi::XfbDecodeLineXrgb(shown.pixels.data() + static_cast<std::size_t>(y) * width * host_vi::kXfbPixelBytes,
                                   static_cast<uint32_t>(width), row);
    }
    return true;
}

bool FramePresenter::Draw(Screen& screen, Letterbox* box)
{
    // The window surface is asked for at each draw, since SDL invalidates the old one when the
    // window is resized.
    SDL_Surface* target = screen.frame != nullptr ? Sdl().GetWindowSurface(screen.window) : nullptr;
    if (target == nullptr)
        return false;
    const bool wide = screen.shown.wide;
    *box = Letterbox::Fit(target->w, target->h, wide ? 16 : 4, wide ? 9 : 3);
    // Clears the whole window first, so that the bars beside the picture hold nothing from an
    // earlier size.
    Sdl().FillRect(target, nullptr, Sdl().MapRGB(target->format, 0, 0, 0));
    // SDL may write the clipped rectangle back into its argument, so it gets a copy and `box`
    // keeps the full placement.
    SDL_Rect place{box->x, box->y, box->width, box->height};
    Sdl().UpperBlitScaled(screen.frame, nullptr, target, &place);
    Sdl().UpdateWindowSurface(screen.window);
    return true;
}

void FramePresenter::Title(Screen& screen)
{
    char title[64];
    std::snprintf(title, sizeof title, "%s - %.1f frames/s", kWindowTitle, screen.meter.Rate());
    Sdl().SetWindowTitle(screen.window, title);
}

} // namespace host_window
