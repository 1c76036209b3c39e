// The UI renderer: the frame bracket, quads, scissors, text, gouraud quads and
// callbacks, read back from the chip state and the draw record.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "UiRenderTest.h"
#include "UiTestSet.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "ui/objects/CCallbackObject.h"
#include "ui/objects/CGouraudObject.h"
#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CStringGenerator.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/viff/ViffRenderer.h"
#include "TestPaths.h"

namespace {

using Vertex = host_gx::DrawnVertex;

// Screen position of a drawn vertex.
std::pair<float, float> At(const Vertex& v) { return {v.x, v.y}; }

class FrameTest : public UiRenderTest {};

// BeginFrame sets up a flat projection with depth testing and culling off, and EndFrame restores
// the state that 3D drawing relies on. The checks read both the cached values and the chip's,
// since the two must agree for later cached calls to be skipped correctly.
TEST_F(FrameTest, AFrameProjectsTheVisibleLinesAndEndFramePutsThe3DStatesBack)
{
    // Culling is turned on first, so that finding it off below proves that the frame changed it.
    RVL_SetCullModeIfChanged(GX_CULL_BACK);
    ViffRenderer::BeginFrame(0, false);
    EXPECT_EQ(Chip().projection[0], static_cast<float>(GX_ORTHOGRAPHIC));
    EXPECT_FLOAT_EQ(Chip().projection[1], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(Chip().projection[3], -2.0f / 448.0f); // 480 lines less 32 of overscan
    EXPECT_EQ(s_CurrentProjection, PROJTYPE_ORTHO);
    EXPECT_EQ(Chip().currentPosMatrix, uint32_t{GX_PNMTX0});
    // The position matrix has three rows of four floats. The diagonal entries are numbers 0, 5 and
    // 10, which is why a multiple of 5 must be 1 and the rest 0: an identity.
    for (int w = 0; w < 12; ++w)
        EXPECT_EQ(Chip().matrices[GX_PNMTX0 * 4 + w], w % 5 == 0 ? 1.0f : 0.0f) << w;
    EXPECT_EQ(RVL_PixelBlendMode, 2); // additive by source alpha until objects choose
    EXPECT_EQ(Chip().cullMode, GX_CULL_NONE);
    EXPECT_EQ(Chip().alphaCompare.comp0, GX_ALWAYS);
    EXPECT_EQ(Chip().alphaCompare.comp1, GX_ALWAYS);
    EXPECT_FALSE(Chip().z.compare);
    EXPECT_FALSE(Chip().z.update);
    EXPECT_EQ(RVL_ZMode, 7);

    ViffRenderer::EndFrame();
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    EXPECT_EQ(RVL_ZMode, 0x33);
    EXPECT_TRUE(Chip().z.compare);
    EXPECT_EQ(Chip().z.function, GX_LEQUAL);
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);
    EXPECT_EQ(Chip().alphaCompare.comp0, GX_GEQUAL);
    EXPECT_EQ(Chip().alphaCompare.ref0, 1);
    EXPECT_FALSE(Chip().zBeforeTexture);
    EXPECT_EQ(Chip().cullMode, GX_CULL_NONE); // culling stays off

    // A 50 Hz mode has no overscan; a list of its own with no render target
    // to draw into takes the frame too.
    WiiVerticalOverScan = 0;
    // With no overscan the projection covers the full height of 480. The list number passed in
    // also has to show up as the manager's current list.
    ViffRenderer::BeginFrame(0x1234, false);
    EXPECT_FLOAT_EQ(Chip().projection[3], -2.0f / 480.0f);
    EXPECT_EQ(g_scene_manager.m_uCurrentRenderList, 0x1234u);
    ViffRenderer::EndFrame();

    // Into a 256 x 128 render target, a list of its own projects the
    // target's size; the frame's lists keep the frame.
    KoRenderTarget target(0, 0, 256, 128);
    // The global now points at a local object, so it has to be set back to null before the test
    // ends.
    KoGlobalRenderState::ms_pCurrentRenderTarget = &target;
    // The same target is current in both cases and only the list differs: a list of its own takes
    // 256 × 128, while list 0 keeps the frame's 640 × 480.
    const std::pair<uint32_t, std::pair<float, float>> cases[] = {{0x1234, {256.0f, 128.0f}}, {0, {640.0f, 480.0f}}};
    for (const auto& [list, size] : cases) {
        ViffRenderer::BeginFrame(list, false);
        EXPECT_FLOAT_EQ(Chip().projection[1], 2.0f / size.first) << list;
        EXPECT_FLOAT_EQ(Chip().projection[3], -2.0f / size.second) << list;
        ViffRenderer::EndFrame();
    }
    KoGlobalRenderState::ms_pCurrentRenderTarget = nullptr;
    // The current list is shared by later rendering, so it goes back to the frame's own.
    g_scene_manager.m_uCurrentRenderList = 0;
}

// The opaque flag works by locking blend changes for the length of the frame. Objects still ask
// for their blend mode, but the request has no effect until EndFrame lifts the lock.
TEST_F(FrameTest, AnOpaqueFrameDrawsEveryBlendTypeWithoutBlendingUntilItEnds)
{
    UiTestSet set(Source("keyset k size 0.1 0.1\nkey a frame 0\n"
                         "object add TXTR keys k texture t blend 1\nobject sub TXTR keys k texture t blend 2\n"
                         "scene s objects add sub\n",
                         {Texture("t", 4, 4, 4, 4)}));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    ViffRenderer::BeginFrame(0, true);
    EXPECT_TRUE(RVL_gDisableBlendChanges);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    g_scene_manager.RenderScenes();
    // Both quads must be recorded, which shows that the lock stops the blend change and not the
    // drawing.
    EXPECT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    ViffRenderer::EndFrame();
    EXPECT_FALSE(RVL_gDisableBlendChanges);

    // A transparent frame lets each object choose: subtractive last.
    ViffRenderer::BeginFrame(0, false);
    g_scene_manager.RenderScenes();
    // The mode left behind belongs to the object drawn last. Both are on the same layer, where the
    // lower hash is drawn first: if sub hashes lower, add comes last and leaves 2, otherwise sub
    // leaves 3.
    EXPECT_EQ(RVL_PixelBlendMode, Hash("sub") < Hash("add") ? 2 : 3);
    ViffRenderer::EndFrame();

    // Disabled before the frame: the frame leaves blending and the flag alone.
    RVL_gDisableBlendChanges = true;
    ViffRenderer::BeginFrame(0, false);
    // The mode is still the opaque one that the previous EndFrame set, because the lock was
    // already on when this frame began.
    EXPECT_EQ(RVL_PixelBlendMode, kBlendOpaque);
    ViffRenderer::EndFrame();
    EXPECT_TRUE(RVL_gDisableBlendChanges);
    g_scene_manager.KillScene(Hash("s"));
}

class QuadTest : public UiRenderTest {};

// The quad starts at 0.25 × 960 = 240 and 0.5 × 720 = 360 and is 240 × 90 in size, so it ends at
// 480 and 450. The texture uses 10 × 6 texels of a 16 × 8 image, and the coordinates are divided
// by the full image size.
TEST_F(QuadTest, CornersMapToTheScreenWithTheUsedTexelsInsetByHalf)
{
    SetWindow(960.0f, 720.0f); // tool pixels × 1.5
    UiTestSet set(Source("keyset k size 0.25 0.125\nkey a frame 0 pos 0.25 0.5 rgba 255 128 0 200\n"
                         "object q TXTR keys k texture t\nscene s objects q\n",
                         {Texture("t", 10, 6, 16, 8)}));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("q"))->Render());
    ASSERT_EQ(m_drawn.size(), 1u);
    const host_gx::DrawRecord& strip = m_drawn[0];
    EXPECT_EQ(strip.primitive, GX_TRIANGLESTRIP);
    ASSERT_EQ(strip.vertices.size(), 4u);
    // Top-left, top-right, bottom-left, bottom-right.
    const float expected[4][4] = {{240, 360, 0.5f / 16, 0.5f / 8},
                                  {480, 360, 10.0f / 16, 0.5f / 8},
                                  {240, 450, 0.5f / 16, 6.0f / 8},
                                  {480, 450, 10.0f / 16, 6.0f / 8}};
    // Across, the coordinates run from texel 0.5 to 10 and are divided by 16; down, from 0.5 to 6
    // and divided by 8. The unused part of the image must not be sampled.
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = strip.vertices[i];
        EXPECT_NEAR(v.x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v.y, expected[i][1], 1e-3f) << i;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ(v.s, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v.t, expected[i][3]) << i;
    }
    // The key's colour is sent once as the material colour, not per vertex, so it is read from the
    // chip state.
    EXPECT_EQ(Chip().material[0], (GXColor{255, 128, 0, 200}));
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{0, 0, 960, 720})); // no scissor object: the clip rectangle
    g_scene_manager.KillScene(Hash("s"));
}

// An object's visibility depends on its group too: a hidden group, or one whose alpha is 0, makes
// the child's Render give false although the child's own state has not changed.
TEST_F(QuadTest, HiddenOrTransparentGroupsAndMissingTexturesDrawNothing)
{
    UiTestSet set(Source("keyset k size 0.1 0.1\nkey a frame 0\nkeyset clear\nkey a frame 0 rgba 9 9 9 0\n"
                         "object q TXTR keys k texture t blend 1\nobject none TXTR keys k texture absent\n"
                         "object g GROP keys k children q\nscene s objects g none\n",
                         {Texture("t", 4, 4, 4, 4)}));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    CObjectEntry* q = g_scene_manager.GetObject(Hash("q"));
    auto* group = static_cast<CGroupObject*>(g_scene_manager.GetObject(Hash("g")));
    EXPECT_TRUE(q->Render());
    group->m_bIsVisible = false;
    EXPECT_FALSE(q->Render());
    group->m_bIsVisible = true;
    group->m_KeyFrameState.KeyframeData.a = 0;
    EXPECT_FALSE(q->Render());
    // Only the first Render, with the group visible and opaque, may have added a quad.
    EXPECT_EQ(m_drawn.size(), 1u);

    // Without its texture the quad still sends its blend mode and scissor.
    RVL_SetPixelBlendModeCached(2);
    // An odd rectangle and a different blend mode are put in place so that the checks can see both
    // replaced, even though no quad follows.
    GXSetScissor(1, 2, 3, 4);
    EXPECT_TRUE(g_scene_manager.GetObject(Hash("none"))->Render());
    EXPECT_EQ(m_drawn.size(), 1u);
    // Object none gives no blend type of its own, and the default it sends is alpha blending.
    EXPECT_EQ(RVL_PixelBlendMode, kBlendAlpha);
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{0, 0, 640, 480}));
    g_scene_manager.KillScene(Hash("s"));
}

class ScissorTest : public UiRenderTest {};

// Scissor objects (their keys' scale is their size in fractions of the tool
// screen, over a 0.5 × 0.5 box) mapped to the screen at 1.5 and clamped into
// the 960 × 720 clip rectangle.
TEST_F(ScissorTest, RegionsAreMappedClampedAndSpannedByTwoCorners)
{
    SetWindow(960.0f, 720.0f);
    struct Case {
        const char* name;
        const char* key;
        host_gx::Rect rect;
    };
    // Worked on the 960 × 720 window: partly starts at 720, 540 and would be 480 × 360, but is cut
    // at the edges to 240 × 180. Outside starts at 1440, is pulled back to 960 and keeps no width.
    // Turned has its far corner at (240 - 360, 180 + 480) = (-120, 660), so after clamping it
    // spans 0 to 240 and 180 to 660.
    const Case cases[] = {
        {"inside", "pos 0.25 0.25 scale 0.5 0.5", {240, 180, 480, 360}},
        {"partly", "pos 0.75 0.75 scale 0.5 0.5", {720, 540, 240, 180}},
        {"outside", "pos 1.5 0.25 scale 0.5 0.5", {960, 180, 0, 360}},
        {"turned", "pos 0.25 0.25 scale 0.5 0.5 rot 1.5707964", {0, 180, 240, 480}},
        {"half", "pos 0 0 scale 0.25 0.25", {0, 0, 240, 180}},
    };
    // One scene holds a scissor and a quad for each case. The scene line is built separately from
    // the keysets and objects, because it must list every name on one line while the others need
    // several lines per case.
    std::string text = "keyset k size 0.1 0.1\nkey a frame 0\nscene s objects";
    std::string objects;
    for (const Case& c : cases) {
        text += std::string(" c") + c.name + " q" + c.name;
        objects += std::string("keyset k") + c.name + " size 0.5 0.5\nkey a frame 0 " + c.key + "\n" + "object c" +
                   c.name + " SCIS keys k" + c.name + "\nobject q" + c.name + " TXTR keys k scissor c" + c.name +
                   "\n";
    }
    UiTestSet set(Source(text + "\n" + objects));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    for (const Case& c : cases) {
        // Each case starts from a 1 × 1 scissor, so a result left over from the previous quad
        // cannot pass for its own.
        GXSetScissor(0, 0, 1, 1);
        CObjectEntry* quad = g_scene_manager.GetObject(Hash((std::string("q") + c.name).c_str()));
        ASSERT_TRUE(quad->Render()) << c.name;
        const host_gx::Rect& got = Chip().scissor;
        // The quarter turn's sine and cosine are not exact.
        EXPECT_NEAR(got.left, c.rect.left, 1.0) << c.name;
        EXPECT_NEAR(got.top, c.rect.top, 1.0) << c.name;
        EXPECT_NEAR(got.width, c.rect.width, 1.0) << c.name;
        EXPECT_NEAR(got.height, c.rect.height, 1.0) << c.name;
        // The renderer remembers which scissor object is in force, and after the draw that must be
        // the one the quad is linked to.
        EXPECT_EQ(ViffRenderer::s_pCurrentScissor, quad->m_pScissorObject);
    }
    g_scene_manager.KillScene(Hash("s"));
}

// A scissor with zero width has to give an empty rectangle at its own position, 0.5 × 640 = 320
// and 0.25 × 480 = 120. Falling back to the full clip rectangle would show everything instead of
// nothing.
TEST_F(ScissorTest, ABoxOfNoSizeClipsEverythingAndScissorsAreNeverDrawnOnLayerZero)
{
    UiTestSet set(Source("keyset k size 0.1 0.1\nkey a frame 0\nkeyset flat size 0 0.5\nkey a frame 0 pos 0.5 0.25\n"
                         "object c SCIS keys flat\nobject q TXTR keys k scissor c\nscene s objects c q\n"));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("q"))->Render());
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{320, 120, 0, 0}));
    CObjectEntry* scissor = g_scene_manager.GetObject(Hash("c"));
    // Scissors take no part in drawing, so a layer given to one is ignored and it stays on layer
    // 0.
    scissor->SetLayer(5);
    EXPECT_EQ(scissor->GetLayer(), 0);
    EXPECT_FALSE(scissor->Render());
    EXPECT_TRUE(m_drawn.empty());
    g_scene_manager.KillScene(Hash("s"));
}

// A font with glyphs of known geometry on one 32 × 16 sheet: kerning -2 for
// B after A; 'C' on a texture the set lacks; 'W' 100 units wide.
UiFontSource LayoutFont(const char* name, bool question, bool fallback)
{
    UiFontSource font;
    font.hash = Hash(name);
    font.textureHash = Hash("sheet");
    font.baselineAdder = 16;
    // The fields read here are, in order, the character, the cell's x, y, width and height, the
    // preshift, the advance and the y adjustment. The last field names a texture, and 0 there
    // means the font's own sheet.
    font.glyphs = {{'A', 0, 0, 8, 10, 1, 9, 2, 1, 0},   {'B', 8, 0, 7, 12, 0, 8, 0, 1, 0},
                   {'C', 0, 0, 8, 8, 0, 8, 0, 1, Hash("absent")},
                   {'W', 0, 0, 50, 20, 10, 100, 0, 1, 0}, {' ', 0, 0, 0, 0, 0, 4, 0, 0, 0}};
    if (question)
        font.glyphs.push_back({'?', 16, 0, 6, 10, 0, 7, 0, 1, 0});
    // The code 0xFFFF stands for the fallback glyph, which is used when neither the wanted
    // character nor a question mark is in the font.
    if (fallback)
        font.glyphs.push_back({0xFFFF, 24, 0, 5, 10, 0, 6, 0, 1, 0});
    // The kerning key holds the letter being placed in its upper 16 bits and the one before it in
    // the lower 16, so this entry affects AB but not BA.
    font.kerning[uint32_t{'B'} << 16 | 'A'] = -2;
    return font;
}

// One scene holds text objects that differ in justification, in a width limit or in their font.
// The three fonts share their letters and differ only in the substitutes for missing characters: f
// has a question mark and a fallback, noq only the fallback, none neither.
class TextDrawTest : public UiRenderTest {
protected:
    void SetUp() override
    {
        UiRenderTest::SetUp();
        m_set = std::make_unique<UiTestSet>(
            Source("keyset k size 0.5 0.1\nkey a frame 0\n"
                   "object t TEXT keys k font f\nobject squeezed TEXT keys k font f constrain 0.375\n"
                   "object centred TEXT keys k font f justify 1\nobject right TEXT keys k font f justify 2\n"
                   "object plain TEXT keys k font noq\nobject bare TEXT keys k font none\n"
                   "scene s objects t squeezed centred right plain bare\n",
                   {Texture("sheet", 32, 16, 32, 16)},
                   {LayoutFont("f", true, true), LayoutFont("noq", false, true), LayoutFont("none", false, false)}));
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    }
    void TearDown() override
    {
        // The scene is killed before its set is released, and the base fixture comes last, the
        // reverse of SetUp.
        g_scene_manager.KillScene(Hash("s"));
        m_set.reset();
        UiRenderTest::TearDown();
    }

    // Draws `text` with text object `object` (at the tool screen's origin,
    // unscaled) and gives the quads drawn.
    const std::vector<host_gx::DrawRecord>& Draw(const char* object, const char* text)
    {
        // The returned reference is to m_drawn itself, which is cleared here. A second Draw
        // therefore changes what an earlier result shows, and a test has to finish with one result
        // before asking for the next.
        m_drawn.clear();
        m_string.m_text = text;
        EXPECT_TRUE(g_scene_manager.ChangeTextObjectString(Hash(object), &m_string));
        EXPECT_TRUE(g_scene_manager.GetObject(Hash(object))->Render());
        return m_drawn;
    }

    // A string generator that hands out a fixed text. The text goes through a format of its own,
    // so a percent sign in it is printed as it is, and output longer than the buffer is cut off
    // but still terminated.
    struct Fixed : CStringGenerator {
        void GenerateString(unsigned char* buffer, uint32_t size) override
        {
            std::snprintf(reinterpret_cast<char*>(buffer), size, "%s", m_text);
        }
        // Only the pointer is kept, so the text must stay alive until the string has been
        // generated. The tests pass literals, which do.
        const char* m_text = "";
    };

    std::unique_ptr<UiTestSet> m_set;
    // The generator is a member, so its address stays good between the call that sets the string
    // and the one that renders.
    Fixed m_string;
};

// Left, top, right and bottom of a glyph quad (a strip: top-left,
// top-right, bottom-left, bottom-right).
std::array<float, 4> Box(const host_gx::DrawRecord& quad)
{
    // Vertex 0 is the top-left corner and vertex 3 the bottom-right one, and together they give
    // the whole box as long as the text is not rotated.
    return {quad.vertices[0].x, quad.vertices[0].y, quad.vertices[3].x, quad.vertices[3].y};
}

// Each glyph is placed from a running pen position. A starts at 0 + 1 and is raised by 2; its
// advance of 9 less the kerning of 2 puts B at 7, and B's cell width of 7 ends it at 14.
TEST_F(TextDrawTest, GlyphsAreKernedFromThePreviousLetterAndTextureTheirOwnCells)
{
    const auto& quads = Draw("t", "AB");
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(Box(quads[0]), (std::array<float, 4>{1, -2, 9, 8})); // preshift 1, yadjust 2
    EXPECT_EQ(Box(quads[1]), (std::array<float, 4>{7, 0, 14, 12})); // after A's advance 9, kerned -2
    // Glyph cells are sampled half a texel up and to the left, so the cell at 0 starts at -0.5.
    // For B the far corner is 8 + 7 - 0.5 = 14.5 across and 12 - 0.5 = 11.5 down.
    EXPECT_FLOAT_EQ(quads[0].vertices[0].s, -0.5f / 32);
    EXPECT_FLOAT_EQ(quads[0].vertices[0].t, -0.5f / 16);
    EXPECT_FLOAT_EQ(quads[1].vertices[3].s, 14.5f / 32);
    EXPECT_FLOAT_EQ(quads[1].vertices[3].t, 11.5f / 16);
    EXPECT_EQ(Chip().material[0], (GXColor{255, 255, 255, 255}));
}

// The width used for justification is the sum of kerned advances, not the extent of the quads: 9 -
// 2 + 8 = 15. Centring moves the line left by half of that, right justification by all of it, and
// A's preshift of 1 is added after.
TEST_F(TextDrawTest, LinesAreJustifiedFromTheOriginAndFollowTheBaseline)
{
    struct Case {
        const char* object;
        const char* text;
        float firstLeft;
        float lastTop;
    };
    const Case cases[] = {
        {"t", "AB\nB", 1.0f, 16.0f},         // the second line one baseline down
        {"centred", "AB", 1.0f - 7.5f, 0.0f}, // the line is 15 wide
        {"right", "AB", 1.0f - 15.0f, 0.0f},
        {"t", "A B", 1.0f, 0.0f}, // a space has no graphic but advances
    };
    for (const Case& c : cases) {
        const auto& quads = Draw(c.object, c.text);
        ASSERT_FALSE(quads.empty()) << c.text;
        // The first quad shows where the line begins; the last one shows which line the text ended
        // on.
        EXPECT_FLOAT_EQ(Box(quads.front())[0], c.firstLeft) << c.object << " " << c.text;
        EXPECT_FLOAT_EQ(Box(quads.back())[1], c.lastTop) << c.object << " " << c.text;
    }
    EXPECT_FLOAT_EQ(Box(Draw("t", "A B").back())[0], 13.0f); // 9 + 4, no kerning across the space
}

// The limit scales only the horizontal measures. Here the factor is 240 / 300 = 0.8, so W's
// preshift of 10 becomes 8, its width of 50 becomes 40 and its advance of 100 becomes 80, while
// the height stays 20.
TEST_F(TextDrawTest, AConstrainedLineIsSqueezedAcrossButNotDown)
{
    const auto& quads = Draw("squeezed", "WWW"); // 300 wide, limit 0.375 × 640 = 240
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(Box(quads[0]), (std::array<float, 4>{8, 0, 48, 20}));
    // The second letter starts at the squeezed advance plus the squeezed preshift, 80 + 8 = 88,
    // and is 40 wide.
    EXPECT_EQ(Box(quads[1]), (std::array<float, 4>{88, 0, 128, 20}));
    // This call refills the vector that quads refers to as well, so the three squeezed letters had
    // to be checked before it. At the full scale the second letter starts at 100 + 10 = 110.
    const auto& narrow = Draw("squeezed", "WW"); // 200: fits, not squeezed
    EXPECT_EQ(Box(narrow[1]), (std::array<float, 4>{110, 0, 160, 20}));
}

TEST_F(TextDrawTest, MissingCharactersFallBackOrAreSkippedAndAMissingTextureEndsTheString)
{
    // The two bytes are one character in UTF-8 that none of the fonts contains. The left texture
    // coordinate tells which glyph took its place: the question mark's cell starts at 16, the
    // fallback's at 24, each less half a texel.
    EXPECT_FLOAT_EQ(Draw("t", "\xC3\xA9")[0].vertices[0].s, 15.5f / 32);    // drawn as '?'
    EXPECT_FLOAT_EQ(Draw("plain", "\xC3\xA9")[0].vertices[0].s, 23.5f / 32); // no '?': the fallback itself
    // The literal is split because B is also a hexadecimal digit: written without the break, it
    // would be read as part of the escape before it.
    const auto& skipped = Draw("bare", "A\xC3\xA9" "B");
    ASSERT_EQ(skipped.size(), 2u);
    // B stands at A's plain advance of 9. Had it been kerned against A across the skipped
    // character, it would be at 7.
    EXPECT_EQ(Box(skipped[1])[0], 9.0f); // no glyph: no advance, and no kerning after it
    // C is in the font, but its texture is not in the set, and that stops the whole string. Only
    // the first A is drawn; the one after C is not.
    EXPECT_EQ(Draw("t", "ACA").size(), 1u);
    EXPECT_TRUE(Draw("t", "").empty());
}

class GouraudTest : public UiRenderTest {};

// The quad is drawn around its edge, so the four colour quadruples are sent in the order 0, 2, 3,
// 1. The group's colour then multiplies each channel: white under (255, 128, 0) becomes FF8000,
// green becomes 008000 and blue turns black, with alpha kept.
TEST_F(GouraudTest, CornersTakeTheirColoursTimesTheGroupsAndDrawAsOneQuad)
{
    // Quadruples 0 to 3: red, green, blue, white.
    UiTestSet set(Source("keyset k size 0.5 0.25 gouraud\n"
                         "key a frame 0 pos 0.25 0.5 corners 255 0 0 255 0 255 0 255 0 0 255 255 255 255 255 255\n"
                         "keyset tint\nkey a frame 0 rgba 255 128 0 255\n"
                         "object q GORD keys k layer 3\nobject inner GORD keys k\nobject g GROP keys tint children inner\n"
                         "scene s objects q g\n"));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("q"))->Render());
    ASSERT_TRUE(g_scene_manager.GetObject(Hash("inner"))->Render());
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[0].primitive, GX_QUADS);
    const std::vector<Vertex>& v = m_drawn[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // In pixels the quad starts at 0.25 × 640 = 160 and 0.5 × 480 = 240, and vertex 2 is the
    // opposite corner, 320 and 120 further on.
    EXPECT_EQ(At(v[0]), std::make_pair(160.0f, 240.0f));
    EXPECT_EQ(At(v[2]), std::make_pair(480.0f, 360.0f));
    const uint32_t plain[4] = {0xFF0000FFu, 0x0000FFFFu, 0xFFFFFFFFu, 0x00FF00FFu}; // red, blue, white, green
    const uint32_t tinted[4] = {0xFF0000FFu, 0x000000FFu, 0xFF8000FFu, 0x008000FFu};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].colour, plain[i]) << i;
        EXPECT_EQ(m_drawn[1].vertices[i].colour, tinted[i]) << i;
    }
    // The colours come from the vertices and one stage is enough, as no texture is involved. A
    // material colour left by an earlier quad must not show through.
    EXPECT_EQ(Chip().channels[0].materialSource, GX_SRC_VTX);
    EXPECT_EQ(Chip().numTevStages, 1);
    g_scene_manager.KillScene(Hash("s"));
}

// Stands in for a game's own drawing code: it is found by its id and stores what it was called
// with instead of drawing. The stored object pointer is only good while the scene lives.
class Recorder : public CVornToolCallbackClass {
public:
    explicit Recorder(uint32_t id) { m_callbackID = id; }
    bool RenderObject(uint32_t pass, const CCallbackObject* object, const PosData& corners) override
    {
        m_pass = pass;
        m_object = object;
        m_corners = corners;
        ++m_calls;
        return true;
    }
    // It starts at a value other than the expected 0, so the later check proves that the pass was
    // really handed over.
    uint32_t m_pass = 99;
    const CCallbackObject* m_object = nullptr;
    PosData m_corners{};
    int m_calls = 0;
};

// A callback object draws nothing itself. It works out its corners, colours and scissor as a
// gouraud quad would and hands the corners to the callback registered under its id.
TEST_F(GouraudTest, CallbacksGetTheCornersUnderTheGroupsKeyColour)
{
    Recorder recorder(Hash("draw"));
    // The object looks for its callback when it is made, so the recorder has to be in the tree
    // before the scene is created.
    g_scene_manager.m_callbackTree.Insert(&recorder);
    UiTestSet set(Source("keyset k size 0.5 0.25 gouraud\nkey a frame 0 pos 0.25 0.5\n"
                         "keyset tint\nkey a frame 0 rgba 255 128 0 255\n"
                         "keyset clip size 1 1\nkey a frame 0 scale 0.5 0.5\n"
                         "object c GNRC keys k id draw scissor clip\nobject late GNRC keys k id later\n"
                         "object clip SCIS keys clip\nobject g GROP keys tint children c\n"
                         "scene s objects g late clip\n"));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("s"), true, 0));
    auto* object = static_cast<CCallbackObject*>(g_scene_manager.GetObject(Hash("c")));
    ASSERT_TRUE(object->Render());
    ASSERT_EQ(recorder.m_calls, 1);
    EXPECT_EQ(recorder.m_pass, 0u);
    EXPECT_EQ(recorder.m_object, object);
    // Corner 0 is the top left and corner 2 the bottom right. They arrive already in screen
    // pixels, while the texture coordinates run from 0 to 1.
    const CVornToolCallbackClass::Vert& tl = recorder.m_corners.verts[0];
    const CVornToolCallbackClass::Vert& br = recorder.m_corners.verts[2];
    EXPECT_EQ(std::make_pair(tl.x, tl.y), std::make_pair(160.0f, 240.0f));
    EXPECT_EQ(std::make_pair(br.x, br.y), std::make_pair(480.0f, 360.0f));
    EXPECT_EQ(tl.z, 1.0f);
    EXPECT_EQ(std::make_pair(br.u, br.v), std::make_pair(1.0f, 1.0f));
    // Colours are handed over as floats from 0 to 255. The key names no corner colours, so what
    // arrives is the group's tint of 255, 128 and 0; the middle value is compared loosely because
    // of rounding.
    EXPECT_EQ(tl.r, 255.0f);
    EXPECT_NEAR(tl.g, 128.0f, 0.5f);
    EXPECT_EQ(tl.b, 0.0f);
    // The scissor object is put in force before the callback's own drawing: half the screen each
    // way, 320 × 240.
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{0, 0, 320, 240}));
    EXPECT_TRUE(m_drawn.empty()); // the game draws

    // A callback registered after the object was made is not found.
    Recorder later(Hash("later"));
    g_scene_manager.m_callbackTree.Insert(&later);
    EXPECT_TRUE(g_scene_manager.GetObject(Hash("late"))->Render());
    EXPECT_EQ(later.m_calls, 0);
    // Even with no callback to call, the object sets the scissor. It has none of its own, so the
    // full clip rectangle replaces the one left by object c.
    EXPECT_EQ(Chip().scissor, (host_gx::Rect{0, 0, 640, 480}));
    g_scene_manager.KillScene(Hash("s"));
    // Both recorders are local, and the tree refers to them, so they have to be taken out before
    // the function returns. The scene goes first because its object may still refer to the
    // callback.
    g_scene_manager.m_callbackTree.Remove(&later);
    g_scene_manager.m_callbackTree.Remove(&recorder);
}

std::string ErrorSetSource()
{
    // Reads the set's source text from the source tree. If the file cannot be opened, the result
    // is an empty string and the failure appears later, when a scene cannot be created.
    std::ifstream file(std::string(KART_SOURCE_DIR) + "/content/ui/Wii_error_popup/Wii_error_popup.ui");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The error screens set one message into a pair of text objects: the pair
// must draw it at one place, not twice on different lines.
TEST_F(UiRenderTest, EachErrorScenesTextPairDrawsItsMessageAtOnePlace)
{
    UiTestSet set(ErrorSetSource());
    struct Pair {
        uint32_t scene, group, first, second;
    };
    // Each row gives a scene, the group to animate and the two text objects. Two scenes appear
    // twice because they hold two pairs each; they are created afresh for every row, so one pair's
    // text does not add to the other's count.
    const Pair pairs[] = {
        {0xE82AA498, 0x2DFBEA13, 0xE7D286E0, 0xF0F9DCB1}, // the fatal error over the HOME menu
        {0x46A8A68A, 0x1FC4BC85, 0x561C8992, 0x3E58D891}, // disc errors
        {0x764F3708, 0x994035A8, 0xED27454F, 0x3EF8EFA8}, // a controller's warning
        {0x764F3708, 0x994035A8, 0xDF21ED5B, 0xBF99B143}, // its player
        {0x608BD3DD, 0xDB45F487, 0x9F02B707, 0x93243F35}, // a new extension's player
        {0x608BD3DD, 0xDB45F487, 0x9D09DF5B, 0xDCE64C36}, // its request
    };
    // The textured quads drawn, by where each starts.
    auto draw = [this] {
        // The drawing order is brought up to date before each frame, since the scene has just been
        // created and the text changed.
        g_scene_manager.UpdateScenesSort();
        m_drawn.clear();
        ViffRenderer::BeginFrame(0, false);
        g_scene_manager.RenderScenes();
        ViffRenderer::EndFrame();
        // The quads are counted by their exact starting point. Exact comparison of floats works
        // here because both frames compute the positions from the same values.
        std::map<std::pair<float, float>, int> at;
        // Pictures and glyphs are drawn as strips and gouraud quads as another primitive, so this
        // filter leaves out the coloured backgrounds.
        for (const host_gx::DrawRecord& r : m_drawn)
            if (r.primitive == GX_TRIANGLESTRIP)
                ++at[At(r.vertices[0])];
        return at;
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.first);
        ASSERT_TRUE(g_scene_manager.CreateScene(p.scene, true, 0));
        g_scene_manager.PlayObjectAnimByHash(p.group, Hash("ANIM_ON_START"), Hash("ANIM_ON_END"), LINEAR_PLAYBACK,
                                             true);
        // The start animation is given 25 updates to bring the group in before anything is
        // measured. Both frames are drawn after that with no update between them, so the positions
        // cannot move.
        for (int step = 0; step < 25; ++step)
            g_scene_manager.UpdateScenes();
        // Both objects get the same string hash, one after the other, so the first frame shows the
        // message from one object and the second from both.
        ASSERT_TRUE(g_scene_manager.ChangeTextObjectString(p.first, 0xE2705CA1u, p.scene));
        const auto one = draw();
        ASSERT_TRUE(g_scene_manager.ChangeTextObjectString(p.second, 0xE2705CA1u, p.scene));
        const auto both = draw();
        // The second object's glyphs go over the first's: more quads, and
        // none at a new place.
        size_t oneCount = 0, bothCount = 0;
        for (const auto& entry : one)
            oneCount += static_cast<size_t>(entry.second);
        for (const auto& entry : both)
            bothCount += static_cast<size_t>(entry.second);
        // Spaces draw no quad, so the text is written without them: at least 22 more quads show
        // that the second object really drew. Without this check, a second object that stayed
        // empty would pass the position test below.
        EXPECT_GE(bothCount, oneCount + std::string("Readingthediscagain...").size());
        // Each position of the second frame must already occur in the first. A message placed on
        // another line by the second object would add new starting points and fail here.
        for (const auto& [position, count] : both)
            EXPECT_EQ(one.count(position), 1u) << position.first << ", " << position.second;
        g_scene_manager.KillScene(p.scene);
    }
}

// The error screens' set as the disc builder makes it.
TEST_F(UiRenderTest, TheFatalErrorSceneDrawsItsBackdropPictureAndText)
{
    // The set is declared here and filled by the helper, so it outlives the checks and the killing
    // of the scene at the end.
    std::unique_ptr<UiTestSet> set;
    DrawErrorScene(set);

    // The checks below read the first record and search from the second one on, so too few records
    // must stop the test here.
    ASSERT_GE(m_drawn.size(), 3u);
    // The backdrop first (the furthest layer), over the whole screen.
    EXPECT_EQ(m_drawn[0].primitive, GX_QUADS);
    EXPECT_EQ(At(m_drawn[0].vertices[0]), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(At(m_drawn[0].vertices[2]), std::make_pair(640.0f, 480.0f));
    // The colour is packed as red, green, blue, alpha: no red or green, blue 0x30 and alpha 0xE0,
    // a dark blue that lets a little of the picture behind it through.
    EXPECT_EQ(m_drawn[0].vertices[0].colour, 0x000030E0u);
    // Then the picture and the glyphs of the message's two lines, inside
    // the screen.
    size_t glyphs = 0;
    // The backdrop at index 0 is left out, since it is not a strip. The edges themselves, 0 and
    // 640 or 480, still count as inside.
    for (size_t i = 1; i < m_drawn.size(); ++i) {
        EXPECT_EQ(m_drawn[i].primitive, GX_TRIANGLESTRIP);
        for (const Vertex& v : m_drawn[i].vertices) {
            EXPECT_GE(v.x, 0.0f);
            EXPECT_LE(v.x, 640.0f);
            EXPECT_GE(v.y, 0.0f);
            EXPECT_LE(v.y, 480.0f);
        }
        // Quads that start below y = 150 are counted as text. The picture starts at y = 96 and so
        // is not counted.
        glyphs += m_drawn[i].vertices[0].y > 150.0f ? 1 : 0;
    }
    EXPECT_TRUE(std::any_of(m_drawn.begin() + 1, m_drawn.end(), [](const host_gx::DrawRecord& r) {
        // The expected place is the fraction times the screen size: 0.45 × 640 = 288 and 0.2 × 480
        // = 96.
        return At(r.vertices[0]) == std::make_pair(288.0f, 96.0f); // the picture at (0.45, 0.2)
    }));
    // The message is written without its spaces, which draw nothing, so at least 55 glyph quads
    // are expected.
    EXPECT_GE(glyphs, std::string("Somethingwentwrong.Pleaseswitchtheconsoleoffandonagain.").size());
    g_scene_manager.KillScene(kErrorScene);
}

} // namespace
