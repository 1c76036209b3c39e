#pragma once

// The developer's pause of the game's logic: pauses unless it was paused
// (by this or by the system, whose pause it then clears from the debug
// side); frame stepping ends either way.
void ToggleUpdatePause();
