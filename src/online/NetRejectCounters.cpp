/*
 * Prints the refusal counts, one figure per cause, as a single network log line when there are
 * any.
 */
#include "online/NetRejectCounters.h"

#include "online/NetLog.h"

NetRejectCounters g_NetRejectCounters;

void NetRejectCounters::PrintIfAny() const
{
    if (Any())
        net_printf("net: refused %u forged, %u truncated, %u over-count, %u unknown-sender, %u stale\n", forged,
                   truncated, overCount, unknownSender, stale);
}
