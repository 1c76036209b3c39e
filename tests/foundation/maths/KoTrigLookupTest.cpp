#include "foundation/maths/KoTrigLookup.h"

#include "foundation/maths/KoPreciseTrig.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kPiBits = std::bit_cast<float>(0x40490fdbu);
constexpr float kPio2Bits = std::bit_cast<float>(0x3fc90fdbu);
constexpr float kPix2 = std::bit_cast<float>(0x40c90fdbu);
constexpr float kNaNAngle = std::numeric_limits<float>::quiet_NaN();

// Against the C library, independently of the table builder: every entry is
// the correctly rounded value at its sample (both libraries are accurate far
// beyond float), except the two sign-change entries forced to 0.
TEST(KoTrigLookup, CosineTableFillAndZeroFixUp)
{
    for (uint32_t i = 0; i < kCosTableSize; ++i) {
        const float angle = (kPix2 * static_cast<float>(i)) / 16383.0f;
        const float expected = (i == 4096 || i == 12288) ? 0.0f : static_cast<float>(std::cos(static_cast<double>(angle)));
        ASSERT_EQ(cosTbl[i], expected) << "entry " << i;
    }
    EXPECT_EQ(cosTbl[0], 1.0f);
    EXPECT_EQ(cosTbl[16383], 1.0f); // the divisor is 16383: a full turn again
    EXPECT_EQ(cosTbl[8192], -1.0f);
    // The entries before the fixed-up ones keep their sign.
    EXPECT_GT(cosTbl[4095], 0.0f);
    EXPECT_LT(cosTbl[4097], 0.0f);
    EXPECT_LT(cosTbl[12287], 0.0f);
    EXPECT_GT(cosTbl[12289], 0.0f);
}

TEST(KoTrigLookup, ArcCosineTableFill)
{
    for (uint32_t i = 0; i < kAcosTableSize; ++i) {
        const float x = -1.0f + (2.0f * static_cast<float>(i)) / 4096.0f;
        ASSERT_EQ(acosTbl[i], static_cast<float>(std::acos(static_cast<double>(x)))) << "entry " << i;
    }
}

TEST(KoTrigLookup, LookupsReadTheEntryTheIndexRuleNames)
{
    struct { const char* name; float value, expected; } cases[] = {
        {"cos 0", KoCosLookup(0.0f), 1.0f},
        {"cos 2pi", KoCosLookup(kPix2), 1.0f},
        {"cos pi/2", KoCosLookup(kPio2Bits), 0.0f},
        {"cos -pi/2", KoCosLookup(-kPio2Bits), 0.0f},
        {"cos pi", KoCosLookup(kPiBits), -1.0f},
        {"cos 1 (no interpolation)", KoCosLookup(1.0f), cosTbl[2607]},
        {"cos -1 (even)", KoCosLookup(-1.0f), cosTbl[2607]},
        {"cos 1 + 100 turns (wraps)", KoCosLookup(1.0f + 100.0f * kPix2), cosTbl[2607]},
        {"sin 0", KoSinLookup(0.0f), 0.0f},
        {"sin pi", KoSinLookup(kPiBits), 0.0f},
        {"sin pi/2", KoSinLookup(kPio2Bits), 1.0f},
        {"sin -pi/2", KoSinLookup(-kPio2Bits), -1.0f},
        {"acos 0", KoAcosLookup(0.0f), acosTbl[2048]},
        {"acos -1", KoAcosLookup(-1.0f), kPiBits},
        {"acos 0.99999 (the smallest a clamped user sees)", KoAcosLookup(0.99999f), acosTbl[4095]},
        {"acos -0.99999", KoAcosLookup(-0.99999f), acosTbl[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
    EXPECT_NEAR(KoCosLookup(1.0f), 0.54044f, 1e-5f);
    EXPECT_NEAR(KoAcosLookup(0.0f), kPio2Bits, 1e-7f);
    EXPECT_NEAR(KoAcosLookup(0.99999f), 0.03125f, 1e-4f);
    // Accurate to the table's step everywhere.
    for (float a = -10.0f; a < 10.0f; a += 0.0137f) {
        ASSERT_NEAR(KoCosLookup(a), std::cos(a), 0.0008f) << a;
        ASSERT_NEAR(KoSinLookup(a), std::sin(a), 0.0008f) << a;
    }
    for (float x = -0.99999f; x <= 0.99999f; x += 0.0013f)
        ASSERT_NEAR(KoAcosLookup(x), std::acos(x), 0.03f) << x; // coarse only beside +-1
}

// Inputs the callers promise never to pass still read inside the tables.
TEST(KoTrigLookup, OutOfRangeInputsStayInsideTheTables)
{
    EXPECT_EQ(KoAcosLookup(1.0f), acosTbl[4095]);
    EXPECT_EQ(KoAcosLookup(5.0f), acosTbl[4095]);
    EXPECT_EQ(KoAcosLookup(std::numeric_limits<float>::infinity()), acosTbl[4095]);
    EXPECT_EQ(KoAcosLookup(-3.0f), acosTbl[0]);
    EXPECT_EQ(KoAcosLookup(kNaNAngle), acosTbl[0]);
    EXPECT_EQ(KoCosLookup(kNaNAngle), cosTbl[0]);
    EXPECT_EQ(KoCosLookup(1e30f), cosTbl[16383]); // the conversion saturates
    EXPECT_EQ(KoSinLookup(-1e30f), cosTbl[16383]);
}

// Taken before main: the tables must be complete before any start-up code
// runs, and initialising must never refill them.
const std::array<float, kCosTableSize> gCosBeforeMain = cosTbl;
const std::array<float, kAcosTableSize> gAcosBeforeMain = acosTbl;

TEST(KoTrigLookup, TablesAreReadyBeforeStartUpAndInitialisingTwiceChangesNothing)
{
    InitWiiTrigLookups();
    EXPECT_TRUE(g_bWiiTrigLookupsInitialised);
    InitWiiTrigLookups();
    EXPECT_TRUE(g_bWiiTrigLookupsInitialised);
    // Bit for bit, so a refill that turns a fixed-up 0 into -0 shows too.
    EXPECT_EQ(std::memcmp(gCosBeforeMain.data(), cosTbl.data(), sizeof cosTbl), 0);
    EXPECT_EQ(std::memcmp(gAcosBeforeMain.data(), acosTbl.data(), sizeof acosTbl), 0);
    EXPECT_EQ(gCosBeforeMain[4096], 0.0f);
    EXPECT_EQ(gAcosBeforeMain[0], kPiBits);
}

// The full-precision functions agree with the C library to a few units in the
// last place of a double, in constant expressions too.
TEST(KoPreciseTrig, AgreesWithTheLibrary)
{
    for (double x = -60.0; x < 60.0; x += 0.00731) {
        ASSERT_NEAR(KoPreciseSin(x), std::sin(x), 4e-16) << x;
        ASSERT_NEAR(KoPreciseCos(x), std::cos(x), 4e-16) << x;
    }
    for (double x = -1.4; x < 1.4; x += 0.0031)
        ASSERT_NEAR(KoPreciseTan(x), std::tan(x), 4e-16 * (1.0 + std::tan(x) * std::tan(x))) << x;
    for (double x = -1.0; x <= 1.0; x += 0.000977)
        ASSERT_NEAR(KoPreciseAcos(x), std::acos(x), 1e-15) << x;
    EXPECT_EQ(KoPreciseAcos(-1.0), std::acos(-1.0));
    EXPECT_EQ(KoPreciseAcos(1.0), 0.0);
    EXPECT_EQ(KoPreciseCos(0.0), 1.0);
    EXPECT_EQ(KoPreciseSin(0.0), 0.0);

    constexpr double compiled = KoPreciseAcos(0.3);
    EXPECT_NEAR(compiled, std::acos(0.3), 1e-15);
    EXPECT_EQ(compiled, KoPreciseAcos(0.3)); // the compile-time root is the instruction's

    EXPECT_TRUE(std::isnan(KoPreciseAcos(1.5)));
    EXPECT_TRUE(std::isnan(KoPreciseAcos(std::nan(""))));
    EXPECT_TRUE(std::isnan(KoPreciseSin(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(KoPreciseCos(1e300)));
}

// The reduction is exact only below 2^20: accurate up to there, NaN from
// there on rather than a wrong value.
TEST(KoPreciseTrig, ArgumentsBeyondTheReductionGiveNaN)
{
    constexpr double kLimit = 1048576.0; // 2^20
    for (double x = kLimit - 50.0; x < kLimit; x += 0.371) {
        ASSERT_NEAR(KoPreciseSin(x), std::sin(x), 4e-16) << x;
        ASSERT_NEAR(KoPreciseCos(-x), std::cos(x), 4e-16) << x;
    }
    for (double x : {kLimit, -kLimit, 3e6, 1e15, 4503599627370495.0}) {
        EXPECT_TRUE(std::isnan(KoPreciseSin(x))) << x;
        EXPECT_TRUE(std::isnan(KoPreciseCos(x))) << x;
    }
}

// The constant-expression square root is correctly rounded, bit for bit the
// instruction's result.
TEST(KoPreciseTrig, SquareRootIsCorrectlyRounded)
{
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Normal doubles from 2^-500 to 2^500, every mantissa pattern.
        const uint64_t exponent = 523 + (state >> 54) % 1000;
        const double x = std::bit_cast<double>(exponent << 52 | (state & 0x000fffffffffffffu));
        ASSERT_EQ(ko_precise_detail::SqrtCorrectlyRounded(x), std::sqrt(x)) << x;
    }
    for (double x : {1.0, 2.0, 4.0, 0.25, 1e-300, 1e300, 8192.0, 3.0})
        EXPECT_EQ(ko_precise_detail::SqrtCorrectlyRounded(x), std::sqrt(x)) << x;
    EXPECT_EQ(ko_precise_detail::SqrtCorrectlyRounded(0.0), 0.0);
    EXPECT_TRUE(std::isnan(ko_precise_detail::SqrtCorrectlyRounded(-1.0)));
}

} // namespace
