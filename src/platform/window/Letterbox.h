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

} // namespace host_window
