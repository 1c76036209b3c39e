#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

// What projecting into the screen needs of the display and the current camera.
// The caller fills it from their owners (the platform's screen size, the
// camera manager's current camera with its view and projection refreshed)
// for each call; nothing here keeps a copy of that state.
struct ScreenCamera {
    float width;                  // screen size in pixels
    float height;
    const KoMatrix44& view;
    const KoMatrix44& projection;
    const KoVector3& position;    // the camera's position in the world
};

// Projects a world position to pixels (y grows downwards) through the camera.
// True when the point is in front of the camera (clip w > 0). A point in front
// but more than half a screen beyond an edge returns false at once with its
// pixel position written and the distance untouched. Otherwise, when distance
// is not null, it receives the camera-to-point distance, also for a point
// behind the camera (whose pixel position means nothing).
bool GetScreenSpacePosition(const KoVector3& world, float* x, float* y, float* distance, const ScreenCamera& camera);

// The cell of the debug-text grid (80 x 59 cells at scale 1, fewer at larger
// scales) under a screen position. A grid with cells narrower than a pixel
// maps everything to cell 0.
void ScreenXYToPrintXY(float x, float y, int* column, int* row, uint32_t screenWidth, uint32_t screenHeight,
                       float widthScale, float heightScale);
