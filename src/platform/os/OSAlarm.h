#pragma once

#include <cstdint>

#include "platform/os/OSClock.h"

// Alarms: handlers that run when the time base reaches a set time, once or
// every period. The console ran them in an interrupt; here they run in the
// host poll of each retrace wait, on that thread: every alarm due by then
// fires, in time order (alarms due at the same tick in the order they were
// set), each as many times as its period has elapsed. So a run on the
// virtual clock fires the same alarms at the same ticks whatever the
// retraces' spacing.

struct OSAlarm;
struct OSContext;
using OSAlarmHandler = void (*)(OSAlarm* alarm, OSContext* context);

struct OSAlarm {
    OSAlarmHandler handler; // null while not set
    OSTime fire;            // the next time it fires
    OSTime period;          // 0 for a one-shot alarm
    uint32_t order;         // ties at one tick go by this
    OSAlarm* next;          // the set alarms, in no particular order
};

void OSCreateAlarm(OSAlarm* alarm);
// Fires `handler` at `start`, then every `period` ticks (> 0).
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
// Fires `handler` once, `ticks` from now.
void OSSetAlarm(OSAlarm* alarm, OSTime ticks, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);

namespace host_alarm {

// Fires, in order, every alarm due at or before `now`. The host poll calls
// it with the time base; tests may call it directly.
void FireDue(OSTime now);

} // namespace host_alarm
