#pragma once

#include <cstdint>

// A clean stop, asked for by the frame limit or by the game handing the
// console back to the system (OSReset.h); the main loop polls it once per
// frame and runs the designed shutdown.
namespace host_stop {

// A first SIGINT or SIGTERM presses the console's POWER button (delivered at
// the next retrace poll, so the game switches off as it designed); a second
// one ends the program at once (the handler resets itself), in case the
// clean stop hangs.
void InstallSignalHandlers();

// Stop once the retrace count reaches `frames` (0: no limit).
void SetFrameLimit(uint32_t frames);

// A run that cannot go on (an option refused, a load that failed, the heaps
// exhausted): the clean stop, and the program exits with `status` (not 0)
// rather than 0. The first failure holds.
void Fail(int status);
// The status the first Fail gave; 0 when none did.
int ExitStatus();
// Forgets a failure, for a new run in the same process.
void ClearFailure();

// Any thread: whether the frame limit is reached, the console handed over or
// the run failed.
bool Requested();

} // namespace host_stop
