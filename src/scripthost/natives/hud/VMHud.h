#pragma once

// The Hud natives (group 31): the race and mission HUD the "hud" script
// drives (mission HUD, progress bar, scores, timers, display texts and the
// markers of racers behind), and the wrong-way message the racers' control
// shows through its HUD hooks, which this installs.
void InstallHudNatives();
