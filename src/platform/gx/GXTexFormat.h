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

// Writes line `line` of `tiles` tiles side by side from `out` on (one tile
// width of texels from `texels` for each): each texel is the format's value
// of its pixel, packed as the format packs it.
using EncodeLine = void (*)(const Pixel* texels, uint32_t tiles, uint32_t line, uint8_t* out);

struct TexFormat {
    uint32_t format;
    uint8_t tileWidth, tileHeight; // texels
    uint8_t tileBytes;
    uint8_t bits; // per texel; 32-bit texels split into two 16-bit planes per tile
    // How a copy writes the format; null when copies cannot write it.
    EncodeLine encodeLine;
};

// The format's row, or null for a number that names no format.
const TexFormat* TexFormatOf(uint32_t format);

constexpr uint32_t TileCount(uint32_t texels, uint32_t tile) { return (texels + tile - 1) / tile; }

} // namespace host_gx
