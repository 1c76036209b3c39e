#pragma once

// The Circuit natives (group 12) over the circuit's track events, and the
// TrackEvent native (group 13).
void InstallCircuitNatives();
