/*
 * Drives three alarms through host_alarm::FireDue on the virtual clock and checks which handlers
 * ran and in what order. The handlers append to one shared log, cleared before each stretch of
 * time so that an expectation covers that stretch alone. The alarms stay set between stretches, so
 * each FireDue carries on where the last one ended.
 */
#include "platform/os/OSAlarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_fired;
OSAlarm s_a;
OSAlarm s_b;
OSAlarm s_once;

void FireA(OSAlarm*, OSContext*) { s_fired.push_back("a"); }
void FireB(OSAlarm*, OSContext*) { s_fired.push_back("b"); }
void FireOnce(OSAlarm*, OSContext*)
{
    s_fired.push_back("once");
    OSCancelAlarm(&s_a); // a handler may cancel another alarm
}

TEST(OSAlarm, AlarmsFireInTimeOrderAsOftenAsTheirPeriodsElapsed)
{
    host_clock::SetMode(host_clock::Mode::Virtual);
    const OSTime t0 = OSGetTime();
    s_fired.clear();
    OSCreateAlarm(&s_a);
    OSCreateAlarm(&s_b);
    OSCreateAlarm(&s_once);
    OSSetPeriodicAlarm(&s_b, t0 + 10, 10, FireB);
    OSSetPeriodicAlarm(&s_a, t0, 4, FireA);
    host_alarm::FireDue(t0 - 1);
    EXPECT_TRUE(s_fired.empty());
    host_alarm::FireDue(t0 + 12);
    // a at 0, 4, 8; b at 10; a at 12 (a and b would tie at 20: b was set first).
    EXPECT_EQ(s_fired, (std::vector<std::string>{"a", "a", "a", "b", "a"}));
    s_fired.clear();
    host_alarm::FireDue(t0 + 20);
    EXPECT_EQ(s_fired, (std::vector<std::string>{"a", "b", "a"}));

    s_fired.clear();
    OSSetPeriodicAlarm(&s_once, 0, 1, FireOnce);
    OSCancelAlarm(&s_once);
    // This one takes a delay, not a start time. It comes due before a's next turn at t0 + 24 and
    // cancels a, so only b at t0 + 30 follows.
    OSSetAlarm(&s_once, 2, FireOnce);
    host_alarm::FireDue(t0 + 30);
    EXPECT_EQ(s_fired, (std::vector<std::string>{"once", "b"}));
    s_fired.clear();
    host_alarm::FireDue(t0 + 100);
    EXPECT_EQ(s_fired, (std::vector<std::string>{"b", "b", "b", "b", "b", "b", "b"}));
    OSCancelAlarm(&s_b);
}

} // namespace
