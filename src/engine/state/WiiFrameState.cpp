/*
 * Holds the frame counter and clear colour, both zero at start.
 */
#include "engine/state/WiiFrameState.h"

int32_t FrameCounter = 0;
GXColor BackgroundColour{0, 0, 0, 0};

GXColor DispGetClearColour() { return BackgroundColour; }
