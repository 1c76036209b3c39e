/*
 * Keeps the set alarms in an unsorted list linked through the alarms themselves, so a set alarm
 * must stay in memory. Setting one links it in and registers the poll that calls FireDue, which
 * looks up the earliest alarm afresh before each handler call.
 */
#include "platform/os/OSAlarm.h"

#include "platform/host/HostPoll.h"

namespace {

OSAlarm* s_alarms = nullptr;
uint32_t s_nextOrder = 0;

void Unlink(OSAlarm* alarm)
{
    for (OSAlarm** link = &s_alarms; *link != nullptr; link = &(*link)->next) {
        if (*link == alarm) {
            *link = alarm->next;
            break;
        }
    }
    alarm->next = nullptr;
}

void Set(OSAlarm* alarm, OSTime fire, OSTime period, OSAlarmHandler handler)
{
    // An alarm that is already set must leave the list first: linked twice, it would turn the list
    // into a loop.
    Unlink(alarm);
    alarm->handler = handler;
    alarm->fire = fire;
    alarm->period = period;
    alarm->order = s_nextOrder++;
    alarm->next = s_alarms;
    s_alarms = alarm;
    host_poll::Register([] { host_alarm::FireDue(OSGetTime()); });
}

// The set alarm due first (earliest time, then earliest set), or null.
OSAlarm* Earliest()
{
    OSAlarm* best = nullptr;
    for (OSAlarm* a = s_alarms; a != nullptr; a = a->next)
        if (best == nullptr || a->fire < best->fire || (a->fire == best->fire && a->order < best->order))
            best = a;
    return best;
}

} // namespace

void OSCreateAlarm(OSAlarm* alarm)
{
    *alarm = OSAlarm{};
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler)
{
    // A period of 0 would mark the alarm as one-shot.
    Set(alarm, start, period > 0 ? period : 1, handler);
}

void OSSetAlarm(OSAlarm* alarm, OSTime ticks, OSAlarmHandler handler) { Set(alarm, OSGetTime() + ticks, 0, handler); }

void OSCancelAlarm(OSAlarm* alarm)
{
    Unlink(alarm);
    alarm->handler = nullptr;
}

namespace host_alarm {

void FireDue(OSTime now)
{
    for (OSAlarm* alarm = Earliest(); alarm != nullptr && alarm->fire <= now; alarm = Earliest()) {
        const OSAlarmHandler handler = alarm->handler;
        if (alarm->period > 0) {
            // Moved on before the handler runs, and by one period only: fire 100, period 10 and
            // now 125 give calls for 100, 110 and 120.
            alarm->fire += alarm->period;
        } else {
            Unlink(alarm);
            alarm->handler = nullptr;
        }
        // The handler may cancel or set alarms, this one too.
        handler(alarm, nullptr);
    }
}

} // namespace host_alarm
