#pragma once

#include <cstdint>

// The console's RESET and POWER buttons, and the calls that hand the console
// back to the system.
//
// A press runs the installed callback on the thread that delivers it: the
// retrace poll for a press from a signal (SIGINT and SIGTERM press POWER) or
// from the input script. A press with no callback installed acts as the
// system would: POWER switches off, RESET restarts.
//
// On the console a hand-over never returns. Here it records what the system
// was asked for and turns the program's clean stop on (host_stop), so every
// wait ends and the game runs its shutdown order; then the program exits 0,
// or after a restart starts the game again in the same process
// (RunKartProgram). The first hand-over holds; later ones change nothing.

using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();

// Each installs `callback` (null removes it) and returns the one it replaces.
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

void OSShutdownSystem();
void OSReturnToMenu();
void OSReturnToDataManager();
void OSRestart(uint32_t resetCode);

namespace host_os {

enum class HandOver { None, PowerOff, ReturnToMenu, ReturnToDataManager, Restart };

// What the program handed the console over to; None while it runs.
HandOver GetHandOver();

// Presses a button now, on the calling thread.
void PressReset();
void PressPower();

// From a signal handler: POWER, pressed at the next retrace poll. Safe in a
// signal handler (one lock-free store).
void PressPowerFromSignal();
// A press from a signal waits for the next retrace poll: a loop that holds the
// frames still (the script debugger's) lets it through by ending.
bool IsPowerPressSignalled();
// The retrace poller that delivers a press from a signal; registered by
// whoever installs the signal handlers.
void PollSignalledPress();

// Any thread: whether POWER has been pressed in this run (from a signal too,
// before its delivery). The storage then stops doing its work at once on
// the virtual clock, so that the game frames on while a save holds the
// power off.
bool PowerPressed();
// When POWER was first pressed in this run (the host's monotonic clock, a
// signal's press timed in the handler itself): what its patience counts
// from. 0 while it has not been.
int64_t PowerPressedAtNs();

// Tests: no callbacks, no press waiting, nothing handed over.
void Reset();

// The console starts again in the same program after the restart it was
// handed over for: nothing is handed over and no callback installed; a POWER
// press from a signal still waits for the next retrace.
void StartAgain();

} // namespace host_os
