/*
 * Holds the program's counters of refused and dropped network input, and prints them with the
 * transport's own counts, leaving out each line that would be all zeros.
 */
#include "online/transport/NetRejectCounters.h"

#include <cstdio>
#include <cstring>

#include "online/NetLog.h"
#include "platform/dwc/DWCHost.h"
#include "platform/dwc/PeerTransport.h"

NetRejectCounters g_NetRejectCounters;

void NetRejectCounters::PrintIfAny() const
{
    if (Refused() != 0)
        net_printf("net: refused %u forged, %u truncated, %u over-count, %u unknown-sender, %u wrong-sender\n",
                   forged, truncated, overCount, unknownSender, wrongSender);
    if (stale + unlisted != 0)
        net_printf("net: dropped %u stale, %u from consoles not among the peers\n", stale, unlisted);
    char line[256] = "net: transport refused";
    size_t length = std::strlen(line);
    uint32_t total = 0;
    for (int reason = 0; reason < PeerTransport::kRejectKinds; ++reason)
        if (const uint32_t count = DWCHostPeerRejectedInRun(reason); count != 0 && length < sizeof line) {
            // Only the first count printed equals the running total, so it alone gets no comma:
            // counts 2 and 3 give totals 2 and 5.
            total += count;
            // snprintf returns the length it wanted, which can pass the buffer's end; the loop's
            // length test then stops further appends before the remaining size could wrap.
            length += static_cast<size_t>(std::snprintf(line + length, sizeof line - length, "%s %u %s",
                                                        total == count ? "" : ",", count,
                                                        DWCHostPeerRejectName(reason)));
        }
    if (total != 0)
        net_printf("%s\n", line);
}
