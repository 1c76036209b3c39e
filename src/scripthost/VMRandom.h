#pragma once

// The Random natives (group 29): floats in a range, signed and unsigned
// integers, from the game's generator or from an item's network-event
// generator (which every console steps alike).
void InstallRandomNatives();
