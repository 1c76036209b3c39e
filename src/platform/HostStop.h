#pragma once

#include <cstdint>

// A clean stop, asked for by SIGINT or SIGTERM, by the frame limit or by the
// game; the main loop polls it once per frame and runs the designed shutdown.
namespace host_stop {

// A first SIGINT or SIGTERM asks for the stop; a second one ends the program
// at once (the handler resets itself), in case the clean stop hangs.
void InstallSignalHandlers();

// Stop once the retrace count reaches `frames` (0: no limit).
void SetFrameLimit(uint32_t frames);

void Request();
// Any thread: whether the stop was asked for or the frame limit reached.
bool Requested();

} // namespace host_stop
