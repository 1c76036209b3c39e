#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "TempDir.h"
#include "platform/DebugChannels.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXRenderMode.h"
#include "platform/gx/GXUnseenFrames.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIXfb.h"

namespace {

using gl_test::Pixel;
using gl_test::Rgba;

// Game memory, 32-byte aligned, as the chip reads it.
class GameBuffer {
public:
    explicit GameBuffer(size_t bytes) : m_raw(new uint8_t[bytes + 32]()), m_bytes(bytes) {}
    uint8_t* data()
    {
        const auto at = reinterpret_cast<uintptr_t>(m_raw.get());
        return m_raw.get() + ((32 - at % 32) % 32);
    }
    size_t size() const { return m_bytes; }

private:
    std::unique_ptr<uint8_t[]> m_raw;
    size_t m_bytes;
};

// Kept whole by the six bits a channel of the frame buffer's alpha format.
constexpr GXColor kBackground{223, 121, 60, 255};

void ExpectNear(Rgba actual, Rgba expected, int tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// A chip reset to a pixel-space orthographic view of the whole frame buffer,
// one combiner stage passing the vertex colour on, no depth test, blending or
// culling, and the frame cleared to kBackground.
class GLDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXInit(m_fifo.data(), 64 * 1024);
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, GX_EFB_MAX_HEIGHT, 0.0f, GX_EFB_MAX_WIDTH, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0.0f, 0.0f, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT, 0.0f, 1.0f);
        GXSetScissor(0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT);
        Mtx identity;
        PSMTXIdentity(identity);
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXLoadNrmMtxImm(identity, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);

        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        GXSetCullMode(GX_CULL_NONE);
        // Alpha kept, so that its tests can read it.
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        ClearFrame(kBackground);
    }

    void ClearFrame(GXColor colour)
    {
        GXSetCopyClear(colour, GX_MAX_Z24);
        GXSetDispCopySrc(0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT);
        GXSetDispCopyDst(GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT);
        GXCopyDisp(m_xfb.data(), GX_TRUE);
    }

    // A quad from (x0, y0) to (x1, y1) at depth z (view space, negative),
    // one colour, texture coordinates 0 to 1 across it.
    static void Quad(float x0, float y0, float x1, float y1, GXColor c, float z = -0.5f)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        for (const auto& k : corners) {
            GXPosition3f32(k[0], k[1], z);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(k[2], k[3]);
        }
        GXEnd();
    }

    // Texels drawn one to a pixel block: texture at map 0 through coordinate 0.
    static void UseTexture(GXTexObj& object, GXTevMode mode)
    {
        GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&object, GX_TEXMAP0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, mode);
    }

    gl_test::Installed m_renderer;
    GameBuffer m_fifo{64 * 1024};
    GameBuffer m_xfb{size_t{GX_EFB_MAX_WIDTH} * GX_EFB_MAX_HEIGHT * 2};
};

TEST_F(GLDrawTest, AFlatQuadCoversItsPixelsAndNoMore)
{
    Quad(10.0f, 20.0f, 30.0f, 40.0f, GXColor{255, 0, 0, 255});
    const Rgba red{255, 0, 0, 255};
    const Rgba background{kBackground.r, kBackground.g, kBackground.b, 255};
    // Pixel centres inside [10, 30) x [20, 40).
    ExpectNear(Pixel(10, 20), red, 0, "top-left corner");
    ExpectNear(Pixel(29, 39), red, 0, "bottom-right corner");
    ExpectNear(Pixel(20, 30), red, 0, "inside");
    ExpectNear(Pixel(9, 20), background, 0, "left of it");
    ExpectNear(Pixel(30, 20), background, 0, "right of it");
    ExpectNear(Pixel(10, 19), background, 0, "above it");
    ExpectNear(Pixel(10, 40), background, 0, "below it");
}

// Draws in a row that share their settings go to the rasteriser together:
// each strip stays a strip of its own (nothing joins one to the next), and a
// draw after a setting changed takes the new setting, the ones before it not.
TEST_F(GLDrawTest, DrawsInARowKeepTheirOwnStripsAndSettings)
{
    const auto strip = [](float x0, float x1, GXColor c) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
        const float corners[4][2] = {{x0, 10.0f}, {x1, 10.0f}, {x0, 30.0f}, {x1, 30.0f}};
        for (const auto& k : corners) {
            GXPosition3f32(k[0], k[1], -0.5f);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(0.0f, 0.0f);
        }
        GXEnd();
    };
    strip(10.0f, 20.0f, GXColor{255, 0, 0, 255});
    strip(40.0f, 50.0f, GXColor{0, 255, 0, 255});
    Quad(60.0f, 10.0f, 70.0f, 30.0f, GXColor{0, 0, 255, 255});
    Quad(80.0f, 10.0f, 90.0f, 30.0f, GXColor{0, 0, 255, 255});
    Mtx matrix;
    PSMTXIdentity(matrix);
    matrix[1][3] = 40.0f;
    GXLoadPosMtxImm(matrix, GX_PNMTX0);
    strip(10.0f, 20.0f, GXColor{255, 255, 0, 255});
    matrix[1][3] = 0.0f;
    GXLoadPosMtxImm(matrix, GX_PNMTX0);

    const Rgba background{kBackground.r, kBackground.g, kBackground.b, 255};
    ExpectNear(Pixel(15, 20), Rgba{255, 0, 0, 255}, 0, "the first strip");
    ExpectNear(Pixel(45, 20), Rgba{0, 255, 0, 255}, 0, "the second strip");
    ExpectNear(Pixel(30, 15), background, 0, "between the strips");
    ExpectNear(Pixel(30, 25), background, 0, "between the strips, lower");
    ExpectNear(Pixel(65, 20), Rgba{0, 0, 255, 255}, 0, "the first quad");
    ExpectNear(Pixel(75, 20), background, 0, "between the quads");
    ExpectNear(Pixel(85, 20), Rgba{0, 0, 255, 255}, 0, "the second quad");
    ExpectNear(Pixel(15, 60), Rgba{255, 255, 0, 255}, 0, "the strip after the matrix moved");
}

// A long list goes to the rasteriser in pieces: every quad of one draw of
// hundreds lands, in order, the last one over the earlier ones it covers.
TEST_F(GLDrawTest, AllTheQuadsOfOneLongDrawLandInOrder)
{
    constexpr int kColumns = 20, kRows = 15, kCell = 16;
    // One colour a quad, in steps the frame's six bits a channel keep.
    const auto colour = [](int i) {
        return GXColor{static_cast<uint8_t>(i % 64 * 4), static_cast<uint8_t>(i / 64 * 40 + 20), 200, 255};
    };
    const auto corner = [](float x, float y, GXColor c) {
        GXPosition3f32(x, y, -0.5f);
        GXColor4u8(c.r, c.g, c.b, c.a);
        GXTexCoord2f32(0.0f, 0.0f);
    };
    const auto quad = [&corner](float x0, float y0, float x1, float y1, GXColor c) {
        corner(x0, y0, c);
        corner(x1, y0, c);
        corner(x1, y1, c);
        corner(x0, y1, c);
    };
    // The last quad, a band down the left edge, covers the first column's
    // quads, the first's and the last row's among them.
    const GXColor last{255, 255, 255, 255};
    GXBegin(GX_QUADS, GX_VTXFMT0, (kColumns * kRows + 1) * 4);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const float x = static_cast<float>(i % kColumns * kCell), y = static_cast<float>(i / kColumns * kCell);
        quad(x, y, x + kCell, y + kCell, colour(i));
    }
    quad(2.0f, 0.0f, 6.0f, kRows * kCell, last);
    GXEnd();

    for (int i = 0; i < kColumns * kRows; ++i) {
        const GXColor c = colour(i);
        const auto x = static_cast<uint16_t>(i % kColumns * kCell + kCell / 2);
        const auto y = static_cast<uint16_t>(i / kColumns * kCell + kCell / 2);
        ExpectNear(Pixel(x, y), Rgba{c.r, c.g, c.b, 255}, 4, "the middle of quad " + std::to_string(i));
    }
    ExpectNear(Pixel(3, 1), Rgba{255, 255, 255, 255}, 0, "the last quad over the first");
    ExpectNear(Pixel(3, kRows * kCell - 2), Rgba{255, 255, 255, 255}, 0, "the last quad over the last row's first");
}

// A draw of more vertices than the stream buffer holds lands whole, on a
// buffer made for it, and the draws after it land too.
TEST_F(GLDrawTest, ADrawLargerThanTheStreamBufferLandsAndSoDoTheDrawsAfterIt)
{
    constexpr uint16_t kQuads = 0xFFFF / 4; // two triangles each: past the buffer's 8 MiB
    GXBegin(GX_QUADS, GX_VTXFMT0, kQuads * 4);
    for (uint16_t i = 0; i < kQuads; ++i) {
        // The first quad at the left, the last beside it, the rest under them.
        const float x = i == 0 ? 0.0f : i == kQuads - 1 ? 20.0f : 100.0f;
        const GXColor c = i == 0            ? GXColor{255, 0, 0, 255}
                          : i == kQuads - 1 ? GXColor{0, 0, 255, 255}
                                            : GXColor{80, 80, 80, 255};
        const float corners[4][2] = {{x, 0.0f}, {x + 8.0f, 0.0f}, {x + 8.0f, 8.0f}, {x, 8.0f}};
        for (const auto& k : corners) {
            GXPosition3f32(k[0], k[1], -0.5f);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(0.0f, 0.0f);
        }
    }
    GXEnd();
    Quad(40.0f, 0.0f, 48.0f, 8.0f, GXColor{0, 255, 0, 255});
    ExpectNear(Pixel(4, 4), Rgba{255, 0, 0, 255}, 0, "the long draw's first quad");
    ExpectNear(Pixel(24, 4), Rgba{0, 0, 255, 255}, 0, "the long draw's last quad");
    ExpectNear(Pixel(104, 4), Rgba{80, 80, 80, 255}, 4, "the quads between");
    ExpectNear(Pixel(44, 4), Rgba{0, 255, 0, 255}, 0, "a draw after it");
}

// The chip takes faces whose corners run clockwise as the viewer sees them
// as the front ones.
TEST_F(GLDrawTest, CullingTakesClockwiseFacesAsFront)
{
    struct Case {
        GXCullMode mode;
        bool clockwiseDrawn, anticlockwiseDrawn;
    };
    const Case cases[] = {{GX_CULL_NONE, true, true},
                          {GX_CULL_BACK, true, false},
                          {GX_CULL_FRONT, false, true},
                          {GX_CULL_ALL, false, false}};
    float x = 0.0f;
    for (const Case& c : cases) {
        GXSetCullMode(c.mode);
        Quad(x, 0.0f, x + 8.0f, 8.0f, GXColor{255, 0, 0, 255}); // clockwise on the screen
        Quad(x + 8.0f, 10.0f, x, 18.0f, GXColor{255, 0, 0, 255}); // mirrored: anticlockwise
        EXPECT_EQ(Pixel(static_cast<uint16_t>(x + 4), 4).g == 0, c.clockwiseDrawn) << "mode " << c.mode;
        EXPECT_EQ(Pixel(static_cast<uint16_t>(x + 4), 14).g == 0, c.anticlockwiseDrawn) << "mode " << c.mode;
        x += 10.0f;
    }
}

TEST_F(GLDrawTest, ScissorAndColourMaskLimitWhatIsWritten)
{
    GXSetScissor(0, 0, 20, 528);
    Quad(10.0f, 10.0f, 30.0f, 20.0f, GXColor{0, 255, 0, 255});
    ExpectNear(Pixel(15, 15), Rgba{0, 255, 0, 255}, 0, "inside the scissor");
    ExpectNear(Pixel(25, 15), Rgba{kBackground.r, kBackground.g, kBackground.b, 255}, 0, "outside the scissor");
    GXSetScissor(0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT);
    GXSetColorUpdate(GX_FALSE);
    GXSetAlphaUpdate(GX_TRUE);
    Quad(40.0f, 10.0f, 50.0f, 20.0f, GXColor{0, 0, 255, 77});
    const Rgba masked = Pixel(45, 15);
    ExpectNear(masked, Rgba{kBackground.r, kBackground.g, kBackground.b, 255}, 0, "colour not written");
    EXPECT_EQ(masked.a, 77) << "alpha written";
}

// The preset combiners on a texel T and a rasterised colour R, against what
// each preset computes.
TEST_F(GLDrawTest, EachCombinerPresetMixesTexelAndColour)
{
    GameBuffer texels(64);
    // One RGBA8 tile: alpha-red pairs, then green-blue pairs.
    const Rgba t{200, 100, 50, 128};
    for (int i = 0; i < 16; ++i) {
        texels.data()[2 * i] = t.a, texels.data()[2 * i + 1] = t.r;
        texels.data()[32 + 2 * i] = t.g, texels.data()[32 + 2 * i + 1] = t.b;
    }
    const Rgba r{100, 200, 250, 255};
    const auto f = [](uint8_t v) { return v / 255.0f; };
    const auto px = [](float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); };
    struct Case {
        GXTevMode mode;
        const char* name;
        Rgba expected;
    };
    const float ta = f(t.a);
    const Case cases[] = {
        {GX_MODULATE, "modulate", {px(f(t.r) * f(r.r)), px(f(t.g) * f(r.g)), px(f(t.b) * f(r.b)), px(ta * f(r.a))}},
        {GX_DECAL, "decal",
         {px(f(r.r) * (1 - ta) + f(t.r) * ta), px(f(r.g) * (1 - ta) + f(t.g) * ta),
          px(f(r.b) * (1 - ta) + f(t.b) * ta), r.a}},
        {GX_BLEND, "blend",
         {px(f(r.r) * (1 - f(t.r)) + f(t.r)), px(f(r.g) * (1 - f(t.g)) + f(t.g)), px(f(r.b) * (1 - f(t.b)) + f(t.b)),
          px(ta * f(r.a))}},
        {GX_REPLACE, "replace", t},
        {GX_PASSCLR, "pass colour", r},
    };
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    float x = 0.0f;
    for (const Case& c : cases) {
        UseTexture(object, c.mode);
        Quad(x, 0.0f, x + 8.0f, 8.0f, GXColor{r.r, r.g, r.b, r.a});
        const Rgba drawn = Pixel(static_cast<uint16_t>(x + 4), 4);
        ExpectNear(drawn, c.expected, 2, c.name);
        EXPECT_NEAR(drawn.a, c.expected.a, 2) << c.name;
        x += 10.0f;
    }
}

TEST_F(GLDrawTest, KonstantColoursAndSwapTablesReachTheCombiner)
{
    GXSetTevKColor(GX_KCOLOR1, GXColor{10, 20, 30, 40});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1_2);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 0, 0, 0});
    const Rgba k = Pixel(4, 4);
    ExpectNear(k, Rgba{10, 20, 30, 0}, 1, "constant colour 1");
    EXPECT_NEAR(k.a, 128, 1);

    // The rasterised colour through a table that puts blue in every channel,
    // doubled with a bias of a half taken off.
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP3, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    Quad(10.0f, 0.0f, 18.0f, 8.0f, GXColor{255, 0, 200, 255});
    const uint8_t expected = static_cast<uint8_t>(std::lround((200 / 255.0f - 0.5f) * 2.0f * 255.0f));
    ExpectNear(Pixel(14, 4), Rgba{expected, expected, expected, 255}, 2, "blue everywhere");
}

TEST_F(GLDrawTest, ChainedStagesCarryRegisters)
{
    // Stage 0 writes the colour into register 1; stage 1 adds a constant
    // register to it.
    GXSetNumTevStages(2);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG1);
    GXSetTevColor(GX_TEVREG2, GXColor{50, 60, 70, 255});
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{100, 100, 250, 255});
    ExpectNear(Pixel(4, 4), Rgba{150, 160, 255, 255}, 1, "colour plus register 2, clamped");
}

// Every texel format: a texture of one value with another at texel (5, 6),
// each texel drawn as an 8 x 8 block.
TEST_F(GLDrawTest, EachTextureFormatsTexelLandsWhereItBelongs)
{
    struct Case {
        GXTexFmt format;
        const char* name;
        uint32_t fill, mark;
        Rgba fillRgba, markRgba;
    };
    const Case cases[] = {
        {GX_TF_I4, "I4", 0x3, 0xC, {0x33, 0x33, 0x33, 0x33}, {0xCC, 0xCC, 0xCC, 0xCC}},
        {GX_TF_I8, "I8", 0x40, 0xC8, {0x40, 0x40, 0x40, 0x40}, {0xC8, 0xC8, 0xC8, 0xC8}},
        {GX_TF_IA4, "IA4", 0x5A, 0xF3, {0xAA, 0xAA, 0xAA, 0x55}, {0x33, 0x33, 0x33, 0xFF}},
        {GX_TF_IA8, "IA8", 0x80C0, 0xFF20, {0xC0, 0xC0, 0xC0, 0x80}, {0x20, 0x20, 0x20, 0xFF}},
        {GX_TF_RGB565, "RGB565", 0xF800, 0x07E0, {255, 0, 0, 255}, {0, 255, 0, 255}},
        // Opaque (5-5-5) and translucent (3-4-4-4) texels.
        {GX_TF_RGB5A3, "RGB5A3", 0xFC00, 0x3F0F, {255, 0, 0, 255}, {255, 0, 255, 0x6D}},
        {GX_TF_RGBA8, "RGBA8", 0x80102030, 0xFFFFA000, {0x10, 0x20, 0x30, 0x80}, {0xFF, 0xA0, 0x00, 0xFF}},
        {GX_TF_Z8, "Z8", 0x10, 0xF0, {0x10, 0x10, 0x10, 0x10}, {0xF0, 0xF0, 0xF0, 0xF0}},
        {GX_CTF_R8, "R8 copy", 0x22, 0x99, {0x22, 0x22, 0x22, 0x22}, {0x99, 0x99, 0x99, 0x99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool four = c.format == GX_TF_I4;
        const bool eight = c.format == GX_TF_I8 || c.format == GX_TF_IA4 || c.format == GX_TF_Z8 ||
                           c.format == GX_CTF_R8;
        const bool wide = c.format == GX_TF_RGBA8;
        const uint32_t tileW = four || eight ? 8 : 4, tileH = four ? 8 : eight ? 4 : 4;
        const uint32_t bits = four ? 4 : eight ? 8 : wide ? 32 : 16;
        const uint32_t tileBytes = wide ? 64 : 32;
        GameBuffer texels(GXGetTexBufferSize(8, 8, c.format, GX_FALSE, 0));
        const auto put = [&](uint32_t x, uint32_t y, uint32_t value) {
            uint8_t* tile = texels.data() + ((y / tileH) * (8 / tileW) + x / tileW) * tileBytes;
            const uint32_t i = (y % tileH) * tileW + x % tileW;
            if (bits == 4)
                tile[i / 2] = static_cast<uint8_t>(i % 2 == 0 ? (tile[i / 2] & 0x0F) | value << 4
                                                              : (tile[i / 2] & 0xF0) | value);
            else if (bits == 8)
                tile[i] = static_cast<uint8_t>(value);
            else if (bits == 16)
                tile[2 * i] = static_cast<uint8_t>(value >> 8), tile[2 * i + 1] = static_cast<uint8_t>(value);
            else
                tile[2 * i] = static_cast<uint8_t>(value >> 24), tile[2 * i + 1] = static_cast<uint8_t>(value >> 16),
                tile[32 + 2 * i] = static_cast<uint8_t>(value >> 8), tile[33 + 2 * i] = static_cast<uint8_t>(value);
        };
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                put(x, y, x == 5 && y == 6 ? c.mark : c.fill);
        GXTexObj object;
        GXInitTexObj(&object, texels.data(), 8, 8, c.format, GX_CLAMP, GX_CLAMP, GX_FALSE);
        UseTexture(object, GX_REPLACE);
        Quad(100.0f, 100.0f, 164.0f, 164.0f, GXColor{0, 0, 0, 255});
        const Rgba fill = Pixel(111, 111);
        const Rgba mark = Pixel(5 * 8 + 104, 6 * 8 + 104);
        ExpectNear(fill, c.fillRgba, 0, "a plain texel");
        EXPECT_EQ(fill.a, c.fillRgba.a);
        ExpectNear(mark, c.markRgba, 0, "texel (5, 6)");
        EXPECT_EQ(mark.a, c.markRgba.a);
        // The next case writes other texels at another address.
        GXInvalidateTexAll();
    }
}

TEST_F(GLDrawTest, CompressedTilesDecodeTheirEndPointsAndTransparency)
{
    // One 8 x 8 tile of four blocks. Block 0: red and blue end points, red
    // larger, so indices 2 and 3 mix them; texel (1, 2) takes index 1 (blue).
    // Block 1: the first end point the smaller, so index 3 is transparent.
    GameBuffer texels(32);
    uint8_t* b = texels.data();
    const uint8_t block0[8] = {0xF8, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x10, 0x00};
    const uint8_t block1[8] = {0x00, 0x1F, 0xF8, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(b, block0, 8);
    std::memcpy(b + 8, block1, 8);
    std::memcpy(b + 16, block0, 8);
    std::memcpy(b + 24, block0, 8);
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 8, 8, GX_TF_CMPR, GX_CLAMP, GX_CLAMP, GX_FALSE);
    UseTexture(object, GX_REPLACE);
    Quad(100.0f, 100.0f, 164.0f, 164.0f, GXColor{0, 0, 0, 255});
    ExpectNear(Pixel(104, 104), Rgba{255, 0, 0, 255}, 0, "index 0");
    ExpectNear(Pixel(1 * 8 + 104, 2 * 8 + 104), Rgba{0, 0, 255, 255}, 0, "index 1");
    EXPECT_EQ(Pixel(4 * 8 + 104, 104).a, 0) << "index 3 of a block with the smaller end point first";
}

TEST_F(GLDrawTest, ColourIndexedTexelsWithoutAPaletteAreReportedOnce)
{
    GameBuffer texels(32 * 2);
    std::memset(texels.data(), 0x20, texels.size());
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 8, 8, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    UseTexture(object, GX_REPLACE);
    const uint32_t previousMask = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = tty::kSystem;
    testing::internal::CaptureStderr();
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 0, 0, 255});
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 0, 0, 255});
    const std::string said = testing::internal::GetCapturedStderr();
    g_activeTTYOutputTypes = previousMask;
    const uint32_t bit = 1u << static_cast<uint32_t>(host_gl::Unsupported::PaletteTexture);
    EXPECT_NE(gl_test::Renderer().UnsupportedMet() & bit, 0u);
    // Reported before this test or now, but at most once, and drawn anyway.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
    ExpectNear(Pixel(4, 4), Rgba{0x20, 0x20, 0x20, 255}, 0, "the index as grey");
}

TEST_F(GLDrawTest, AlphaCompareKeepsOrDropsPixels)
{
    struct Case {
        GXCompare comp0;
        uint8_t ref0;
        GXAlphaOp op;
        GXCompare comp1;
        uint8_t ref1;
        bool drawn;
    };
    // The quad's alpha is 100.
    const Case cases[] = {
        {GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0, false}, {GX_LESS, 128, GX_AOP_AND, GX_ALWAYS, 0, true},
        {GX_GREATER, 50, GX_AOP_AND, GX_LESS, 150, true},   {GX_GREATER, 150, GX_AOP_AND, GX_LESS, 150, false},
        {GX_GREATER, 150, GX_AOP_OR, GX_LESS, 150, true},   {GX_EQUAL, 100, GX_AOP_XOR, GX_EQUAL, 100, false},
        {GX_EQUAL, 100, GX_AOP_XNOR, GX_NEVER, 0, false},   {GX_GEQUAL, 100, GX_AOP_XNOR, GX_LEQUAL, 100, true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        GXSetAlphaCompare(c.comp0, c.ref0, c.op, c.comp1, c.ref1);
        Quad(x, 0.0f, x + 8.0f, 8.0f, GXColor{0, 0, 255, 100});
        const bool drawn = Pixel(static_cast<uint16_t>(x + 4), 4).b == 255;
        EXPECT_EQ(drawn, c.drawn) << "case at x " << x;
        x += 10.0f;
    }
}

TEST_F(GLDrawTest, DepthCompareAndUpdate)
{
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{255, 0, 0, 255}, -0.3f);
    uint32_t z = 0;
    GXPeekZ(4, 4, &z);
    EXPECT_NEAR(static_cast<double>(z), 0.3 * GX_MAX_Z24, 2.0);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 255, 0, 255}, -0.7f);
    ExpectNear(Pixel(4, 4), Rgba{255, 0, 0, 255}, 0, "the farther quad fails the test");
    // Drawn whatever the depth, but the depth is left alone.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 0, 255, 255}, -0.7f);
    ExpectNear(Pixel(4, 4), Rgba{0, 0, 255, 255}, 0, "always passes");
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{255, 255, 0, 255}, -0.5f);
    ExpectNear(Pixel(4, 4), Rgba{0, 0, 255, 255}, 0, "the kept depth is the first quad's");
    GXPeekZ(4, 4, &z);
    EXPECT_NEAR(static_cast<double>(z), 0.3 * GX_MAX_Z24, 2.0);
    // With the compare off the chip neither tests nor writes depth.
    GXSetZMode(GX_FALSE, GX_NEVER, GX_TRUE);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 255, 255, 255}, -0.9f);
    ExpectNear(Pixel(4, 4), Rgba{0, 255, 255, 255}, 0, "no compare");
    GXPeekZ(4, 4, &z);
    EXPECT_NEAR(static_cast<double>(z), 0.3 * GX_MAX_Z24, 2.0);
}

// A colour copy reads no depth back; a depth copy after it still reads the
// depth drawn.
TEST_F(GLDrawTest, ADepthCopyAfterAColourCopyReadsTheDrawnDepth)
{
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Quad(0.0f, 0.0f, 8.0f, 4.0f, GXColor{255, 0, 0, 255}, -0.25f);
    Quad(0.0f, 4.0f, 8.0f, 8.0f, GXColor{0, 255, 0, 255}, -0.75f);
    GameBuffer colour(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
    GameBuffer depth(GXGetTexBufferSize(8, 8, GX_TF_Z8, GX_FALSE, 0));
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(colour.data(), GX_FALSE);
    GXSetTexCopyDst(8, 8, GX_TF_Z8, GX_FALSE);
    GXCopyTex(depth.data(), GX_FALSE);
    // Z8 tiles are 8 x 4 texels: the second tile holds the lower quad.
    EXPECT_NEAR(depth.data()[0], 0.25 * 255, 1.0);
    EXPECT_NEAR(depth.data()[32], 0.75 * 255, 1.0);
}

// Copies one after another with nothing drawn between read the frame back
// once, and each still sees the frame as it is then: after a clearing copy,
// a draw, or over a larger area than was read.
TEST_F(GLDrawTest, CopiesInARowReadTheFrameBackOnceAndSeeItAsItIsThen)
{
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{255, 0, 0, 255});
    GameBuffer copy(GXGetTexBufferSize(16, 8, GX_TF_RGBA8, GX_FALSE, 0));
    // RGBA8 tiles: 4 x 4 texels, alpha and red of each in the first 32 bytes.
    const auto red = [&copy](uint32_t x, uint32_t y, uint32_t width = 8) {
        return copy.data()[(y / 4 * (width / 4) + x / 4) * 64 + 2 * ((y % 4) * 4 + x % 4) + 1];
    };
    const auto texCopy = [&copy](uint16_t width, GXBool clear) {
        GXSetTexCopySrc(0, 0, width, 8);
        GXSetTexCopyDst(width, 8, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(copy.data(), clear);
    };
    const uint32_t before = gl_test::Renderer().ReadBacks();
    texCopy(8, GX_FALSE);
    texCopy(8, GX_FALSE);
    EXPECT_EQ(gl_test::Renderer().ReadBacks() - before, 1u);
    EXPECT_EQ(red(2, 2), 255);

    // The clearing copy empties the area in the model and the framebuffer alike.
    GXSetCopyClear(GXColor{0, 0, 0, 255}, GX_MAX_Z24);
    texCopy(8, GX_TRUE);
    texCopy(8, GX_FALSE);
    EXPECT_EQ(red(2, 2), 0);
    EXPECT_EQ(gl_test::Renderer().ReadBacks() - before, 1u);

    Quad(0.0f, 0.0f, 4.0f, 4.0f, GXColor{255, 0, 0, 255});
    texCopy(8, GX_FALSE);
    EXPECT_EQ(red(2, 2), 255) << "drawn after the last read";
    Quad(8.0f, 0.0f, 16.0f, 8.0f, GXColor{255, 0, 0, 255});
    texCopy(8, GX_FALSE);
    texCopy(16, GX_FALSE);
    EXPECT_EQ(red(12, 2, 16), 255) << "outside the area read before";
    EXPECT_EQ(gl_test::Renderer().ReadBacks() - before, 4u);
}

// A clearing copy of part of the frame leaves exactly the clear's colour and
// depth there, as the frame holds them for later draws, and nothing outside.
TEST_F(GLDrawTest, AClearingCopyOfPartOfTheFrameLeavesTheExactClear)
{
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Quad(0.0f, 0.0f, 16.0f, 8.0f, GXColor{255, 0, 0, 255}, -0.3f);
    constexpr uint32_t kClearZ = 0x345679;
    GXSetCopyClear(GXColor{10, 20, 31, 255}, kClearZ);
    GameBuffer copy(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
    GXSetTexCopySrc(4, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(copy.data(), GX_TRUE);
    // Just nearer than the clear passes the depth test, just farther does not.
    const float clearDepth = static_cast<float>(kClearZ) / GX_MAX_Z24;
    Quad(4.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 255, 0, 255}, -(clearDepth - 0.001f));
    Quad(8.0f, 0.0f, 12.0f, 8.0f, GXColor{0, 0, 255, 255}, -(clearDepth + 0.001f));
    ExpectNear(Pixel(2, 4), Rgba{255, 0, 0, 255}, 0, "left of the copy");
    ExpectNear(Pixel(6, 4), Rgba{0, 255, 0, 255}, 0, "nearer than the clear");
    ExpectNear(Pixel(10, 4), Rgba{10, 20, 31, 255}, 0, "farther than the clear");
    ExpectNear(Pixel(13, 4), Rgba{255, 0, 0, 255}, 0, "right of the copy");
    uint32_t z = 0;
    GXPeekZ(10, 4, &z);
    EXPECT_EQ(z, kClearZ);
}

// Copies read a rasterised frame's pixels where they lie and a cleared
// frame's from its records: the same colours give the same bytes either way,
// halved over an odd width and through the display copy's gamma.
TEST_F(GLDrawTest, CopiesOfADrawnFrameMatchCopiesOfTheSameColoursCleared)
{
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    const GXColor left{200, 40, 90, 255}, right{10, 221, 131, 255};
    GameBuffer halved(GXGetTexBufferSize(11, 5, GX_TF_RGBA8, GX_FALSE, 0));
    GameBuffer shown(32 * 8 * 2);
    const auto copies = [&] {
        GXSetTexCopySrc(0, 0, 21, 10);
        GXSetTexCopyDst(11, 5, GX_TF_RGBA8, GX_TRUE);
        GXCopyTex(halved.data(), GX_FALSE);
        GXSetDispCopySrc(0, 0, 32, 8);
        GXSetDispCopyDst(32, 8);
        GXSetDispCopyGamma(GX_GM_2_2);
        GXCopyDisp(shown.data(), GX_FALSE);
        GXSetDispCopyGamma(GX_GM_1_0);
        std::vector<uint8_t> bytes(halved.data(), halved.data() + halved.size());
        bytes.insert(bytes.end(), shown.data(), shown.data() + shown.size());
        return bytes;
    };
    Quad(0.0f, 0.0f, 13.0f, 16.0f, left);
    Quad(13.0f, 0.0f, 32.0f, 16.0f, right);
    const std::vector<uint8_t> drawn = copies();

    (void)Pixel(0, 0); // the model now holds the frame, and clears keep it so
    GameBuffer scratch(GXGetTexBufferSize(32, 16, GX_TF_I8, GX_FALSE, 0));
    const auto clearTo = [&scratch](GXColor colour, uint16_t x, uint16_t width) {
        GXSetCopyClear(colour, GX_MAX_Z24);
        GXSetTexCopySrc(x, 0, width, 16);
        GXSetTexCopyDst(width, 16, GX_TF_I8, GX_FALSE);
        GXCopyTex(scratch.data(), GX_TRUE);
    };
    clearTo(left, 0, 13);
    clearTo(right, 13, 19);
    const uint32_t readBacks = gl_test::Renderer().ReadBacks();
    EXPECT_EQ(copies(), drawn);
    EXPECT_EQ(gl_test::Renderer().ReadBacks(), readBacks) << "the cleared frame is read from the records";
}

TEST_F(GLDrawTest, EachBlendModeCombinesWithTheFrame)
{
    const GXColor src{200, 100, 50, 128};
    const Rgba dst{kBackground.r, kBackground.g, kBackground.b, 255};
    const auto each = [](Rgba a, Rgba b, auto f) {
        return Rgba{f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), 255};
    };
    const Rgba s{src.r, src.g, src.b, src.a};
    const float alpha = src.a / 255.0f;
    struct Case {
        GXBlendMode mode;
        GXBlendFactor source, destination;
        GXLogicOp op;
        const char* name;
        Rgba expected;
    };
    const auto clamp = [](float v) { return static_cast<uint8_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v)); };
    const Case cases[] = {
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY, "none", s},
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY, "alpha",
         each(s, dst, [&](uint8_t a, uint8_t b) { return clamp(a * alpha + b * (1 - alpha)); })},
        {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, "additive",
         each(s, dst, [&](uint8_t a, uint8_t b) { return clamp(float(a) + b); })},
        {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_COPY, "multiply",
         each(s, dst, [&](uint8_t a, uint8_t b) { return clamp(a * b / 255.0f); })},
        {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, "subtract",
         each(s, dst, [&](uint8_t a, uint8_t b) { return clamp(float(b) - a); })},
        {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR, "xor",
         each(s, dst, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a ^ b); })},
        {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INV, "invert",
         each(s, dst, [](uint8_t, uint8_t b) { return static_cast<uint8_t>(~b); })},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        GXSetBlendMode(c.mode, c.source, c.destination, c.op);
        Quad(x, 0.0f, x + 8.0f, 8.0f, src);
        ExpectNear(Pixel(static_cast<uint16_t>(x + 4), 4), c.expected, 1, c.name);
        x += 10.0f;
    }
    // A constant destination alpha replaces what the frame keeps, while the
    // blend still reads the combiner's.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetDstAlpha(GX_TRUE, 33);
    Quad(x, 0.0f, x + 8.0f, 8.0f, src);
    const Rgba constant = Pixel(static_cast<uint16_t>(x + 4), 4);
    ExpectNear(constant, cases[1].expected, 1, "blend under a constant alpha");
    EXPECT_EQ(constant.a, 33);
}

// Quads at eye depths 10, 20 and 30 under fog from 10 to 30.
TEST_F(GLDrawTest, FogRampsWithEyeDepth)
{
    Mtx44 perspective{};
    perspective[0][0] = 1.0f;
    perspective[1][1] = 1.0f;
    const float n = 1.0f, f = 100.0f;
    perspective[2][2] = -n / (f - n);
    perspective[2][3] = -f * n / (f - n);
    perspective[3][2] = -1.0f;
    GXSetProjection(perspective, GX_PERSPECTIVE);
    struct Case {
        GXFogType type;
        float factor[3]; // fog amount at 10, 20, 30
    };
    const Case cases[] = {
        {GX_FOG_PERSP_LIN, {0.0f, 0.5f, 1.0f}},
        {GX_FOG_PERSP_EXP, {0.0f, 1.0f - 1.0f / 16.0f, 1.0f - 1.0f / 256.0f}},
        {GX_FOG_PERSP_REVEXP2, {1.0f / 256.0f, 1.0f / 4.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        GXSetFog(c.type, 10.0f, 30.0f, n, f, GXColor{0, 0, 0, 255});
        for (int i = 0; i < 3; ++i) {
            const float depth = 10.0f * (i + 1);
            // A square of a tenth of the depth across, centred on the view.
            Quad(-0.05f * depth, -0.05f * depth, 0.05f * depth, 0.05f * depth, GXColor{255, 255, 255, 255}, -depth);
            const uint8_t expected = static_cast<uint8_t>(std::lround(255.0f * (1.0f - c.factor[i])));
            ExpectNear(Pixel(320, 264), Rgba{expected, expected, expected, 255}, 2,
                       "fog type " + std::to_string(c.type) + " at depth " + std::to_string(depth));
        }
    }
}

// A unit sphere five units ahead, lit by one distant light half-way between
// the view axis and a side: the brightest pixel lies where the normal points
// at the light, (0.71 / (5 - 0.71)) x 264 = 43.5 pixels from the centre
// towards it.
TEST_F(GLDrawTest, ALitSphereIsBrightestTowardsItsLight)
{
    Mtx44 perspective{};
    perspective[0][0] = 528.0f / 640.0f;
    perspective[1][1] = 1.0f;
    perspective[2][2] = -1.0f / 99.0f;
    perspective[2][3] = -100.0f / 99.0f;
    perspective[3][2] = -1.0f;
    GXSetProjection(perspective, GX_PERSPECTIVE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});

    const auto brightest = [&](float lx, float ly) {
        ClearFrame(GXColor{0, 0, 0, 255});
        GXLightObj light{};
        GXInitLightColor(&light, GXColor{255, 255, 255, 255});
        GXInitLightPos(&light, lx * 1.0e6f, ly * 1.0e6f, 1.0e6f - 5.0f);
        GXLoadLightObjImm(&light, GX_LIGHT0);
        constexpr int kRings = 24, kSegments = 32;
        const float pi = 3.14159265f;
        for (int ring = 0; ring < kRings; ++ring) {
            GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, 2 * (kSegments + 1));
            for (int seg = 0; seg <= kSegments; ++seg)
                for (int k = 0; k < 2; ++k) {
                    const float theta = pi * static_cast<float>(ring + k) / kRings;
                    const float phi = 2.0f * pi * static_cast<float>(seg) / kSegments;
                    const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                                nz = std::sin(theta) * std::sin(phi);
                    GXPosition3f32(nx, ny, nz - 5.0f);
                    GXNormal3f32(nx, ny, nz);
                }
            GXEnd();
        }
        int bestX = 0, bestY = 0, best = -1;
        for (int y = 200; y < 330; y += 2)
            for (int x = 250; x < 390; x += 2) {
                const Rgba p = Pixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
                if (p.r > best)
                    best = p.r, bestX = x, bestY = y;
            }
        EXPECT_GE(best, 250);
        // The dark side, away from the light.
        const int darkX = 320 - static_cast<int>(lx * 45), darkY = 264 + static_cast<int>(ly * 45);
        EXPECT_LE(Pixel(static_cast<uint16_t>(darkX), static_cast<uint16_t>(darkY)).r, 40);
        return std::make_pair(bestX, bestY);
    };
    // The view's centre is (320, 264).
    const auto right = brightest(1.0f, 0.0f);
    EXPECT_NEAR(right.first, 320 + 43, 4);
    EXPECT_NEAR(right.second, 264, 4);
    const auto up = brightest(0.0f, 1.0f);
    EXPECT_NEAR(up.first, 320, 4);
    EXPECT_NEAR(up.second, 264 - 43, 4);
}

// Pixels copied out as texels and drawn again come back as they were.
TEST_F(GLDrawTest, CopiedTexturesDrawBackTheFrame)
{
    Quad(0.0f, 0.0f, 16.0f, 32.0f, GXColor{255, 0, 0, 255});
    Quad(16.0f, 0.0f, 32.0f, 16.0f, GXColor{0, 0, 255, 255});
    Quad(16.0f, 16.0f, 32.0f, 32.0f, GXColor{0, 255, 0, 255});
    struct Case {
        GXTexFmt format;
        bool box;
    };
    for (const Case c : {Case{GX_TF_RGBA8, false}, Case{GX_TF_RGB565, false}, Case{GX_TF_RGBA8, true}}) {
        SCOPED_TRACE(c.format);
        const uint16_t size = c.box ? 16 : 32;
        GameBuffer copy(GXGetTexBufferSize(size, size, c.format, GX_FALSE, 0));
        GXSetTexCopySrc(0, 0, 32, 32);
        GXSetTexCopyDst(size, size, c.format, c.box ? GX_TRUE : GX_FALSE);
        GXCopyTex(copy.data(), GX_FALSE);
        GXTexObj object;
        GXInitTexObj(&object, copy.data(), size, size, c.format, GX_CLAMP, GX_CLAMP, GX_FALSE);
        UseTexture(object, GX_REPLACE);
        const uint32_t decodes = gl_test::Renderer().Textures().Decodes();
        Quad(200.0f, 200.0f, 232.0f, 232.0f, GXColor{0, 0, 0, 255});
        // Texels that are the pixels as they were are taken on the GPU side.
        const bool kept = c.format == GX_TF_RGBA8 && !c.box;
        EXPECT_EQ(gl_test::Renderer().Textures().Decodes() - decodes, kept ? 0u : 1u);
        ExpectNear(Pixel(204, 204), Rgba{255, 0, 0, 255}, 0, "left half");
        ExpectNear(Pixel(228, 204), Rgba{0, 0, 255, 255}, 0, "top right");
        ExpectNear(Pixel(228, 228), Rgba{0, 255, 0, 255}, 0, "bottom right");

        // Another frame copied to the same texels without an invalidation:
        // the copy itself tells the texture cache.
        GXSetTexCopySrc(16, 16, 32, 32);
        GXCopyTex(copy.data(), GX_FALSE);
        Quad(300.0f, 200.0f, 332.0f, 232.0f, GXColor{0, 0, 0, 255});
        ExpectNear(Pixel(304, 204), Rgba{0, 255, 0, 255}, 0, "the new copy");
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }
}

// A copy between two draws with no setting changed between them: the second
// draw reads what the copy wrote, not the texels the first one bound.
TEST_F(GLDrawTest, ACopyBetweenDrawsOfTheSameSettingsReachesTheSecond)
{
    Quad(0.0f, 0.0f, 32.0f, 32.0f, GXColor{255, 0, 0, 255});
    Quad(32.0f, 0.0f, 64.0f, 32.0f, GXColor{0, 0, 255, 255});
    GameBuffer copy(GXGetTexBufferSize(32, 32, GX_TF_RGB565, GX_FALSE, 0));
    GXSetTexCopySrc(0, 0, 32, 32);
    GXSetTexCopyDst(32, 32, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(copy.data(), GX_FALSE);
    GXTexObj object;
    GXInitTexObj(&object, copy.data(), 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    UseTexture(object, GX_REPLACE);
    GXSetTexCopySrc(32, 0, 32, 32);
    Quad(100.0f, 100.0f, 132.0f, 132.0f, GXColor{0, 0, 0, 255});
    GXCopyTex(copy.data(), GX_FALSE);
    Quad(200.0f, 100.0f, 232.0f, 132.0f, GXColor{0, 0, 0, 255});
    ExpectNear(Pixel(104, 104), Rgba{255, 0, 0, 255}, 0, "before the copy");
    ExpectNear(Pixel(204, 104), Rgba{0, 0, 255, 255}, 0, "after the copy");
}

// A texture the frames no longer use is let go after a few invalidations,
// one drawn in each frame is kept and not decoded again.
TEST_F(GLDrawTest, TexturesUnusedForAFewFramesAreLetGo)
{
    for (int frame = 0; frame < 20; ++frame)
        GXInvalidateTexAll(); // what earlier tests left is let go first
    Quad(0.0f, 0.0f, 32.0f, 32.0f, GXColor{255, 0, 0, 255});
    GameBuffer kept(GXGetTexBufferSize(32, 32, GX_TF_RGB565, GX_FALSE, 0));
    GameBuffer dropped(GXGetTexBufferSize(32, 32, GX_TF_RGB565, GX_FALSE, 0));
    for (GameBuffer* b : {&kept, &dropped}) {
        GXSetTexCopySrc(0, 0, 32, 32);
        GXSetTexCopyDst(32, 32, GX_TF_RGB565, GX_FALSE);
        GXCopyTex(b->data(), GX_FALSE);
    }
    GXTexObj keptObject, droppedObject;
    GXInitTexObj(&keptObject, kept.data(), 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObj(&droppedObject, dropped.data(), 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    UseTexture(droppedObject, GX_REPLACE);
    Quad(200.0f, 200.0f, 232.0f, 232.0f, GXColor{0, 0, 0, 255});
    UseTexture(keptObject, GX_REPLACE);
    const host_gl::TextureCache& cache = gl_test::Renderer().Textures();
    const uint32_t deletions = cache.Deletions();
    const uint32_t decodes = cache.Decodes();
    for (int frame = 0; frame < 20; ++frame) {
        GXInvalidateTexAll();
        Quad(200.0f, 200.0f, 232.0f, 232.0f, GXColor{0, 0, 0, 255});
    }
    EXPECT_EQ(cache.Deletions() - deletions, 1u) << "the unused texture, and only it";
    EXPECT_EQ(cache.Decodes() - decodes, 1u) << "the drawn one, decoded once";
    ExpectNear(Pixel(204, 204), Rgba{255, 0, 0, 255}, 4, "still drawn");
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// Texels the processor rewrites are drawn anew after an invalidation, wherever
// in the texture they lie; untouched ones are not decoded again.
TEST_F(GLDrawTest, TexelsRewrittenBeforeAnInvalidationAreDrawnAnew)
{
    constexpr uint16_t kSize = 20; // 5 x 5 tiles of 32 bytes
    GameBuffer texels(GXGetTexBufferSize(kSize, kSize, GX_TF_RGB565, GX_FALSE, 0));
    const auto put = [&texels](uint32_t x, uint32_t y, uint16_t rgb565) {
        const uint32_t at = (y / 4 * (kSize / 4) + x / 4) * 32 + (y % 4 * 4 + x % 4) * 2;
        texels.data()[at] = static_cast<uint8_t>(rgb565 >> 8);
        texels.data()[at + 1] = static_cast<uint8_t>(rgb565);
    };
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            put(x, y, 0xF800); // red
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), kSize, kSize, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    UseTexture(object, GX_REPLACE);
    Quad(300.0f, 300.0f, 300.0f + kSize, 300.0f + kSize, GXColor{0, 0, 0, 255});
    const uint32_t decodes = gl_test::Renderer().Textures().Decodes();
    GXInvalidateTexAll();
    Quad(300.0f, 300.0f, 300.0f + kSize, 300.0f + kSize, GXColor{0, 0, 0, 255});
    EXPECT_EQ(gl_test::Renderer().Textures().Decodes(), decodes) << "unchanged texels";
    struct Case {
        uint32_t x, y;
    };
    // Each the only change since the last invalidation: the last bytes, the
    // first, the middle.
    for (const Case c : {Case{19, 19}, Case{0, 0}, Case{9, 6}}) {
        put(c.x, c.y, 0x001F); // blue
        GXInvalidateTexAll();
        Quad(300.0f, 300.0f, 300.0f + kSize, 300.0f + kSize, GXColor{0, 0, 0, 255});
        ExpectNear(Pixel(static_cast<uint16_t>(300 + c.x), static_cast<uint16_t>(300 + c.y)), Rgba{0, 0, 255, 255}, 0,
                   "the rewritten texel");
    }
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// A frame nobody sees is not drawn, yet a later frame that is seen reads its
// texture copies: they must hold what drawing the frame gives them, whatever
// order its draws, copies and clears came in.
class UnseenFrameTest : public GLDrawTest {
protected:
    void TearDown() override { host_gx::SetFrameWanted(nullptr); }

    static bool Wanted() { return s_wanted; }

    // A frame of draws and copies, shown or not as `drawn` says, then a
    // shown frame that draws its three textures; the shown frame's display
    // copy.
    std::vector<uint8_t> Scene(bool drawn)
    {
        GameBuffer first(GXGetTexBufferSize(32, 32, GX_TF_RGB565, GX_FALSE, 0));
        GameBuffer drawnFromFirst(GXGetTexBufferSize(32, 32, GX_TF_RGBA8, GX_FALSE, 0));
        GameBuffer layered(GXGetTexBufferSize(60, 32, GX_TF_RGB565, GX_FALSE, 0));
        host_gx::SetFrameWanted(Wanted);
        s_wanted = drawn;
        ClearFrame(kBackground);
        const std::vector<uint8_t> before(m_xfb.data(), m_xfb.data() + m_xfb.size());

        // A texture of the frame, then a draw that reads it before the same
        // texels are copied again: that draw sees the first copy. Each
        // draw's scissor holds only its own pixels.
        GXSetScissor(0, 0, 32, 32);
        Quad(0.0f, 0.0f, 32.0f, 32.0f, GXColor{255, 0, 0, 255});
        Quad(8.0f, 8.0f, 24.0f, 24.0f, GXColor{0, 0, 255, 255});
        Copy(first, 0, 0, 32, GX_TF_RGB565);
        GXTexObj object;
        GXInitTexObj(&object, first.data(), 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
        UseTexture(object, GX_REPLACE);
        GXSetScissor(64, 0, 32, 32);
        Quad(64.0f, 0.0f, 96.0f, 32.0f, GXColor{0, 0, 0, 255});
        Untextured();
        GXSetScissor(0, 0, 32, 32);
        Quad(0.0f, 0.0f, 16.0f, 16.0f, GXColor{0, 255, 0, 255});
        Copy(first, 0, 0, 32, GX_TF_RGB565);
        Copy(drawnFromFirst, 64, 0, 32, GX_TF_RGBA8);

        // Two draws whose scissors overlap: a copy of the second's pixels
        // alone, then of both, sees the second over the first.
        GXSetScissor(100, 0, 40, 32);
        Quad(100.0f, 0.0f, 140.0f, 32.0f, GXColor{255, 255, 0, 255});
        GXSetScissor(120, 0, 40, 32);
        Quad(100.0f, 0.0f, 160.0f, 32.0f, GXColor{0, 255, 255, 255});
        GXSetScissor(0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT);
        GameBuffer scratch(GXGetTexBufferSize(8, 32, GX_TF_RGB565, GX_FALSE, 0));
        Copy(scratch, 150, 0, 8, GX_TF_RGB565);
        Copy(layered, 100, 0, 60, GX_TF_RGB565);
        s_wanted = true;
        ClearFrame(kBackground);
        if (!drawn) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), m_xfb.data()))
                << "a frame not drawn leaves the shown buffer as it was";
        }

        struct Drawn {
            GameBuffer& texels;
            uint16_t width;
            GXTexFmt format;
            float x;
        };
        for (const Drawn& d : {Drawn{first, 32, GX_TF_RGB565, 0.0f}, Drawn{drawnFromFirst, 32, GX_TF_RGBA8, 64.0f},
                               Drawn{layered, 60, GX_TF_RGB565, 128.0f}}) {
            GXTexObj shown;
            GXInitTexObj(&shown, d.texels.data(), d.width, 32, d.format, GX_CLAMP, GX_CLAMP, GX_FALSE);
            UseTexture(shown, GX_REPLACE);
            Quad(d.x, 100.0f, d.x + d.width, 132.0f, GXColor{0, 0, 0, 255});
        }
        Untextured();
        GXSetDispCopySrc(0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT);
        GXCopyDisp(m_xfb.data(), GX_FALSE);
        return {m_xfb.data(), m_xfb.data() + m_xfb.size()};
    }

    static void Copy(GameBuffer& to, uint16_t left, uint16_t top, uint16_t width, GXTexFmt format)
    {
        GXSetTexCopySrc(left, top, width, 32);
        GXSetTexCopyDst(width, 32, format, GX_FALSE);
        GXCopyTex(to.data(), GX_FALSE);
    }

    static void Untextured()
    {
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }

    static inline bool s_wanted = true;
};

TEST_F(UnseenFrameTest, ASeenFrameReadsTheTexturesOfAFrameNotDrawnAsIfItHadBeen)
{
    const std::vector<uint8_t> whole = Scene(true);
    EXPECT_TRUE(Scene(false) == whole) << "the shown frame's picture differs";
    // What the shown frame draws from each texture, so that the pictures
    // compared hold the copies: the first copy's green corner over red, the
    // draw of the copy before it (blue middle), the second of the two
    // overlapping draws over the first.
    ExpectNear(Pixel(4, 104), Rgba{0, 255, 0, 255}, 8, "the texture copied twice");
    ExpectNear(Pixel(80, 116), Rgba{0, 0, 255, 255}, 8, "drawn from the first copy");
    ExpectNear(Pixel(128 + 5, 116), Rgba{255, 255, 0, 255}, 8, "the first of the overlapping draws");
    ExpectNear(Pixel(128 + 30, 116), Rgba{0, 255, 255, 255}, 8, "the second over the first");
}

TEST_F(GLDrawTest, ADisplayListDrawsWhatTheCallsDraw)
{
    GameBuffer list(1024);
    GXBeginDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    GXSetTevColor(GX_TEVREG0, GXColor{30, 60, 90, 255});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
    Quad(0.0f, 0.0f, 8.0f, 8.0f, GXColor{0, 0, 0, 255});
    const uint32_t bytes = GXEndDisplayList();
    ASSERT_GT(bytes, 0u);
    ExpectNear(Pixel(4, 4), Rgba{kBackground.r, kBackground.g, kBackground.b, 255}, 0, "recording draws nothing");
    GXCallDisplayList(list.data(), bytes);
    ExpectNear(Pixel(4, 4), Rgba{30, 60, 90, 255}, 0, "played");
}

// The display copy writes the frame into the external buffer, and the
// video interface's pictures show it.
TEST_F(GLDrawTest, TheShownFrameIsWrittenAsAPicture)
{
    Quad(0.0f, 0.0f, 320.0f, 528.0f, GXColor{250, 40, 40, 255});
    Quad(320.0f, 0.0f, 640.0f, 528.0f, GXColor{40, 40, 250, 255});
    const GXRenderModeObj& mode = GXNtsc480Prog;
    GameBuffer xfb(size_t{mode.fbWidth} * mode.xfbHeight * host_vi::kXfbPixelBytes);
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(xfb.data(), GX_FALSE);
    std::vector<uint8_t> line(size_t{mode.fbWidth} * 3);
    host_vi::XfbDecodeLine(xfb.data() + 100 * mode.fbWidth * host_vi::kXfbPixelBytes, mode.fbWidth, line.data());
    EXPECT_NEAR(line[3 * 100], 250, 3);
    EXPECT_NEAR(line[3 * 100 + 2], 40, 3);
    EXPECT_NEAR(line[3 * 500], 40, 3);
    EXPECT_NEAR(line[3 * 500 + 2], 250, 3);

    TempDir dir;
    VIInit();
    VIConfigure(&mode);
    VISetNextFrameBuffer(xfb.data());
    VISetBlack(false);
    VIFlush();
    host_gl::StartFrameWriter(dir.Path().c_str(), 2);
    VIWaitForRetrace(); // retrace 1: not written
    VIWaitForRetrace(); // retrace 2
    host_gl::StopFrameWriter();
    std::vector<uint8_t> picture;
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(gl_test::ReadPng(dir.Path() + "/frame_000001.png", picture, width, height));
    ASSERT_TRUE(gl_test::ReadPng(dir.Path() + "/frame_000002.png", picture, width, height));
    EXPECT_EQ(width, mode.fbWidth);
    EXPECT_EQ(height, mode.xfbHeight);
    EXPECT_NEAR(picture[(200 * width + 100) * 3], 250, 3);
    EXPECT_NEAR(picture[(200 * width + 500) * 3 + 2], 250, 3);
}

} // namespace
