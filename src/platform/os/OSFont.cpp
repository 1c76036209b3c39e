/*
 * Builds a texture font from one-bit glyph rows and tells where a character's cell lies in it.
 * ExpandFont writes the header, the advances and the sheets into the caller's buffer; OSInitFont
 * also keeps that pointer, which the two lookups read through. Until it has succeeded once, they
 * give an advance of 0 and no image.
 */
#include "platform/os/OSFont.h"

#include <cstring>

#include "platform/gx/GXEnum.h"
#include "platform/os/RomFontGlyphs.h"

namespace {

constexpr uint16_t kScale = 2; // the source glyphs are 8 x 16
constexpr uint16_t kCellWidth = 8 * kScale;
constexpr uint16_t kCellHeight = 16 * kScale;
constexpr uint16_t kSheetColumns = 16;
constexpr uint16_t kSheetRows = 8;
constexpr uint16_t kSheetWidth = kSheetColumns * kCellWidth;
constexpr uint16_t kSheetHeight = kSheetRows * kCellHeight;
constexpr uint16_t kCellsPerSheet = kSheetColumns * kSheetRows;
constexpr uint16_t kCodes = 256;
constexpr uint16_t kSheets = kCodes / kCellsPerSheet;
// Intensity, 4 bits a texel in 8 x 8 tiles of 32 bytes, the left texel of a
// pair in the high nibble.
constexpr uint32_t kSheetBytes = uint32_t{kSheetWidth} * kSheetHeight / 2;
constexpr uint32_t kWidthTable = sizeof(OSFontHeader);
constexpr uint32_t kFirstSheet = kWidthTable + kCodes;
// The 32-byte header and 256 advances put the first sheet at 288, a multiple of 32; two sheets of
// 32,768 bytes then end at 65,824.
static_assert(kFirstSheet % 32 == 0 && kFirstSheet + kSheets * kSheetBytes <= OS_FONT_SIZE_ANSI);

const OSFontHeader* s_pFont = nullptr;

const uint8_t* Bytes(const OSFontHeader* font) { return reinterpret_cast<const uint8_t*>(font); }

bool GlyphPixel(uint32_t code, uint32_t x, uint32_t y)
{
    // The highest bit is the leftmost pixel, and each source bit fills a 2 x 2 block: x 5, y 9
    // tests bit 0x20 of row 4.
    return (kRomFontGlyphRows[code][y / kScale] & (0x80u >> (x / kScale))) != 0;
}

void DrawSheet(uint8_t* sheet, uint32_t firstCode)
{
    constexpr uint32_t kTilesAcross = kSheetWidth / 8;
    for (uint32_t y = 0; y < kSheetHeight; ++y) {
        for (uint32_t x = 0; x < kSheetWidth; ++x) {
            const uint32_t code = firstCode + y / kCellHeight * kSheetColumns + x / kCellWidth;
            if (!GlyphPixel(code, x % kCellWidth, y % kCellHeight))
                continue;
            // Texel (19, 10) falls in tile 1 * 32 + 2 = 34, at byte 34 * 32 + 2 * 4 + 1 = 1097;
            // its odd x selects the low nibble.
            const uint32_t tile = y / 8 * kTilesAcross + x / 8;
            uint8_t& pair = sheet[tile * 32 + y % 8 * 4 + x % 8 / 2];
            pair = static_cast<uint8_t>(pair | (x % 2 == 0 ? 0xF0 : 0x0F));
        }
    }
}

int32_t AdvanceOf(uint8_t code) { return s_pFont != nullptr ? Bytes(s_pFont)[kWidthTable + code] : 0; }

} // namespace

uint16_t OSGetFontEncode() { return OS_FONT_ENCODE_ANSI; }

bool OSInitFont(OSFontHeader* fontData)
{
    if (!host_os::ExpandFont(fontData))
        return false;
    // Set only on success, so a refused buffer leaves the earlier font in use.
    s_pFont = fontData;
    return true;
}

bool host_os::ExpandFont(OSFontHeader* fontData)
{
    if (fontData == nullptr || reinterpret_cast<uintptr_t>(fontData) % 32 != 0)
        return false;
    *fontData = OSFontHeader{OS_FONT_ENCODE_ANSI, 0, kCodes - 1, kCellWidth, kCellHeight, GX_TF_I4, kSheetColumns,
                             kSheetRows, kSheetWidth, kSheetHeight, kSheets, 0, kSheetBytes, kFirstSheet};
    uint8_t* bytes = reinterpret_cast<uint8_t*>(fontData);
    for (uint32_t code = 0; code < kCodes; ++code)
        bytes[kWidthTable + code] = code == '\n' ? 0 : kCellWidth;
    // DrawSheet only sets nibbles, so old buffer contents would show up as stray pixels.
    std::memset(bytes + kFirstSheet, 0, kSheets * kSheetBytes);
    for (uint32_t sheet = 0; sheet < kSheets; ++sheet)
        DrawSheet(bytes + kFirstSheet + sheet * kSheetBytes, sheet * kCellsPerSheet);
    return true;
}

const char* OSGetFontWidth(const char* string, int32_t* width)
{
    *width = AdvanceOf(static_cast<uint8_t>(*string));
    // A terminating zero is stepped past like any other character, so the caller must stop at it.
    return string + 1;
}

const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width)
{
    const auto code = static_cast<uint8_t>(*string);
    *width = AdvanceOf(code);
    if (s_pFont == nullptr) {
        *image = nullptr;
        *x = *y = 0;
        return string + 1;
    }
    // Code 197 is cell 69 of the second sheet: column 5, row 4, thus x 80 and y 128.
    const uint32_t cell = code % kCellsPerSheet;
    *image = const_cast<uint8_t*>(Bytes(s_pFont) + s_pFont->sheetImage + code / kCellsPerSheet * s_pFont->sheetSize);
    *x = static_cast<int32_t>(cell % kSheetColumns * kCellWidth);
    *y = static_cast<int32_t>(cell / kSheetColumns * kCellHeight);
    return string + 1;
}
