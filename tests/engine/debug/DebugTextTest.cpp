#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RenderStateFixture.h"
#include "engine/debug/KoDebugPrint.h"
#include "platform/ArenaPtr.h"

namespace {

using Record = KoDebugPrint::StringStruct;

// An empty queue at scale 1 with the application's half-transparent
// background, over a freshly reset chip.
class DebugTextTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        KoDebugPrint::Initialise();
        KoDebugPrint::SetWidthScale(1.0f);
        KoDebugPrint::SetHeightScale(1.0f);
        KoDebugPrint::ms_backgroundColour = {0, 0, 0, 128};
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        KoDebugPrint::Clear();
        KoDebugPrint::SetWidthScale(1.0f);
        KoDebugPrint::SetHeightScale(1.0f);
        KoDebugPrint::ms_backgroundColour = {0, 0, 0, 255};
    }

    static const Record& RecordAt(uint32_t offset)
    {
        return *reinterpret_cast<const Record*>(KoDebugPrint::ms_Buffer + offset);
    }

    std::vector<host_gx::DrawRecord> m_drawn;
};

constexpr KoDebugPrintColour kWhite{255, 255, 255, 255};

// Records start at multiples of 4 strictly past their NUL, so a text whose
// NUL ends a word still gets one more.
TEST_F(DebugTextTest, RecordsFollowEachOtherByTheirStride)
{
    struct Case {
        const char* text;
        uint32_t stride;
    };
    const Case cases[] = {{"abc", 36}, {"abcd", 36}, {"abcdefg", 40}, {"abcdefgh", 40}, {"ab", 32}};
    uint32_t expectedEnd = 0;
    for (const Case& c : cases) {
        const uint32_t start = KoDebugPrint::ms_BufferEnd;
        KoDebugPrint::Print(0.25f, 0.5f, kWhite, "%s", c.text);
        expectedEnd += c.stride;
        EXPECT_EQ(KoDebugPrint::ms_BufferEnd, expectedEnd) << c.text;
        const Record& r = RecordAt(start);
        EXPECT_EQ(r.strLen, static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(r.Text(), c.text);
        EXPECT_EQ(r.x, 0.25f);
        EXPECT_EQ(r.y, 0.5f);
    }
    KoDebugPrint::Clear();
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "next");
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 36u); // written at 0 again
}

TEST_F(DebugTextTest, ALineEndingTheBufferExactlyFitsAndThenItIsFull)
{
    KoDebugPrint::ms_BufferEnd = 16340;
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "%s", "elevenchars"); // stride 44
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 16384u);
    EXPECT_STREQ(RecordAt(16340).Text(), "elevenchars");
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "x");
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 16384u);

    KoDebugPrint::ms_BufferEnd = 16344;
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "%s", "elevenchars");
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 16344u) << "a line that does not fit is dropped whole";
}

TEST_F(DebugTextTest, EmptyTextQueuesNothingAndLongTextIsCut)
{
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "%s", "");
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 0u);
    const std::string longText(300, 'w');
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "%s", longText.c_str());
    EXPECT_EQ(RecordAt(0).strLen, 254);
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, KoDebugPrint::RecordStride(254));
}

// The background box takes the text's translucency; colours and scales are
// those at print time.
TEST_F(DebugTextTest, EachLineKeepsItsColoursAndScales)
{
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "opaque");
    KoDebugPrint::Print(0.0f, 0.0f, KoDebugPrintColour{255, 0, 0, 128}, "half");
    KoDebugPrint::SetWidthScale(2.0f);
    KoDebugPrint::SetHeightScale(3.0f);
    const uint32_t scaled = KoDebugPrint::ms_BufferEnd;
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "big");
    KoDebugPrint::SetWidthScale(1.0f);
    KoDebugPrint::SetHeightScale(1.0f);

    EXPECT_EQ(RecordAt(0).bg.a, 128);
    const Record& half = RecordAt(KoDebugPrint::RecordStride(6));
    EXPECT_EQ(half.bg.a, 64);
    EXPECT_EQ(half.fg.r, 255);
    EXPECT_EQ(half.fg.a, 128);
    EXPECT_EQ(RecordAt(scaled).scaleWidth, 2.0f);
    EXPECT_EQ(RecordAt(scaled).scaleHeight, 3.0f);
}

// Cells of an 80 x 59 grid at scale 1; larger text makes the grid coarser.
TEST_F(DebugTextTest, CellPrintingDividesTheScreenIntoAGrid)
{
    KoDebugPrint(40, 59, "A");
    EXPECT_EQ(RecordAt(0).x, 0.5f);
    EXPECT_EQ(RecordAt(0).y, 1.0f);
    EXPECT_EQ(RecordAt(0).fg.b, 255);
    EXPECT_EQ(RecordAt(0).fg.a, 255);

    KoDebugPrint::SetWidthScale(2.0f);
    KoDebugPrint::SetHeightScale(1.5f); // 39 rows
    const uint32_t second = KoDebugPrint::ms_BufferEnd;
    KoDebugPrint(10, 13, KoDebugPrintColour::stdColours[3], "%d", 7);
    EXPECT_EQ(RecordAt(second).x, 10.0f / 40.0f);
    EXPECT_EQ(RecordAt(second).y, 13.0f / 39.0f);
    EXPECT_EQ(RecordAt(second).fg.g, 255);
    EXPECT_EQ(RecordAt(second).fg.b, 0);
    EXPECT_STREQ(RecordAt(second).Text(), "7");
}

// Glyph c sits at texels ((c mod 16) x 8, (c div 16) x 8) of the font
// texture, in the chip's tiles of 8 x 4 texels.
TEST_F(DebugTextTest, TheFontTextureHoldsTheGlyphsTiled)
{
    ASSERT_NE(g_pFontTexData, nullptr);
    auto texel = [](uint32_t x, uint32_t y) {
        return g_pFontTexData[(y / 4) * 512 + (x / 8) * 32 + (y % 4) * 8 + (x % 8)];
    };
    // 'A' (0x41) at (8, 32): rows 30 78 CC CC FC CC CC 00.
    const uint8_t rowsOfA[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    // '0' (0x30) at (0, 24): rows 7C C6 CE DE F6 E6 7C 00.
    const uint8_t rowsOfZero[8] = {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00};
    for (uint32_t row = 0; row < 8; ++row) {
        for (uint32_t column = 0; column < 8; ++column) {
            const uint8_t bit = 0x80 >> column;
            EXPECT_EQ(texel(8 + column, 32 + row), (rowsOfA[row] & bit) != 0 ? 0xFF : 0x00) << row << column;
            EXPECT_EQ(texel(column, 24 + row), (rowsOfZero[row] & bit) != 0 ? 0xFF : 0x00) << row << column;
            EXPECT_EQ(texel(0xB * 8 + column, 0xD * 8 + row), 0xFF) << "0xDB is a full block";
            EXPECT_EQ(texel(0xF * 8 + column, 0xF * 8 + row), 0x00) << "0xFF is blank";
        }
    }
}

// The letter A at the middle of the screen is one quad over its glyph cell;
// characters step by the truncated cell width.
TEST_F(DebugTextTest, RenderDrawsEachCharacterAsAFontQuad)
{
    KoDebugPrint::Print(0.5f, 0.5f, kWhite, "A");
    KoDebugPrint::SetWidthScale(1.3f);
    KoDebugPrint::Print(0.0f, 0.0f, kWhite, "\xC5z");
    KoDebugPrint::Render();
    EXPECT_EQ(KoDebugPrint::ms_BufferEnd, 0u);

    ASSERT_EQ(m_drawn.size(), 2u);
    const host_gx::DrawRecord& a = m_drawn[0];
    EXPECT_EQ(a.primitive, GX_QUADS);
    EXPECT_EQ(a.format, GX_VTXFMT0);
    ASSERT_EQ(a.count, 4);
    const float quad[4][4] = {{320, 240, 8, 32}, {328, 240, 16, 32}, {328, 248, 16, 40}, {320, 248, 8, 40}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a.vertices[k].x, quad[k][0]) << k;
        EXPECT_EQ(a.vertices[k].y, quad[k][1]) << k;
        EXPECT_EQ(a.vertices[k].z, 1.0f);
        EXPECT_EQ(a.vertices[k].s, quad[k][2]) << k;
        EXPECT_EQ(a.vertices[k].t, quad[k][3]) << k;
    }
    // 0xC5 draws from the lower half of the texture; 1.3 gives 10-pixel cells.
    const host_gx::DrawRecord& wide = m_drawn[1];
    ASSERT_EQ(wide.count, 8);
    EXPECT_EQ(wide.vertices[0].s, 40.0f);
    EXPECT_EQ(wide.vertices[0].t, 96.0f);
    EXPECT_EQ(wide.vertices[1].x, 10.0f);
    EXPECT_EQ(wide.vertices[4].x, 10.0f);
    EXPECT_EQ(wide.vertices[5].x, 20.0f);

    // The font as the stage reads it: background where the glyph is empty.
    const host_gx::State& chip = Chip();
    EXPECT_EQ(chip.texMaps[GX_TEXMAP0].object.image, ToArenaAddress(g_pFontTexData));
    EXPECT_EQ(chip.texMaps[GX_TEXMAP0].object.format, GX_TF_IA4);
    EXPECT_EQ(chip.texMaps[GX_TEXMAP0].object.minFilter, GX_NEAR);
    EXPECT_EQ(chip.tevColours[GX_TEVREG0].a, 128);
    EXPECT_EQ(chip.tevColours[GX_TEVREG1].r, 255);
    EXPECT_EQ(chip.numChans, 0);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendAlpha);
}

// Even with nothing queued the screen projection is set up, but no cull
// mode is sent.
TEST_F(DebugTextTest, RenderWithNothingQueuedStillSetsTheScreenProjection)
{
    GXSetCullMode(GX_CULL_FRONT);
    Mtx scaled = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}};
    GXLoadPosMtxImm(scaled, GX_PNMTX0);
    s_CurrentProjection = PROJTYPE_3D;
    KoDebugPrint::Render();
    EXPECT_TRUE(m_drawn.empty());
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_ORTHO);
    const host_gx::State& chip = Chip();
    EXPECT_EQ(chip.projection[0], static_cast<float>(GX_ORTHOGRAPHIC));
    EXPECT_EQ(chip.cullMode, GX_CULL_FRONT);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(MatrixRow(GX_PNMTX0, row)[column], row == column ? 1.0f : 0.0f);
}

} // namespace
