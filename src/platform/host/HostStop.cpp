/*
 * Gathers the reasons to end a run: the frame limit, a hand-over of the console and a failure
 * status. Requested works out its answer from them afresh on each call.
 */
#include "platform/host/HostStop.h"

#include <signal.h>

#include <atomic>

#include "platform/host/HostPoll.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace host_stop {
namespace {

// Read by any thread that waits (Requested), set by the main one.
std::atomic<uint32_t> s_frameLimit{0};
std::atomic<int> s_exitStatus{0};

void OnSignal(int) { host_os::PressPowerFromSignal(); }

} // namespace

void InstallSignalHandlers()
{
    // The poller is registered before the handlers, so a signal finds it in place.
    host_poll::Register(host_os::PollSignalledPress);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void SetFrameLimit(uint32_t frames) { s_frameLimit = frames; }

void Fail(int status)
{
    int none = 0;
    // The exchange succeeds only while the status is 0: Fail(2) followed by Fail(3) leaves 2.
    s_exitStatus.compare_exchange_strong(none, status);
}

int ExitStatus() { return s_exitStatus.load(); }

void ClearFailure() { s_exitStatus = 0; }

bool Requested()
{
    const uint32_t limit = s_frameLimit.load();
    return (limit != 0 && host_vi::GetRetraceCount() >= limit) ||
           host_os::GetHandOver() != host_os::HandOver::None || s_exitStatus.load() != 0;
}

} // namespace host_stop
