#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/ConsoleArithmetic.h"

// Sines, cosines and arc-cosines of per-frame code are read from two tables
// instead of being computed. The tables fix the exact value of every rotation
// in the game, so rotations built anywhere from the same angle agree bit for
// bit: their sizes, fill and index rules must not change.
//
// cosTbl: 16384 entries over one full turn, entry i = cos(2pi i / 16383), so
// entries 0 and 16383 both hold 1; the first entry after each sign change
// (4096 and 12288) is an exact 0. Step about 0.00038 radians.
// acosTbl: 4096 entries, entry i = acos(-1 + i / 2048), over [-1, 1).
//
// The compiler builds both tables, so they are ready before any code runs.

inline constexpr uint32_t kCosTableSize = 16384;
inline constexpr uint32_t kAcosTableSize = 4096;

extern const std::array<float, kCosTableSize> cosTbl;
extern const std::array<float, kAcosTableSize> acosTbl;

// Set by InitWiiTrigLookups, which the platform calls at start-up.
extern bool g_bWiiTrigLookupsInitialised;

// Marks the tables as ready; later calls return at once. The tables are
// already complete (built at compile time), so nothing is filled here.
void InitWiiTrigLookups();

namespace ko_trig_detail {

// 16384 / 2pi: turns an angle into a table index.
inline constexpr float kIndexScale = std::bit_cast<float>(0x4522f983u);
inline constexpr float kPio2 = std::bit_cast<float>(0x3fc90fdbu);

// trunc(|a * S|) wrapped to the table: the cosine is even and periodic.
inline uint32_t CosIndex(float a)
{
    return static_cast<uint32_t>(FloatToS32(std::fabs(a * kIndexScale))) & (kCosTableSize - 1);
}

} // namespace ko_trig_detail

// Cosine of `a` radians: the entry at trunc(|a * S|) mod 16384, no
// interpolation.
inline float KoCosLookup(float a) { return cosTbl[ko_trig_detail::CosIndex(a)]; }

// Sine of `a` radians, looked up as the cosine of a - pi/2.
inline float KoSinLookup(float a) { return cosTbl[ko_trig_detail::CosIndex(a - ko_trig_detail::kPio2)]; }

// Arc-cosine in radians for -1 <= x < 1: the entry at trunc((1 + x) * 2048).
// Users clamp x to [-0.99999, 0.99999]; x >= 1 (which has no entry) reads the
// last entry and x below -1 or NaN the first, never outside the table.
inline float KoAcosLookup(float x)
{
    const uint32_t index = FloatToU32((1.0f + x) * 2048.0f);
    return acosTbl[index < kAcosTableSize ? index : kAcosTableSize - 1];
}
