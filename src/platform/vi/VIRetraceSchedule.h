#pragma once

#include <cstdint>

namespace host_vi {

// Frame lengths are counted in this unit: 1001 at 60000/1001 Hz, 1200 at 50 Hz.
inline constexpr int64_t kFrameTicksPerSecond = 60000;

// When retraces fall due in real time. A frame lasts frameTicks /
// kFrameTicksPerSecond s; retrace n of the schedule is due n frames after its
// origin, in host nanoseconds.
struct RetraceSchedule {
    // A wait found this many frames late delivers them and restarts the
    // schedule, rather than replaying a long stall frame by frame.
    static constexpr int64_t kMaxCatchUp = 4;

    // One wait: the retraces already overdue, to run at once, and the host
    // time at which the waited-for retrace is due.
    struct Plan {
        int64_t overdue;
        int64_t dueNs;
    };

    // Retrace 0 at nowNs.
    void Restart(int64_t nowNs, int64_t frameTicks);
    // Plans the next wait at host time nowNs, with frames of frameTicks.
    Plan Next(int64_t nowNs, int64_t frameTicks);
    int64_t DueNs(int64_t index) const;

    int64_t originNs = 0;
    int64_t count = 0; // retraces since the origin
    int64_t frameTicks = 1001;
};

} // namespace host_vi
