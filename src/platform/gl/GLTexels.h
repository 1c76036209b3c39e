#pragma once

#include <cstddef>
#include <cstdint>

// Texel decoding: every texture format of the graphics chip, read from its
// tiles (big-endian, as the chip reads them) into RGBA8 rows, four bytes a
// texel, red first.
namespace host_gl {

// Bytes one level of `width` x `height` texels takes in `format` (whole
// tiles); 0 for a number that names no format.
uint32_t LevelBytes(uint32_t format, uint32_t width, uint32_t height);

// Decodes one level at `src` into `rgba` (width x height x 4 bytes). False
// for a format that cannot be shown as it stands: colour-indexed texels,
// which need a palette, decode as a grey ramp of their indices.
bool DecodeLevel(uint32_t format, uint32_t width, uint32_t height, const uint8_t* src, uint8_t* rgba);

} // namespace host_gl
