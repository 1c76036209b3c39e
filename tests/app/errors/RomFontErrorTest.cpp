#include "app/errors/RomFontError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "RecordingPlatform.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/DebugChannels.h"
#include "platform/gx/GXState.h"

namespace {

// Every glyph advances 16 pixels, a line feed 0.
constexpr int kCell = 16;

// The font expanded in a buffer of the test's, for the layout alone.
class LaidOut : public ::testing::Test {
protected:
    LaidOut()
    {
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(m_font.data()) + 31) & ~uintptr_t{31};
        EXPECT_TRUE(OSInitFont(reinterpret_cast<OSFontHeader*>(aligned)));
    }

    std::string Line(const SRomFontFormat& block, int i) const
    {
        return std::string(block.pLineStart[i], block.pLineEnd[i]);
    }

    std::vector<uint8_t> m_font = std::vector<uint8_t>(OS_FONT_SIZE_ANSI + 32);
};

TEST_F(LaidOut, LinesBreakAfterASpaceAndKeepTheirLineFeeds)
{
    struct Case {
        const char* text;
        uint16_t maxWidth;
        std::vector<std::string> lines;
        std::vector<uint16_t> widths;
    };
    const Case cases[] = {
        // The space stays in the broken line's range but not in its width.
        {"aaa bbb", 5 * kCell, {"aaa ", "bbb"}, {3 * kCell, 3 * kCell}},
        {"aaa bbb", 7 * kCell, {"aaa bbb"}, {7 * kCell}},
        // Trailing spaces never count.
        {"ab   ", 10 * kCell, {"ab   "}, {2 * kCell}},
        // The fatal message's paragraphs: the second line feed is an empty line.
        {"ab\n\ncd ef", 3 * kCell, {"ab\n", "\n", "cd ", "ef"}, {2 * kCell, 0, 2 * kCell, 2 * kCell}},
        // A word wider than the line runs past it.
        {"abcdefgh ij", 4 * kCell, {"abcdefgh ", "ij"}, {8 * kCell, 2 * kCell}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SRomFontFormat block;
        LayoutROMText(block, c.text, c.maxWidth);
        ASSERT_EQ(block.uNumLines, c.lines.size());
        uint16_t widest = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(Line(block, static_cast<int>(i)), c.lines[i]);
            EXPECT_EQ(block.uLineLens[i], c.widths[i]);
            widest = std::max(widest, c.widths[i]);
        }
        EXPECT_EQ(block.uBlockDim[0], widest);
        EXPECT_EQ(block.uBlockDim[1], 28 * c.lines.size());
        EXPECT_EQ(block.nYStep, 28);
    }
}

TEST_F(LaidOut, TenLinesAreKeptAndNoTextGivesNone)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "line " + std::to_string(i) + "\n";
    SRomFontFormat block;
    LayoutROMText(block, text.c_str(), 200);
    EXPECT_EQ(block.uNumLines, 10);
    EXPECT_EQ(Line(block, 9), "line 9\n");

    LayoutROMText(block, nullptr, 200);
    EXPECT_EQ(block.uNumLines, 0);
    EXPECT_EQ(block.uBlockDim[0], 0);
    EXPECT_EQ(block.uBlockDim[1], 28);
}

TEST(RomText, EachLanguageWithTextsHasFourAndOthersNone)
{
    for (const eLanguage language : {English, American, Dutch, French, German, Italian, Spanish}) {
        const char* const* texts = RomTextsForLanguage(language);
        ASSERT_NE(texts, nullptr) << language;
        for (uint32_t column = 0; column < eRomText_Columns; ++column)
            EXPECT_GT(std::strlen(texts[column]), 5u) << language << " " << column;
        // Only the fatal message has paragraphs, parted by an empty line.
        EXPECT_NE(std::strstr(texts[eRomText_Fatal], ".\n\n"), nullptr) << language;
        EXPECT_EQ(std::strchr(texts[eRomText_WrongDisc], '\n'), nullptr) << language;
    }
    EXPECT_STREQ(RomTextsForLanguage(French)[eRomText_WrongDisc],
                 "Veuillez ins\xE9rer le disque Kivo & VEXA Valtors Racing.");
    EXPECT_EQ(RomTextsForLanguage(Finnish), nullptr);
    EXPECT_EQ(RomTextsForLanguage(Japanese), nullptr);
}

// A platform whose screen shape the test sets.
class ShapedPlatform : public RecordingPlatform {
public:
    explicit ShapedPlatform(bool wide) { m_bIsWideScreen = wide; }
};

// Draws with the GX state and primitives recorded, on a 640 x 456 screen.
class RomFontDraw : public ::testing::Test {
protected:
    RomFontDraw()
    {
        m_savedProj = WiiRenderMode::ms_Proj;
        WiiRenderMode::ms_Proj.m_square[0] = 320.0f;
        WiiRenderMode::ms_Proj.m_square[1] = 228.0f;
        KoTempAllocInit(0x1000, 0x30000);
        host_gx::SetDrawSink(&m_draws);
    }
    ~RomFontDraw() override
    {
        host_gx::SetDrawSink(nullptr);
        ReleaseROMFont();
        g_ftROMFontFade = 0.0f;
        WiiRenderMode::ms_Proj = m_savedProj;
    }

    // Quads of the glyphs: those drawn after the box.
    std::vector<host_gx::DrawRecord> Glyphs() const { return {m_draws.begin() + 1, m_draws.end()}; }

    std::vector<host_gx::DrawRecord> m_draws;
    WiiProjectionInfo m_savedProj;
};

TEST_F(RomFontDraw, TheBoxFadesInFirstAndTheTextInTheLastThird)
{
    struct Case {
        float fade;
        uint8_t boxAlpha;
        bool text;
        GXColor last; // the constant colour left set
    };
    for (const Case& c : {Case{0.5f, 110, false, {0, 0, 0, 110}}, Case{0.66f, 145, false, {0, 0, 0, 145}},
                          Case{1.0f, 220, true, {254, 254, 254, 255}}}) {
        SCOPED_TRACE(c.fade);
        m_draws.clear();
        g_ftROMFontFade = c.fade;
        DrawROMFontError("DISC ERROR", "Please insert the disc.");
        ASSERT_FALSE(m_draws.empty());
        EXPECT_EQ(m_draws[0].count, 4);
        EXPECT_EQ(m_draws.size() > 1, c.text);
        EXPECT_EQ(host_gx::GetState().tevKColors[GX_KCOLOR0], c.last);
        if (!c.text) {
            EXPECT_EQ(host_gx::GetState().tevKColors[GX_KCOLOR0].a, c.boxAlpha);
        }
    }
}

TEST_F(RomFontDraw, TheTitleIsCentredAboveTheMessageAndANullTitleLeavesNoGap)
{
    g_ftROMFontFade = 1.0f;
    // Title 10 cells, message 4 + 3: the box is as wide as the title.
    DrawROMFontError("DISC ERROR", "abc\nde");
    const int boxWidth = 10 * kCell;
    const int total = 28 + 24 + 2 * 28;
    const int left = (640 - boxWidth) / 2;
    const int top = (456 - total) / 2;
    EXPECT_EQ(m_draws[0].vertices[0].x, left - 32);
    EXPECT_EQ(m_draws[0].vertices[0].y, top - 32);
    EXPECT_EQ(m_draws[0].vertices[2].y, top + total + 32);
    std::vector<host_gx::DrawRecord> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 10u + 4u + 2u); // the line feed draws its cell too
    EXPECT_EQ(glyphs[0].vertices[0].x, left);
    EXPECT_EQ(glyphs[0].vertices[0].y, top);
    // The message block is centred, its lines left-aligned.
    const int bodyLeft = left + (boxWidth - 3 * kCell) / 2;
    EXPECT_EQ(glyphs[10].vertices[0].x, bodyLeft);
    EXPECT_EQ(glyphs[10].vertices[0].y, top + 28 + 24);
    EXPECT_EQ(glyphs[14].vertices[0].x, bodyLeft);
    EXPECT_EQ(glyphs[14].vertices[0].y, top + 28 + 24 + 28);
    // Each glyph samples its own 16 x 32 cell of the sheet.
    EXPECT_EQ(glyphs[0].vertices[2].x - glyphs[0].vertices[0].x, kCell);
    EXPECT_EQ(glyphs[0].vertices[2].s - glyphs[0].vertices[0].s, kCell);

    m_draws.clear();
    DrawROMFontError(nullptr, "abc");
    const int nullTop = (456 - 28) / 2;
    EXPECT_EQ(m_draws[0].vertices[0].y, nullTop - 32);
    EXPECT_EQ(Glyphs()[0].vertices[0].y, nullTop);

    m_draws.clear();
    DrawROMFontError("DISC ERROR", nullptr);
    EXPECT_TRUE(m_draws.empty());
}

TEST_F(RomFontDraw, WidescreenWrapsWithinWiderMargins)
{
    g_ftROMFontFade = 0.5f;
    const std::string message = std::string(13, 'a') + " " + std::string(13, 'b'); // 27 cells
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        ShapedPlatform platform(wide);
        m_draws.clear();
        DrawROMFontError(nullptr, message.c_str());
        // 640 - 2 x 80 holds the whole line; 640 - 2 x 120 breaks it at the space.
        const int boxWidth = wide ? 13 * kCell : 27 * kCell;
        EXPECT_EQ(m_draws[0].vertices[1].x - m_draws[0].vertices[0].x, boxWidth + 64);
    }
}

TEST_F(RomFontDraw, TheFontLivesInTheFramesMemoryOrElseOnTheHeap)
{
    g_ftROMFontFade = 1.0f;
    DrawROMFontError(nullptr, "abc");
    EXPECT_EQ(g_dwFontSession, KoTempAllocGetSession());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_pExplodedFont) % 32, 0u);
    const OSFontHeader* first = g_pExplodedFont;
    DrawROMFontError(nullptr, "abc");
    EXPECT_EQ(g_pExplodedFont, first); // expanded once a session

    // The frame's memory cannot hold it: the heap does, announced.
    KoTempAllocInit(0x1000, 0x1000);
    TTYCapture capture(tty::kWii);
    DrawROMFontError(nullptr, "abc");
    EXPECT_NE(capture.Take().find("\n## InitRomFont() allocated 129K from heap!\n\n"), std::string::npos);
    EXPECT_EQ(g_dwFontSession, 0u);
    ASSERT_NE(g_pExplodedFontAlloc, nullptr);
    ReleaseROMFont();
    EXPECT_EQ(g_pExplodedFontAlloc, nullptr);
    EXPECT_EQ(g_pExplodedFont, nullptr);
}

} // namespace
