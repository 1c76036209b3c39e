/*
 * Feeds tables of edge cases to the float conversion, division and shift helpers and compares the
 * results with fixed values. Many rows are inputs for which the plain C++ operator or cast is
 * undefined, so the expected columns define the result there.
 */
#include "platform/ConsoleArithmetic.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(ConsoleArithmetic, FloatToIntegerSaturates)
{
    // Conversion truncates toward zero, so -1.9 gives -1 signed and 0 unsigned. 3.0e9 passes the
    // signed limit but fits unsigned.
    struct { float in; int32_t s; uint32_t u; } cases[] = {
        {0.0f, 0, 0},
        {1.9f, 1, 1},
        {-1.9f, -1, 0},
        {kNaN, 0, 0},
        {kInf, kMax, 0xFFFFFFFFu},
        {-kInf, kMin, 0},
        {3.0e9f, kMax, 3000000000u},
        {5.0e9f, kMax, 0xFFFFFFFFu},
        {-3.0e9f, kMin, 0},
        {2147483520.0f, 2147483520, 2147483520u}, // largest float below 2^31
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FloatToS32(c.in), c.s);
        EXPECT_EQ(FloatToU32(c.in), c.u);
    }
}

TEST(ConsoleArithmetic, DivisionNeverTraps)
{
    // A zero divisor gives quotient 0 and the dividend as remainder, which keeps a == q * b + r: 7
    // = 0 * 0 + 7. kMin / -1 would be 2^31, one above kMax, and wraps back to kMin.
    struct { int32_t a, b, q, r; } cases[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, 0, 0, 7}, {kMin, -1, kMin, 0}, {kMin, 1, kMin, 0}, {5, -1, -5, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(DivS32(c.a, c.b), c.q);
        EXPECT_EQ(RemS32(c.a, c.b), c.r);
    }
    EXPECT_EQ(DivU32(9, 0), 0u);
    EXPECT_EQ(RemU32(9, 0), 9u);
    EXPECT_EQ(DivU32(9, 4), 2u);
    EXPECT_EQ(RemU32(9, 4), 1u);
}

TEST(ConsoleArithmetic, ShiftsUseTheLowSixBits)
{
    // Counts 32 to 63 push out each bit, leaving 0, or the sign for the arithmetic shift. 65 & 63
    // is 1, so -8 becomes -4.
    struct { uint32_t n; uint32_t left, right; int32_t arith; } cases[] = {
        {0, 0x80000001u, 0x80000001u, -8},
        {4, 0x00000010u, 0x08000000u, -1},
        {31, 0x80000000u, 0x00000001u, -1},
        {32, 0, 0, -1},
        {63, 0, 0, -1},
        {64, 0x80000001u, 0x80000001u, -8}, // wraps to 0
        {65, 0x00000002u, 0x40000000u, -4},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ShiftLeft32(0x80000001u, c.n), c.left);
        EXPECT_EQ(ShiftRightLogical32(0x80000001u, c.n), c.right);
        EXPECT_EQ(ShiftRightArith32(-8, c.n), c.arith);
    }
    EXPECT_EQ(ShiftRightArith32(8, 40), 0);
}

} // namespace
