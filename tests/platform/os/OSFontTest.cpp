#include "platform/os/OSFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/gx/GXEnum.h"
#include "platform/os/RomFontGlyphs.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A 32-byte aligned buffer of the size the game gives the font.
std::unique_ptr<uint8_t, FreeDeleter> FontBuffer()
{
    return std::unique_ptr<uint8_t, FreeDeleter>(static_cast<uint8_t*>(std::aligned_alloc(32, OS_FONT_SIZE_ANSI)));
}

// Texel (x, y) of an I4 sheet: 8 x 8 tiles of 32 bytes, row by row.
int Texel(const uint8_t* sheet, const OSFontHeader& font, int x, int y)
{
    const int tile = y / 8 * (font.sheetWidth / 8) + x / 8;
    const uint8_t pair = sheet[tile * 32 + y % 8 * 4 + x % 8 / 2];
    return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

TEST(OSFont, TheExpandedFontFitsItsSizeAndRefusesAMisalignedBuffer)
{
    EXPECT_EQ(OSGetFontEncode(), OS_FONT_ENCODE_ANSI);
    auto buffer = FontBuffer();
    EXPECT_FALSE(OSInitFont(nullptr));
    EXPECT_FALSE(OSInitFont(reinterpret_cast<OSFontHeader*>(buffer.get() + 16)));
    ASSERT_TRUE(OSInitFont(reinterpret_cast<OSFontHeader*>(buffer.get())));
    const auto& font = *reinterpret_cast<const OSFontHeader*>(buffer.get());
    EXPECT_EQ(font.cellWidth, 16);
    EXPECT_EQ(font.cellHeight, 32);
    EXPECT_EQ(font.sheetFormat, GX_TF_I4);
    EXPECT_EQ(font.sheetSize, uint32_t{font.sheetWidth} * font.sheetHeight / 2);
    EXPECT_EQ(font.sheetImage % 32, 0u);
    EXPECT_EQ(font.sheetColumn * font.sheetRow * font.sheetCount, 256);
    EXPECT_LE(font.sheetImage + font.sheetCount * font.sheetSize, OS_FONT_SIZE_ANSI);
}

// Every character's cell is its glyph at twice the size; the graphic
// characters have ink, the codes the font lacks a blank cell of a whole
// advance, and a line feed advances nothing.
TEST(OSFont, EachCodeHasItsCellAndAdvance)
{
    auto buffer = FontBuffer();
    ASSERT_TRUE(OSInitFont(reinterpret_cast<OSFontHeader*>(buffer.get())));
    const auto& font = *reinterpret_cast<const OSFontHeader*>(buffer.get());
    const uint8_t* sheets = buffer.get() + font.sheetImage;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char text[2] = {static_cast<char>(code), 'x'};
        void* image = nullptr;
        int32_t x = -1, y = -1, advance = -1, measured = -1;
        EXPECT_EQ(OSGetFontTexture(text, &image, &x, &y, &advance), text + 1);
        EXPECT_EQ(OSGetFontWidth(text, &measured), text + 1);
        EXPECT_EQ(measured, advance);
        EXPECT_EQ(advance, code == '\n' ? 0 : 16);
        EXPECT_EQ(image, sheets + code / 128 * font.sheetSize);
        EXPECT_EQ(x, code % 16 * 16);
        EXPECT_EQ(y, code % 128 / 16 * 32);
        int ink = 0;
        for (int py = 0; py < 32; ++py) {
            for (int px = 0; px < 16; ++px) {
                const bool on = (kRomFontGlyphRows[code][py / 2] & (0x80 >> (px / 2))) != 0;
                const int texel = Texel(static_cast<const uint8_t*>(image), font, x + px, y + py);
                ASSERT_EQ(texel, on ? 15 : 0) << px << "," << py;
                ink += on;
            }
        }
        const bool graphic = (code > 0x20 && code < 0x7F) || (code > 0xA0 && code != 0xAD);
        EXPECT_EQ(ink > 0, graphic);
    }
}

} // namespace
