#include "platform/gx/GXTexFormat.h"

#include <immintrin.h>

#include <cstring>

#include "platform/gx/GXEnum.h"

namespace host_gx {

namespace {

constexpr uint32_t R(Pixel p) { return p.rgba >> 24; }
constexpr uint32_t G(Pixel p) { return (p.rgba >> 16) & 0xFF; }
constexpr uint32_t B(Pixel p) { return (p.rgba >> 8) & 0xFF; }
constexpr uint32_t A(Pixel p) { return p.rgba & 0xFF; }
// Intensity as full-range luma.
constexpr uint32_t Y(Pixel p) { return (77 * R(p) + 150 * G(p) + 29 * B(p) + 128) >> 8; }

uint32_t CopyI4(Pixel p) { return Y(p) >> 4; }
uint32_t CopyI8(Pixel p) { return Y(p); }
uint32_t CopyIA4(Pixel p) { return (A(p) >> 4) << 4 | Y(p) >> 4; }
uint32_t CopyIA8(Pixel p) { return A(p) << 8 | Y(p); }
uint32_t CopyRGB565(Pixel p) { return (R(p) >> 3) << 11 | (G(p) >> 2) << 5 | B(p) >> 3; }
// Opaque texels keep five bits a channel, others give one to alpha.
uint32_t CopyRGB5A3(Pixel p)
{
    if (A(p) == 0xFF)
        return 0x8000 | (R(p) >> 3) << 10 | (G(p) >> 3) << 5 | B(p) >> 3;
    return (A(p) >> 5) << 12 | (R(p) >> 4) << 8 | (G(p) >> 4) << 4 | B(p) >> 4;
}
uint32_t CopyRGBA8(Pixel p) { return A(p) << 24 | R(p) << 16 | G(p) << 8 | B(p); }
uint32_t CopyR4(Pixel p) { return R(p) >> 4; }
uint32_t CopyRA4(Pixel p) { return (A(p) >> 4) << 4 | R(p) >> 4; }
uint32_t CopyRA8(Pixel p) { return A(p) << 8 | R(p); }
uint32_t CopyA8(Pixel p) { return A(p); }
uint32_t CopyR8(Pixel p) { return R(p); }
uint32_t CopyG8(Pixel p) { return G(p); }
uint32_t CopyB8(Pixel p) { return B(p); }
uint32_t CopyRG8(Pixel p) { return R(p) << 8 | G(p); }
uint32_t CopyGB8(Pixel p) { return G(p) << 8 | B(p); }
uint32_t CopyZ8(Pixel p) { return p.z >> 16; }
uint32_t CopyZ16(Pixel p) { return p.z >> 8; }
uint32_t CopyZ24X8(Pixel p) { return 0xFF000000u | p.z; }
uint32_t CopyZ4(Pixel p) { return p.z >> 20; }
uint32_t CopyZ8M(Pixel p) { return (p.z >> 8) & 0xFF; }
uint32_t CopyZ8L(Pixel p) { return p.z & 0xFF; }
uint32_t CopyZ16L(Pixel p) { return p.z & 0xFFFF; }

// Tiles: 8 x 8 texels at 4 bits, 8 x 4 at 8 bits, 4 x 4 at 16 and 32 bits;
// 32 bytes each, 64 for 32-bit texels.
constexpr uint8_t TileWidth(uint32_t bits) { return bits <= 8 ? 8 : 4; }
constexpr uint8_t TileHeight(uint32_t bits) { return bits == 4 ? 8 : 4; }
constexpr uint8_t TileBytes(uint32_t bits) { return bits == 32 ? 64 : 32; }

// RGBA8 (a whole frame's copy), a tile's line of four texels at a time:
// each pixel's bytes (A B G R in memory) give a plane of A R pairs and one
// of G B pairs.
void EncodeRGBA8(const Pixel* texels, uint32_t tiles, uint32_t line, uint8_t* out)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i middle = _mm_set1_epi32(0xFF00);
    constexpr int kEven = 0 | 2 << 2 | 1 << 4 | 3 << 6; // words or dwords 0, 2, 1, 3
    for (uint32_t t = 0; t < tiles; ++t, texels += 4, out += 64) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 2));
        // The four colours, without their depths.
        const __m128i v = _mm_unpacklo_epi64(_mm_shuffle_epi32(first, kEven), _mm_shuffle_epi32(second, kEven));
        const __m128i ar = _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi32(v, 16), middle));
        const __m128i gb = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_and_si128(v, middle));
        // Each dword holds its texel's A R word and G B word: A R words to the
        // low half, G B words to the high.
        const __m128i both = _mm_or_si128(ar, _mm_slli_epi32(gb, 16));
        const __m128i planes =
            _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(both, kEven), kEven), kEven);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * line), planes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 32 + 8 * line), _mm_unpackhi_epi64(planes, planes));
    }
}

// The same a tile's line at a time where the processor has 256-bit integer
// vectors: each half of the register holds two pixels, shuffled into their
// A R and G B pairs.
[[gnu::target("avx2")]] void EncodeRGBA8Wide(const Pixel* texels, uint32_t tiles, uint32_t line, uint8_t* out)
{
    static_assert(sizeof(Pixel) == 8, "a pixel is its colour's bytes A B G R, then its depth");
    const __m256i pairs = _mm256_setr_epi8(0, 3, 8, 11, 2, 1, 10, 9, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 8, 11, 2, 1,
                                           10, 9, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i planes = _mm256_setr_epi32(0, 4, 1, 5, 2, 3, 6, 7); // A R pairs, then G B pairs
    for (uint32_t t = 0; t < tiles; ++t, texels += 4, out += 64) {
        const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels));
        const __m128i both = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(four, pairs), planes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * line), both);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 32 + 8 * line), _mm_unpackhi_epi64(both, both));
    }
}

// Chosen while statics are set up, which may come before the run-time
// library has read the processor's features.
void (*const EncodeRGBA8Line)(const Pixel*, uint32_t, uint32_t, uint8_t*) =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2")) ? EncodeRGBA8Wide : EncodeRGBA8;

// 4-bit red (the shadow maps' copies), a tile's line of eight texels at a
// time: the eight reds' high nibbles, two to a byte, the first high.
void EncodeR4(const Pixel* texels, uint32_t tiles, uint32_t line, uint8_t* out)
{
    constexpr int kColours = 0 | 2 << 2; // each pixel's colour to the low half
    const __m128i nibbles = _mm_set1_epi32(0xF0);
    for (uint32_t t = 0; t < tiles; ++t, texels += 8, out += 32) {
        __m128i colours[2];
        for (int h = 0; h < 2; ++h) {
            const auto* at = reinterpret_cast<const __m128i*>(texels + 4 * h);
            colours[h] = _mm_unpacklo_epi64(_mm_shuffle_epi32(_mm_loadu_si128(at), kColours),
                                            _mm_shuffle_epi32(_mm_loadu_si128(at + 1), kColours));
        }
        // The reds as 16-bit values, R0 to R7: each 32-bit lane holds a pair.
        const __m128i reds = _mm_packs_epi32(_mm_srli_epi32(colours[0], 24), _mm_srli_epi32(colours[1], 24));
        const __m128i bytes = _mm_or_si128(_mm_and_si128(reds, nibbles), _mm_srli_epi32(reds, 20));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
        const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        std::memcpy(out + 4 * line, &four, sizeof four);
    }
}

// Nibbles high first, bytes, big-endian 16-bit values; 32-bit texels put
// their high half in the tile's first 32 bytes and their low half in the
// next.
template <uint32_t Bits, uint32_t (*Copy)(Pixel)>
void Encode(const Pixel* texels, uint32_t tiles, uint32_t line, uint8_t* out)
{
    constexpr uint32_t kWidth = TileWidth(Bits);
    if constexpr (Copy == CopyRGBA8) {
        EncodeRGBA8Line(texels, tiles, line, out);
        return;
    }
    if constexpr (Copy == CopyR4) {
        EncodeR4(texels, tiles, line, out);
        return;
    }
    for (uint32_t t = 0; t < tiles; ++t, texels += kWidth, out += TileBytes(Bits)) {
        for (uint32_t x = 0; x < kWidth; x += Bits == 4 ? 2 : 1) {
            const uint32_t index = line * kWidth + x;
            const uint32_t value = Copy(texels[x]);
            if constexpr (Bits == 4) {
                out[index / 2] = static_cast<uint8_t>((value & 0x0F) << 4 | (Copy(texels[x + 1]) & 0x0F));
            } else if constexpr (Bits == 8) {
                out[index] = static_cast<uint8_t>(value);
            } else if constexpr (Bits == 16) {
                out[2 * index] = static_cast<uint8_t>(value >> 8);
                out[2 * index + 1] = static_cast<uint8_t>(value);
            } else {
                out[2 * index] = static_cast<uint8_t>(value >> 24);
                out[2 * index + 1] = static_cast<uint8_t>(value >> 16);
                out[32 + 2 * index] = static_cast<uint8_t>(value >> 8);
                out[32 + 2 * index + 1] = static_cast<uint8_t>(value);
            }
        }
    }
}

// A format copies can write, and one they cannot.
template <uint32_t Bits, uint32_t (*Copy)(Pixel)>
constexpr TexFormat Copyable(uint32_t format)
{
    return {format, TileWidth(Bits), TileHeight(Bits), TileBytes(Bits), Bits, Encode<Bits, Copy>};
}
template <uint32_t Bits>
constexpr TexFormat ReadOnly(uint32_t format)
{
    return {format, TileWidth(Bits), TileHeight(Bits), TileBytes(Bits), Bits, nullptr};
}

constexpr TexFormat kFormats[] = {
    Copyable<4, CopyI4>(GX_TF_I4),          Copyable<8, CopyI8>(GX_TF_I8),
    Copyable<8, CopyIA4>(GX_TF_IA4),        Copyable<16, CopyIA8>(GX_TF_IA8),
    Copyable<16, CopyRGB565>(GX_TF_RGB565), Copyable<16, CopyRGB5A3>(GX_TF_RGB5A3),
    Copyable<32, CopyRGBA8>(GX_TF_RGBA8),   ReadOnly<4>(GX_TF_C4),
    ReadOnly<8>(GX_TF_C8),                  ReadOnly<16>(GX_TF_C14X2),
    ReadOnly<4>(GX_TF_CMPR),                Copyable<8, CopyZ8>(GX_TF_Z8),
    Copyable<16, CopyZ16>(GX_TF_Z16),       Copyable<32, CopyZ24X8>(GX_TF_Z24X8),
    Copyable<4, CopyR4>(GX_CTF_R4),         Copyable<8, CopyRA4>(GX_CTF_RA4),
    Copyable<16, CopyRA8>(GX_CTF_RA8),      Copyable<8, CopyA8>(GX_CTF_A8),
    Copyable<8, CopyR8>(GX_CTF_R8),         Copyable<8, CopyG8>(GX_CTF_G8),
    Copyable<8, CopyB8>(GX_CTF_B8),         Copyable<16, CopyRG8>(GX_CTF_RG8),
    Copyable<16, CopyGB8>(GX_CTF_GB8),      Copyable<4, CopyZ4>(GX_CTF_Z4),
    Copyable<8, CopyZ8M>(GX_CTF_Z8M),       Copyable<8, CopyZ8L>(GX_CTF_Z8L),
    Copyable<16, CopyZ16L>(GX_CTF_Z16L),
};

} // namespace

const TexFormat* TexFormatOf(uint32_t format)
{
    for (const TexFormat& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

} // namespace host_gx
