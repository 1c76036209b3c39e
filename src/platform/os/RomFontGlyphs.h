#pragma once

#include <cstdint>

// The ROM font's glyphs before expansion, written at build time from a free
// bitmap font: 16 rows of 8 pixels per character code, the leftmost pixel in
// the top bit. Codes without a glyph are blank.
extern const uint8_t kRomFontGlyphRows[256][16];
