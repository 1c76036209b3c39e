#pragma once

#include <cstdint>

#include "platform/gx/GX.h"

// What the display keeps about the frame and the engine's passes read: the
// frame number (environment-map faces, shadow clears) and the clear colour
// (areas left ready for the scene after a render-to-texture pass).

// Frames begun; its lowest bit selects the per-frame double buffers.
extern int32_t FrameCounter;

// The platform's clear colour, black with alpha 0 after construction.
extern GXColor BackgroundColour;
GXColor DispGetClearColour();
