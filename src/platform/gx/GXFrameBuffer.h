#pragma once

#include <cstdint>

#include "platform/gx/GXState.h"
#include "platform/gx/GXTexFormat.h"

// The embedded frame buffer: GX_EFB_MAX_WIDTH x GX_EFB_MAX_HEIGHT pixels of
// colour (0xRRGGBBAA) and 24-bit depth, all 0 at power-on. It holds what
// clearing copies left there and, with a renderer, the pixels fetched from
// it; copies and peeks read it back through these calls. A clear is kept as a record of its
// colour and depth over the whole lines of 8 x 8 blocks, or the blocks, it
// covers; pixels are written only where a clear covers part of a block.
namespace host_gx::efb {

// Sets every pixel of `area` (inside the buffer) to `colour` and `z`.
void Clear(const Rect& area, uint32_t colour, uint32_t z);

// The pixel at (x, y), inside the buffer.
Pixel Read(uint32_t x, uint32_t y);

// Pixels x .. x + count - 1 of line y (inside the buffer) into `out`.
void ReadRow(uint32_t x, uint32_t y, uint32_t count, Pixel* out);

// The colours of pixels x .. x + count - 1 of line y (inside the buffer)
// where they lie in place, as after Open: null when any of them is held by a
// clear's record instead, or none is asked for.
const uint32_t* ColourRow(uint32_t x, uint32_t y, uint32_t count);

// True, with the pixel in `*pixel`, when every pixel of `area` (inside the
// buffer, not empty) holds the same clear's record; false when any of them
// lies in a block written pixel by pixel, or records differ.
bool Uniform(const Rect& area, Pixel* pixel);

// The pixels of `area` (inside the buffer), written out of the records that
// hold them, for something that draws to overwrite in place: `*colour` and
// `*depth` point at its first pixel, lines GX_EFB_MAX_WIDTH pixels apart.
void Open(const Rect& area, uint32_t** colour, uint32_t** depth);
// As Open, for a caller that overwrites every colour of the area when
// `colourOverwritten` and every depth when `depthOverwritten`: those are
// not written out of the records first.
void OpenToOverwrite(const Rect& area, uint32_t** colour, uint32_t** depth, bool colourOverwritten,
                     bool depthOverwritten);

} // namespace host_gx::efb
