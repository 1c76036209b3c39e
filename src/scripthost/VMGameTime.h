#pragma once

// The GameTime natives (group 7) over the game clock's counters and pause
// flags, and the ScriptStateMachine native (group 20) reading the console's
// clock in milliseconds. Pausing the game waits for the race manager.
void InstallGameTimeNatives();
