/*
 * Checks that TPLBind turns a palette file into usable textures inside the caller's buffer, and
 * that a refused file keeps its bytes. TwoTextures builds a good file, PaletteBuffer copies it
 * into aligned memory, and TPLBind works on that copy while the test keeps the vector to compare
 * with. Texture objects are asked for after a successful bind. The damage cases edit the file
 * before it is copied, so they depend on the exact textures that TwoTextures writes.
 */
#include "platform/rfl/TPL.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TplWriter.h"

namespace {

// A palette file in game memory, 32-byte aligned, as the loader gives it.
class PaletteBuffer {
public:
    // The 32 spare bytes leave room for a shift of up to 32, which a test uses to misalign the
    // file on purpose. m_size stays the file's own length, so TPLBind is never told about the
    // slack.
    explicit PaletteBuffer(const std::vector<uint8_t>& file, size_t shift = 0)
        : m_size(static_cast<uint32_t>(file.size())),
          m_block(static_cast<uint8_t*>(::operator new(file.size() + 32, std::align_val_t{32}))),
          m_bytes(m_block + shift)
    {
        std::memcpy(m_bytes, file.data(), file.size());
    }
    // Frees m_block, since m_bytes may be shifted away from what operator new returned; the
    // alignment must match the one given at allocation.
    ~PaletteBuffer() { ::operator delete(m_block, std::align_val_t{32}); }
    PaletteBuffer(const PaletteBuffer&) = delete;
    PaletteBuffer& operator=(const PaletteBuffer&) = delete;

    TPLPalette* Palette() { return reinterpret_cast<TPLPalette*>(m_bytes); }
    uint32_t Size() const { return m_size; }
    std::vector<uint8_t> Bytes() const { return {m_bytes, m_bytes + m_size}; }
    const uint8_t* At(uint32_t offset) const { return m_bytes + offset; }

private:
    uint32_t m_size;
    // Declared before m_bytes because members are initialised in declaration order and m_bytes is
    // computed from this one.
    uint8_t* m_block;
    uint8_t* m_bytes;
};

// A texture whose texels count up from `seed`, with room for every level.
TplTexture Texture(uint16_t width, uint16_t height, uint32_t format, uint8_t maxLod, uint8_t seed)
{
    TplTexture t;
    t.width = width;
    t.height = height;
    t.format = format;
    t.maxLod = maxLod;
    // The last argument counts levels with the base included: maxLod 3 asks for 4.
    t.texels.resize(GXGetTexBufferSize(width, height, format, maxLod > 0 ? GX_TRUE : GX_FALSE,
                                       static_cast<uint8_t>(maxLod + 1)));
    for (size_t i = 0; i < t.texels.size(); ++i)
        t.texels[i] = static_cast<uint8_t>(seed + i);
    return t;
}

// The mipmapped texture must stay last, so that one level more runs past the file's end. Its
// minLod 1 and maxLod 3 are the values the level-of-detail cases are set against.
std::vector<uint8_t> TwoTextures()
{
    TplTexture small = Texture(8, 8, GX_TF_I8, 0, 0x10);
    small.wrapS = GX_REPEAT;
    small.wrapT = GX_MIRROR;
    small.minFilter = GX_NEAR;
    small.magFilter = GX_NEAR;
    small.lodBias = -0.5f;
    TplTexture mipmapped = Texture(32, 16, GX_TF_RGB5A3, 3, 0x80);
    mipmapped.minFilter = GX_LIN_MIP_LIN;
    mipmapped.edgeLod = 1;
    mipmapped.minLod = 1;
    return WriteTpl({small, mipmapped});
}

// Writes the most significant byte first, whatever the host's order: 257 becomes 00 00 01 01.
void Put32(std::vector<uint8_t>& file, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& file, uint32_t at)
{
    // The shifted bytes are widened to uint32_t first; as a plain int, a top byte of 0x80 or more
    // would reach the sign bit.
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
}

TEST(TPL, BindingTurnsTheFileIntoTexturesInPlace)
{
    const std::vector<uint8_t> file = TwoTextures();
    PaletteBuffer buffer(file);
    TPLPalette* palette = buffer.Palette();
    const char* reason = nullptr;
    ASSERT_TRUE(TPLBind(palette, buffer.Size(), &reason)) << reason;

    EXPECT_EQ(palette->numDescriptors, 2u);
    // Two textures take indexes 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(TPLGet(palette, 2), nullptr);
    const TPLHeader& small = *TPLGet(palette, 0)->textureHeader;
    EXPECT_EQ(small.width, 8);
    EXPECT_EQ(small.height, 8);
    EXPECT_EQ(small.format, GX_TF_I8);
    EXPECT_EQ(small.LODBias, -0.5f);
    // The texels stay where the file put them, in the chip's byte order.
    const uint32_t smallTexels = Get32(file, TplTextureHeaderOffset(2, 0) + 8);
    EXPECT_EQ(small.data.get(), buffer.At(smallTexels));
    EXPECT_EQ(small.data.get()[1], 0x11);

    GXTexObj object{};
    ASSERT_TRUE(TPLGetGXTexObjFromPalette(palette, &object, 0));
    EXPECT_EQ(object.image, ToArenaAddress(buffer.At(smallTexels)));
    EXPECT_EQ(object.format, GX_TF_I8);
    EXPECT_EQ(object.wrapS, GX_REPEAT);
    EXPECT_EQ(object.wrapT, GX_MIRROR);
    EXPECT_EQ(object.minFilter, GX_NEAR);
    EXPECT_EQ(object.mipmap, 0);
    EXPECT_EQ(object.lodBias, -0.5f);

    ASSERT_TRUE(TPLGetGXTexObjFromPalette(palette, &object, 1));
    EXPECT_EQ(object.width, 32);
    EXPECT_EQ(object.height, 16);
    EXPECT_EQ(object.mipmap, 1);
    EXPECT_EQ(object.minFilter, GX_LIN_MIP_LIN);
    EXPECT_EQ(object.edgeLod, 1);
    EXPECT_EQ(object.minLod, 1.0f);
    EXPECT_EQ(object.maxLod, 3.0f);
    EXPECT_FALSE(TPLGetGXTexObjFromPalette(palette, &object, 2));

    // A second bind would read arena addresses as offsets.
    const std::vector<uint8_t> bound = buffer.Bytes();
    EXPECT_FALSE(TPLBind(palette, buffer.Size(), &reason));
    EXPECT_STREQ(reason, "already bound");
    EXPECT_EQ(buffer.Bytes(), bound);
}

TEST(TPL, TheHomeIconIsOneTextureOfFiftySixTexelsSquare)
{
    PaletteBuffer buffer(WriteTpl({DrawHomeUnavailableIcon()}));
    ASSERT_TRUE(TPLBind(buffer.Palette(), buffer.Size()));
    GXTexObj object{};
    ASSERT_TRUE(TPLGetGXTexObjFromPalette(buffer.Palette(), &object, 0));
    EXPECT_EQ(object.width, 56);
    EXPECT_EQ(object.height, 56);
    EXPECT_EQ(object.format, GX_TF_RGBA8);
    // The corner is clear, the centre is drawn (RGBA8 tiles lead with alpha).
    const uint8_t* texels = buffer.Palette()->descriptorArray->textureHeader->data.get();
    EXPECT_EQ(texels[0], 0);
    // Tiles are 4 by 4 texels, 14 to a row. Texel (28, 28) falls in tile row 7, column 7, so the
    // tile is 7 * 14 + 7 = 105, and at 64 bytes a tile its first alpha byte is at 6720.
    const uint32_t centreTile = (28 / 4) * (56 / 4) + 28 / 4;
    EXPECT_EQ(texels[centreTile * 64], 0xFF);
}

TEST(TPL, ADamagedFileIsRefusedWithItsReasonAndLeftAsItWas)
{
    const uint32_t header0 = TplTextureHeaderOffset(2, 0);
    const uint32_t header1 = TplTextureHeaderOffset(2, 1);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Part of the expected message, matched as a substring, so the wording around it may
        // change.
        const char* reason;
    };
    // Within a texture header, height is at 0, width at 2, format at 4 and the texel offset at 8.
    // Bytes 0x04, 0x01 at 0 therefore read as 0x0401, or 1025. Several cases sit just outside a
    // limit: minLod 4 against maxLod 3, or a header 32 bytes before the end although its fields
    // reach byte 35. Texel offset 0 is aligned and inside the file, so the overlap rule has to
    // catch it.
    const Case cases[] = {
        {"cut inside the header", [](auto& f) { f.resize(11); }, "shorter than its header"},
        {"another magic", [](auto& f) { f[0] = 'X'; }, "not a texture palette"},
        {"no textures", [](auto& f) { Put32(f, 4, 0); }, "texture count"},
        {"257 textures", [](auto& f) { Put32(f, 4, 257); }, "texture count"},
        {"table past the end", [](auto& f) { Put32(f, 8, static_cast<uint32_t>(f.size()) - 4); }, "descriptor table"},
        {"table misaligned", [](auto& f) { Put32(f, 8, 14); }, "descriptor table"},
        {"header past the end",
         [](auto& f) { Put32(f, kTplDescriptorTable, static_cast<uint32_t>(f.size()) - 32); }, "texture header"},
        {"header misaligned", [=](auto& f) { Put32(f, kTplDescriptorTable, header0 + 2); }, "texture header"},
        {"one header for two textures", [=](auto& f) { Put32(f, kTplDescriptorTable + 4, header0); }, "overlap"},
        {"header over the table", [](auto& f) { Put32(f, kTplDescriptorTable, 16); }, "overlap"},
        {"header over the file header", [](auto& f) { Put32(f, kTplDescriptorTable, 8); }, "overlap"},
        {"width 0", [=](auto& f) { f[header0 + 2] = f[header0 + 3] = 0; }, "texture size"},
        {"height 1025", [=](auto& f) { f[header0] = 0x04; f[header0 + 1] = 0x01; }, "texture size"},
        {"colour-indexed texels", [=](auto& f) { Put32(f, header0 + 4, GX_TF_C8); }, "unknown texel format"},
        {"depth texels", [=](auto& f) { Put32(f, header0 + 4, GX_TF_Z8); }, "unknown texel format"},
        {"wrap mode 3", [=](auto& f) { Put32(f, header0 + 16, 3); }, "wrap mode"},
        {"minification filter 6", [=](auto& f) { Put32(f, header0 + 20, 6); }, "filter"},
        {"mipmapped magnification", [=](auto& f) { Put32(f, header0 + 24, GX_NEAR_MIP_NEAR); }, "filter"},
        {"bias not a number", [=](auto& f) { Put32(f, header0 + 28, 0x7FC00000u); }, "bias"},
        {"eleven halvings", [=](auto& f) { f[header1 + 34] = 11; }, "levels of detail"},
        {"min above max", [=](auto& f) { f[header1 + 33] = 4; }, "levels of detail"},
        {"edge flag 2", [=](auto& f) { f[header1 + 32] = 2; }, "levels of detail"},
        {"padding byte", [=](auto& f) { f[header1 + 35] = 1; }, "levels of detail"},
        {"texels misaligned", [=](auto& f) { Put32(f, header0 + 8, Get32(f, header0 + 8) + 4); }, "texels outside"},
        {"texels past the end",
         [=](auto& f) { Put32(f, header1 + 8, static_cast<uint32_t>(f.size())); }, "texels outside"},
        // The last texture claims more levels than the file holds.
        {"a level too many", [=](auto& f) { f[header1 + 34] = 4; }, "texels outside"},
        {"texels on the headers", [=](auto& f) { Put32(f, header0 + 8, 0); }, "texels overlap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file for each case keeps one damage from carrying into the next.
        std::vector<uint8_t> file = TwoTextures();
        c.damage(file);
        PaletteBuffer buffer(file);
        const char* reason = nullptr;
        EXPECT_FALSE(TPLBind(buffer.Palette(), buffer.Size(), &reason));
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
        // Compared with the damaged bytes: a refused bind must not have converted some offsets
        // before it found the fault.
        EXPECT_EQ(buffer.Bytes(), file);
    }

    // The chip reads texels 32-byte aligned, and so must the file start.
    const std::vector<uint8_t> file = TwoTextures();
    PaletteBuffer shifted(file, 4);
    const char* reason = nullptr;
    EXPECT_FALSE(TPLBind(shifted.Palette(), shifted.Size(), &reason));
    EXPECT_EQ(shifted.Bytes(), file);
}

} // namespace
