// The toolkit's font, text measuring and printing, nine-segment frames and
// the texture's tiling, against the writer's own assets.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "UiFontWriter.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/WiiSwizzle.h"
#include "platform/gx/GXState.h"

namespace {

// Loads only the font definition, which is enough for looking up glyphs and measuring text. Tests
// that draw make their own KoGui and call Initialize on it. The font bytes are declared before
// m_gui, so they are destroyed after it.
class ToolkitDrawTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running without a font; in a constructor it
    // would not compile.
    void SetUp() override { ASSERT_TRUE(m_gui.LoadFontDef(m_font.data(), m_font.size())); }

    int32_t Width(char c) const
    {
        // The cast matters where char is signed: 0xA3 would otherwise turn negative. A missing
        // glyph gives -1, which no real width can be mistaken for.
        KoGuiGlyph glyph;
        return m_gui.FindGlyph(static_cast<uint8_t>(c), &glyph) != nullptr ? glyph.width : -1;
    }

    std::vector<uint8_t> m_font = ui_font_writer::WriteFontDefinition();
    KoGui m_gui;
};

TEST_F(ToolkitDrawTest, TheWrittenFontHasTheGlyphsItPromises)
{
    EXPECT_EQ(m_gui.NumFontChars(), 218);
    KoGuiGlyph glyph;
    EXPECT_NE(m_gui.FindGlyph(0xA3, &glyph), nullptr); // looked up unsigned
    EXPECT_EQ(glyph.character, 0xA3u);
    EXPECT_EQ(m_gui.FindGlyph(127, &glyph), nullptr);
    EXPECT_EQ(m_gui.FindGlyph(31, &glyph), nullptr);
}

TEST_F(ToolkitDrawTest, StringWidthAddsAdvancesAndTheLastGlyphsWidth)
{
    KoGuiGlyph a;
    ASSERT_NE(m_gui.FindGlyph('a', &a), nullptr);
    // The last character counts with its drawn width, not its advance, so spacing after it does
    // not widen the text.
    EXPECT_EQ(m_gui.StringWidth("ab"), a.xadvance + Width('b'));
    EXPECT_EQ(m_gui.StringWidth("%s", ""), 0);
    // Counts come from variables: a literal 0 would also be a null format.
    int32_t count = 0;
    EXPECT_EQ(m_gui.StringWidth(count, "abc"), 0);
    count = 1;
    EXPECT_EQ(m_gui.StringWidth(count, "abc"), Width('a'));
    // A count past the terminator stops there: the last character gives its width.
    EXPECT_EQ(m_gui.StringWidth(10, "ab"), a.xadvance + Width('b'));
    // A label with '%' measured through "%s" is measured as written.
    EXPECT_EQ(m_gui.StringWidth("%s", "5%d"), m_gui.StringWidth(3, "5%d"));
}

TEST_F(ToolkitDrawTest, CentringTakesTextAsSixteenPixelsHigh)
{
    int32_t x = 0;
    int32_t y = 0;
    m_gui.CentreTextInRect({10, 20, 100, 16}, x, y, "ab");
    // A height of 16 leaves nothing to share above and below the text, so the default inset of 4
    // applies: 20 + 4 = 24.
    EXPECT_EQ(y, 24);
    EXPECT_EQ(x, 10 + (100 - m_gui.StringWidth("ab")) / 2);
    m_gui.CentreTextInRect({10, 20, 4, 40}, x, y, "abc");
    EXPECT_EQ(x, 14); // too narrow: the default inset
    // Here the height leaves (40 - 16) / 2 = 12 above the text.
    EXPECT_EQ(y, 20 + 12);
}

// Records the quads the toolkit submits.
class SinkScope {
public:
    // The sink is global and points into this object, so the destructor must reset it, also when a
    // failed assertion leaves the test early. Tests create it after Initialize, so the records
    // start with their own drawing.
    SinkScope() { host_gx::SetDrawSink(&records); }
    ~SinkScope() { host_gx::SetDrawSink(nullptr); }
    std::vector<host_gx::DrawRecord> records;
};

TEST_F(ToolkitDrawTest, NineSegmentsKeepNegativeMiddles)
{
    KoGui gui;
    ASSERT_TRUE(gui.Initialize(false));
    SinkScope sink;
    gui.BeginRender();
    // Side segments of 16 in a width of 20 leave 20 - 32 = -12 for the middle column; 8 above and
    // below in a height of 40 leave 24.
    gui.Render9SegmentWidget(0, 0, 20, 40, 16, 8, 16, 8, KoGui::windowUVs, 0xFFFFFFFF);
    ASSERT_EQ(sink.records.size(), 9u);
    // The top middle runs from x = 16 to x = 4: drawn reversed, not clamped.
    const auto& top = sink.records[1].vertices;
    // Vertices 0 and 2 lie on opposite sides of the quad, so their order shows which way it runs.
    EXPECT_GT(top[0].x, top[2].x);
    gui.Shutdown();
}

TEST_F(ToolkitDrawTest, PrintAndSubstringsStopAtTheEnd)
{
    KoGui gui;
    ASSERT_TRUE(gui.Initialize(false));
    SinkScope sink;
    gui.BeginRender();
    const char text[] = {'a', 0x7F, 'b', 0};
    // The count of 100 runs far past the three characters, so the terminator has to end the loop.
    gui.PrintSubString(5, 6, 0x11223344, text, 0, 100);
    ASSERT_EQ(sink.records.size(), 2u); // 0x7F has no glyph and does not advance
    KoGuiGlyph a;
    gui.FindGlyph('a', &a);
    // The 640-pixel width maps to a clip range of 2, from -1 to 1, so one pixel is 2 / 640.
    const float step = 2.0f / 640.0f;
    EXPECT_NEAR(sink.records[1].vertices[0].x - sink.records[0].vertices[0].x, a.xadvance * step, 1e-5f);
    EXPECT_EQ(sink.records[0].vertices[0].colour, 0x11223344u);
    sink.records.clear();
    // The start must be checked by walking the string: going straight to index 10 would read
    // beyond the array.
    gui.PrintSubString(0, 0, 0xFFFFFFFF, text, 10, 20); // starts past the end
    gui.Print(0, 0, 0xFFFFFFFF, "%s", "");
    EXPECT_TRUE(sink.records.empty());
    gui.Shutdown();
}

TEST(ToolkitFontDefinition, DefinitionsWhoseBlocksLeaveTheDataAreRefused)
{
    const std::vector<uint8_t> font = ui_font_writer::WriteFontDefinition();
    KoGui gui;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    // Taking seven bytes off the end cuts into the last block's data, while keeping six leaves the
    // four signature bytes and two bytes of the first block's header.
    std::vector<Case> cases = {
        {"no signature", {'B', 'M', 'F', 2}},
        {"signature only", {'B', 'M', 'F', 3}},
        {"cut in the chars block", {font.begin(), font.end() - 7}},
        {"cut in a block header", {font.begin(), font.begin() + 6}},
    };
    std::vector<uint8_t> huge = font;
    // Bytes 5 to 8 hold the first block's size, low byte first, after the signature and the
    // block's type byte. It becomes 0x7FFFFFFF, which a signed 32-bit offset could not be added to
    // without overflow.
    huge[5] = huge[6] = huge[7] = 0xFF; // info block size past the data
    huge[8] = 0x7F;
    cases.push_back({"info block too large", huge});
    for (const Case& c : cases) {
        EXPECT_FALSE(gui.LoadFontDef(c.data.data(), c.data.size())) << c.what;
        // A refused definition leaves no characters behind, even when the damage is in a late
        // block.
        EXPECT_EQ(gui.NumFontChars(), 0) << c.what;
    }
    EXPECT_FALSE(gui.LoadFontDef(nullptr, 10));
    // The same object still accepts a good definition after all the refusals.
    EXPECT_TRUE(gui.LoadFontDef(font.data(), font.size()));
}

TEST(ToolkitTexture, TheWrittenTextureIsTiledAndRefusedWhenNotA256SquareArgbFile)
{
    const std::vector<uint8_t> dds = ui_font_writer::WriteFontTexture();
    std::vector<uint8_t> texels(256 * 256 * 4);
    ASSERT_TRUE(KoGui::PrepareTexture(dds.data(), dds.size(), texels.data()));
    // The pointer's first texel (0, 128) in tile order: its A, R bytes, then G, B 32 bytes on.
    const size_t tile = (128 / 4) * (256 / 4) * 64;
    // Tiles are 4 by 4 texels and 64 bytes, 64 to a row, so row 128 begins at 32 * 64 * 64 =
    // 131072.
    EXPECT_EQ(texels[tile], 0xFF);
    // The file stores each texel low byte first, so its first byte is blue, the second of the G, B
    // pair; a row is 256 * 4 = 1024 bytes.
    EXPECT_EQ(texels[tile + 32 + 1], dds[ui_font_writer::kDdsHeaderSize + 128 * 1024]);
    std::vector<uint8_t> cut(dds.begin(), dds.end() - 1);
    EXPECT_FALSE(KoGui::PrepareTexture(cut.data(), cut.size(), texels.data()));
    std::vector<uint8_t> narrow = dds;
    // Only the low byte changes: 256 is 0x0100, so the width now reads 0x0180, which is 384 and
    // still not 256.
    narrow[16] = 128; // width
    EXPECT_FALSE(KoGui::PrepareTexture(narrow.data(), narrow.size(), texels.data()));
}

// The format is the number passed to the tiling calls; bits is the size of one texel and serves to
// work out the image's bytes, so 64 by 16 at 4 bits is 512.
struct SwizzleCase {
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t bits;
};

TEST(ToolkitTexture, TilingRoundTripsInEveryFormat)
{
    const SwizzleCase cases[] = {{6, 256, 256, 32}, {0, 64, 16, 4}, {8, 16, 8, 4}, {1, 64, 8, 8},
                                 {2, 8, 4, 8},      {9, 24, 12, 8}, {3, 32, 8, 16}, {4, 4, 4, 16},
                                 {5, 128, 64, 16}};
    for (const SwizzleCase& c : cases) {
        std::vector<uint8_t> image(c.width * c.height * c.bits / 8);
        std::iota(image.begin(), image.end(), static_cast<uint8_t>(c.format));
        // The counting bytes repeat every 256, so a block moved by a multiple of 256 would go
        // unnoticed; mixing in the upper part of the index makes those stretches differ.
        for (size_t i = 0; i < image.size(); i += 7)
            image[i] ^= static_cast<uint8_t>(i >> 8);
        std::vector<uint8_t> tiled = image;
        ASSERT_TRUE(WiiSwizzle::TEX_SwizzleTexture(tiled.data(), c.format, c.width, c.height)) << c.format;
        // An image of 32 bytes is a single tile whose bytes are already in order, so tiling does
        // not change it.
        if (image.size() > 32) {
            EXPECT_NE(tiled, image) << c.format;
        }
        ASSERT_TRUE(WiiSwizzle::TEX_UnSwizzleTexture(tiled.data(), c.format, c.width, c.height)) << c.format;
        EXPECT_EQ(tiled, image) << c.format;
    }
}

TEST(ToolkitTexture, TilingPutsTheFirstTileRowsTogether)
{
    // 16-bit texels, 8 wide: the first tile holds rows 0-3 of columns 0-3.
    std::vector<uint8_t> image(8 * 4 * 2);
    std::iota(image.begin(), image.end(), 0);
    ASSERT_TRUE(WiiSwizzle::TEX_SwizzleTexture(image.data(), 4, 8, 4));
    // A row is 16 bytes, and the tile takes the first 8 of each: bytes 0-7 of row 0, then 16-23 of
    // row 1. The check covers these two of the tile's four rows.
    const std::vector<uint8_t> firstTile = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 16), firstTile);
}

TEST(ToolkitTexture, BandsTheScratchBlockCannotHoldAndPartTilesAreRefused)
{
    std::vector<uint8_t> wide(1024 * 4 * 4, 0x5A);
    const std::vector<uint8_t> before = wide;
    // Four rows of 1024 texels at 4 bytes make a band of 16384 bytes; the 256-wide image tiled
    // above needs 4096.
    EXPECT_FALSE(WiiSwizzle::TEX_SwizzleTexture(wide.data(), 6, 1024, 4));
    // This width and the height of 3 below are not multiples of 4, so they would end in part of a
    // tile.
    EXPECT_FALSE(WiiSwizzle::TEX_SwizzleTexture(wide.data(), 6, 6, 4));
    EXPECT_FALSE(WiiSwizzle::TEX_UnSwizzleTexture(wide.data(), 1, 8, 3));
    EXPECT_EQ(wide, before);
    std::vector<uint8_t> other(16, 1);
    // Format 14 reports success without moving anything, even at 2 by 2.
    EXPECT_TRUE(WiiSwizzle::TEX_SwizzleTexture(other.data(), 14, 2, 2)); // left as it is
}

} // namespace
