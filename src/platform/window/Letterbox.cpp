/*
 * Places a picture of a given shape in an area and maps pixels back onto it. PointAt works on the
 * box that Fit returns, and DefaultWindowSize calls Fit with the usable screen as the window.
 */
#include "platform/window/Letterbox.h"

#include <algorithm>

namespace host_window {

Letterbox Letterbox::Fit(int32_t windowWidth, int32_t windowHeight, int32_t aspectWidth, int32_t aspectHeight)
{
    if (windowWidth <= 0 || windowHeight <= 0 || aspectWidth <= 0 || aspectHeight <= 0)
        return {0, 0, 0, 0};
    // Compared by cross-multiplying in 64 bits, so no rounding picks the wrong side.
    const int64_t wide = int64_t{windowWidth} * aspectHeight;
    const int64_t tall = int64_t{windowHeight} * aspectWidth;
    Letterbox box{0, 0, windowWidth, windowHeight};
    // For 4:3 in 1920 x 1080, wide is 5760 and tall 4320, so the width is 4320 / 3 = 1440 and x is
    // 240.
    if (wide > tall) // bars left and right
        box.width = static_cast<int32_t>(tall / aspectHeight);
    else // bars above and below (or none)
        box.height = static_cast<int32_t>(wide / aspectWidth);
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

void Letterbox::PointAt(int32_t px, int32_t py, float* outX, float* outY) const
{
    const auto axis = [](int32_t p, int32_t origin, int32_t size) {
        // Fit returns an empty box for a window without area; the centre avoids dividing by zero.
        if (size <= 0)
            return 0.0f;
        // A pixel stands for its centre.
        const float t = (static_cast<float>(p - origin) + 0.5f) / static_cast<float>(size);
        // In a box 4 pixels wide, the pixels give -0.75, -0.25, 0.25 and 0.75.
        return std::clamp(t * 2.0f - 1.0f, -1.0f, 1.0f);
    };
    *outX = axis(px, x, width);
    *outY = axis(py, y, height);
}

WindowSize DefaultWindowSize(int32_t frameWidth, int32_t frameHeight, int32_t usableWidth, int32_t usableHeight)
{
    const WindowSize twice{2 * frameWidth, 2 * frameHeight};
    if (usableWidth <= 0 || usableHeight <= 0 || (twice.width <= usableWidth && twice.height <= usableHeight))
        return twice;
    const Letterbox fit = Letterbox::Fit(usableWidth, usableHeight, frameWidth, frameHeight);
    return {fit.width, fit.height};
}

} // namespace host_window
