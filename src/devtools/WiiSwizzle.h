#pragma once

#include <cstdint>

// Converts texel images between row-major order and the graphics chip's
// tiled layout, in place, one band of tile rows at a time through an
// 8,192-byte scratch block. Formats by GX number: 0 and 8 (4 bits, 8 x 8
// tiles), 1, 2 and 9 (8 bits, 8 x 4), 3, 4 and 5 (16 bits, 4 x 4), 6 (RGBA8:
// 4 x 4 tiles of 32 bytes of the texels' first two bytes, then 32 of their
// last two). Other formats are left as they are.
namespace WiiSwizzle {

// False, with the texels untouched, when the size is not whole tiles or a
// band does not fit the scratch block (wider than 512 texels at 32 bits).
bool TEX_SwizzleTexture(void* texels, uint32_t format, uint32_t width, uint32_t height);
bool TEX_UnSwizzleTexture(void* texels, uint32_t format, uint32_t width, uint32_t height);

} // namespace WiiSwizzle
