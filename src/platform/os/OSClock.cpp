/*
 * Answers time reads from one of two sources: a stored tick count that Advance moves, or the
 * monotonic clock's distance from the start SetMode recorded, scaled by the rate. The atomics are
 * relaxed and set no order among themselves, so a read during SetMode could mix old and new
 * values.
 */
#include "platform/os/OSClock.h"

#include <time.h>

#include <atomic>

#include "platform/os/OSReport.h"

namespace {

// Zero-initialised statics: valid before main, with no constructor to order.
std::atomic<OSTime> s_virtualTime{host_clock::kStartTime};
std::atomic<int64_t> s_realStartNs{0};
std::atomic<host_clock::Mode> s_mode{host_clock::Mode::Virtual};
std::atomic<uint32_t> s_rate{1};

} // namespace

OSTime OSGetTime()
{
    if (s_mode.load(std::memory_order_relaxed) == host_clock::Mode::Virtual)
        return s_virtualTime.load(std::memory_order_relaxed);
    return host_clock::RealTimeAt(host_clock::MonotonicNs());
}

// The low word wraps after about 70.7 seconds of time-base time, so a difference of two ticks only
// holds for shorter spans.
OSTick OSGetTick() { return static_cast<OSTick>(OSGetTime()); }

namespace host_clock {

void SetMode(Mode mode, uint32_t realTimeRate)
{
    OS_ASSERT(realTimeRate >= 1 && realTimeRate <= kMaxRealTimeRate);
    s_rate.store(mode == Mode::RealTime ? realTimeRate : 1, std::memory_order_relaxed);
    s_virtualTime.store(kStartTime, std::memory_order_relaxed);
    s_realStartNs.store(MonotonicNs(), std::memory_order_relaxed);
    s_mode.store(mode, std::memory_order_relaxed);
}

Mode GetMode() { return s_mode.load(std::memory_order_relaxed); }

int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

OSTime RealTimeAt(int64_t monotonicNs)
{
    // At rate 1, 1.5 s after the start gives 60,750,000 ticks for the whole second and 30,375,000
    // for the rest, which with kStartTime reads 151,875,000.
    const int64_t ns =
        (monotonicNs - s_realStartNs.load(std::memory_order_relaxed)) * s_rate.load(std::memory_order_relaxed);
    // Split to keep ns * rate inside 64 bits for centuries of uptime.
    return kStartTime + ns / 1000000000 * OS_TIMER_CLOCK + ns % 1000000000 * OS_TIMER_CLOCK / 1000000000;
}

uint32_t GetRealTimeRate() { return s_rate.load(std::memory_order_relaxed); }

void Advance(OSTime ticks)
{
    OS_ASSERT(ticks >= 0);
    if (GetMode() == Mode::Virtual)
        s_virtualTime.fetch_add(ticks, std::memory_order_relaxed);
}

} // namespace host_clock
