#pragma once

#include <cstdint>

#include "platform/gx/GXState.h"

// A back end that rasterises what the graphics module is sent (the host's
// OpenGL one, chosen with --video gl). The module stays the owner of the
// state, the display lists and the modelled embedded frame buffer: it hands
// the back end every primitive and every clear (of a frame nobody sees, only
// those its copies need: GXUnseenFrames.h), tells it which texture memory
// changed, and asks it for pixels before a copy or a peek reads the model.
// Without a back end (the default) nothing is rasterised.
namespace host_gx {

class Renderer {
public:
    // One primitive, drawn with state `s`: `count` vertices of `format` at
    // `vertices`, in the layout the chip reads (VertexDecoder).
    virtual void Draw(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* vertices) = 0;
    // A clearing copy set the rectangle to `rgba` (0xRRGGBBAA, as the pixel
    // format stores it) and depth `z` (24 bits).
    virtual void Clear(const Rect& r, uint32_t rgba, uint32_t z) = 0;
    // The rectangle's pixels, row by row: colour as 0xRRGGBBAA and 24-bit
    // depth (none when `depth` is null), `stride` pixels from one row to the
    // next.
    virtual void ReadPixels(const Rect& r, uint32_t* colour, uint32_t* depth, uint32_t stride) = 0;
    // A texture copy wrote `bytes` bytes of game memory at arena address
    // `address`: `source` in texel format `format`, halved when `box`, into
    // a texture of `width` x `height` texels.
    virtual void TextureCopied(uint32_t address, uint32_t bytes, const Rect& source, uint32_t format, bool box,
                               uint32_t width, uint32_t height) = 0;
    // The game told the chip that texture memory may have changed.
    virtual void TexturesInvalidated() = 0;

protected:
    ~Renderer() = default;
};

// Installs `renderer` (null: none). It is used from the next call on.
void SetRenderer(Renderer* renderer);
Renderer* GetRenderer();

} // namespace host_gx
