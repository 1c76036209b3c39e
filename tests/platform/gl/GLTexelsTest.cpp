#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gl/GLTexels.h"
#include "platform/gx/GX.h"

namespace {

// Texel (x, y) of a level `width` texels wide, as red, green, blue and alpha,
// read one texel at a time from the tile layout: RGBA8 tiles of 4 x 4 texels,
// alpha and red of each in the first 32 bytes and green and blue in the next;
// I4 tiles of 8 x 8 nibbles, high first, intensity in every channel.
std::vector<uint8_t> TexelOf(uint32_t format, const std::vector<uint8_t>& level, uint32_t width, uint32_t x, uint32_t y)
{
    if (format == GX_TF_RGBA8) {
        const uint8_t* tile = level.data() + (y / 4 * ((width + 3) / 4) + x / 4) * 64;
        const uint32_t at = 2 * (y % 4 * 4 + x % 4);
        return {tile[at + 1], tile[32 + at], tile[32 + at + 1], tile[at]};
    }
    const uint8_t* tile = level.data() + (y / 8 * ((width + 7) / 8) + x / 8) * 32;
    const uint32_t at = y % 8 * 8 + x % 8;
    const auto nibble = static_cast<uint8_t>(at % 2 == 0 ? tile[at / 2] >> 4 : tile[at / 2] & 0x0F);
    const auto i = static_cast<uint8_t>(nibble * 0x11);
    return {i, i, i, i};
}

// Levels whose width ends inside a tile and whose height does too: every
// texel decodes as its tile holds it, whole tile lines and cut ones alike.
TEST(GLTexelsTest, CopiedFormatsDecodeEveryTexelOfWholeAndCutTiles)
{
    for (const uint32_t format : {uint32_t{GX_TF_RGBA8}, uint32_t{GX_TF_I4}}) {
        for (const auto& [width, height] : {std::pair{16u, 16u}, std::pair{13u, 11u}, std::pair{3u, 5u}}) {
            std::vector<uint8_t> level(host_gl::LevelBytes(format, width, height));
            uint32_t seed = format * 977 + width;
            for (uint8_t& b : level) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<uint8_t>(seed >> 24);
            }
            std::vector<uint8_t> rgba(std::size_t{width} * height * 4);
            ASSERT_TRUE(host_gl::DecodeLevel(format, width, height, level.data(), rgba.data()));
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t* got = rgba.data() + (std::size_t{y} * width + x) * 4;
                    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), TexelOf(format, level, width, x, y))
                        << "format " << format << ", " << width << " x " << height << ", texel " << x << ", " << y;
                }
        }
    }
}

} // namespace
