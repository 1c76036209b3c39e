/*
 * Counts applied gameplay events by type in one global tally and prints the types that occurred on
 * a single line.
 */
#include "online/play/NetEventTally.h"

#include <cstdio>
#include <cstring>

#include "online/NetLog.h"

NetEventTally g_NetEventTally;

namespace {

// The events' short names, by type.
constexpr const char* kNames[Determinism::EVENT_TYPE_MAX] = {
    "pickup",      "activate",   "bad-activate", "item-launch", "world-launch", "collided",   "trigger",
    "bomb",        "door-open",  "door-close",   "target-racer", "target-item", "nav-line",   "flip",
    "spin",        "respot",     "finished",     "results",     "default",
};

} // namespace

void NetEventTally::Count(Determinism::EventType type)
{
    // The type indexes the array, so values outside it at either end are ignored.
    if (type >= 0 && type < Determinism::EVENT_TYPE_MAX)
        ++m_uApplied[type];
}

uint32_t NetEventTally::Applied(Determinism::EventType type) const
{
    return type >= 0 && type < Determinism::EVENT_TYPE_MAX ? m_uApplied[type] : 0;
}

void NetEventTally::PrintIfAny() const
{
    char line[512] = "net: events applied:";
    size_t length = std::strlen(line);
    bool any = false;
    for (int type = 0; type < Determinism::EVENT_TYPE_MAX && length < sizeof line; ++type)
        if (m_uApplied[type] != 0) {
            // snprintf returns the length it wanted, so a cut-off entry can push length past 512;
            // the loop condition then stops before the remaining size would wrap. A result reads
            // "net: events applied: pickup 3, flip 1".
            length += static_cast<size_t>(std::snprintf(line + length, sizeof line - length, "%s %s %u",
                                                        any ? "," : "", kNames[type], m_uApplied[type]));
            any = true;
        }
    if (any)
        net_printf("%s\n", line);
}
