#pragma once

// The Random natives (group 29) over the game's generator: floats in a
// range, signed and unsigned integers. The rows over an item's network-event
// generator come with the items.
void InstallRandomNatives();
