#pragma once

#include "resources/formats/ForestManager.h"

// What the forest registry asks of the engine: build a chunk's forests in
// place (all checked before any is written), release one, find a tree.
ForestHooks KoForestHooks();

// Registers the blind-data types the game's models carry, each without a
// set-up handler (their data is only relocated).
void KoRegisterBlindDataTypes();
