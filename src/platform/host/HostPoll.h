#pragma once

// The console ran disc and storage completions in interrupts. Here they wait
// for a poll: each module that completes work asynchronously registers one
// poller, and every retrace wait runs them all, in registration order, on the
// calling thread. A poller delivers only the work that was queued before it
// started, so a completion that queues the next step sees it done one poll
// later, as an interrupt-driven chain would.
namespace host_poll {

using Poller = void (*)();

// Adds `poller` once (a second registration of the same function is ignored).
void Register(Poller poller);

void RunAll();

} // namespace host_poll
