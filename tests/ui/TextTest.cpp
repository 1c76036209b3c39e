// Textures, fonts, text tables, string generators and text objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TTYCapture.h"
#include "UiTestSet.h"
#include "UiTextWriters.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXState.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CStringGenerator.h"
#include "ui/objects/CTextObject.h"
#include "ui/system/FontManager.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffChunkHandlers.h"
#include "ui/viff/ViffUtf.h"

namespace {

// Builds small UI sets in memory, links them and checks texture lookup, combiner set-up, font
// metrics, wrapping, UTF conversion and text objects. Sources such as Texture and TestFont become
// chunk payloads, UiFileWriter turns these into dat and rel bytes, and a UiTestSet or a direct
// LinkFile call links them. What was linked is then found by hash through the global font, scene
// and object managers or the set's own texture manager. Tests that call the loader directly set
// the shared g_viff_current_loadset first and clear it afterwards.
std::u16string U16(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

// A texture chunk as the first chunk of a set, so its images are aligned.
UiFileWriter Textures(const std::vector<UiTextureSource>& textures)
{
    UiFileWriter w;
    w.AddChunk(ChunkId("PTEX"), TexturePayload(textures, w.NextPayloadOffset()));
    return w;
}

// An 8 x 8 texture whose image formats follow its alpha type: 3 gives RGBA8, 4 gives RGB5A3 and
// other values give CMPR. Types 1 and 2 also get a separate alpha image.
UiTextureSource Texture(uint32_t hash, uint32_t alphaType)
{
    UiTextureSource t;
    t.hash = hash;
    t.alphaType = alphaType;
    t.width = t.imageWidth = 8;
    t.height = t.imageHeight = 8;
    const uint32_t format = alphaType == 3 ? GX_TF_RGBA8 : (alphaType == 4 ? GX_TF_RGB5A3 : GX_TF_CMPR);
    // GX works out the size with whole tiles counted, so 8 x 8 texels take 256 bytes as RGBA8 but
    // 32 as CMPR. The fill is arbitrary, though it differs from the alpha image's.
    t.image.assign(GXGetTexBufferSize(8, 8, format, GX_FALSE, 0), 0x11);
    if (alphaType == 1 || alphaType == 2)
        t.alpha.assign(GXGetTexBufferSize(8, 8, alphaType == 1 ? GX_TF_CMPR : GX_TF_I4, GX_FALSE, 0), 0x22);
    return t;
}

// Looks textures up by hash when a hash is repeated within one chunk and again in a second chunk.
// Types tell the entries apart: hash 7 comes with types 3 and 4, and reading 3 shows that the
// first one was found.
TEST(TextureTest, EntriesFollowTheirChunkAndTheFirstOfAHashWins)
{
    // A texture chunk with no entries must link too, and stay linked beside the other set until
    // the test ends.
    UiTestSet empty(Textures({}));
    auto first = std::make_unique<UiTestSet>(Textures({Texture(7, 3), Texture(7, 4), Texture(8, 4)}));
    WiiTextureManager& textures = first->Set()->m_TextureManager;
    ASSERT_NE(textures.GetTexture(7), nullptr);
    EXPECT_EQ(textures.GetTexture(7)->m_pTextureData->AlphaType, 3u);
    EXPECT_EQ(textures.GetTexture(9), nullptr);
    // A second chunk of the same set with hash 8 adds nothing and, unlinked,
    // takes nothing of the first chunk's.
    UiFileWriter second = Textures({Texture(8, 3)});
    std::vector<uint8_t> dat = second.Dat();
    std::vector<uint8_t> rel = second.Rel();
    auto* d = new char[dat.size()];
    auto* r = new char[rel.size()];
    std::memcpy(d, dat.data(), dat.size());
    std::memcpy(r, rel.data(), rel.size());
    // The link adds textures to the current load set, so this has to point at the first set before
    // LinkFile runs. Otherwise the second chunk would not meet the existing hash 8.
    g_viff_current_loadset = first->Set();
    g_activeTTYOutputTypes = 0;
    ASSERT_TRUE(g_viff_loader.LinkFile({d, static_cast<int32_t>(dat.size())}, {r, static_cast<int32_t>(rel.size())}, "second"));
    // Unlinked while its bytes are still allocated, since the loader works on these buffers in
    // place. They are deleted only afterwards.
    g_viff_loader.UnlinkFile({d, static_cast<int32_t>(dat.size())});
    g_viff_current_loadset = nullptr;
    delete[] d;
    delete[] r;
    ASSERT_NE(textures.GetTexture(8), nullptr);
    // Type 4 belongs to the first chunk and type 3 to the second, so reading 4 here shows that the
    // original entry survived both the link and the unlink.
    EXPECT_EQ(textures.GetTexture(8)->m_pTextureData->AlphaType, 4u);
    first.reset(); // unlinking frees every entry once (the sanitizer build checks)
}

// Applies one texture of each alpha type and reads back what reached the host's GX state: texture
// maps, number of combiner stages and their inputs.
TEST(TextureTest, AlphaTypesChooseTheImagesAndCombiners)
{
    // GX requires its FIFO to be aligned to 32 bytes.
    alignas(32) static uint8_t fifo[64 * 1024];
    GXInit(fifo, sizeof fifo);
    UiTestSet set(Textures({Texture(1, 1), Texture(2, 2), Texture(3, 3), Texture(4, 4), Texture(5, 5)}));
    // What a texture should set up. An alphaFormat of 0 goes with a single stage, where no second
    // map is checked.
    struct Case {
        uint32_t hash;
        uint8_t stages;
        uint32_t colourFormat;
        uint32_t alphaFormat;
    };
    const Case cases[] = {{1, 2, GX_TF_CMPR, GX_TF_CMPR},
                          {2, 2, GX_TF_CMPR, GX_TF_I4},
                          {3, 1, GX_TF_RGBA8, 0},
                          {4, 1, GX_TF_RGB5A3, 0},
                          {5, 1, GX_TF_CMPR, 0}}; // an unknown type reads as 0
    for (const Case& c : cases) {
        const WiiTextureEntry* entry = set.Set()->m_TextureManager.GetTexture(c.hash);
        ASSERT_NE(entry, nullptr);
        // SetTexture writes the global GX state, so the checks for one texture must come before
        // the next turn overwrites it.
        entry->SetTexture();
        const host_gx::State& gx = host_gx::GetState();
        EXPECT_EQ(gx.numTevStages, c.stages) << c.hash;
        EXPECT_EQ(gx.numTexGens, 1) << c.hash;
        EXPECT_EQ(gx.texMaps[0].object.format, c.colourFormat) << c.hash;
        EXPECT_EQ(gx.texMaps[0].object.image, entry->m_pTextureData->Image.Address()) << c.hash;
        EXPECT_EQ(gx.tevStages[0].colourIn.b, GX_CC_TEXC) << c.hash;
        EXPECT_EQ(gx.tevStages[0].texSwap, GX_TEV_SWAP0) << c.hash;
        // Types 1 and 2 take a second stage for their separate alpha image, which lies AlphaOffset
        // bytes after the colour image in the same data.
        if (c.stages == 2) {
            EXPECT_EQ(gx.texMaps[1].object.format, c.alphaFormat) << c.hash;
            EXPECT_EQ(gx.texMaps[1].object.image,
                      entry->m_pTextureData->Image.Address() + entry->m_pTextureData->AlphaOffset) << c.hash;
            EXPECT_EQ(gx.tevStages[1].map, GX_TEXMAP1) << c.hash;
            EXPECT_EQ(gx.tevStages[1].texSwap, GX_TEV_SWAP1) << c.hash; // the alpha image's green
            // The second stage passes the first one's colour through unchanged and contributes
            // just the alpha it samples from map 1.
            EXPECT_EQ(gx.tevStages[1].colourIn.b, GX_CC_CPREV) << c.hash;
            EXPECT_EQ(gx.tevStages[1].alphaIn.b, GX_CA_TEXA) << c.hash;
        }
    }
}

// A font with letters of known advances and two kerning pairs.
UiFontSource TestFont(uint32_t hash, bool fallback)
{
    UiFontSource font;
    font.hash = hash;
    font.textureHash = Hash("sheet");
    // The advance is stored as postshift, apart from the width w. The tests measure text by the
    // advance, so these numbers are the ones to add up.
    auto glyph = [](char16_t code, int16_t advance, uint16_t w) {
        UiGlyphSource g;
        g.code = code;
        g.w = w;
        g.postshift = advance;
        return g;
    };
    // The order matters to a later test, which changes the letter A through index 1.
    font.glyphs = {glyph(' ', 4, 4), glyph('A', 8, 8), glyph('B', 8, 8), glyph('C', 7, 7), glyph('V', 6, 6)};
    if (fallback)
        font.glyphs.push_back(glyph(0xFFFF, 9, 9));
    // The key holds the later letter in its upper 16 bits and the one before it in the lower 16.
    // This entry therefore pulls a V that follows an A two units left, and the next pulls a C
    // after a B by one.
    font.kerning[uint32_t{'V'} << 16 | 'A'] = -2;
    font.kerning[uint32_t{'C'} << 16 | 'B'] = -1;
    return font;
}

// The sample font's sheet, every glyph solid: each glyph box is ringed by
// transparent texels inside the sheet, so a quad that samples half a texel
// past its glyph never picks up a neighbour.
TEST(SampleFontTest, EveryGlyphHasATransparentRingInsideTheSheet)
{
    UiGlyphBitmaps solid;
    // Codes 32 to 126 are 95 glyphs, and 0xFFFF, the fallback code, makes the 96 expected below.
    // Each row of 0xFF00 sets its upper eight bits, so a glyph has no gaps of its own that could
    // pass for the ring.
    for (uint32_t code = 32; code <= 126; ++code)
        solid[code] = std::vector<uint16_t>(kHexGlyphHeight, 0xFF00);
    solid[0xFFFF] = std::vector<uint16_t>(kHexGlyphHeight, 0xFF00);
    const auto [font, sheet] = MakeSheetFont(Hash("font"), Hash("sheet"), solid);
    // RGBA8 tiles of 4 x 4: 16 alpha-red pairs, then 16 green-blue pairs.
    auto alpha = [&, &sheet = sheet](int x, int y) {
        // Finds the 64-byte tile, then the texel's pair within its first half, where alpha is the
        // first byte. For x = 5, y = 2 the tile is 1 and the byte is 64 + (2 * 4 + 1) * 2 = 82.
        const int tile = (y / 4) * (sheet.imageWidth / 4) + x / 4;
        return sheet.image[static_cast<size_t>(tile * 64 + ((y % 4) * 4 + x % 4) * 2)];
    };
    ASSERT_EQ(font.glyphs.size(), 96u);
    for (const UiGlyphSource& g : font.glyphs) {
        SCOPED_TRACE(g.code);
        // The ring is one texel outside the glyph box. As g.x + g.w is already the first column
        // past the glyph, right and bottom need no further 1 added.
        const int left = g.x - 1, top = g.y - 1, right = g.x + g.w, bottom = g.y + g.h;
        // These stop the test before alpha is asked for a texel outside the sheet, which would
        // index beyond the image or land in another tile.
        ASSERT_GE(left, 0);
        ASSERT_GE(top, 0);
        ASSERT_LT(right, sheet.imageWidth);
        ASSERT_LT(bottom, sheet.imageHeight);
        for (int x = left; x <= right; ++x)
            EXPECT_TRUE(alpha(x, top) == 0 && alpha(x, bottom) == 0) << x;
        for (int y = top; y <= bottom; ++y)
            EXPECT_TRUE(alpha(left, y) == 0 && alpha(right, y) == 0) << y;
        // Without this a sheet that was transparent throughout would pass the ring checks. The
        // space is exempt.
        if (g.code != 32) {
            EXPECT_EQ(alpha(g.x, g.y), 0xFF);
        }
    }
}

// Links two fonts with the same letters and kerning, one with the fallback glyph and one without,
// so that a test can compare how a missing letter is treated.
class FontTest : public ::testing::Test {
protected:
    static UiFileWriter Fonts(std::vector<UiFontSource> fonts)
    {
        UiFileWriter w;
        w.AddChunk(ChunkId("FONT"), FontPayload(std::move(fonts)));
        return w;
    }
    FontTest() : m_set(Fonts({TestFont(Hash("with"), true), TestFont(Hash("without"), false)})) {}

    // Asks the manager anew on each call, so the result is the font that is visible at that
    // moment. The test that hides one font behind another depends on this.
    const Viff::Font::TableEntry* Font(const char* name) { return g_font_manager.FindFont(Hash(name)); }

    UiTestSet m_set;
};

// Covers lookups that miss as well as those that hit: a missing letter gives the 0xFFFF glyph if
// the font has one and null if not, a null font gives null, and an unlisted kerning pair gives 0.
TEST_F(FontTest, GlyphsFallBackAndKerningIsKeyedSecondFirst)
{
    ASSERT_NE(Font("with"), nullptr);
    EXPECT_EQ(g_font_manager.GetCharacter(Font("with"), 'C')->postshift, 7);
    EXPECT_EQ(g_font_manager.GetCharacter(Font("with"), 0x00E9)->char_code, 0xFFFF);
    EXPECT_EQ(g_font_manager.GetCharacter(Font("without"), 0x00E9), nullptr);
    EXPECT_EQ(g_font_manager.GetCharacter(nullptr, 'A'), nullptr);
    EXPECT_EQ(g_font_manager.GetKerning(Font("with"), 'V', 'A'), -2);
    EXPECT_EQ(g_font_manager.GetKerning(Font("with"), 'A', 'V'), 0);
    EXPECT_EQ(g_font_manager.FindFont(Hash("nothing")), nullptr);
}

// Checks the two measuring calls by hand-added sums. GetStringPixelLength stops at the line break,
// so AB counts 8 + 8 = 16, while GetMaxStringPixelLength returns the widest line.
TEST_F(FontTest, LineWidthsCountAdvancesKerningAndWeightlessCodes)
{
    const Viff::Font::TableEntry* font = Font("without");
    EXPECT_EQ(g_font_manager.GetStringPixelLength(font, U16("AB\nCCC").c_str()), 16);
    // The pair (C after B) spans the line break and counts on the second line.
    EXPECT_EQ(g_font_manager.GetMaxStringPixelLength(font, U16("AB\nCCC").c_str()), 21 - 1);
    EXPECT_EQ(g_font_manager.GetMaxStringPixelLength(font, U16("AV\nC").c_str()), 12); // V after A: -2
    // These control codes have no width, and in the next check one between two letters adds
    // nothing to their 8 + 8.
    EXPECT_EQ(g_font_manager.GetStringPixelLength(font, U16("\x01\x02\x07").c_str()), 0);
    EXPECT_EQ(g_font_manager.GetStringPixelLength(font, U16("A\x03""A").c_str()), 16);
    // U16 widens plain char, so where char is signed this arrives as 0xFFE9 and not 0x00E9. The
    // font has a glyph for neither, and no fallback.
    EXPECT_EQ(g_font_manager.GetStringPixelLength(font, U16("A\xe9").c_str()), 8); // no glyph: nothing
}

// A wrap replaces the space with a line break, so wrapped text keeps its length. With limit 20, AA
// and a space take 16 + 4 = 20, the next A would make 28, and the break goes to that space.
TEST_F(FontTest, WrappingBreaksAtTheLastSpaceThatFitsOrAfterALongWord)
{
    const Viff::Font::TableEntry* font = Font("without");
    struct Case {
        const char* text;
        float limit;
        const char* wrapped;
    };
    // The whole of AAA AAA is 24 + 4 + 24 = 52 wide, so a limit of 53 leaves it on one line. A
    // long word with no space after it is left unbroken, however small the limit.
    const Case cases[] = {
        {"AAA AAA", 36.0f, "AAA\nAAA"}, // the first word, the space and one letter just reach it
        {"AAA AAA", 53.0f, "AAA AAA"},
        {"AAA AAA", 10.0f, "AAA\nAAA"}, // even the first word is too long: the break follows it
        {"AAAAAAAA", 10.0f, "AAAAAAAA"},
        {"AA AA AA", 20.0f, "AA\nAA\nAA"},
    };
    for (const Case& c : cases) {
        char16_t target[64];
        g_font_manager.ProcessWordWrap(font, U16(c.text).c_str(), target, 64, c.limit, 1.0f);
        EXPECT_EQ(std::u16string(target), U16(c.wrapped)) << c.text << " " << c.limit;
    }
    // Room for four units means three letters and the terminator. The text is 64 wide against a
    // limit of 100, so wrapping plays no part in the cut.
    char16_t small[4];
    g_font_manager.ProcessWordWrap(font, U16("AAAAAAAA").c_str(), small, 4, 100.0f, 1.0f);
    EXPECT_EQ(std::u16string(small), U16("AAA")); // cut to the target's room
}

TEST_F(FontTest, TheFontLinkedLastHidesAnEarlierOneOfTheSameHash)
{
    UiFontSource other = TestFont(Hash("with"), false);
    // Index 1 is the letter A in TestFont. Its advance of 30 instead of 8 shows which of the two
    // fonts a lookup found.
    other.glyphs[1].postshift = 30;
    {
        // The inner scope unlinks this set at its end, after which the fixture's font must be
        // found again with its advance of 8.
        UiTestSet later(Fonts({other}));
        EXPECT_EQ(g_font_manager.GetCharacter(Font("with"), 'A')->postshift, 30);
        // Unregistering a header that is not in the list must leave the list as it is, with the
        // later font still in front.
        Viff::Font::Header stray{};
        g_font_manager.UnregisterFontPack(&stray); // never registered
        EXPECT_EQ(g_font_manager.GetCharacter(Font("with"), 'A')->postshift, 30);
    }
    EXPECT_EQ(g_font_manager.GetCharacter(Font("with"), 'A')->postshift, 8);
}

TEST(UtfTest, ConvertsTheBasicPlaneBothWays)
{
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    // Covers one, two and three byte forms: C3 A9 gives 3 * 64 + 0x29 = 0xE9. The last literal is
    // split because b is a hex digit and would otherwise be read as part of the escape before it.
    const Case cases[] = {{"A", u"A"}, {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"a\xE2\x82\xAC" "b", u"a\u20ACb"}};
    for (const Case& c : cases) {
        char16_t units[16];
        utf8_to_utf16(units, 16, c.utf8);
        EXPECT_EQ(std::u16string(units), c.utf16) << c.utf8;
        char bytes[16];
        utf16_to_utf8(bytes, 16, c.utf16.c_str());
        EXPECT_STREQ(bytes, c.utf8);
    }
}

// Checks that bad input costs one U+FFFD per broken sequence, with the A after it still read, and
// that both converters keep within the size they are given, terminator included.
TEST(UtfTest, MalformedInputGivesReplacementsAndNothingIsWrittenPastTheTarget)
{
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\x80" "A", u"\uFFFDA"},                  // a stray continuation
        {"\xC3" "A", u"\uFFFDA"},                  // a lead byte without its continuation
        {"\xE2\x82", u"\uFFFD"},                   // cut short by the end
        {"\xF0\x9F\x98\x80" "A", u"\uFFFDA"},      // outside the plane
        {"\xFF" "A", u"\uFFFDA"},
    };
    for (const Case& c : cases) {
        char16_t units[16];
        utf8_to_utf16(units, 16, c.utf8);
        EXPECT_EQ(std::u16string(units), c.utf16);
    }
    // The filler is not zero, so the string compared below can end only if the converter wrote the
    // terminator itself. Of three units, two hold letters.
    char16_t units[3] = {9, 9, 9};
    utf8_to_utf16(units, 3, "ABCDEF");
    EXPECT_EQ(std::u16string(units), u"AB");
    char bytes[4];
    // A takes one byte, the euro sign three and the terminator one, which is five for a room of
    // four. A character that does not fit whole is left out, not cut in the middle.
    utf16_to_utf8(bytes, 4, u"A\u20AC"); // the euro sign needs three more bytes than fit
    EXPECT_STREQ(bytes, "A");
}

// Links a set with one text object inside a group and creates its scene. The key named clear has
// alpha 0 for the drawing test, and key a holds the height 0.25 for the extent test.
class TextObjectTest : public ::testing::Test {
protected:
    TextObjectTest()
        : m_set("keyset k\nkey a frame 0 pos 0 0.25\nkey clear frame 10 rgba 255 255 255 0\n"
                "font f sheet s\n"
                "object t TEXT keys k font f string hello\n"
                "object g GROP keys k children t\n"
                "scene sc objects g\n"
                "string hello \"Hello\"\n"
                "string bye \"Bye\\nnow\"\n")
    {
        // A constructor cannot use the ASSERT macros, which return from the function. A failure
        // here lets the test go on, perhaps with a null m_text.
        EXPECT_TRUE(g_scene_manager.CreateScene(Hash("sc"), true, 0));
        m_text = g_object_manager.GetTextObject(Hash("t"));
    }
    // The scene goes first, while m_set still holds the linked data that its objects refer to.
    // Members are destroyed after this body.
    ~TextObjectTest() override { g_scene_manager.KillScene(Hash("sc")); }

    UiTestSet m_set;
    CTextObject* m_text = nullptr;
};

// A generator with a known result: five letters and a terminator, so a copy of its text needs six
// bytes.
class FixedString : public CStringGenerator {
public:
    void GenerateString(unsigned char* buffer, uint32_t size) override
    {
        std::snprintf(reinterpret_cast<char*>(buffer), size, "fixed");
    }
};

// Follows a text object from its linked data to its rendering: string and font resolved, parent
// set, and the dirty flag cleared only by a Render that draws.
TEST_F(TextObjectTest, AnObjectTakesItsFontAndStringAndIsOnlyDrawnWhenSeen)
{
    ASSERT_NE(m_text, nullptr);
    EXPECT_EQ(g_object_manager.GetTextObject(Hash("g")), nullptr); // a group, not a text
    EXPECT_STREQ(m_text->ptextobjectdata->string_ptr, "Hello");
    EXPECT_EQ(m_text->ptextobjectdata->font_ptr.get(), g_font_manager.FindFont(Hash("f")));
    EXPECT_EQ(m_text->m_pParentPtr, static_cast<CGroupObject*>(g_scene_manager.GetObject(Hash("g"))));
    EXPECT_STREQ(g_scene_manager.GetTextString(Hash("sc"), Hash("bye")), "Bye\nnow");
    EXPECT_EQ(g_scene_manager.GetTextString(Hash("none"), Hash("bye")), nullptr);
    // Set by hand so that the cleared flag afterwards can be put down to Render.
    m_text->m_bDirty = true;
    EXPECT_TRUE(m_text->Render());
    EXPECT_FALSE(m_text->m_bDirty);
    // Faded out: not drawn, still dirty.
    ASSERT_TRUE(g_scene_manager.SetToKeyframe(Hash("t"), Hash("clear"), false));
    m_text->m_bDirty = true;
    EXPECT_FALSE(m_text->Render());
    EXPECT_TRUE(m_text->m_bDirty);
}

// Walks one text object through its string sources. The order counts, as each step replaces what
// the one before it left in m_pStringGenerator.
TEST_F(TextObjectTest, GeneratorsAreOwnedOrBorrowedAndDroppedByTableStrings)
{
    // Lives on the stack and so must not be deleted by the text object. The copy made below
    // replaces it before it goes out of scope.
    FixedString borrowed;
    ASSERT_TRUE(g_scene_manager.ChangeTextObjectString(Hash("t"), &borrowed));
    EXPECT_EQ(m_text->m_pStringGenerator, &borrowed);
    EXPECT_FALSE(m_text->m_bAllocatedStringGen);
    ASSERT_TRUE(g_scene_manager.ChangeTextObjectString_Copy(Hash("t"), &borrowed));
    // The cast holds because ChangeTextObjectString_Copy stores the text in a CSizedStringGen that
    // the object owns, not in a generator of the caller's type.
    auto* copy = static_cast<CSizedStringGen*>(m_text->m_pStringGenerator);
    EXPECT_TRUE(m_text->m_bAllocatedStringGen);
    EXPECT_STREQ(reinterpret_cast<const char*>(copy->m_String), "fixed");
    EXPECT_EQ(copy->maxSize, 6);
    // The argument counts characters without the terminator, so asking for 10 gives a maxSize of
    // 11.
    CSizedStringGen* first = m_text->AllocStringGenerator(10);
    CSizedStringGen* second = m_text->AllocStringGenerator(10); // the first is deleted (sanitizer build)
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second->maxSize, 11);
    EXPECT_EQ(m_text->m_pStringGenerator, second);
    ASSERT_TRUE(g_scene_manager.ChangeTextObjectString_Copy(Hash("t"), nullptr));
    EXPECT_EQ(m_text->m_pStringGenerator, nullptr);
    // Gives the object a generator again, so that the failing change below has something it could
    // wrongly drop.
    m_text->AllocStringGenerator(3);
    EXPECT_FALSE(g_scene_manager.ChangeTextObjectString(Hash("t"), Hash("missing")));
    EXPECT_NE(m_text->m_pStringGenerator, nullptr); // nothing changes
    ASSERT_TRUE(g_scene_manager.ChangeTextObjectString(Hash("t"), Hash("bye")));
    EXPECT_EQ(m_text->m_pStringGenerator, nullptr);
    EXPECT_STREQ(m_text->ptextobjectdata->string_ptr, "Bye\nnow");
    // The third argument names the scene whose strings are searched, so a known string still fails
    // with an unknown scene.
    EXPECT_FALSE(g_scene_manager.ChangeTextObjectString(Hash("t"), Hash("hello"), Hash("no scene")));
    EXPECT_TRUE(g_scene_manager.ChangeTextObjectString(Hash("t"), Hash("hello"), Hash("sc")));
    EXPECT_FALSE(g_scene_manager.ChangeTextObjectString(Hash("g"), Hash("hello"))); // not a text
    // The call returns true for an unknown font yet keeps the old one, so its result does not tell
    // whether the font changed.
    EXPECT_TRUE(g_scene_manager.SetNewFont(Hash("t"), Hash("no font")));
    EXPECT_EQ(m_text->ptextobjectdata->font_hash, Hash("f"));
}

TEST_F(TextObjectTest, TheTextExtentCountsLinesFromTheKeyFrame)
{
    // y = 0.25 of 480, then one line of 16 units (scale 1/480 of 480) each.
    char16_t text[] = u"Bye\nnow";
    // The text has one break and so two lines: 0.25 * 480 = 120 for the position plus 2 * 16 = 32.
    // An unknown key frame gives 0 instead.
    EXPECT_FLOAT_EQ(m_text->GetStringHeightYExtent(Hash("a"), text, m_text->ptextobjectdata->font_ptr, 100.0f),
                    120.0f + 32.0f);
    EXPECT_EQ(m_text->GetStringHeightYExtent(Hash("none"), text, m_text->ptextobjectdata->font_ptr, 100.0f), 0.0f);
    // An arbitrary value that is not 0, so that a call that wrote a result would show.
    int overlap = 5;
    g_scene_manager.CalcLinesForStringAndScissor(Hash("t"), reinterpret_cast<const unsigned char*>("x"), Hash("a"),
                                                 overlap);
    EXPECT_EQ(overlap, 5); // no scissor: unchanged
    EXPECT_FALSE(g_scene_manager.DoesTextObjectFit(Hash("t"), reinterpret_cast<const unsigned char*>("x"), Hash("a")));
}

// Spoils one field of an otherwise good file in each case and expects the link to fail, to say so
// and to leave the bytes as they were.
TEST(TextChunkTest, MalformedTextureFontAndStringChunksAreRefused)
{
    using Patch = void (*)(std::vector<uint8_t>& dat);
    UiFontSource font = TestFont(Hash("f"), true);
    struct Case {
        const char* what;
        UiFileWriter writer;
        Patch patch;
    };
    auto single = [](uint32_t id, const ViffPayload& p) {
        UiFileWriter w;
        w.AddChunk(id, p);
        return w;
    };
    // Payloads start 16 bytes into the file. In texture and font chunks the first entry follows 12
    // bytes later, and a texture chunk's count is at 8 within its payload. The patches write to
    // these places, so a change of layout must be carried over here.
    const Case cases[] = {
        {"image past the chunk", Textures({Texture(1, 3)}), [](auto& d) { StoreBE16(d.data() + 16 + 12 + 12, 64); }},
        {"image misaligned", Textures({Texture(1, 3)}),
         [](auto& d) { StoreBE32(d.data() + 16 + 12 + 16, LoadBE32(d.data() + 16 + 12 + 16) + 4); }},
        {"alpha image past the chunk", Textures({Texture(1, 2)}), [](auto& d) { StoreBE32(d.data() + 16 + 12 + 28, 4096); }},
        {"texture count", Textures({Texture(1, 3)}), [](auto& d) { StoreBE32(d.data() + 16 + 8, 100); }},
        {"glyphs past the chunk", single(ChunkId("FONT"), FontPayload({font})), [](auto& d) { StoreBE16(d.data() + 16 + 12 + 4, 500); }},
        {"kerning past the chunk", single(ChunkId("FONT"), FontPayload({font})), [](auto& d) { StoreBE16(d.data() + 16 + 12 + 6, 500); }},
        {"string without its end", single(ChunkId("TEXT"), StringPayload({{1, "abc"}})),
         [](auto& d) {
             // The last four bytes hold abc and its terminator, so with them overwritten the
             // string runs to the end of the chunk.
             for (size_t i = d.size() - 4; i < d.size(); ++i)
                 d[i] = 'x';
         }},
        // An empty string whose end is the first byte of its own relocated
        // offset: relocation would write its end away.
        {"string on a relocated word", single(ChunkId("TEXT"), StringPayload({{1, "abc"}})),
         [](auto& d) {
             // The first entry's offset field, after the header and four bytes of the entry.
             // Stored in itself as a small big-endian number, it begins with a zero byte and so
             // reads as an empty string.
             constexpr uint32_t kField = sizeof(Viff::Text::Header) + 4;
             StoreBE32(d.data() + 16 + kField, kField);
         }},
    };
    RegisterViffChunkHandlers(g_viff_loader); // registered once: later calls change nothing
    RegisterViffTextureHandler(g_viff_loader);
    for (const Case& c : cases) {
        std::vector<uint8_t> dat = c.writer.Dat();
        c.patch(dat);
        // Link the patched bytes the way a loader would.
        auto* d = new char[dat.size()];
        auto* r = new char[c.writer.Rel().size()];
        std::memcpy(d, dat.data(), dat.size());
        std::memcpy(r, c.writer.Rel().data(), c.writer.Rel().size());
        // A fresh set for each case, so nothing a refused file may have added can affect the next.
        auto set = std::make_unique<ViffLoadSet>();
        g_viff_current_loadset = set.get();
        // Has to exist before LinkFile, whose message it collects.
        TTYCapture tty(tty::kSystem);
        EXPECT_FALSE(g_viff_loader.LinkFile({d, static_cast<int32_t>(dat.size())},
                                            {r, static_cast<int32_t>(c.writer.Rel().size())}, "bad"))
            << c.what;
        EXPECT_NE(tty.Take().find("refused"), std::string::npos) << c.what;
        g_viff_current_loadset = nullptr;
        // Relocation works in place, so equal bytes show that a refused file is not left half
        // relocated. No unlink follows, as nothing was linked.
        EXPECT_EQ(std::memcmp(d, dat.data(), dat.size()), 0) << c.what;
        delete[] d;
        delete[] r;
    }
}

} // namespace
