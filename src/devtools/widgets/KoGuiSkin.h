#pragma once

#include <cstdint>

// The toolkit's skin: where each piece of widget art lies in the lower half
// of the 256 x 256 toolkit texture, as pixel rectangles with y counted from
// texture row 128. The asset writer paints these rectangles; KoGui turns
// them into texture coordinates once at start-up.

struct KoGuiSkinRect {
    int16_t x, y, width, height;
};

inline constexpr int kSkinTextureSize = 256;
inline constexpr int kSkinTop = 128; // texture row of skin y 0

// Nine-segment tables: top-left, top, top-right, left, right, bottom-left,
// bottom, bottom-right, centre.
inline constexpr KoGuiSkinRect kWindowSkin[9] = {{24, 3, 16, 16}, {40, 3, 2, 16},  {108, 3, 16, 16},
                                                 {24, 20, 16, 1}, {108, 20, 16, 1}, {24, 45, 16, 16},
                                                 {40, 45, 2, 16}, {108, 45, 16, 16}, {50, 20, 16, 16}};
inline constexpr KoGuiSkinRect kButtonSkin[9] = {{12, 66, 8, 8}, {16, 66, 1, 8}, {20, 66, 8, 8},
                                                 {12, 74, 8, 1}, {16, 74, 8, 1}, {12, 74, 8, 8},
                                                 {16, 74, 1, 8}, {20, 74, 8, 8}, {20, 74, 1, 1}};
inline constexpr KoGuiSkinRect kEditboxSkin[9] = {{65, 67, 8, 8},   {81, 67, 1, 8},  {116, 67, 8, 8},
                                                  {65, 76, 8, 1},   {116, 76, 8, 1}, {65, 102, 8, 8},
                                                  {81, 102, 1, 8}, {116, 102, 8, 8}, {80, 80, 8, 8}};
inline constexpr KoGuiSkinRect kCheckboxUncheckedSkin = {12, 66, 16, 16};
inline constexpr KoGuiSkinRect kCheckboxCheckedSkin = {33, 66, 16, 16};
inline constexpr KoGuiSkinRect kArrowDownSkin = {12, 88, 16, 16};
inline constexpr KoGuiSkinRect kArrowUpSkin = {33, 88, 16, 16};
// Left end, middle, right end; the last three are unused.
inline constexpr KoGuiSkinRect kSeparatorSkin[6] = {{12, 74, 8, 1}, {20, 74, 1, 1}, {16, 74, 8, 1}, {}, {}, {}};
inline constexpr KoGuiSkinRect kMousePointerSkin = {0, 0, 16, 24};

// The bitmap font the toolkit prints with: the engine's 8 x 8 debug glyphs,
// one record per character code from 32 to 255 less six codes the font
// leaves out, each in a cell of kFontCellWidth x kFontCellHeight texels, 32
// cells to a row, from the texture's top.
inline constexpr int kFontLineHeight = 12;
inline constexpr int kFontBase = 9;
inline constexpr int kFontAdvance = 7;
inline constexpr int kFontGlyphWidth = 7;
inline constexpr int kFontGlyphHeight = 8;
inline constexpr int kFontGlyphTop = 1; // yoffset: the glyph's top below the line's
inline constexpr int kFontCellWidth = 8;
inline constexpr int kFontCellHeight = 11;
inline constexpr int kFontCellsPerRow = 32;
inline constexpr int kFontGlyphCount = 218;

constexpr bool FontHasGlyph(int code)
{
    return code >= 32 && code <= 255 && code != 127 && code != 129 && code != 141 && code != 143 && code != 144 &&
           code != 157;
}
