#pragma once

#include <cstdint>

// Internal to the graphics module: how each texel format lays out its tiles,
// and how a copy out of the embedded frame buffer fills it.
namespace host_gx {

// One pixel of the embedded frame buffer: colour as 0xRRGGBBAA, depth in 24
// bits.
struct Pixel {
    uint32_t rgba;
    uint32_t z;
};

struct TexFormat {
    uint32_t format;
    uint8_t tileWidth, tileHeight; // texels
    uint8_t tileBytes;
    uint8_t bits; // per texel; 32-bit texels split into two 16-bit planes per tile
    // The texel value a copy writes for `p`; null when copies cannot write
    // the format.
    uint32_t (*copy)(Pixel p);
};

// The format's row, or null for a number that names no format.
const TexFormat* TexFormatOf(uint32_t format);

constexpr uint32_t TileCount(uint32_t texels, uint32_t tile) { return (texels + tile - 1) / tile; }

} // namespace host_gx
