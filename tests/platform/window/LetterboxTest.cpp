#include "platform/window/Letterbox.h"

#include <gtest/gtest.h>

namespace {

using host_window::Letterbox;

TEST(Letterbox, TheFrameFillsTheWindowAsFarAsItsShapeAllows)
{
    struct Case {
        int32_t windowWidth, windowHeight, aspectWidth, aspectHeight;
        Letterbox expected;
    };
    const Case cases[] = {
        {1280, 960, 4, 3, {0, 0, 1280, 960}},
        {1920, 1080, 4, 3, {240, 0, 1440, 1080}}, // bars left and right
        {1280, 720, 16, 9, {0, 0, 1280, 720}},
        {640, 480, 16, 9, {0, 60, 640, 360}},     // bars above and below
        {1000, 1000, 16, 9, {0, 219, 1000, 562}}, // rounded down, centred
        {801, 600, 4, 3, {0, 0, 800, 600}},       // a pixel too wide: centred, the odd pixel at the right
        {0, 480, 4, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Letterbox box = Letterbox::Fit(c.windowWidth, c.windowHeight, c.aspectWidth, c.aspectHeight);
        EXPECT_EQ(box.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(box.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(box.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(box.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
    }
}

TEST(Letterbox, WindowPixelsPointIntoTheFrameAndBarsClampToItsEdge)
{
    const Letterbox box = Letterbox::Fit(1920, 1080, 4, 3); // the frame spans x 240 .. 1679
    struct Case {
        int32_t px, py;
        float x, y;
    };
    const Case cases[] = {
        {960, 540, 1.0f / 1440, 1.0f / 1080}, // the pixel right of and below the centre
        {240, 0, -1.0f + 1.0f / 1440, -1.0f + 1.0f / 1080},
        {1679, 1079, 1.0f - 1.0f / 1440, 1.0f - 1.0f / 1080},
        {10, 539, -1.0f, -1.0f / 1080}, // the left bar
        {1900, -5, 1.0f, -1.0f}, // the right bar, above the window
    };
    for (const Case& c : cases) {
        float x = 9.0f;
        float y = 9.0f;
        box.PointAt(c.px, c.py, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-5f) << c.px << "," << c.py;
        EXPECT_NEAR(y, c.y, 1e-5f) << c.px << "," << c.py;
    }
}

} // namespace

TEST(Letterbox, TheDefaultWindowIsTwiceTheFrameWhereTheDisplayHoldsIt)
{
    struct Case {
        int32_t usableWidth, usableHeight;
        host_window::WindowSize expected;
    };
    const Case cases[] = {
        {1920, 1040, {1280, 960}}, // room for twice the frame
        {1280, 680, {906, 680}},   // a 720-line screen less its panel: the frame's shape, as tall as fits
        {1000, 1200, {1000, 750}}, // narrow: as wide as fits
        {0, 0, {1280, 960}},       // the display's size unknown
    };
    for (const Case& c : cases) {
        const host_window::WindowSize size = host_window::DefaultWindowSize(640, 480, c.usableWidth, c.usableHeight);
        EXPECT_EQ(size.width, c.expected.width) << c.usableWidth << "x" << c.usableHeight;
        EXPECT_EQ(size.height, c.expected.height) << c.usableWidth << "x" << c.usableHeight;
    }
}
