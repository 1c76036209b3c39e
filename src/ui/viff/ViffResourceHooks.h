#pragma once

#include "resources/formats/VornToolSetHooks.h"

// What the resource manager needs of the UI runtime to load file sets and
// packages: the application hands it over at start-up.
VornToolSetHooks ViffResourceHooks();
