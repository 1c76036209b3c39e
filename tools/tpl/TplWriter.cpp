/*
 * Lays out texture palettes as bytes in memory and draws an icon to put in one. WriteTpl goes over
 * the textures twice: first to fix where the texels of each will lie, and so the size of the file,
 * then to fill a zeroed buffer, high byte first. DrawHomeUnavailableIcon colours plain pixels by
 * their distance from the centre and encodes them into a texture that WriteTpl can take as it is.
 */
#include "TplWriter.h"

#include <bit>
#include <cmath>

#include "UiTextWriters.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& out, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t Align32(uint32_t v) { return (v + 31u) & ~31u; }

} // namespace

std::vector<uint8_t> WriteTpl(const std::vector<TplTexture>& textures)
{
    const auto count = static_cast<uint32_t>(textures.size());
    // The offset of a header one past the last is the end of the headers: for one texture 12 + 4 +
    // 36 = 52, rounded up to 64 for its texels.
    uint32_t size = Align32(TplTextureHeaderOffset(count, count));
    std::vector<uint32_t> texelOffsets;
    for (const TplTexture& t : textures) {
        texelOffsets.push_back(size);
        size = Align32(size + static_cast<uint32_t>(t.texels.size()));
    }
    // The zeros serve as the padding and as byte 35 of each header, which the loop leaves alone.
    std::vector<uint8_t> out(size, 0);
    Put32(out, 0, 0x4B54504Cu); // "KTPL"
    Put32(out, 4, count);
    Put32(out, 8, kTplDescriptorTable);
    for (uint32_t i = 0; i < count; ++i) {
        const TplTexture& t = textures[i];
        const uint32_t h = TplTextureHeaderOffset(count, i);
        Put32(out, kTplDescriptorTable + 4 * i, h);
        Put16(out, h, t.height);
        Put16(out, h + 2, t.width);
        Put32(out, h + 4, t.format);
        Put32(out, h + 8, texelOffsets[i]);
        Put32(out, h + 12, t.wrapS);
        Put32(out, h + 16, t.wrapT);
        Put32(out, h + 20, t.minFilter);
        Put32(out, h + 24, t.magFilter);
        Put32(out, h + 28, std::bit_cast<uint32_t>(t.lodBias));
        out[h + 32] = t.edgeLod;
        out[h + 33] = t.minLod;
        out[h + 34] = t.maxLod;
        std::copy(t.texels.begin(), t.texels.end(), out.begin() + texelOffsets[i]);
    }
    return out;
}

TplTexture DrawHomeUnavailableIcon()
{
    constexpr uint32_t kClear = 0x00000000u;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    constexpr uint32_t kGrey = 0x404040FFu;
    constexpr uint32_t kRed = 0xD02020FFu;
    // 55 / 2 = 27.5, between the two middle pixels. In row 0 the nearest pixels are 27.504 away,
    // just outside the disc, so the outermost rows and columns stay clear.
    constexpr float kCentre = (kHomeIconSize - 1) / 2.0f;
    std::vector<uint32_t> pixels(kHomeIconSize * kHomeIconSize, kClear);
    // Later tests paint over earlier ones: disc and rim, house, then stroke.
    for (int y = 0; y < kHomeIconSize; ++y) {
        for (int x = 0; x < kHomeIconSize; ++x) {
            const float dx = static_cast<float>(x) - kCentre;
            const float dy = static_cast<float>(y) - kCentre;
            const float r = std::sqrt(dx * dx + dy * dy);
            uint32_t colour = kClear;
            if (r <= 27.5f)
                colour = r > 24.5f ? kGrey : kWhite;
            // The house: a roof from the peak at (0, -14) down to +-14, and a
            // body 20 wide below it.
            const bool roof = dy >= -14.0f && dy <= 0.0f && std::fabs(dx) <= dy + 14.0f;
            const bool body = dy > 0.0f && dy <= 13.0f && std::fabs(dx) <= 10.0f;
            if (r <= 24.5f && (roof || body))
                colour = kGrey;
            // Struck through, top left to bottom right.
            if (r <= 24.5f && std::fabs(dx - dy) <= 4.0f)
                colour = kRed;
            pixels[y * kHomeIconSize + x] = colour;
        }
    }
    TplTexture icon;
    icon.width = icon.height = kHomeIconSize;
    icon.format = GX_TF_RGBA8;
    icon.texels = EncodeRGBA8(pixels, kHomeIconSize, kHomeIconSize);
    return icon;
}
