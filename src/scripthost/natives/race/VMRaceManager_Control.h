#pragma once

// The race-control rows of the RaceManager natives (group 9): pausing and
// resuming the race, restarting it, leaving it from the pause menu, the
// countdown's word and the position cheat; and the game-time row that
// pauses the race (group 7), which waited for the race manager.
void InstallRaceControlNatives();
