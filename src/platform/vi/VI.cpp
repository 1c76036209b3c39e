/*
 * Paces the game's frames and publishes its display settings once per retrace. Setters change the
 * pending settings, VIFlush copies them to flushed, and Retrace copies those to shown, so a change
 * needs both a flush and a retrace to appear. VIWaitForRetrace drives this: it advances the
 * virtual clock by one frame or sleeps until the next real one, runs Retrace, then the host's
 * polls.
 */
#include "platform/vi/VI.h"

#include <time.h>

#include <atomic>

#include "platform/host/HostPoll.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VIRetraceSchedule.h"

namespace {

// Copied as a whole between the three stages, so settings flushed together also appear together.
struct Settings {
    void* frameBuffer;
    bool black;
    VIGamma gamma;
};

struct VideoState {
    VITvFormat systemFormat = VI_TV_NTSC;
    GXRenderModeObj mode{};
    bool configured = false;
    Settings pending{nullptr, true, VI_GM_1_0};
    Settings flushed{nullptr, true, VI_GM_1_0};
    Settings shown{nullptr, true, VI_GM_1_0};
    VIRetraceCallback postCallback = nullptr;
    host_vi::RetraceObserver observer = nullptr;
    // Virtual mode: sub-tick remainder of the frame period, in 1/kFrameTicksPerSecond ticks.
    int64_t tickRemainder = 0;
    host_vi::RetraceSchedule realTime;
    OSTime retraceTime = 0;
};

constinit VideoState s_vi;
// Read from any thread (a stop request's frame limit), counted by the main one.
std::atomic<uint32_t> s_retraceCount{0};
bool s_keepCount = false;

bool Is50Hz(VITvFormat format) { return format == VI_TV_PAL || format == VI_TV_DEBUG_PAL; }

// The frame length in 1/kFrameTicksPerSecond s. Both rates share that unit,
// so the virtual clock's sub-tick remainder stays valid when the mode changes.
int64_t FrameTicks() { return Is50Hz(VIGetTvFormat()) ? 1200 : 1001; }

// The host's monotonic clock at the real-time clock's rate.
int64_t ScaledNs() { return host_clock::MonotonicNs() * host_clock::GetRealTimeRate(); }

// The shown settings and the count are updated first, so both callbacks see the new frame; the
// observer runs before the game's callback.
void Retrace(OSTime when)
{
    s_vi.retraceTime = when;
    s_vi.shown = s_vi.flushed;
    const uint32_t count = ++s_retraceCount;
    if (s_vi.observer != nullptr)
        s_vi.observer(count);
    if (s_vi.postCallback != nullptr)
        s_vi.postCallback(count);
}

void AdvanceVirtualFrame()
{
    using host_vi::kFrameTicksPerSecond;
    // Carries the division's remainder so that rounding never builds up. In small numbers, 23
    // units a frame at 10 to the tick gives steps of 2, 2, 2, then 3, with 2 left over.
    s_vi.tickRemainder += static_cast<int64_t>(OS_TIMER_CLOCK) * FrameTicks();
    host_clock::Advance(s_vi.tickRemainder / kFrameTicksPerSecond);
    s_vi.tickRemainder %= kFrameTicksPerSecond;
}

void WaitRealFrame()
{
    const host_vi::RetraceSchedule::Plan plan = s_vi.realTime.Next(ScaledNs(), FrameTicks());
    // Missed retraces are delivered first, one by one, so the count and callbacks keep up with
    // elapsed time.
    for (int64_t i = 0; i < plan.overdue; ++i)
        Retrace(OSGetTime());
    // Reads the clock again because the callbacks above took time. Dividing by the rate returns to
    // host time: at rate 2, 10 ms of scaled time is a 5 ms sleep.
    const int64_t wait = (plan.dueNs - ScaledNs()) / host_clock::GetRealTimeRate();
    if (wait > 0) {
        timespec ts{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        // A signal can cut the sleep short; nanosleep then leaves the remaining time in ts, and
        // the loop sleeps that.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
    // A wake-up the host delivered late leaves the retrace where it fell.
    Retrace(host_clock::RealTimeAt(plan.dueNs / host_clock::GetRealTimeRate()));
}

} // namespace

void VIInit()
{
    // The host's settings survive a reset.
    const VITvFormat systemFormat = s_vi.systemFormat;
    const host_vi::RetraceObserver observer = s_vi.observer;
    s_vi = VideoState{};
    // The request to keep the count covers one VIInit only, as the flag is cleared just below.
    if (!s_keepCount)
        s_retraceCount = 0;
    s_keepCount = false;
    s_vi.systemFormat = systemFormat;
    s_vi.observer = observer;
    s_vi.realTime.Restart(ScaledNs(), FrameTicks());
}

// The mode must not be null. It is copied and takes effect at once, without VIFlush, so the next
// frame already uses its length.
void VIConfigure(const GXRenderModeObj* mode)
{
    s_vi.mode = *mode;
    s_vi.configured = true;
}

void VISetNextFrameBuffer(void* frameBuffer) { s_vi.pending.frameBuffer = frameBuffer; }

void VISetBlack(bool black) { s_vi.pending.black = black; }

void VISetGamma(VIGamma gamma) { s_vi.pending.gamma = gamma; }

void VIFlush() { s_vi.flushed = s_vi.pending; }

VIScanMode VIGetScanMode() { return s_vi.configured ? VITvModeScan(s_vi.mode.tvMode) : VI_SCAN_INTERLACE; }

VITvFormat VIGetTvFormat() { return s_vi.configured ? VITvModeFormat(s_vi.mode.tvMode) : s_vi.systemFormat; }

uint32_t VIGetDTVStatus() { return 0; }

// The parity of the coming retrace: after 4 retraces it answers 1, after 5 it answers 0.
uint32_t VIGetNextField() { return (s_retraceCount.load() + 1) & 1; }

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback)
{
    const VIRetraceCallback previous = s_vi.postCallback;
    s_vi.postCallback = callback;
    return previous;
}

void VIWaitForRetrace()
{
    if (host_clock::GetMode() == host_clock::Mode::Virtual) {
        AdvanceVirtualFrame();
        Retrace(OSGetTime());
    } else {
        WaitRealFrame();
    }
    host_poll::RunAll();
}

namespace host_vi {

void SetSystemTvFormat(VITvFormat format) { s_vi.systemFormat = format; }

Shown GetShown() { return {s_vi.shown.frameBuffer, s_vi.shown.black, s_vi.shown.gamma}; }

uint32_t GetRetraceCount() { return s_retraceCount.load(); }

void KeepCountAtNextInit() { s_keepCount = true; }

OSTime GetRetraceTime() { return s_vi.retraceTime; }

// Points at the live state, so a later VIConfigure or VIInit changes what the caller sees through
// it.
const GXRenderModeObj* GetMode() { return s_vi.configured ? &s_vi.mode : nullptr; }

void SetRetraceObserver(RetraceObserver observer) { s_vi.observer = observer; }

} // namespace host_vi
