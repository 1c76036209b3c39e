#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "GLTestSupport.h"

// The save's message box on a frame of 640 x 448: its panel, its words
// in white, and the highlight on way on `highlighted` (0 or 1) alone, over
// a darkened screen.
inline void ExpectSaveMessageBox(const std::filesystem::path& picture, int highlighted)
{
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gl_test::ReadPng(picture.string(), rgb, width, height)) << picture;
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 448u);
    // The share of the rectangle's pixels that `is` holds for.
    const auto share = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, auto is) {
        uint32_t count = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
                count += is(p[0], p[1], p[2]) ? 1 : 0;
            }
        return static_cast<double>(count) / ((x1 - x0) * (y1 - y0));
    };
    const auto blue = [](int r, int g, int b) { return b > r + 20 && b > g; };
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    const auto orange = [](int r, int g, int b) { return r > 190 && g > 100 && g < 215 && b < 90; };
    const auto dark = [](int r, int g, int b) { return r < 40 && g < 40 && b < 40; };
    EXPECT_GT(share(80, 92, 560, 102, blue), 0.9) << "the panel's top";
    EXPECT_GT(share(97, 140, 520, 215, white), 0.01) << "the words";
    const uint32_t bars[] = {250, 283};
    for (int way = 0; way < 2; ++way)
        EXPECT_EQ(share(100, bars[way], 540, bars[way] + 16, orange) > 0.5, way == highlighted) << "way on " << way;
    EXPECT_GT(share(0, 120, 60, 330, dark), 0.95) << "the shade beside the box";
}

