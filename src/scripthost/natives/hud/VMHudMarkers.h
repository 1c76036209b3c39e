#pragma once

// The Hud group's marker natives: the warnings of racers behind and of
// incoming special moves on each view (CHudMarkers).
void InstallHudMarkerNatives();
