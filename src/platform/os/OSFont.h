#pragma once

#include <cstdint>

// The console's built-in font, drawn where the game cannot use its own
// fonts yet. Here it is a font of the host's: the ISO 8859-1 graphic
// characters of a free bitmap font at twice its size, one 16 x 32 cell per
// character code on intensity sheets. OSInitFont expands it into memory the
// caller gives; the other calls read the font expanded last, which must
// still be there.

// The font's expanded form begins with this header; the advance of every
// code (a byte each) follows it, then the sheets.
struct OSFontHeader {
    uint16_t fontType;    // OS_FONT_ENCODE_ANSI
    uint16_t firstChar;   // 0
    uint16_t lastChar;    // 255
    uint16_t cellWidth;   // pixels of one glyph cell
    uint16_t cellHeight;
    uint16_t sheetFormat; // GXTexFmt of the sheets
    uint16_t sheetColumn; // cells across a sheet
    uint16_t sheetRow;    // cells down a sheet
    uint16_t sheetWidth;  // pixels
    uint16_t sheetHeight;
    uint16_t sheetCount;
    uint16_t reserved;
    uint32_t sheetSize;   // bytes of one sheet
    uint32_t sheetImage;  // offset of the first sheet from the header
};
static_assert(sizeof(OSFontHeader) == 32);

enum : uint16_t {
    OS_FONT_ENCODE_ANSI = 0, // one byte a character
    OS_FONT_ENCODE_SJIS = 1, // Shift-JIS; not on this console
};

// Bytes the expanded font needs, by encoding.
inline constexpr uint32_t OS_FONT_SIZE_ANSI = 0x20120;
inline constexpr uint32_t OS_FONT_SIZE_SJIS = 0x120F00;

uint16_t OSGetFontEncode();

// Expands the font into `fontData` (OS_FONT_SIZE_ANSI bytes, 32-byte
// aligned) and makes it the font the calls below read. False, writing
// nothing, for a null or misaligned buffer.
bool OSInitFont(OSFontHeader* fontData);

// The advance in pixels of the character at `string` into `width`; returns
// the position after it. A line feed advances 0; a code without a glyph
// advances a whole blank cell.
const char* OSGetFontWidth(const char* string, int32_t* width);

// The sheet holding the character at `string`, the pixel position of its
// cell in that sheet and its advance; returns the position after it.
const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width);

namespace host_os {

// Expands the font into `fontData` as OSInitFont does, without making it the
// font the calls above read: the host's HOME menu draws from a copy in its
// own work memory, which goes when the menu does.
bool ExpandFont(OSFontHeader* fontData);

} // namespace host_os
