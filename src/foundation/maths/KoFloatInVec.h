#pragma once

#include <bit>
#include <cmath>

// The one reciprocal-square-root primitive behind every length, normalisation
// and square root of the maths library. It is exact (a correctly rounded
// square root and a true division) so that every x86-64 machine gives the
// same bits; the vector instruction's estimate differs between processors.
// The estimate of 0 is +infinity, so lengths and roots of 0 come out as 0.
inline float KoRecipSqrtEstimate(float x) { return 1.0f / std::sqrt(x); }

// A scalar held in the form the vector routines take and return. Scalars stay
// in this form through chains of vector arithmetic. Default construction
// leaves the value unset.
class KoFloatInVec
{
public:
    KoFloatInVec() = default;
    constexpr KoFloatInVec(float f) : v(f) {}

    constexpr float GetAsFloat() const { return v; }
    constexpr void Set(float f) { v = f; }
    constexpr void Set(const KoFloatInVec& f) { v = f.v; }

    constexpr KoFloatInVec& operator+=(const KoFloatInVec& b) { v += b.v; return *this; }
    constexpr KoFloatInVec& operator-=(const KoFloatInVec& b) { v -= b.v; return *this; }
    constexpr KoFloatInVec& operator*=(const KoFloatInVec& b) { v *= b.v; return *this; }
    constexpr KoFloatInVec& operator/=(const KoFloatInVec& b) { v /= b.v; return *this; }

    friend constexpr KoFloatInVec operator+(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v + b.v; }
    friend constexpr KoFloatInVec operator-(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v - b.v; }
    friend constexpr KoFloatInVec operator*(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v * b.v; }
    friend constexpr KoFloatInVec operator/(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v / b.v; }
    constexpr KoFloatInVec operator-() const { return -v; }

    KoFloatInVec GetAbs() const { return std::fabs(v); }
    constexpr KoFloatInVec GetRecip() const { return 1.0f / v; }
    KoFloatInVec GetSqrt() const { return 1.0f / KoRecipSqrtEstimate(v); }
    KoFloatInVec GetRecipSqrt() const { return KoRecipSqrtEstimate(v); }

    // GetMax picks a where a - b >= 0, GetMin where b - a >= 0, else b: equal
    // values give a, and a difference that is not a number gives b.
    static constexpr KoFloatInVec GetMax(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v - b.v >= 0.0f ? a : b; }
    static constexpr KoFloatInVec GetMin(const KoFloatInVec& a, const KoFloatInVec& b) { return b.v - a.v >= 0.0f ? a : b; }

    // <, > and == hold only for ordered values; <=, >= and != are their
    // negations and so hold when either operand is not a number.
    friend constexpr bool operator<(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v < b.v; }
    friend constexpr bool operator>(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v > b.v; }
    friend constexpr bool operator==(const KoFloatInVec& a, const KoFloatInVec& b) { return a.v == b.v; }
    friend constexpr bool operator<=(const KoFloatInVec& a, const KoFloatInVec& b) { return !(a.v > b.v); }
    friend constexpr bool operator>=(const KoFloatInVec& a, const KoFloatInVec& b) { return !(a.v < b.v); }
    friend constexpr bool operator!=(const KoFloatInVec& a, const KoFloatInVec& b) { return !(a.v == b.v); }

    float v;
};

// Named scalars. Where the decimal is not exact the float's bits are given.
struct KoFloatInVecConstants
{
#define KO_FLOATINVEC_CONSTANT(name, global, value) \
    static constexpr KoFloatInVec global{value};    \
    static constexpr const KoFloatInVec& name() { return global; }

    KO_FLOATINVEC_CONSTANT(MINUSONE, g_MINUSONE, -1.0f)
    KO_FLOATINVEC_CONSTANT(ZERO, g_ZERO, 0.0f)
    KO_FLOATINVEC_CONSTANT(ONEOVER256, g_ONEOVER256, 1.0f / 256.0f)
    KO_FLOATINVEC_CONSTANT(ONEOVER128, g_ONEOVER128, 1.0f / 128.0f)
    KO_FLOATINVEC_CONSTANT(ONEOVER64, g_ONEOVER64, 1.0f / 64.0f)
    KO_FLOATINVEC_CONSTANT(ONEOVER32, g_ONEOVER32, 1.0f / 32.0f)
    KO_FLOATINVEC_CONSTANT(SIXTEENTH, g_SIXTEENTH, 1.0f / 16.0f)
    KO_FLOATINVEC_CONSTANT(TENTH, g_TENTH, std::bit_cast<float>(0x3dcccccdu))
    KO_FLOATINVEC_CONSTANT(EIGHTH, g_EIGHTH, 0.125f)
    KO_FLOATINVEC_CONSTANT(QUARTER, g_QUARTER, 0.25f)
    KO_FLOATINVEC_CONSTANT(FIFTH, g_FIFTH, std::bit_cast<float>(0x3e4ccccdu))
    KO_FLOATINVEC_CONSTANT(THIRD, g_THIRD, std::bit_cast<float>(0x3eaaaaabu))
    KO_FLOATINVEC_CONSTANT(TWOTHIRDS, g_TWOTHIRDS, std::bit_cast<float>(0x3f2aaaabu))
    KO_FLOATINVEC_CONSTANT(HALF, g_HALF, 0.5f)
    KO_FLOATINVEC_CONSTANT(THREEQUARTERS, g_THREEQUARTERS, 0.75f)
    KO_FLOATINVEC_CONSTANT(ONE, g_ONE, 1.0f)
    KO_FLOATINVEC_CONSTANT(NEARLYONE, g_NEARLYONE, std::bit_cast<float>(0x3f7fbe77u))
    KO_FLOATINVEC_CONSTANT(TWO, g_TWO, 2.0f)
    KO_FLOATINVEC_CONSTANT(THREE, g_THREE, 3.0f)
    KO_FLOATINVEC_CONSTANT(FOUR, g_FOUR, 4.0f)
    KO_FLOATINVEC_CONSTANT(FIVE, g_FIVE, 5.0f)
    KO_FLOATINVEC_CONSTANT(EIGHT, g_EIGHT, 8.0f)
    KO_FLOATINVEC_CONSTANT(TEN, g_TEN, 10.0f)
    KO_FLOATINVEC_CONSTANT(TWELVE, g_TWELVE, 12.0f)
    KO_FLOATINVEC_CONSTANT(SIXTEEN, g_SIXTEEN, 16.0f)
    KO_FLOATINVEC_CONSTANT(THIRTYTWO, g_THIRTYTWO, 32.0f)
    KO_FLOATINVEC_CONSTANT(SIXTY, g_SIXTY, 60.0f)
    KO_FLOATINVEC_CONSTANT(SIXTYFOUR, g_SIXTYFOUR, 64.0f)
    KO_FLOATINVEC_CONSTANT(EIGHTY, g_EIGHTY, 80.0f)
    KO_FLOATINVEC_CONSTANT(ONEHUNDRED, g_ONEHUNDRED, 100.0f)
    KO_FLOATINVEC_CONSTANT(ONETWOEIGHT, g_ONETWOEIGHT, 128.0f)
    KO_FLOATINVEC_CONSTANT(TWOFIFTYSIX, g_TWOFIVESIX, 256.0f)
    KO_FLOATINVEC_CONSTANT(FIVEONETWO, g_FIVEONETWO, 512.0f)
    KO_FLOATINVEC_CONSTANT(ONETHOUSAND, g_ONETHOUSAND, 1000.0f)
    KO_FLOATINVEC_CONSTANT(MINUSONETHOUSAND, g_MINUSONETHOUSAND, -1000.0f)
    KO_FLOATINVEC_CONSTANT(PIO2, g_PIO2, std::bit_cast<float>(0x3fc90fdbu))
    KO_FLOATINVEC_CONSTANT(PI, g_PI, std::bit_cast<float>(0x40490fdbu))
    KO_FLOATINVEC_CONSTANT(PIX2, g_PIX2, std::bit_cast<float>(0x40c90fdbu))
    // Ten times the smallest normal float, not the smallest itself.
    KO_FLOATINVEC_CONSTANT(FLOATMIN, g_FLOATMIN, std::bit_cast<float>(0x02200000u))
    // A tenth of the largest float, so sums of a few stay finite.
    KO_FLOATINVEC_CONSTANT(FLOATMAX, g_FLOATMAX, std::bit_cast<float>(0x7dccccccu))
    // The library's general tolerance.
    KO_FLOATINVEC_CONSTANT(EPSILON, g_EPSILON, std::bit_cast<float>(0x3a83126fu))
    // The float machine epsilon, 2^-23.
    KO_FLOATINVEC_CONSTANT(FLTEPSILON, g_FLTEPSILON, std::bit_cast<float>(0x34000000u))
    // Metres per second to miles per hour.
    KO_FLOATINVEC_CONSTANT(MPSTOMPH, g_MPSTOMPH, std::bit_cast<float>(0x400f29f7u))
    KO_FLOATINVEC_CONSTANT(SQRTHALF, g_SQRTHALF, std::bit_cast<float>(0x3f3504f3u))

#undef KO_FLOATINVEC_CONSTANT

    // Length squared at or below which KoVector3::SafeNormalise leaves a
    // vector as it is (1e-7).
    static constexpr KoFloatInVec g_NORMALISEEPSILON{std::bit_cast<float>(0x33d6bf95u)};
};
