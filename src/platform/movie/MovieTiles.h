#pragma once

#include <cstdint>

#include "platform/movie/MovieFramePool.h"

// A decoded picture as the graphics chip's 32-bit texture (GX_TF_RGBA8):
// 4 x 4 texel tiles in rows, each tile 32 bytes of alpha-red pairs then 32 of
// green-blue pairs, opaque. The colours are BT.601's, studio range, as
// Theora's pictures hold them. `out` takes width x height x 4 bytes; the
// layout's width and height are multiples of 4.
void WriteMovieTiles(const MovieFramePool::Frame& frame, const MovieFramePool::Layout& layout, uint8_t* out);
