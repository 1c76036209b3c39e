#include "platform/gl/GLTexels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/gx/GXEnum.h"
#include "platform/gx/GXTexFormat.h"

namespace host_gl {

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};
static_assert(sizeof(Rgba) == 4, "a texel is stored as one RGBA8 word");

// A channel of `bits` bits widened to 8 by repeating its bits.
constexpr uint8_t Expand(uint32_t value, int bits)
{
    const uint32_t v = value & ((1u << bits) - 1);
    uint32_t out = v << (8 - bits);
    for (int shift = 8 - 2 * bits; shift > -bits; shift -= bits)
        out |= shift >= 0 ? v << shift : v >> -shift;
    return static_cast<uint8_t>(out & 0xFF);
}

constexpr Rgba Grey(uint8_t i) { return {i, i, i, i}; }

Rgba FromRgb565(uint32_t v) { return {Expand(v >> 11, 5), Expand(v >> 5, 6), Expand(v, 5), 0xFF}; }

Rgba FromRgb5A3(uint32_t v)
{
    if (v & 0x8000)
        return {Expand(v >> 10, 5), Expand(v >> 5, 5), Expand(v, 5), 0xFF};
    return {Expand(v >> 8, 4), Expand(v >> 4, 4), Expand(v, 4), Expand(v >> 12, 3)};
}

// How a format's texels are read: the tile layout from the copy table, and
// what one texel's value means.
enum class Kind { Intensity, IntensityAlpha4, IntensityAlpha8, Rgb565, Rgb5A3, Rgba8, Index, Z16, Z24 };

Kind KindOf(uint32_t format, uint32_t bits)
{
    switch (format) {
    case GX_TF_IA4:
    case GX_CTF_RA4:
        return Kind::IntensityAlpha4;
    case GX_TF_RGB565:
        return Kind::Rgb565;
    case GX_TF_RGB5A3:
        return Kind::Rgb5A3;
    case GX_TF_RGBA8:
        return Kind::Rgba8;
    case GX_TF_C4:
    case GX_TF_C8:
    case GX_TF_C14X2:
        return Kind::Index;
    case GX_TF_Z16:
        return Kind::Z16;
    case GX_TF_Z24X8:
        return Kind::Z24;
    default:
        // Intensity-like copy formats read as the plain formats of their size.
        return bits == 16 ? Kind::IntensityAlpha8 : Kind::Intensity;
    }
}

// Texel `index` of a tile, as a copy stores it (GXCopy.cpp).
uint32_t TexelValue(const uint8_t* tile, uint32_t bits, uint32_t index)
{
    switch (bits) {
    case 4:
        return index % 2 == 0 ? tile[index / 2] >> 4 : tile[index / 2] & 0x0F;
    case 8:
        return tile[index];
    case 16:
        return uint32_t{tile[2 * index]} << 8 | tile[2 * index + 1];
    default:
        return uint32_t{tile[2 * index]} << 24 | uint32_t{tile[2 * index + 1]} << 16 |
               uint32_t{tile[32 + 2 * index]} << 8 | tile[32 + 2 * index + 1];
    }
}

Rgba Convert(Kind kind, uint32_t bits, uint32_t v)
{
    switch (kind) {
    case Kind::Intensity:
        return Grey(Expand(v, static_cast<int>(bits)));
    case Kind::IntensityAlpha4: {
        const uint8_t i = Expand(v, 4);
        return {i, i, i, Expand(v >> 4, 4)};
    }
    case Kind::IntensityAlpha8: {
        const auto i = static_cast<uint8_t>(v);
        return {i, i, i, static_cast<uint8_t>(v >> 8)};
    }
    case Kind::Rgb565:
        return FromRgb565(v);
    case Kind::Rgb5A3:
        return FromRgb5A3(v);
    case Kind::Rgba8:
        return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                static_cast<uint8_t>(v >> 24)};
    case Kind::Index:
        // Without a palette the index is all there is.
        return Grey(static_cast<uint8_t>(bits == 4 ? Expand(v, 4) : bits == 8 ? v : (v & 0x3FFF) >> 6));
    case Kind::Z16:
        return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0, 0xFF};
    case Kind::Z24:
        return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0xFF};
    }
    return {};
}

void Store(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t x, uint32_t y, Rgba c)
{
    if (x >= width || y >= height)
        return;
    uint8_t* p = rgba + (std::size_t{y} * width + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// A whole line of a tile of the formats copies write each frame, at once:
// RGBA8's A R and G B planes interleaved to R G B A; 4-bit intensity's
// nibbles, high first, widened and repeated in all four channels. False for
// the others.
template <Kind kind, uint32_t bits>
bool DecodeWholeLine(const uint8_t* tile, uint32_t y, uint8_t* row)
{
    if constexpr (kind == Kind::Rgba8 && bits == 32) {
        const __m128i ar = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tile + 8 * y));
        const __m128i gb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tile + 32 + 8 * y));
        const __m128i argb = _mm_unpacklo_epi16(ar, gb); // bytes A R G B
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                         _mm_or_si128(_mm_srli_epi32(argb, 8), _mm_slli_epi32(argb, 24)));
        return true;
    } else if constexpr (kind == Kind::Intensity && bits == 4) {
        int32_t line = 0;
        std::memcpy(&line, tile + 4 * y, sizeof line);
        const __m128i packed = _mm_cvtsi32_si128(line);
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(packed, 4), nibble);
        const __m128i values = _mm_unpacklo_epi8(high, _mm_and_si128(packed, nibble)); // the eight, in order
        const __m128i widened = _mm_or_si128(values, _mm_slli_epi16(values, 4));     // v << 4 | v
        const __m128i pairs = _mm_unpacklo_epi8(widened, widened);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi16(pairs, pairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16), _mm_unpackhi_epi16(pairs, pairs));
        return true;
    } else {
        (void)tile, (void)y, (void)row;
        return false;
    }
}

// Every tile of a level whose texels are `kind` of `bits` bits: both fixed,
// so that the inner loop has no choice left to make.
template <Kind kind, uint32_t bits>
void DecodeTiles(const host_gx::TexFormat& f, uint32_t width, uint32_t height, const uint8_t* src, uint8_t* rgba)
{
    const uint32_t tilesX = host_gx::TileCount(width, f.tileWidth);
    const uint32_t tilesY = host_gx::TileCount(height, f.tileHeight);
    for (uint32_t ty = 0; ty < tilesY; ++ty)
        for (uint32_t tx = 0; tx < tilesX; ++tx) {
            const uint8_t* tile = src + (ty * tilesX + tx) * f.tileBytes;
            // The part of the tile inside the level, clipped once a tile
            // rather than at every texel.
            const uint32_t left = tx * f.tileWidth, top = ty * f.tileHeight;
            const uint32_t columns = std::min<uint32_t>(f.tileWidth, width - left);
            const uint32_t rows = std::min<uint32_t>(f.tileHeight, height - top);
            for (uint32_t y = 0; y < rows; ++y) {
                uint8_t* row = rgba + (std::size_t{top + y} * width + left) * 4;
                if (columns == f.tileWidth && DecodeWholeLine<kind, bits>(tile, y, row))
                    continue;
                for (uint32_t x = 0; x < columns; ++x) {
                    const Rgba c = Convert(kind, bits, TexelValue(tile, bits, y * f.tileWidth + x));
                    std::memcpy(row + std::size_t{x} * 4, &c, sizeof c);
                }
            }
        }
}

using TileDecoder = void (*)(const host_gx::TexFormat&, uint32_t, uint32_t, const uint8_t*, uint8_t*);

template <Kind kind>
TileDecoder ForBits(uint32_t bits)
{
    switch (bits) {
    case 4:
        return &DecodeTiles<kind, 4>;
    case 8:
        return &DecodeTiles<kind, 8>;
    case 16:
        return &DecodeTiles<kind, 16>;
    default:
        return &DecodeTiles<kind, 32>;
    }
}

TileDecoder DecoderOf(Kind kind, uint32_t bits)
{
    constexpr TileDecoder (*kByKind[])(uint32_t) = {
        ForBits<Kind::Intensity>, ForBits<Kind::IntensityAlpha4>, ForBits<Kind::IntensityAlpha8>,
        ForBits<Kind::Rgb565>,    ForBits<Kind::Rgb5A3>,          ForBits<Kind::Rgba8>,
        ForBits<Kind::Index>,     ForBits<Kind::Z16>,             ForBits<Kind::Z24>};
    return kByKind[static_cast<uint32_t>(kind)](bits);
}

// A compressed tile: four 4 x 4 blocks of two RGB565 end points and sixteen
// 2-bit indices; when the first end point is not the larger, index 3 is
// transparent.
void DecodeCompressedTile(const uint8_t* tile, uint32_t tx, uint32_t ty, uint32_t width, uint32_t height,
                          uint8_t* rgba)
{
    for (uint32_t block = 0; block < 4; ++block) {
        const uint8_t* b = tile + block * 8;
        const uint32_t c0 = uint32_t{b[0]} << 8 | b[1];
        const uint32_t c1 = uint32_t{b[2]} << 8 | b[3];
        Rgba palette[4] = {FromRgb565(c0), FromRgb565(c1), {}, {}};
        const Rgba& p0 = palette[0];
        const Rgba& p1 = palette[1];
        const auto mix = [](uint8_t a, uint8_t b, int wa, int wb, int d) {
            return static_cast<uint8_t>((a * wa + b * wb) / d);
        };
        if (c0 > c1) {
            palette[2] = {mix(p0.r, p1.r, 2, 1, 3), mix(p0.g, p1.g, 2, 1, 3), mix(p0.b, p1.b, 2, 1, 3), 0xFF};
            palette[3] = {mix(p0.r, p1.r, 1, 2, 3), mix(p0.g, p1.g, 1, 2, 3), mix(p0.b, p1.b, 1, 2, 3), 0xFF};
        } else {
            palette[2] = {mix(p0.r, p1.r, 1, 1, 2), mix(p0.g, p1.g, 1, 1, 2), mix(p0.b, p1.b, 1, 1, 2), 0xFF};
            palette[3] = {0, 0, 0, 0};
        }
        const uint32_t bx = tx + (block % 2) * 4;
        const uint32_t by = ty + (block / 2) * 4;
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                Store(rgba, width, height, bx + x, by + y, palette[(b[4 + y] >> (6 - 2 * x)) & 3]);
    }
}

} // namespace

uint32_t LevelBytes(uint32_t format, uint32_t width, uint32_t height)
{
    const host_gx::TexFormat* f = host_gx::TexFormatOf(format);
    if (f == nullptr)
        return 0;
    return host_gx::TileCount(width, f->tileWidth) * host_gx::TileCount(height, f->tileHeight) * f->tileBytes;
}

bool DecodeLevel(uint32_t format, uint32_t width, uint32_t height, const uint8_t* src, uint8_t* rgba)
{
    const host_gx::TexFormat* f = host_gx::TexFormatOf(format);
    if (f == nullptr)
        return false;
    const uint32_t tilesX = host_gx::TileCount(width, f->tileWidth);
    const uint32_t tilesY = host_gx::TileCount(height, f->tileHeight);
    if (format == GX_TF_CMPR) {
        for (uint32_t ty = 0; ty < tilesY; ++ty)
            for (uint32_t tx = 0; tx < tilesX; ++tx)
                DecodeCompressedTile(src + (ty * tilesX + tx) * f->tileBytes, tx * 8, ty * 8, width, height, rgba);
        return true;
    }
    const Kind kind = KindOf(format, f->bits);
    DecoderOf(kind, f->bits)(*f, width, height, src, rgba);
    return kind != Kind::Index;
}

} // namespace host_gl
