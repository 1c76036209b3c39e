#include "platform/HostStop.h"

#include <signal.h>

#include <atomic>

#include "platform/VI.h"

namespace host_stop {
namespace {

// Written from a signal handler: a lock-free atomic is safe there.
std::atomic<bool> s_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Read by any thread that waits (Requested), set by the main one.
std::atomic<uint32_t> s_frameLimit{0};

void OnSignal(int) { s_requested.store(true); }

} // namespace

void InstallSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void SetFrameLimit(uint32_t frames) { s_frameLimit = frames; }

void Request() { s_requested.store(true); }

bool Requested()
{
    const uint32_t limit = s_frameLimit.load();
    return s_requested.load() || (limit != 0 && host_vi::GetRetraceCount() >= limit);
}

} // namespace host_stop
