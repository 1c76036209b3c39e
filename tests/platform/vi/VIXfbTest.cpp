#include "platform/vi/VIXfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// BT.601 in integers, rounded to nearest, for one pixel pair.
struct Pair {
    int y0, u, y1, v;
};
Pair Expected(uint32_t p0, uint32_t p1)
{
    const int r0 = static_cast<int>(p0 >> 24), g0 = static_cast<int>(p0 >> 16 & 0xFF), b0 = static_cast<int>(p0 >> 8 & 0xFF);
    const int r1 = static_cast<int>(p1 >> 24), g1 = static_cast<int>(p1 >> 16 & 0xFF), b1 = static_cast<int>(p1 >> 8 & 0xFF);
    const int r = (r0 + r1 + 1) / 2, g = (g0 + g1 + 1) / 2, b = (b0 + b1 + 1) / 2;
    return {((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16, ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
            ((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16, ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}

// Lines of every length up to a few runs of eight, of extreme and mixed
// colours: each pair as the formulas give it, an odd last pixel paired with
// itself, and nothing written past the line.
TEST(VIXfb, EveryPairOfALineIsItsLumaAndSharedChroma)
{
    std::vector<uint32_t> pixels;
    uint32_t state = 12345;
    for (uint32_t i = 0; i < 40; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t extremes[] = {0x000000FFu, 0xFFFFFFFFu, 0xFF0000FFu, 0x0000FF00u, 0x00FF00FFu};
        pixels.push_back(i < 5 ? extremes[i] : state);
    }
    for (uint32_t width = 1; width <= 40; ++width) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> line((width + 1) / 2 * 4 + 8, 0xEE);
        host_vi::XfbEncodeLine(pixels.data(), width, line.data());
        for (uint32_t x = 0; x < width; x += 2) {
            const Pair e = Expected(pixels[x], x + 1 < width ? pixels[x + 1] : pixels[x]);
            const uint8_t* pair = line.data() + x * host_vi::kXfbPixelBytes;
            ASSERT_EQ(pair[0], e.y0) << x;
            ASSERT_EQ(pair[1], e.u) << x;
            ASSERT_EQ(pair[2], e.y1) << x;
            ASSERT_EQ(pair[3], e.v) << x;
        }
        EXPECT_EQ(line[(width + 1) / 2 * 4], 0xEE);
    }
}

// Lines decoded for a window give each pixel the colour the RGB decoding
// gives it, clamped alike at both ends of the range.
TEST(VIXfb, WindowWordsHoldTheColoursOfTheDecodedLine)
{
    std::vector<uint8_t> xfb(2 * 40);
    uint32_t state = 777;
    for (uint8_t& b : xfb) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    const uint8_t extremes[] = {0, 0, 255, 255, 255, 0, 0, 0, 235, 240, 16, 16};
    std::copy(std::begin(extremes), std::end(extremes), xfb.begin());
    for (uint32_t width = 2; width <= 40; width += 2) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> rgb(3 * width);
        std::vector<uint32_t> words(width + 1, 0xEEEEEEEEu);
        host_vi::XfbDecodeLine(xfb.data(), width, rgb.data());
        host_vi::XfbDecodeLineXrgb(xfb.data(), width, words.data());
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(words[x], uint32_t{rgb[3 * x]} << 16 | uint32_t{rgb[3 * x + 1]} << 8 | rgb[3 * x + 2]) << x;
        EXPECT_EQ(words[width], 0xEEEEEEEEu);
    }
}

} // namespace
