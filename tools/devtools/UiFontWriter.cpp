/*
 * Builds a bitmap font's definition and its texture in memory, as two byte vectors that must agree
 * on where each glyph lies. Both functions walk codes 0 to 255, skip those FontHasGlyph rejects
 * and give the next cell index to each of the rest, so a change to one loop needs the same change
 * in the other. Numbers are stored byte by byte, low byte first, whatever the host's byte order.
 * The definition grows by appending with its block sizes patched in afterwards, while the texture
 * is drawn into a buffer of its final size.
 */
#include "UiFontWriter.h"

#include <cstring>

#include "devtools/widgets/KoGuiSkin.h"
#include "engine/debug/KoDebugFont8x8.h"

namespace ui_font_writer {
namespace {

// Keeps only the low 8 bits, which Put16 and Put32 rely on: Put16 of 0x1234 appends 0x34, then
// 0x12.
void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v);
    Put16(out, v >> 16);
}

// Starts a block; returns where its size goes.
size_t BeginBlock(std::vector<uint8_t>& out, uint8_t type)
{
    Put8(out, type);
    Put32(out, 0);
    // An offset rather than a pointer, since later appends may move the buffer.
    return out.size() - 4;
}

void EndBlock(std::vector<uint8_t>& out, size_t sizeAt)
{
    // Counts the bytes after the size field only: the common block, five 16-bit values and five
    // bytes, gets 15.
    const auto size = static_cast<uint32_t>(out.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i)
        out[sizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
}

// The + 1 takes the terminating zero along, which ends the string in the file.
void PutText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + strlen(text) + 1); }

// Glyph cells in code order.
struct Cell {
    int x, y;
};
// `index` counts the glyphs present, not character codes, so missing codes leave no empty cells.
Cell CellOf(int index) { return {(index % kFontCellsPerRow) * kFontCellWidth, (index / kFontCellsPerRow) * kFontCellHeight}; }

// Texel (x, y) as the file stores it: B, G, R, A.
void SetTexel(std::vector<uint8_t>& out, int x, int y, uint32_t argb)
{
    // Rows follow the header without padding: with a side of 256, texel (1, 2) lies at 128 + (2 *
    // 256 + 1) * 4 = 2180. x and y must lie inside the texture.
    const size_t at = kDdsHeaderSize + (static_cast<size_t>(y) * kSkinTextureSize + static_cast<size_t>(x)) * 4;
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(argb >> (8 * i));
}

void FillSkin(std::vector<uint8_t>& out, const KoGuiSkinRect& r, uint32_t edge, uint32_t inside)
{
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // A rectangle two texels or less in width or height is all edge.
            const bool border = x == 0 || y == 0 || x == r.width - 1 || y == r.height - 1;
            // Skin rectangles count their rows from kSkinTop, so they land below the glyph area.
            SetTexel(out, r.x + x, kSkinTop + r.y + y, border ? edge : inside);
        }
    }
}

} // namespace

std::vector<uint8_t> WriteFontDefinition()
{
    std::vector<uint8_t> out = {'B', 'M', 'F', 3};
    size_t at = BeginBlock(out, 1); // info
    Put16(out, kFontLineHeight);    // fontSize
    Put8(out, 0);                   // style
    Put8(out, 0);                   // charSet
    Put16(out, 100);                // stretchH
    for (int i = 0; i < 8; ++i)     // aa, padding, spacing, outline
        Put8(out, i == 0 ? 1 : 0);
    PutText(out, "Console Mono 8x12");
    EndBlock(out, at);

    at = BeginBlock(out, 2); // common
    Put16(out, kFontLineHeight);
    Put16(out, kFontBase);
    Put16(out, kSkinTextureSize);
    Put16(out, kSkinTextureSize);
    Put16(out, 1); // pages
    for (int i = 0; i < 5; ++i)
        Put8(out, 0);
    EndBlock(out, at);

    at = BeginBlock(out, 3); // pages
    PutText(out, "uifont.dds");
    EndBlock(out, at);

    at = BeginBlock(out, 4); // chars
    int index = 0;
    for (int code = 0; code < 256; ++code) {
        if (!FontHasGlyph(code))
            continue;
        const Cell cell = CellOf(index++);
        Put32(out, static_cast<uint32_t>(code));
        Put16(out, static_cast<uint32_t>(cell.x));
        Put16(out, static_cast<uint32_t>(cell.y));
        Put16(out, kFontGlyphWidth);
        Put16(out, kFontGlyphHeight);
        Put16(out, 0);             // xoffset
        Put16(out, kFontGlyphTop); // yoffset
        Put16(out, kFontAdvance);
        Put8(out, 0); // page
        Put8(out, 15); // all channels
    }
    EndBlock(out, at);
    return out;
}

std::vector<uint8_t> WriteFontTexture()
{
    // The zero fill leaves every texel that is not drawn later fully transparent.
    std::vector<uint8_t> out(kDdsHeaderSize + kSkinTextureSize * kSkinTextureSize * 4, 0);
    // 32 words of 4 bytes fill kDdsHeaderSize exactly. The colour masks must match SetTexel's byte
    // order: blue in the lowest byte, alpha in the highest.
    const uint32_t header[32] = {
        0x20534444, // "DDS "
        124,        // header size
        0x100F,     // caps, height, width, pitch, pixel format
        kSkinTextureSize, kSkinTextureSize, kSkinTextureSize * 4, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // reserved
        32, 0x41, 0, 32,                 // pixel format: size, RGB with alpha, no four-cc, bits
        0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
        0x1000, 0, 0, 0, 0,
    };
    for (int i = 0; i < 32; ++i) {
        for (int b = 0; b < 4; ++b)
            out[static_cast<size_t>(i * 4 + b)] = static_cast<uint8_t>(header[i] >> (8 * b));
    }

    // Glyphs: set pixels opaque white, the rest clear, so the vertex colour tints them.
    int index = 0;
    for (int code = 0; code < 256; ++code) {
        if (!FontHasGlyph(code))
            continue;
        const Cell cell = CellOf(index++);
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = KoDebugFont8x8::Data[code * 8 + row];
            for (int column = 0; column < kFontGlyphWidth; ++column) {
                // Bit 7 is the leftmost column, so a row of 0x81 sets columns 0 and 7. The shift
                // needs a glyph width of at most 8.
                if ((bits >> (7 - column) & 1) != 0)
                    SetTexel(out, cell.x + column, cell.y + kFontGlyphTop + row, 0xFFFFFFFF);
            }
        }
    }

    // Skin: light frames round translucent centres, the pointer an arrow.
    for (const KoGuiSkinRect* table : {kWindowSkin, kButtonSkin, kEditboxSkin}) {
        // Each table must hold nine rectangles. Only entry 8 gets the translucent fill, with alpha
        // 0xC0, or 192 of 255; the others are opaque.
        for (int i = 0; i < 9; ++i)
            FillSkin(out, table[i], 0xFFE0E0E0, i == 8 ? 0xC0404040 : 0xFFA0A0A0);
    }
    for (const KoGuiSkinRect& r : {kCheckboxUncheckedSkin, kCheckboxCheckedSkin, kArrowDownSkin, kArrowUpSkin})
        FillSkin(out, r, 0xFFE0E0E0, 0xFF606060);
    for (int y = 0; y < kMousePointerSkin.height; ++y) {
        // The arrow widens by two texels every three rows: row 0 is a single black texel, and row
        // 6 spans columns 0 to 4, black at both ends and white between, if the pointer is wide
        // enough.
        for (int x = 0; x <= y * 2 / 3 && x < kMousePointerSkin.width; ++x)
            SetTexel(out, kMousePointerSkin.x + x, kSkinTop + kMousePointerSkin.y + y,
                     x == 0 || x == y * 2 / 3 ? 0xFF000000 : 0xFFFFFFFF);
    }
    return out;
}

} // namespace ui_font_writer
