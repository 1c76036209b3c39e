/*
 * Converts one line of pixels at a time from 32-bit RGBA words to the frame buffer's four-byte
 * pairs, and from those back to RGB bytes or words. Encoding and word decoding first run an SSE2
 * loop over whole groups of eight pixels, which returns how far it got; scalar code finishes the
 * line from there. The two paths must keep the same arithmetic, or the last few pixels of a line
 * would differ in shade from the rest. No state is kept between calls.
 */
#include "platform/vi/VIXfb.h"

#include <emmintrin.h>

namespace host_vi {

namespace {

// Sums outside 0-255 are normal when decoding: a luma byte of 255 with neutral chroma gives (298 *
// 239 + 128) >> 8 = 278, which must become 255 and not wrap to 22.
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Integer BT.601 conversions, rounded to nearest.
int Luma(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
// The weights add up to 0, so a grey gives the neutral 128. Pure blue gives ((112 * 255 + 128) >>
// 8) + 128 = 240, and yellow, whose sum is negative, gives 16.
int BlueDifference(int r, int g, int b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
int RedDifference(int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

// Eight pixels, four pairs, at a time: the same integer arithmetic in 16-bit
// lanes, every sum of which fits them (luma's below 65,536 taken unsigned,
// the differences' within a signed 16 bits), and (a + b + 1) / 2 is the
// rounding average of the pair.
uint32_t EncodeEights(const uint32_t* rgba, uint32_t width, uint8_t* out)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i zero = _mm_setzero_si128();
    const auto channel = [&byte](__m128i v, int shift) { return _mm_and_si128(_mm_srli_epi32(v, shift), byte); };
    // Only the low 16 bits of a product are kept. 129 * 255 = 32,895 is too big for a signed lane
    // but still right when read as unsigned.
    const auto times = [](__m128i v, int16_t k) { return _mm_mullo_epi16(v, _mm_set1_epi16(k)); };
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        // 0xD8 swaps the middle two pixels (0, 2, 1, 3), so that the 64-bit unpacks below can part
        // even pixels from odd.
        const __m128i a = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + x)), 0xD8);
        const __m128i b = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + x + 4)), 0xD8);
        const __m128i even = _mm_unpacklo_epi64(a, b); // pixels 0, 2, 4, 6
        const __m128i odd = _mm_unpackhi_epi64(a, b);  // 1, 3, 5, 7
        // Lanes 0-3 the even pixels, 4-7 the odd ones.
        const __m128i r = _mm_packs_epi32(channel(even, 24), channel(odd, 24));
        const __m128i g = _mm_packs_epi32(channel(even, 16), channel(odd, 16));
        const __m128i bl = _mm_packs_epi32(channel(even, 8), channel(odd, 8));
        // The shift has to be the logical one: white sums to 56,228, which an arithmetic shift
        // would take for a negative number. The result is 219 + 16 = 235.
        const __m128i luma = _mm_add_epi16(
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(times(r, 66), times(g, 129)), _mm_add_epi16(times(bl, 25), _mm_set1_epi16(128))), 8),
            _mm_set1_epi16(16));
        // The pairs' averages, in lanes 0-3.
        const __m128i ra = _mm_avg_epu16(r, _mm_srli_si128(r, 8));
        // The byte shift lines the odd pixels up with their even partners. Lanes 4-7 then hold
        // averages with zero, which the low unpacks below leave out.
        const __m128i ga = _mm_avg_epu16(g, _mm_srli_si128(g, 8));
        const __m128i ba = _mm_avg_epu16(bl, _mm_srli_si128(bl, 8));
        const __m128i round = _mm_set1_epi16(128);
        // Here the sums can be negative, so the shift is arithmetic. The same 128 serves twice,
        // for rounding before the shift and as the chroma's zero point after it.
        const __m128i cb = _mm_add_epi16(
            _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(times(ra, -38), times(ga, -74)), _mm_add_epi16(times(ba, 112), round)), 8),
            round);
        const __m128i cr = _mm_add_epi16(
            _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(times(ra, 112), times(ga, -94)), _mm_add_epi16(times(ba, -18), round)), 8),
            round);
        // Y0 Cb Y1 Cr, a pair to each 32-bit lane.
        const __m128i y0 = _mm_unpacklo_epi16(luma, zero);
        const __m128i y1 = _mm_unpacklo_epi16(_mm_srli_si128(luma, 8), zero);
        // Luma (16-235) and chroma (16-240) each fit a byte, so the shifted values never overlap.
        // The little-endian store puts Y0 at the lowest address.
        const __m128i pairs = _mm_or_si128(_mm_or_si128(y0, _mm_slli_epi32(_mm_unpacklo_epi16(cb, zero), 8)),
                                           _mm_or_si128(_mm_slli_epi32(y1, 16), _mm_slli_epi32(_mm_unpacklo_epi16(cr, zero), 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * kXfbPixelBytes), pairs);
    }
    // A multiple of 8, and so even: the caller goes on at the start of a pair.
    return x;
}

} // namespace

// Writes whole pairs, so an odd width needs room for one pixel more: 11 pixels take 24 bytes,
// eight pixels from the SSE2 loop and two pairs from this one.
void XfbEncodeLine(const uint32_t* rgba, uint32_t width, uint8_t* out)
{
    for (uint32_t x = EncodeEights(rgba, width, out); x < width; x += 2) {
        const uint32_t p0 = rgba[x];
        // Pairing the last pixel with itself avoids reading past the line and leaves its chroma
        // unmixed, since (r0 + r0 + 1) / 2 is r0.
        const uint32_t p1 = x + 1 < width ? rgba[x + 1] : p0;
        const int r0 = static_cast<int>(p0 >> 24), g0 = static_cast<int>((p0 >> 16) & 0xFF),
                  b0 = static_cast<int>((p0 >> 8) & 0xFF);
        const int r1 = static_cast<int>(p1 >> 24), g1 = static_cast<int>((p1 >> 16) & 0xFF),
                  b1 = static_cast<int>((p1 >> 8) & 0xFF);
        // Halves round up, as _mm_avg_epu16 rounds them: 10 and 13 give 12.
        const int r = (r0 + r1 + 1) / 2, g = (g0 + g1 + 1) / 2, b = (b0 + b1 + 1) / 2;
        uint8_t* pair = out + x * kXfbPixelBytes;
        pair[0] = static_cast<uint8_t>(Luma(r0, g0, b0));
        pair[1] = static_cast<uint8_t>(BlueDifference(r, g, b));
        pair[2] = static_cast<uint8_t>(Luma(r1, g1, b1));
        pair[3] = static_cast<uint8_t>(RedDifference(r, g, b));
    }
}

namespace {

// Eight pixels, four pairs, at a time in 32-bit lanes (the products pass
// 16 bits), each sum of two products in one multiply-add; the packs clamp
// to 0-255 as Clamp255 does. Returns the pixels done.
uint32_t DecodeEights(const uint8_t* in, uint32_t width, uint32_t* xrgb)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(128);
    // Puts a in the low half and b in the high half of each 32-bit lane, the order _mm_madd_epi16
    // pairs them in. Without the cast to unsigned, the sign bits of a negative a such as -208
    // would overwrite b.
    const auto pairs = [](int16_t a, int16_t b) { return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a)) | b << 16); };
    // Green needs three products, so it takes a second multiply-add whose spare factor, 1 * 128,
    // supplies the rounding.
    const __m128i kRed = pairs(298, 409), kGreenCd = pairs(298, -100), kGreenE = pairs(-208, 128),
                  kBlue = pairs(298, 516);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * kXfbPixelBytes));
        // Y0 U Y1 V: the lumas are the even bytes, the chroma the odd.
        const __m128i c = _mm_sub_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), _mm_set1_epi16(16));
        const __m128i uv = _mm_srli_epi16(v, 8);
        // After the shift each 32-bit lane holds U in its low half and V in its high half; the
        // mask keeps U and the next shift keeps V.
        const __m128i u = _mm_and_si128(uv, _mm_set1_epi32(0xFFFF));
        const __m128i w = _mm_srli_epi32(uv, 16);
        // Each pair's chroma for both its pixels.
        const __m128i d = _mm_sub_epi16(_mm_or_si128(u, _mm_slli_epi32(u, 16)), _mm_set1_epi16(128));
        const __m128i e = _mm_sub_epi16(_mm_or_si128(w, _mm_slli_epi32(w, 16)), _mm_set1_epi16(128));
        const __m128i ones = _mm_set1_epi16(1);
        // Works out one colour for eight pixels, 0-3 in lo and 4-7 in hi. When `second` is set, k2
        // must bring the rounding 128 itself, because only the other branch adds it.
        const auto channel = [&](__m128i lowPair, __m128i highPair, __m128i k, __m128i lowPair2, __m128i highPair2, __m128i k2,
                                 bool second) {
            __m128i lo = _mm_madd_epi16(lowPair, k);
            __m128i hi = _mm_madd_epi16(highPair, k);
            if (second) {
                lo = _mm_add_epi32(lo, _mm_madd_epi16(lowPair2, k2));
                hi = _mm_add_epi32(hi, _mm_madd_epi16(highPair2, k2));
            } else {
                lo = _mm_add_epi32(lo, round);
                hi = _mm_add_epi32(hi, round);
            }
            // The shifted sums fit 16 bits, so this pack changes no value; the unsigned pack after
            // it does the clamping.
            const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, 8), _mm_srai_epi32(hi, 8));
            return _mm_packus_epi16(words, words); // bytes 0-7
        };
        const __m128i ceLo = _mm_unpacklo_epi16(c, e), ceHi = _mm_unpackhi_epi16(c, e);
        const __m128i cdLo = _mm_unpacklo_epi16(c, d), cdHi = _mm_unpackhi_epi16(c, d);
        const __m128i e1Lo = _mm_unpacklo_epi16(e, ones), e1Hi = _mm_unpackhi_epi16(e, ones);
        const __m128i r = channel(ceLo, ceHi, kRed, zero, zero, zero, false);
        const __m128i g = channel(cdLo, cdHi, kGreenCd, e1Lo, e1Hi, kGreenE, true);
        const __m128i b = channel(cdLo, cdHi, kBlue, zero, zero, zero, false);
        // Interleaving blue with green and red with zero, then the two by words, gives the bytes
        // B, G, R, 0 in memory, which read as 0x00RRGGBB.
        const __m128i bg = _mm_unpacklo_epi8(b, g);
        const __m128i r0 = _mm_unpacklo_epi8(r, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xrgb + x), _mm_unpacklo_epi16(bg, r0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xrgb + x + 4), _mm_unpackhi_epi16(bg, r0));
    }
    return x;
}

} // namespace

void XfbDecodeLineXrgb(const uint8_t* in, uint32_t width, uint32_t* xrgb)
{
    uint32_t x = DecodeEights(in, width, xrgb);
    // At most seven pixels are left over, 21 bytes.
    uint8_t rgb[3 * 8];
    if (x < width) {
        // The last pixels, fewer than eight, from the pairs they lie in.
        XfbDecodeLine(in + x * kXfbPixelBytes, width - x, rgb);
        for (uint32_t i = 0; x < width; ++x, ++i)
            xrgb[x] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    }
}

// Reads whole pairs even when the width is odd, since the last pixel's V is the fourth byte of its
// pair. `in` must start on a pair, or luma and chroma would be mixed up.
void XfbDecodeLine(const uint8_t* in, uint32_t width, uint8_t* rgb)
{
    for (uint32_t x = 0; x < width; ++x) {
        // Clearing the low bit finds the pair: pixels 4 and 5 both use the one at byte 8, with
        // their lumas at bytes 8 and 10.
        const uint8_t* pair = in + (x & ~1u) * kXfbPixelBytes;
        const int c = (x % 2 == 0 ? pair[0] : pair[2]) - 16;
        const int d = pair[1] - 128;
        const int e = pair[3] - 128;
        rgb[3 * x] = static_cast<uint8_t>(Clamp255((298 * c + 409 * e + 128) >> 8));
        rgb[3 * x + 1] = static_cast<uint8_t>(Clamp255((298 * c - 100 * d - 208 * e + 128) >> 8));
        rgb[3 * x + 2] = static_cast<uint8_t>(Clamp255((298 * c + 516 * d + 128) >> 8));
    }
}

} // namespace host_vi
