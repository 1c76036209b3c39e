#pragma once

#include <cstdint>

// Where the frame goes in the window: as large as fits with the television's
// shape (4:3 or 16:9), centred, with black bars on the two sides it does not
// fill.
namespace host_window {

struct Letterbox {
    int32_t x, y, width, height; // in window pixels

    // The frame's place in a window of `windowWidth` x `windowHeight`
    // pixels, for a picture `aspectWidth`:`aspectHeight` wide.
    static Letterbox Fit(int32_t windowWidth, int32_t windowHeight, int32_t aspectWidth, int32_t aspectHeight);

    // Where the window pixel (px, py) is on the frame, each axis -1 (left,
    // top edge) to +1 (right, bottom edge); outside the frame it is clamped
    // to the nearest edge.
    void PointAt(int32_t px, int32_t py, float* outX, float* outY) const;
};

struct WindowSize {
    int32_t width, height;
};

// The window's size when the player names none: twice the frame, or, on a
// display whose usable area (0 x 0: unknown) is smaller, the largest size of
// the frame's shape that fits it.
WindowSize DefaultWindowSize(int32_t frameWidth, int32_t frameHeight, int32_t usableWidth, int32_t usableHeight);

} // namespace host_window
