/*
 * Computes each retrace's due time from a shared origin and count, so rounding errors don't
 * accumulate.
 */
#include "platform/VIRetraceSchedule.h"

namespace host_vi {

void RetraceSchedule::Restart(int64_t nowNs, int64_t ticks)
{
    originNs = nowNs;
    count = 0;
    frameTicks = ticks;
}

int64_t RetraceSchedule::DueNs(int64_t index) const { return originNs + index * 1000000000 * frameTicks / kFrameTicksPerSecond; }

RetraceSchedule::Plan RetraceSchedule::Next(int64_t nowNs, int64_t ticks)
{
    frameTicks = ticks;
    Plan plan{0, 0};
    while (plan.overdue < kMaxCatchUp && DueNs(count + 1) <= nowNs) {
        ++count;
        ++plan.overdue;
    }
    // Reaching the limit drops any remaining backlog: the next retrace falls one frame from now.
    if (plan.overdue == kMaxCatchUp)
        Restart(nowNs, ticks);
    plan.dueNs = DueNs(++count);
    return plan;
}

} // namespace host_vi
