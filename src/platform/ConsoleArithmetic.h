#pragma once

#include <cstdint>
#include <limits>

// Where x86 and the console's processor disagree, these give the console's
// answer; game code uses them instead of the bare operators, so results match
// on every machine of an online race.

// Float to signed 32-bit, truncating toward zero and saturating at the
// limits; NaN gives 0. (x86 gives INT_MIN for every out-of-range input.)
constexpr int32_t FloatToS32(float f)
{
    if (f != f)
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

// Float to unsigned 32-bit, truncating and saturating; negatives and NaN give 0.
constexpr uint32_t FloatToU32(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(f);
}

// Signed division that never traps: a divisor of 0 gives 0 and INT_MIN / -1
// wraps to INT_MIN.
constexpr int32_t DivS32(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// Remainder to match DivS32: a - DivS32(a, b) * b, so a divisor of 0 gives a.
constexpr int32_t RemS32(int32_t a, int32_t b)
{
    if (b == 0)
        return a;
    if (b == -1)
        return 0;
    return a % b;
}

constexpr uint32_t DivU32(uint32_t a, uint32_t b) { return b == 0 ? 0 : a / b; }

constexpr uint32_t RemU32(uint32_t a, uint32_t b) { return b == 0 ? a : a % b; }

// Shifts take the amount's low six bits, as the console's processor does: 32
// to 63 shift everything out (an arithmetic right shift leaves the sign).
constexpr uint32_t ShiftLeft32(uint32_t v, uint32_t n)
{
    n &= 63;
    return n >= 32 ? 0 : v << n;
}

constexpr uint32_t ShiftRightLogical32(uint32_t v, uint32_t n)
{
    n &= 63;
    return n >= 32 ? 0 : v >> n;
}

constexpr int32_t ShiftRightArith32(int32_t v, uint32_t n)
{
    n &= 63;
    return v >> (n >= 32 ? 31 : n);
}
