#pragma once

#include <cstdint>

#include "platform/gx/GXRenderer.h"
#include "platform/gx/GXState.h"

// Frames nobody looks at are not rasterised. Whoever shows frames (the
// picture writer) answers, at every display copy, whether the frame built
// from then on is to be drawn; with no answer set every frame is.
//
// A frame that is not drawn still clears, copies and invalidates as the game
// asks, and its texture copies hold the pixels a drawn frame gives them (a
// later frame may read one long after): what the renderer would be handed
// is kept in order, and a texture copy or a peek first hands over what the
// pixels it reads depend on. Its display copy drops what is left and leaves
// the external frame buffer as it was.
namespace host_gx {

// Whether the frame that starts now, after a display copy, is to be drawn.
// Setting it drops what the frame being built kept: the rest of that frame
// is drawn, and its display copy is not exact.
using FrameWanted = bool (*)();
void SetFrameWanted(FrameWanted wanted);

// Whether the frame being built is rasterised as it is built.
bool FrameRasterised();

// Whether the last display copy holds the frame it copies (false when draws
// of that frame were not drawn).
bool LastDisplayCopyExact();

namespace unseen {

// The module's calls while a frame is not rasterised: a primitive, and a
// clearing copy's clear, kept for `renderer`.
void KeepDraw(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* vertices);
void KeepClear(const Rect& r, uint32_t rgba, uint32_t z);
// Before the pixels of `source` are read, and `bytes` bytes of texels at
// arena address `address` are written (none when `bytes` is 0): hands the
// renderer every kept draw and clear those pixels depend on, and every kept
// draw that reads those texels.
void HandOver(const Rect& source, uint32_t address, uint32_t bytes);
// Before the game's texture memory may have changed under the kept draws:
// hands them all over.
void HandOverAll();
// After a display copy and its clear.
void DisplayCopied();

} // namespace unseen

} // namespace host_gx
