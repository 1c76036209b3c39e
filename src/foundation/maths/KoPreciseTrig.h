#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// Full-precision (double) sine, cosine, tangent and arc-cosine for the few
// places that do not use the lookup tables: building the tables themselves,
// the slerp weights and the perspective matrix. The C library picks code
// paths by processor (with and without fused multiply-add), so its last bits
// can differ between machines of one online race; these use only plain double
// arithmetic and give the same bits everywhere, at run time and in constant
// expressions alike. Accurate to a few units in the last place of a double,
// so rounded to float they agree with the correctly rounded value.

namespace ko_precise_detail {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kPio2 = 1.5707963267948966;
inline constexpr double kPio6 = 0.5235987755982989;
inline constexpr double kSqrt3 = 1.7320508075688772;
inline constexpr double kTanPio12 = 0.2679491924311227; // 2 - sqrt(3)
inline constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in three parts; the first two hold 33 significant bits, so n * part is
// exact for the quadrant counts of any argument below 2^20.
inline constexpr double kPio2Hi = 1.5707963267341256;
inline constexpr double kPio2Mid = 6.077100506303966e-11;
inline constexpr double kPio2Lo = 2.0222662487959506e-21;
// From here on n * kPio2Hi and n * kPio2Mid are no longer exact and the
// reduced argument loses its accuracy: such arguments give NaN.
inline constexpr double kMaxArgument = 1048576.0; // 2^20

constexpr double Abs(double x) { return x < 0.0 ? -x : x; }

// Taylor series on |r| <= pi/4 (plus rounding); the first omitted terms are
// below 1e-19.
constexpr double SinKernel(double r)
{
    const double r2 = r * r;
    return r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 +
           r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0 +
           r2 * (1.0 / 355687428096000.0))))))));
}

constexpr double CosKernel(double r)
{
    const double r2 = r * r;
    return 1.0 - 0.5 * r2 + r2 * r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0 +
           r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0 +
           r2 * (1.0 / 20922789888000.0 + r2 * (-1.0 / 6402373705728000.0))))))));
}

// x = n pi/2 + r with |r| <= pi/4; returns r and the quadrant n mod 4.
constexpr double Reduce(double x, unsigned& quadrant)
{
    const double scaled = x * kTwoOverPi;
    const int64_t n = static_cast<int64_t>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
    const double dn = static_cast<double>(n);
    quadrant = static_cast<unsigned>(static_cast<uint64_t>(n) & 3u);
    return ((x - dn * kPio2Hi) - dn * kPio2Mid) - dn * kPio2Lo;
}

// Series on |t| <= 2 - sqrt(3); the first omitted term is below 1e-19.
constexpr double AtanKernel(double t)
{
    const double t2 = t * t;
    double sum = 1.0 / 29.0;
    for (int k = 13; k >= 1; --k)
        sum = (k % 2 ? -1.0 : 1.0) / (2 * k + 1) + t2 * sum;
    return t + t * t2 * sum;
}

// atan of t >= 0, reduced by atan(t) = pi/2 - atan(1/t) and
// atan(t) = pi/6 + atan((t sqrt3 - 1) / (t + sqrt3)).
constexpr double AtanNonNegative(double t)
{
    const bool inverted = t > 1.0;
    if (inverted)
        t = 1.0 / t;
    const bool shifted = t > kTanPio12;
    if (shifted)
        t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
    double r = AtanKernel(t);
    if (shifted)
        r += kPio6;
    return inverted ? kPio2 - r : r;
}

// The correctly rounded square root from plain arithmetic, for constant
// expressions (the run-time path uses the instruction, which is exact too).
// Valid for normal arguments below 2^990, where the product split below
// cannot overflow or underflow.
constexpr double SqrtCorrectlyRounded(double x)
{
    if (!(x > 0.0))
        return x == 0.0 ? x : kNaN;
    if (x == std::numeric_limits<double>::infinity())
        return x;
    // Halving the exponent gives a start within 6%; Newton then converges.
    double y = std::bit_cast<double>((std::bit_cast<uint64_t>(x) >> 1) + (uint64_t{0x3ff} << 51));
    for (int i = 0; i < 64; ++i) {
        const double next = 0.5 * (y + x / y);
        if (next == y)
            break;
        y = next;
    }
    // Newton may end one unit off: keep the neighbour whose exact square is
    // nearest x. y*y = p + e exactly (Dekker), and p - x is exact (Sterbenz).
    auto residual = [x](double c) {
        const double split = 134217729.0 * c; // 2^27 + 1
        const double hi = split - (split - c);
        const double lo = c - hi;
        const double p = c * c;
        const double e = ((hi * hi - p) + 2.0 * hi * lo) + lo * lo;
        return Abs((p - x) + e);
    };
    const uint64_t bits = std::bit_cast<uint64_t>(y);
    const double below = std::bit_cast<double>(bits - 1);
    const double above = std::bit_cast<double>(bits + 1);
    double best = y;
    if (residual(below) < residual(best))
        best = below;
    if (residual(above) < residual(best))
        best = above;
    return best;
}

// sin(x + shift * pi/2), so one quadrant of shift gives the cosine; the
// reduction is shared and the result is the same kernel value either way.
constexpr double SinShifted(double x, unsigned shift)
{
    if (!(Abs(x) < kMaxArgument))
        return kNaN;
    unsigned quadrant = 0;
    const double r = Reduce(x, quadrant);
    switch ((quadrant + shift) & 3u) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
    }
}

} // namespace ko_precise_detail

constexpr double KoPreciseSqrt(double x)
{
    if (std::is_constant_evaluated())
        return ko_precise_detail::SqrtCorrectlyRounded(x);
    return std::sqrt(x);
}

// Arguments of magnitude 2^20 or more, infinities and NaN give NaN.
constexpr double KoPreciseSin(double x) { return ko_precise_detail::SinShifted(x, 0); }
constexpr double KoPreciseCos(double x) { return ko_precise_detail::SinShifted(x, 1); }

constexpr double KoPreciseTan(double x) { return KoPreciseSin(x) / KoPreciseCos(x); }

// acos(x) = 2 atan(sqrt((1 - x) / (1 + x))); NaN outside [-1, 1].
constexpr double KoPreciseAcos(double x)
{
    if (!(x >= -1.0 && x <= 1.0))
        return ko_precise_detail::kNaN;
    if (x == -1.0)
        return ko_precise_detail::kPi;
    return 2.0 * ko_precise_detail::AtanNonNegative(KoPreciseSqrt((1.0 - x) / (1.0 + x)));
}
