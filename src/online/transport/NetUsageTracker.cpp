/*
 * Counts bytes in one-second slots and turns the complete ones into a rate. Adding and reading
 * both shift the slots up to the present first, so no timer is needed and a pause reads as zeros.
 */
#include "online/transport/NetUsageTracker.h"

#include "platform/os/OSClock.h"

NetUsageTracker gNetUsageUpstream;
NetUsageTracker gNetUsageDownstream;

namespace {

uint32_t ConsoleMilliseconds() { return static_cast<uint32_t>(OSGetTime() / (OS_TIMER_CLOCK / 1000)); }

} // namespace

NetUsageTracker::NetUsageTracker(Clock clock) : m_Clock(clock != nullptr ? clock : ConsoleMilliseconds) {}

void NetUsageTracker::RollForward()
{
    const uint32_t elapsed = m_Clock() - mLastShiftTime;
    if (elapsed <= 1000)
        return;
    // One shift per second begun after the current one; past five every
    // count is 0, so a long pause costs no more than five.
    const uint32_t seconds = (elapsed - 1) / 1000;
    // Only whole seconds are added, so the remainder carries over: after 2,500 ms, seconds is 2499
    // / 1000 = 2 and 500 ms stay with the new slot 0.
    mLastShiftTime += 1000 * seconds;
    for (uint32_t shift = 0; shift < seconds && shift < kSeconds; ++shift) {
        for (int i = kSeconds - 1; i > 0; --i)
            mBytesSent[i] = mBytesSent[i - 1];
        mBytesSent[0] = 0;
    }
}

void NetUsageTracker::add_packet(int bytes)
{
    RollForward();
    mBytesSent[0] += bytes;
}

float NetUsageTracker::usage_kbps(int seconds)
{
    RollForward();
    if (seconds < 1)
        return 0.0f;
    const int count = seconds < kSeconds - 1 ? seconds : kSeconds - 1;
    int32_t sum = 0;
    for (int i = 1; i <= count; ++i)
        sum += mBytesSent[i];
    // 4,096 bytes over 4 seconds give 8 * 4096 / 4 / 1024 = 8.
    return 8.0f * static_cast<float>(sum) / static_cast<float>(count) * (1.0f / 1024.0f);
}
