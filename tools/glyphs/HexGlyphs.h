#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Glyph bitmaps of a free bitmap font, by character code: 16 rows of 8 or 16
// pixels, the leftmost in the top bit. The sample fonts of the UI sets and
// the host's ROM font are drawn from them.
using GlyphBitmaps = std::map<uint32_t, std::vector<uint16_t>>;

inline constexpr uint32_t kHexGlyphWidth = 8; // a narrow glyph
inline constexpr uint32_t kHexGlyphHeight = 16;

// Reads the ".hex" form (CODE:HEXROWS a line, GNU Unifont's); false when the
// file cannot be read. Lines of another form are skipped.
bool ReadHexGlyphs(const std::string& path, GlyphBitmaps* glyphs);

// Pixel (x, y) of the narrow glyph of `code`: its bitmap's, or, for a code
// the bitmaps lack, the outline of a hollow box (the spaces stay empty).
bool HexGlyphPixel(const GlyphBitmaps& glyphs, uint32_t code, uint32_t x, uint32_t y);
