#include "platform/vi/VIRetraceSchedule.h"

namespace host_vi {

void RetraceSchedule::Restart(int64_t nowNs, int64_t ticks)
{
    originNs = nowNs;
    count = 0;
    frameTicks = ticks;
}

// index * period in two parts, whole seconds' worth of frames and the rest,
// so that no product leaves 64 bits however long the program runs.
int64_t RetraceSchedule::DueNs(int64_t index) const
{
    const int64_t periodNs = 1000000000 * frameTicks; // of kFrameTicksPerSecond frames
    return originNs + index / kFrameTicksPerSecond * periodNs +
           index % kFrameTicksPerSecond * periodNs / kFrameTicksPerSecond;
}

RetraceSchedule::Plan RetraceSchedule::Next(int64_t nowNs, int64_t ticks)
{
    // A new rate counts from the last retrace, which keeps its time.
    if (ticks != frameTicks)
        Restart(DueNs(count), ticks);
    Plan plan{0, 0};
    while (plan.overdue < kMaxCatchUp && DueNs(count + 1) <= nowNs) {
        ++count;
        ++plan.overdue;
    }
    if (plan.overdue == kMaxCatchUp)
        Restart(nowNs, ticks);
    plan.dueNs = DueNs(++count);
    return plan;
}

} // namespace host_vi
