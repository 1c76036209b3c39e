#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AssertCounter.h"
#include "platform/ArenaPtr.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXState.h"

namespace {

TEST(GXTexBufferSize, WholeTilesOfEveryLevel)
{
    struct Case {
        uint32_t format;
        uint16_t width, height;
        bool mipmap;
        uint8_t levels;
        uint32_t bytes;
    };
    const Case cases[] = {
        {GX_TF_I4, 8, 8, false, 0, 32},     // one 8 x 8 tile
        {GX_TF_I4, 9, 9, false, 0, 4 * 32}, // a texel past a tile takes a whole one
        {GX_CTF_R4, 640, 448, false, 0, 80 * 56 * 32},
        {GX_TF_I8, 16, 4, false, 0, 2 * 32}, // 8 x 4 tiles
        {GX_TF_IA4, 8, 5, false, 0, 2 * 32},
        {GX_CTF_Z8M, 8, 4, false, 0, 32},
        {GX_TF_RGB565, 4, 4, false, 0, 32}, // 4 x 4 tiles
        {GX_TF_RGB5A3, 5, 5, false, 0, 4 * 32},
        {GX_TF_RGBA8, 4, 4, false, 0, 64}, // 64-byte tiles
        {GX_TF_Z24X8, 3, 1, false, 0, 64},
        {GX_TF_CMPR, 1, 1, false, 0, 32},
        // 64, 32, 16, 8, 4, 2, 1 texels square
        {GX_TF_RGB565, 64, 64, true, 7, 8192 + 2048 + 512 + 128 + 32 + 32 + 32},
        {GX_TF_RGB565, 64, 64, true, 3, 8192 + 2048 + 512},
        {GX_TF_CMPR, 256, 256, true, 9, 32768 + 8192 + 2048 + 512 + 128 + 32 + 32 + 32 + 32},
        // Levels stop at 1 x 1 whatever the count asks.
        {GX_TF_RGBA8, 2, 2, true, 5, 64 + 64},
        {GX_TF_I8, 8, 2, true, 4, 4 * 32}, // 8x2, 4x1, 2x1, 1x1
        {GX_TF_I8, 8, 2, true, 0, 0},
        {GX_TF_I8, 8, 2, false, 5, 32}, // the count means nothing without mipmaps
    };
    for (const Case& c : cases)
        EXPECT_EQ(GXGetTexBufferSize(c.width, c.height, c.format, c.mipmap ? GX_TRUE : GX_FALSE, c.levels), c.bytes)
            << std::hex << c.format << std::dec << " " << c.width << "x" << c.height << " levels " << int{c.levels};

    AssertCounter asserts;
    EXPECT_EQ(GXGetTexBufferSize(8, 8, 0x7, GX_FALSE, 0), 0u); // no such format
    EXPECT_EQ(asserts.Failures(), 1);
}

TEST(GXTexObj, TakesItsSettingsAndLoadsIntoAMap)
{
    alignas(32) static uint8_t stackTexels[32];
    struct alignas(32) Texels {
        uint8_t bytes[256];
    };
    auto texels = std::make_unique<Texels>();
    alignas(32) uint8_t fifo[64 * 1024];
    GXInit(fifo, sizeof fifo);

    GXTexObj object;
    GXInitTexObj(&object, texels->bytes, 16, 8, GX_TF_IA8, GX_CLAMP, GX_REPEAT, GX_TRUE);
    EXPECT_EQ(object.maxLod, 4.0f); // 16 wide: levels 0 to 4
    GXInitTexObjLOD(&object, GX_NEAR_MIP_LIN, GX_NEAR, 0.0f, 2.0f, 0.5f, GX_FALSE, GX_TRUE, GX_ANISO_4);
    GXInitTexObjWrapMode(&object, GX_MIRROR, GX_CLAMP);
    GXLoadTexObj(&object, GX_TEXMAP7);
    const GXTexObj& loaded = host_gx::GetState().texMaps[GX_TEXMAP7].object;
    EXPECT_EQ(loaded.image, ToArenaAddress(texels->bytes));
    EXPECT_EQ(loaded.width, 16);
    EXPECT_EQ(loaded.format, GX_TF_IA8);
    EXPECT_EQ(loaded.wrapS, GX_MIRROR);
    EXPECT_EQ(loaded.minFilter, GX_NEAR_MIP_LIN);
    EXPECT_EQ(loaded.lodBias, 0.5f);
    EXPECT_EQ(loaded.maxAniso, GX_ANISO_4);

    // Later changes to the object do not reach the loaded map.
    GXInitTexObjWrapMode(&object, GX_REPEAT, GX_REPEAT);
    EXPECT_EQ(host_gx::GetState().texMaps[GX_TEXMAP7].object.wrapS, GX_MIRROR);

    AssertCounter asserts;
    GXLoadTexObj(&object, static_cast<GXTexMapID>(8));
    EXPECT_EQ(asserts.Failures(), 1);
    // The chip reads texels from game memory only.
    GXInitTexObj(&object, stackTexels, 8, 8, GX_TF_I4, GX_CLAMP, GX_CLAMP, GX_FALSE);
    EXPECT_GE(asserts.Failures(), 2);
}

class GXCopyTexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXInit(m_fifo, sizeof m_fifo);
        m_texture = std::make_unique<Texture>();
        // Clear the frame buffer to a known colour and depth.
        GXSetCopyClear(GXColor{0x12, 0x34, 0x56, 0x78}, 0x123456);
        GXSetTexCopySrc(0, 0, 64, 64);
        GXSetTexCopyDst(64, 64, GX_TF_I8, GX_FALSE);
        GXCopyTex(m_texture->bytes, GX_TRUE);
        m_texture->Fill(0xEE);
    }

    struct alignas(32) Texture {
        uint8_t bytes[8192];
        void Fill(uint8_t v) { std::fill(std::begin(bytes), std::end(bytes), v); }
    };

    alignas(32) uint8_t m_fifo[64 * 1024];
    std::unique_ptr<Texture> m_texture;
};

// Without an alpha channel in the frame buffer, alpha reads as opaque.
TEST_F(GXCopyTexTest, TexelsHoldTheFrameBufferInTheDestinationFormat)
{
    struct Case {
        GXTexFmt format;
        std::vector<uint8_t> firstTexels;
        uint32_t bytes; // of an 8 x 4 copy
    };
    const Case cases[] = {
        {GX_TF_RGBA8, {0xFF, 0x12, 0xFF, 0x12}, 128}, // alpha and red, then green and blue 32 bytes on
        {GX_TF_RGB565, {0x11, 0xAA, 0x11, 0xAA}, 64},
        {GX_TF_RGB5A3, {0x88, 0xCA, 0x88, 0xCA}, 64},
        {GX_TF_IA8, {0xFF, 0x2E, 0xFF, 0x2E}, 64}, // intensity (77 R + 150 G + 29 B) / 256
        {GX_TF_I8, {0x2E, 0x2E}, 32},
        {GX_TF_I4, {0x22, 0x22}, 32},
        {GX_CTF_GB8, {0x34, 0x56}, 64},
        {GX_TF_Z16, {0x12, 0x34, 0x12, 0x34}, 64},
        {GX_CTF_Z8L, {0x56, 0x56}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        m_texture->Fill(0xEE);
        GXSetTexCopySrc(8, 16, 8, 4);
        GXSetTexCopyDst(8, 4, c.format, GX_FALSE);
        GXCopyTex(m_texture->bytes, GX_FALSE);
        for (size_t i = 0; i < c.firstTexels.size(); ++i)
            EXPECT_EQ(m_texture->bytes[i], c.firstTexels[i]) << i;
        EXPECT_EQ(host_gx::GetStats().lastTexCopy.bytes, c.bytes);
        EXPECT_EQ(c.bytes, GXGetTexBufferSize(8, 4, c.format, GX_FALSE, 0));
        EXPECT_NE(m_texture->bytes[c.bytes - 1], 0xEE);
        EXPECT_EQ(m_texture->bytes[c.bytes], 0xEE); // nothing past the texture
        if (c.format == GX_TF_RGBA8) {
            EXPECT_EQ(m_texture->bytes[32], 0x34);
            EXPECT_EQ(m_texture->bytes[33], 0x56);
        }
    }
}

TEST_F(GXCopyTexTest, ClearingCopiesAndTheBoxFilter)
{
    // A clearing copy leaves the new clear colour behind it.
    GXSetCopyClear(GXColor{0xF0, 0x00, 0x00, 0x00}, 0);
    GXSetTexCopySrc(0, 0, 4, 4);
    GXSetTexCopyDst(4, 4, GX_CTF_R8, GX_FALSE);
    GXCopyTex(m_texture->bytes, GX_TRUE);
    EXPECT_EQ(m_texture->bytes[0], 0x12);
    GXCopyTex(m_texture->bytes, GX_FALSE);
    EXPECT_EQ(m_texture->bytes[0], 0xF0);

    // Halving a source whose left column is the new red: each texel averages
    // 2 x 2 pixels, the first texel half new ones.
    GXSetTexCopySrc(3, 0, 4, 4);
    GXSetTexCopyDst(2, 2, GX_CTF_R8, GX_TRUE);
    m_texture->Fill(0xEE);
    GXCopyTex(m_texture->bytes, GX_FALSE);
    EXPECT_EQ(m_texture->bytes[0], (2 * 0xF0 + 2 * 0x12 + 2) / 4);
    EXPECT_EQ(m_texture->bytes[1], 0x12);
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.bytes, 32u);
}

// A copy of part of a texture writes the part's tiles at the texture's own
// row stride: the caller points `dest` at the part's first tile.
TEST_F(GXCopyTexTest, APartialCopyStridesByTheDestinationWidth)
{
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(16, 8, GX_TF_RGBA8, GX_FALSE); // four tiles a row
    GXCopyTex(m_texture->bytes, GX_FALSE);
    // Tiles 0 and 1 of rows 0 and 1: 0, 64, 256 and 320.
    EXPECT_EQ(host_gx::GetStats().lastTexCopy.bytes, (1 * 4 + 2) * 64u);
    EXPECT_EQ(m_texture->bytes[64 + 1], 0x12);
    EXPECT_EQ(m_texture->bytes[128], 0xEE); // tile 2 of row 0 belongs to the other part
    EXPECT_EQ(m_texture->bytes[256 + 64 + 1], 0x12);
}

// A patch of the frame buffer painted by clearing copies of many small
// rectangles, then copied in every format the copies write, whole and
// halved, from sources that end inside tiles and rows, lie across the
// patch's edge (rows of tiles inside it, rows wholly in one clear beyond)
// or beyond it: the bytes hash to the value recorded while every texel was
// still encoded from its own pixels.
TEST_F(GXCopyTexTest, EveryFormatCopiesWhatItCopiedBefore)
{
    alignas(32) static uint8_t line[640 * 2];
    struct alignas(32) Texels {
        uint8_t bytes[18 * 12 * 64]; // the largest: 72 x 48 texels of RGBA8
    };
    auto texels = std::make_unique<Texels>();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    // Beyond the patch, one clear, whatever tests before left there.
    GXSetCopyClear(GXColor{0x9A, 0x5C, 0x31, 0xE7}, 0x345678);
    GXSetDispCopySrc(0, 0, 128, 136);
    GXSetDispCopyDst(128, 136);
    GXCopyDisp(line, GX_TRUE);
    for (uint32_t i = 0; i < 120; ++i) {
        const auto v = [i](uint32_t k) { return static_cast<uint8_t>(i * k); };
        GXSetCopyClear(GXColor{v(53), v(97), v(31), v(71)}, (i * 0x10101u) & GX_MAX_Z24);
        GXSetDispCopySrc(static_cast<uint16_t>(i * 37 % 50), static_cast<uint16_t>(i * 23 % 40),
                         static_cast<uint16_t>(1 + i * 7 % 13), static_cast<uint16_t>(1 + i * 5 % 11));
        GXSetDispCopyDst(16, 16);
        GXCopyDisp(line, GX_TRUE);
    }
    const GXTexFmt formats[] = {GX_TF_I4,     GX_TF_I8,     GX_TF_IA4,    GX_TF_IA8,   GX_TF_RGB565, GX_TF_RGB5A3,
                                GX_TF_RGBA8,  GX_TF_Z8,     GX_TF_Z16,    GX_TF_Z24X8, GX_CTF_R4,    GX_CTF_RA4,
                                GX_CTF_RA8,   GX_CTF_A8,    GX_CTF_R8,    GX_CTF_G8,   GX_CTF_B8,    GX_CTF_RG8,
                                GX_CTF_GB8,   GX_CTF_Z4,    GX_CTF_Z8M,   GX_CTF_Z8L,  GX_CTF_Z16L};
    const host_gx::Rect sources[] = {{3, 5, 13, 7},   {8, 8, 32, 16},   {1, 2, 21, 11},
                                     {0, 0, 64, 48},  {40, 30, 56, 47}, {5, 100, 61, 33}};
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const GXTexFmt format : formats)
        for (const host_gx::Rect& r : sources)
            for (const bool box : {false, true}) {
                const uint16_t width = static_cast<uint16_t>(box ? (r.width + 1) / 2 : r.width);
                const uint16_t height = static_cast<uint16_t>(box ? (r.height + 1) / 2 : r.height);
                std::fill(std::begin(texels->bytes), std::end(texels->bytes), 0xEE);
                GXSetTexCopySrc(static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top),
                                static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height));
                GXSetTexCopyDst(static_cast<uint16_t>(width + 8), height, format, box ? GX_TRUE : GX_FALSE);
                GXCopyTex(texels->bytes, GX_FALSE);
                ASSERT_EQ(host_gx::GetStats().lastTexCopy.dest, texels->bytes) << format;
                for (const uint8_t byte : texels->bytes)
                    hash = (hash ^ byte) * 0x100000001b3ull;
            }
    EXPECT_EQ(hash, 0xfb4344b5429b0986ull);
}

TEST_F(GXCopyTexTest, CopiesOutsideTheFrameBufferOrIntoUncopyableFormatsAreRefused)
{
    AssertCounter asserts;
    GXSetTexCopySrc(600, 500, 64, 64); // past pixel 640 and line 528
    GXSetTexCopyDst(8, 8, GX_TF_CMPR, GX_FALSE);
    GXSetTexCopyDst(8, 8, GX_TF_C8, GX_FALSE);
    EXPECT_EQ(asserts.Failures(), 3);
    EXPECT_EQ(host_gx::GetState().texCopySource, (host_gx::Rect{0, 0, 64, 64}));
    GXSetTexCopySrc(0, 0, 32, 8);
    GXSetTexCopyDst(16, 8, GX_TF_I8, GX_FALSE); // narrower than the source
    GXCopyTex(m_texture->bytes, GX_FALSE);
    GXSetTexCopyDst(32, 8, GX_TF_I8, GX_FALSE);
    GXCopyTex(m_texture->bytes + 16, GX_FALSE); // not 32-aligned
    GXSetTexCopySrc(0, 0, 8, 16);
    GXSetTexCopyDst(8, 8, GX_TF_I8, GX_FALSE); // shorter than the source: 128 bytes into 64
    GXCopyTex(m_texture->bytes, GX_FALSE);
    EXPECT_EQ(asserts.Failures(), 6);
    EXPECT_EQ(m_texture->bytes[0], 0xEE);
    EXPECT_EQ(m_texture->bytes[64], 0xEE);
}

} // namespace
