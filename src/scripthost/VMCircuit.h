#pragma once

// The Circuit natives (group 12) over the circuit's track events, and the
// TrackEvent native (group 13). The race manager's circuit is not reachable
// yet, so "Circuit_TriggerCurrentTrackEvent" stays out until it is.
void InstallCircuitNatives();
