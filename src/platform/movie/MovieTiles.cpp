/*
 * Turns a planar luma and chroma picture into tiled texels in one pass, with neighbouring texels
 * sharing a chroma sample as the layout's shifts say.
 */
#include "platform/movie/MovieTiles.h"

namespace {

// A bare cast would wrap: luma 255 with neutral chroma comes to 278, which would turn into 22.
uint8_t TexelChannel(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

} // namespace

void WriteMovieTiles(const MovieFramePool::Frame& frame, const MovieFramePool::Layout& layout, uint8_t* out)
{
    const uint32_t chromaWidth = layout.ChromaWidth();
    const uint32_t tilesPerRow = layout.width / 4;
    for (uint32_t y = 0; y < layout.height; ++y) {
        const uint8_t* luma = frame.plane[0] + y * layout.width;
        const uint32_t chromaRow = (y >> layout.chromaShiftY) * chromaWidth;
        const uint8_t* cb = frame.plane[1] + chromaRow;
        const uint8_t* cr = frame.plane[2] + chromaRow;
        // At width 8, y = 5 skips one row of two tiles and one line: 128 + 8 = 136.
        uint8_t* tileRow = out + (y / 4) * tilesPerRow * 64 + (y % 4) * 8;
        for (uint32_t x = 0; x < layout.width; ++x) {
            // Fixed point scaled by 256; the 128 rounds the later shift, so luma 235 gives 65390
            // >> 8 = 255.
            const int32_t c = 298 * (int32_t{luma[x]} - 16) + 128;
            const int32_t d = int32_t{cb[x >> layout.chromaShiftX]} - 128;
            const int32_t e = int32_t{cr[x >> layout.chromaShiftX]} - 128;
            uint8_t* texel = tileRow + (x / 4) * 64 + (x % 4) * 2;
            texel[0] = 0xFF;
            texel[1] = TexelChannel((c + 409 * e) >> 8);
            texel[32] = TexelChannel((c - 100 * d - 208 * e) >> 8);
            texel[33] = TexelChannel((c + 516 * d) >> 8);
        }
    }
}
