#pragma once

// Stand-in until the game clock moves down to the framework.
#include "app/GameTime.h"
