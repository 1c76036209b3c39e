#include "foundation/maths/KoFloatInVec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

uint32_t Bits(const KoFloatInVec& f) { return std::bit_cast<uint32_t>(f.GetAsFloat()); }

// The constants whose decimal is not exact: callers rely on the bits (the
// thresholds especially), so a rounding slip in the source would show here.
TEST(KoFloatInVec, InexactConstantsHaveTheirBits)
{
    struct { const KoFloatInVec& value; uint32_t bits; } cases[] = {
        {KoFloatInVecConstants::TENTH(), 0x3dcccccdu},    {KoFloatInVecConstants::FIFTH(), 0x3e4ccccdu},
        {KoFloatInVecConstants::THIRD(), 0x3eaaaaabu},    {KoFloatInVecConstants::TWOTHIRDS(), 0x3f2aaaabu},
        {KoFloatInVecConstants::NEARLYONE(), 0x3f7fbe77u}, {KoFloatInVecConstants::PIO2(), 0x3fc90fdbu},
        {KoFloatInVecConstants::PI(), 0x40490fdbu},       {KoFloatInVecConstants::PIX2(), 0x40c90fdbu},
        {KoFloatInVecConstants::FLOATMIN(), 0x02200000u}, {KoFloatInVecConstants::FLOATMAX(), 0x7dccccccu},
        {KoFloatInVecConstants::EPSILON(), 0x3a83126fu},  {KoFloatInVecConstants::FLTEPSILON(), 0x34000000u},
        {KoFloatInVecConstants::MPSTOMPH(), 0x400f29f7u}, {KoFloatInVecConstants::SQRTHALF(), 0x3f3504f3u},
        {KoFloatInVecConstants::g_NORMALISEEPSILON, 0x33d6bf95u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(c.value), c.bits);
    EXPECT_EQ(&KoFloatInVecConstants::TWOFIFTYSIX(), &KoFloatInVecConstants::g_TWOFIVESIX);
    EXPECT_EQ(KoFloatInVecConstants::TWOFIFTYSIX().GetAsFloat(), 256.0f);
}

// <, > and == fail on unordered operands; <=, >= and != are their negations
// and so hold.
TEST(KoFloatInVec, ComparisonsWithUnorderedOperands)
{
    struct { float a, b; bool lt, gt, eq, le, ge, ne; } cases[] = {
        {1.0f, 2.0f, true, false, false, true, false, true},
        {2.0f, 1.0f, false, true, false, false, true, true},
        {1.0f, 1.0f, false, false, true, true, true, false},
        {kNaN, 1.0f, false, false, false, true, true, true},
        {1.0f, kNaN, false, false, false, true, true, true},
        {kNaN, kNaN, false, false, false, true, true, true},
        {-0.0f, 0.0f, false, false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const KoFloatInVec a(c.a), b(c.b);
        EXPECT_EQ(a < b, c.lt);
        EXPECT_EQ(a > b, c.gt);
        EXPECT_EQ(a == b, c.eq);
        EXPECT_EQ(a <= b, c.le);
        EXPECT_EQ(a >= b, c.ge);
        EXPECT_EQ(a != b, c.ne);
    }
}

// GetMax selects a where a - b >= 0, GetMin where b - a >= 0, otherwise b.
TEST(KoFloatInVec, MinAndMaxSelectionRule)
{
    struct { float a, b, max, min; } cases[] = {
        {1.0f, 2.0f, 2.0f, 1.0f},
        {2.0f, 1.0f, 2.0f, 1.0f},
        {kNaN, 1.0f, 1.0f, 1.0f},
        {kInf, kInf, kInf, kInf}, // inf - inf is NaN: b, which is also inf
        {kInf, -kInf, kInf, -kInf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(KoFloatInVec::GetMax(c.a, c.b).GetAsFloat(), c.max);
        EXPECT_EQ(KoFloatInVec::GetMin(c.a, c.b).GetAsFloat(), c.min);
    }
    EXPECT_TRUE(std::isnan(KoFloatInVec::GetMax(1.0f, kNaN).GetAsFloat()));
    EXPECT_TRUE(std::isnan(KoFloatInVec::GetMin(1.0f, kNaN).GetAsFloat()));
    // Equal values select a: visible with signed zeros.
    EXPECT_TRUE(std::signbit(KoFloatInVec::GetMax(-0.0f, 0.0f).GetAsFloat()));
    EXPECT_TRUE(std::signbit(KoFloatInVec::GetMin(-0.0f, 0.0f).GetAsFloat()));
}

TEST(KoFloatInVec, ArithmeticAndRoots)
{
    KoFloatInVec f(6.0f);
    f += 2.0f;
    f -= 1.0f;
    f *= 4.0f;
    f /= 2.0f;
    EXPECT_EQ(f.GetAsFloat(), 14.0f);
    EXPECT_EQ((-f).GetAsFloat(), -14.0f);
    EXPECT_EQ(KoFloatInVec(-3.0f).GetAbs().GetAsFloat(), 3.0f);
    EXPECT_EQ((KoFloatInVec(1.0f) + 2.0f - 0.5f).GetAsFloat(), 2.5f);
    EXPECT_EQ((KoFloatInVec(3.0f) * 2.0f / 4.0f).GetAsFloat(), 1.5f);
    EXPECT_EQ(KoFloatInVec(4.0f).GetRecip().GetAsFloat(), 0.25f);
    EXPECT_EQ(KoFloatInVec(9.0f).GetSqrt().GetAsFloat(), 3.0f);
    EXPECT_EQ(KoFloatInVec(0.25f).GetRecipSqrt().GetAsFloat(), 2.0f);
    // The estimate of 0 is +inf, so the root of 0 is 0 rather than NaN.
    EXPECT_EQ(KoFloatInVec(0.0f).GetRecipSqrt().GetAsFloat(), kInf);
    EXPECT_EQ(KoFloatInVec(0.0f).GetSqrt().GetAsFloat(), 0.0f);
    EXPECT_TRUE(std::isnan(KoFloatInVec(-1.0f).GetSqrt().GetAsFloat()));

    KoFloatInVec g(0.0f);
    g.Set(5.0f);
    EXPECT_EQ(g.GetAsFloat(), 5.0f);
    g.Set(KoFloatInVec(7.0f));
    EXPECT_EQ(g.GetAsFloat(), 7.0f);
}

// Callers need at least 12 bits; the host's estimate is within rounding of
// the true reciprocal root over the whole normal range.
TEST(KoFloatInVec, RecipSqrtEstimateIsFullPrecision)
{
    for (float x : {1.2e-38f, 1e-7f, 0.5f, 2.0f, 3.0f, 1e7f, 3e38f}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(KoRecipSqrtEstimate(x) * std::sqrt(static_cast<double>(x)), 1.0, 2.5e-7);
    }
}

} // namespace
