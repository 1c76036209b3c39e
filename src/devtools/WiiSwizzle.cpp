/*
 * Reorders texel images in place between row-major and tiled order. Both public calls share
 * Convert, which looks up the format's layout, checks the size and then takes the image one band
 * of tiles at a time: the band is copied to scratch and ConvertBand writes it back reordered.
 * Bands can be handled separately because no texel leaves its own. The data cache is flushed last,
 * so that the graphics chip finds the result in main memory.
 */
#include "devtools/WiiSwizzle.h"

#include <cstring>

#include "foundation/memory/GlobalAllocation.h"
#include "platform/os/OSCache.h"

namespace WiiSwizzle {
namespace {

constexpr uint32_t kScratchBytes = 8192;

struct Layout {
    uint32_t bits; // per texel; 0: not converted
    uint32_t tileWidth;
    uint32_t tileHeight;
};

// The 4, 8 and 16-bit tiles take 32 bytes each, for example 8 x 8 x 4 bits, and the 32-bit tile
// takes 64.
constexpr Layout LayoutOf(uint32_t format)
{
    switch (format) {
    case 0:
    case 8:
        return {4, 8, 8};
    case 1:
    case 2:
    case 9:
        return {8, 8, 4};
    case 3:
    case 4:
    case 5:
    case 6:
        return {format == 6 ? 32u : 16u, 4, 4};
    default:
        return {0, 0, 0};
    }
}

enum class Direction { ToTiles, ToRows };

// Moves one band between `rows` (row-major) and `tiles` (tiled).
void ConvertBand(const Layout& layout, uint32_t width, uint8_t* rows, uint8_t* tiles, Direction direction)
{
    // Convert has checked that the width is whole tiles, so the divisions are exact: 64 texels at
    // 4 bits give 32-byte rows and 4-byte tile rows.
    const uint32_t rowBytes = width * layout.bits / 8;
    const uint32_t tileRowBytes = layout.tileWidth * layout.bits / 8;
    uint8_t* tile = tiles;
    for (uint32_t tx = 0; tx < width / layout.tileWidth; ++tx) {
        if (layout.bits == 32) {
            for (uint32_t texel = 0; texel < 16; ++texel) {
                // Texel 6 of tile 1 lies in row 1, column 4 + 2, at rowBytes + 24; its two halves
                // belong at tile bytes 12 and 44.
                uint8_t* linear = rows + (texel / 4) * rowBytes + (tx * 4 + texel % 4) * 4;
                uint8_t* first = tile + texel * 2;
                uint8_t* second = tile + 32 + texel * 2;
                if (direction == Direction::ToTiles) {
                    memcpy(first, linear, 2);
                    memcpy(second, linear + 2, 2);
                } else {
                    memcpy(linear, first, 2);
                    memcpy(linear + 2, second, 2);
                }
            }
            tile += 64;
            continue;
        }
        for (uint32_t row = 0; row < layout.tileHeight; ++row) {
            uint8_t* linear = rows + row * rowBytes + tx * tileRowBytes;
            if (direction == Direction::ToTiles)
                memcpy(tile, linear, tileRowBytes);
            else
                memcpy(linear, tile, tileRowBytes);
            tile += tileRowBytes;
        }
    }
}

bool Convert(void* texels, uint32_t format, uint32_t width, uint32_t height, Direction direction)
{
    const Layout layout = LayoutOf(format);
    // An unconverted format counts as success, whatever its size.
    if (layout.bits == 0)
        return true;
    if (width == 0 || height == 0 || width % layout.tileWidth != 0 || height % layout.tileHeight != 0)
        return false;
    // Computed in 64 bits so that a huge width cannot wrap round and pass the test. At 32 bits,
    // 512 texels give 512 x 4 x 4 = 8,192 bytes, which just fits.
    const uint64_t bandBytes = uint64_t{width} * layout.tileHeight * layout.bits / 8;
    if (bandBytes > kScratchBytes)
        return false;
    auto* scratch = static_cast<uint8_t*>(mem::Mem2MemAlign(4, kScratchBytes));
    auto* image = static_cast<uint8_t*>(texels);
    for (uint32_t band = 0; band < height / layout.tileHeight; ++band) {
        uint8_t* at = image + band * bandBytes;
        // Reordering within the band itself would overwrite texels not yet moved.
        memcpy(scratch, at, bandBytes);
        // Scratch is the source both ways: it stands for the rows when making tiles and for the
        // tiles when making rows.
        if (direction == Direction::ToTiles)
            ConvertBand(layout, width, scratch, at, direction);
        else
            ConvertBand(layout, width, at, scratch, direction);
    }
    mem::Mem2Free(scratch);
    DCFlushRange(texels, static_cast<uint32_t>(bandBytes * (height / layout.tileHeight)));
    return true;
}

} // namespace

bool TEX_SwizzleTexture(void* texels, uint32_t format, uint32_t width, uint32_t height)
{
    return Convert(texels, format, width, height, Direction::ToTiles);
}

bool TEX_UnSwizzleTexture(void* texels, uint32_t format, uint32_t width, uint32_t height)
{
    return Convert(texels, format, width, height, Direction::ToRows);
}

} // namespace WiiSwizzle
