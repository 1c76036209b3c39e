/*
 * Keeps a fixed table of callbacks, added without duplicates and run in order.
 */
#include "platform/host/HostPoll.h"

#include "platform/os/OSReport.h"

namespace host_poll {
namespace {

constexpr int kMaxPollers = 8;
Poller s_pollers[kMaxPollers];
int s_count = 0;

} // namespace

void Register(Poller poller)
{
    for (int i = 0; i < s_count; ++i) {
        if (s_pollers[i] == poller)
            return;
    }
    // A ninth distinct poller is not stored, even where execution continues past the assertion.
    OS_ASSERT(s_count < kMaxPollers);
    if (s_count < kMaxPollers)
        s_pollers[s_count++] = poller;
}

void RunAll()
{
    for (int i = 0; i < s_count; ++i)
        s_pollers[i]();
}

} // namespace host_poll
