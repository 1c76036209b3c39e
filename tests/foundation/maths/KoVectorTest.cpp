/*
 * Pins down the arithmetic, stores, comparisons, normalising and constants of KoVector3 and
 * KoVector4 with small numbers worked out by hand. The recurring question is what happens to the
 * fourth float: a KoVector3 carries it as a pad that component-wise operations process but dot
 * products, lengths and comparisons ignore, while in a KoVector4 it is w and mostly takes part.
 * Inputs therefore often hold a conspicuous fourth value, such as 100, that would spoil the
 * expected result if it leaked in. The ExpectFloats overloads let one template check the
 * arithmetic of both types.
 */
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The three-float constructor zeroes the pad, so a chosen pad has to be written afterwards.
KoVector3 WithPad(float x, float y, float z, float pad)
{
    KoVector3 v(x, y, z);
    v.pad = pad;
    return v;
}

void ExpectFloats(const KoVector3& v, float x, float y, float z, float pad)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.pad, pad);
}

void ExpectFloats(const KoVector4& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

// Component-wise operations, the same on both vector types; a holds
// (1, 2, 3, 4) and b (2, 4, 8, 16), the pad or w last.
template <typename V>
void ExpectComponentWiseArithmetic(const V& a, const V& b)
{
    ExpectFloats(a + b, 3.0f, 6.0f, 11.0f, 20.0f);
    ExpectFloats(b - a, 1.0f, 2.0f, 5.0f, 12.0f);
    ExpectFloats(a * b, 2.0f, 8.0f, 24.0f, 64.0f);
    // The z quotient is not exact in float; it must still equal the rounded 8.0f / 3.0f to the
    // last bit.
    ExpectFloats(b / a, 2.0f, 2.0f, 8.0f / 3.0f, 4.0f);
    ExpectFloats(a + KoFloatInVec(1.0f), 2.0f, 3.0f, 4.0f, 5.0f);
    ExpectFloats(a - KoFloatInVec(1.0f), 0.0f, 1.0f, 2.0f, 3.0f);
    ExpectFloats(a * KoFloatInVec(2.0f), 2.0f, 4.0f, 6.0f, 8.0f);
    ExpectFloats(b / KoFloatInVec(2.0f), 1.0f, 2.0f, 4.0f, 8.0f);
    ExpectFloats(-a, -1.0f, -2.0f, -3.0f, -4.0f);

    // The compound operators run as a chain that returns to a: adding b gives (3, 6, 11, 20),
    // subtracting a gives b, times 3 and divided by b gives all 3s, plus 1 and minus 2 gives all
    // 2s, times a and halved gives (1, 2, 3, 4). Each step relies on the one before, so a wrong
    // operator shows in the final check.
    V c = a;
    c += b;
    c -= a;
    c *= KoFloatInVec(3.0f);
    c /= b;
    c += KoFloatInVec(1.0f);
    c -= KoFloatInVec(2.0f);
    c *= a;
    c /= KoFloatInVec(2.0f);
    ExpectFloats(c, 1.0f, 2.0f, 3.0f, 4.0f);
}

// z and the pad share a lane pair on the console; callers rely on what each
// store leaves in the pad.
TEST(KoVector3, WhatEachStoreLeavesInThePad)
{
    // Three separate values leave the pad 0, but a single value is spread over all four floats.
    ExpectFloats(KoVector3(1.0f, 2.0f, 3.0f), 1.0f, 2.0f, 3.0f, 0.0f);
    ExpectFloats(KoVector3(2.0f), 2.0f, 2.0f, 2.0f, 2.0f);
    ExpectFloats(KoVector3(KoFloatInVec(-1.5f)), -1.5f, -1.5f, -1.5f, -1.5f);

    // The pad of 9 differs from the values stored below, so it shows whether a store left it
    // alone.
    KoVector3 v = WithPad(1.0f, 2.0f, 3.0f, 9.0f);
    const KoVector3 src = WithPad(4.0f, 5.0f, 6.0f, 7.0f);
    v.SetX(10.0f);
    v.SetY(KoFloatInVec(20.0f));
    ExpectFloats(v, 10.0f, 20.0f, 3.0f, 9.0f);
    v.SetX(src);
    v.SetY(src);
    ExpectFloats(v, 4.0f, 5.0f, 3.0f, 9.0f);
    // Setting z from a plain float writes that float to the pad as well, so the 9 is lost here.
    v.SetZ(8.0f);
    ExpectFloats(v, 4.0f, 5.0f, 8.0f, 8.0f);
    // Setting z from another vector copies that vector's pad along with its z: 6 and 7, not 6 and
    // 6.
    v.SetZ(src);
    ExpectFloats(v, 4.0f, 5.0f, 6.0f, 7.0f);
    // Unlike the constructor with the same three arguments, this store leaves z in the pad instead
    // of 0.
    v.SetXYZ(1.0f, 2.0f, 3.0f);
    ExpectFloats(v, 1.0f, 2.0f, 3.0f, 3.0f);
    v.SetXYZ(KoFloatInVec(0.5f));
    ExpectFloats(v, 0.5f, 0.5f, 0.5f, 0.5f);

    EXPECT_EQ(src.GetX().GetAsFloat(), 4.0f);
    EXPECT_EQ(src.GetY().GetAsFloat(), 5.0f);
    EXPECT_EQ(src.GetZ().GetAsFloat(), 6.0f);
    EXPECT_EQ(src.GetXAsFloat() + src.GetYAsFloat() + src.GetZAsFloat(), 15.0f);
}

// Component-wise operations act on all four floats, the pad included.
TEST(KoVector3, ComponentWiseArithmeticCarriesThePad)
{
    const KoVector3 a = WithPad(1.0f, 2.0f, 3.0f, 4.0f), b = WithPad(2.0f, 4.0f, 8.0f, 16.0f);
    ExpectComponentWiseArithmetic(a, b);

    // One value of each kind: negative, exact fraction, zero, and a perfect square in the pad. The
    // root of -4 is a NaN, 0.25 has reciprocal 4 and root 0.5, and the pad's 16 has reciprocal
    // 0.0625 and root 4.
    const KoVector3 m = WithPad(-4.0f, 0.25f, 0.0f, 16.0f);
    ExpectFloats(m.GetAbs(), 4.0f, 0.25f, 0.0f, 16.0f);
    EXPECT_EQ(m.GetRecip().y, 4.0f);
    EXPECT_EQ(m.GetRecip().pad, 0.0625f);
    EXPECT_TRUE(std::isnan(m.GetSqrt().x));
    EXPECT_EQ(m.GetSqrt().y, 0.5f);
    EXPECT_EQ(m.GetSqrt().z, 0.0f); // 1 / estimate(0) = 1 / inf
    EXPECT_EQ(m.GetSqrt().pad, 4.0f);
    EXPECT_EQ(m.GetRecipSqrt().y, 2.0f);
    EXPECT_EQ(m.GetRecipSqrt().pad, 0.25f);

    // With a NaN in the first argument both GetMax and GetMin return the second argument's 3. The
    // pads are compared like any component: -1 is the larger and -2 the smaller.
    const KoVector3 p = WithPad(1.0f, kNaNf, 5.0f, -1.0f), q = WithPad(2.0f, 3.0f, 5.0f, -2.0f);
    ExpectFloats(KoVector3::GetMax(p, q), 2.0f, 3.0f, 5.0f, -1.0f);
    ExpectFloats(KoVector3::GetMin(p, q), 1.0f, 3.0f, 5.0f, -2.0f);
}

TEST(KoVector3, DotAndRightHandedCross)
{
    // The dot product is 4 - 10 + 18 = 12; pads of 100 would add 10000 if they were included.
    const KoVector3 a = WithPad(1.0f, 2.0f, 3.0f, 100.0f), b = WithPad(4.0f, -5.0f, 6.0f, 100.0f);
    EXPECT_EQ(a.DotProduct(b).GetAsFloat(), 12.0f); // the pads do not take part
    EXPECT_EQ(a.GetLengthSquared().GetAsFloat(), 14.0f);

    // Going round x, y, z in order gives the next axis; the last entry swaps the operands, which
    // must flip the sign.
    struct { KoVector3 a, b, cross; } axes[] = {
        {KoVector3Constants::X_AXIS(), KoVector3Constants::Y_AXIS(), KoVector3Constants::Z_AXIS()},
        {KoVector3Constants::Y_AXIS(), KoVector3Constants::Z_AXIS(), KoVector3Constants::X_AXIS()},
        {KoVector3Constants::Z_AXIS(), KoVector3Constants::X_AXIS(), KoVector3Constants::Y_AXIS()},
        {KoVector3Constants::Y_AXIS(), KoVector3Constants::X_AXIS(), -KoVector3Constants::Z_AXIS()},
    };
    for (const auto& c : axes)
        EXPECT_EQ(c.a.CrossProduct(c.b), c.cross);
    const KoVector3 n = a.CrossProduct(b);
    // x is 2 * 6 - 3 * -5 = 27, y is 3 * 4 - 1 * 6 = 6 and z is 1 * -5 - 2 * 4 = -13. The pad
    // comes out 0 although both inputs hold 100.
    ExpectFloats(n, 27.0f, 6.0f, -13.0f, 0.0f);
    // A cross product is perpendicular to both operands, and with these integers the sums cancel
    // exactly: 27 + 12 - 39 and 108 - 30 - 78.
    EXPECT_EQ(n.DotProduct(a).GetAsFloat(), 0.0f);
    EXPECT_EQ(n.DotProduct(b).GetAsFloat(), 0.0f);
}

TEST(KoVector3, LengthsAndUnguardedNormalise)
{
    EXPECT_EQ(KoVector3Constants::ALLZERO().GetLength().GetAsFloat(), 0.0f);
    EXPECT_EQ(KoVector3Constants::ALLZERO().SafeGetLength().GetAsFloat(), 0.0f);
    EXPECT_EQ(KoVector3(3.0f, 0.0f, 4.0f).GetLength().GetAsFloat(), 5.0f);
    // 36 + 64 gives a length of 10; the pad of 50 is left out.
    EXPECT_EQ(WithPad(0.0f, -6.0f, 8.0f, 50.0f).SafeGetLength().GetAsFloat(), 10.0f);

    // The pad is scaled along with the vector.
    KoVector3 v = WithPad(3.0f, 0.0f, 4.0f, 10.0f);
    KoFloatInVec length;
    // The length reported is the one before scaling. It comes from x, y and z alone, yet the pad
    // is divided by it too: 10 / 5 = 2.
    v.Normalise(&length);
    EXPECT_EQ(length.GetAsFloat(), 5.0f);
    ExpectFloats(v, 0.6f, 0.0f, 0.8f, 2.0f);
    // The equality passes although the scaled pad is 2 and the expected one 0, because == looks at
    // x, y and z only.
    EXPECT_EQ(WithPad(0.0f, 0.0f, -2.0f, 4.0f).GetNormalised(), KoVector3(0.0f, 0.0f, -1.0f));
    KoVector3 u(1.0f, 1.0f, 1.0f);
    u.Normalise();
    // 1 / sqrt(3) has no exact float, so the length can only be required to be close to 1.
    EXPECT_NEAR(u.GetLength().GetAsFloat(), 1.0f, 1e-6f);

    // No zero check: the zero vector becomes non-finite.
    KoVector3 zero = KoVector3Constants::ALLZERO();
    zero.Normalise();
    EXPECT_FALSE(std::isfinite(zero.x));
}

// KoVector3::SafeNormalise leaves length squared <= 1e-7 alone; the
// SafeGetNormalised forms and every KoVector4 form use 2^-23 instead.
TEST(KoVector3, SafeNormaliseThresholds)
{
    struct {
        float x;
        // v3Normalises and v4Normalises describe the in-place SafeNormalise of each type.
        // v3GetGivesZero describes KoVector3::SafeGetNormalised; it is the opposite of
        // v4Normalises in every row, as both follow the 2^-23 threshold (about 1.19e-7).
        bool v3Normalises, v3GetGivesZero, v4Normalises;
    } cases[] = {
        {0.0f, false, true, false},
        {0.0002f, false, true, false},   // 4e-8
        {0.00033f, true, true, false},   // 1.09e-7: between the two thresholds
        {0.0004f, true, false, true},    // 1.6e-7
        {-0.0004f, true, false, true},
        {2.0f, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const float unit = c.x < 0.0f ? -1.0f : 1.0f;
        // A normalised x is within rounding of +-1; a kept one is untouched.
        auto expectX = [&c, unit](float x, bool normalised) {
            if (normalised)
                EXPECT_FLOAT_EQ(x, unit);
            else
                EXPECT_EQ(x, c.x);
        };
        // A vector too short to normalise reports length 0, not its true small length.
        auto expectLength = [&c](const KoFloatInVec& length, bool normalised) {
            if (normalised)
                EXPECT_FLOAT_EQ(length.GetAsFloat(), std::fabs(c.x));
            else
                EXPECT_EQ(length.GetAsFloat(), 0.0f);
        };

        KoVector3 v(c.x, 0.0f, 0.0f);
        v.SafeNormalise();
        expectX(v.x, c.v3Normalises);
        KoVector3 w(c.x, 0.0f, 0.0f);
        // Starting from -1, which no length can be, shows that the length is written even when the
        // vector is left alone.
        KoFloatInVec length(-1.0f);
        w.SafeNormalise(&length);
        expectX(w.x, c.v3Normalises);
        expectLength(length, c.v3Normalises);
        // Below the threshold the returned copy is the zero vector, whereas the in-place form
        // keeps the input. For x = 0.00033 the two disagree outright: SafeNormalise gives a unit
        // vector and this gives zero.
        const KoVector3 got = KoVector3(c.x, 0.0f, 0.0f).SafeGetNormalised();
        if (c.v3GetGivesZero)
            EXPECT_EQ(got, KoVector3Constants::ALLZERO());
        else
            EXPECT_FLOAT_EQ(got.x, unit);

        KoVector4 v4(c.x, 0.0f, 0.0f, 0.0f);
        v4.SafeNormalise();
        expectX(v4.x, c.v4Normalises);
        KoVector4 w4(c.x, 0.0f, 0.0f, 0.0f);
        KoFloatInVec length4(-1.0f);
        w4.SafeNormalise(&length4);
        expectX(w4.x, c.v4Normalises);
        expectLength(length4, c.v4Normalises);
        // KoVector4 has one threshold for both forms, so v4Normalises decides here too, but the
        // outcome for a short vector still differs: kept in place, zero when returned.
        const KoVector4 got4 = KoVector4(c.x, 0.0f, 0.0f, 0.0f).SafeGetNormalised();
        if (c.v4Normalises)
            EXPECT_FLOAT_EQ(got4.x, unit);
        else
            EXPECT_EQ(got4, KoVector4Constants::ALLZERO());
    }
}

// All and Any tests over x, y and z; a pad difference never matters; the
// or-equal and not-equal forms hold where a component is not a number.
TEST(KoVector3, ComparisonsIgnoreThePadAndFollowTheNaNRule)
{
    // Each row lists the expected All and Any result for six relations. The third row has one
    // component less, one greater and one equal, so every Any form holds and every All form fails.
    // In the fourth, the NaN fails ==, < and > but passes !=, <= and >=, so <= behaves as "not
    // greater", unlike the built-in float operator. The last row differs from the second only in
    // its pads.
    struct Row {
        KoVector3 a, b;
        bool allEq, anyEq, allNe, anyNe, allLt, anyLt, allLe, anyLe, allGt, anyGt, allGe, anyGe;
    } rows[] = {
        {KoVector3(1, 2, 3), KoVector3(2, 3, 4), false, false, true, true, true, true, true, true, false, false, false, false},
        {KoVector3(1, 2, 3), KoVector3(1, 2, 3), true, true, false, false, false, false, true, true, false, false, true, true},
        {KoVector3(1, 5, 3), KoVector3(2, 3, 3), false, true, false, true, false, true, false, true, false, true, false, true},
        {KoVector3(kNaNf, 2, 3), KoVector3(1, 2, 3), false, true, false, true, false, false, true, true, false, false, true, true},
        {WithPad(1, 2, 3, 5), WithPad(1, 2, 3, -5), true, true, false, false, false, false, true, true, false, false, true, true},
    };
    for (const Row& r : rows) {
        // The address difference gives the row's index for the failure message.
        SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
        EXPECT_EQ(r.a.AllEqual(r.b), r.allEq);
        EXPECT_EQ(r.a == r.b, r.allEq);
        // The operator != is the negation of AllEqual, so one differing component is enough.
        // AllNotEqual is stricter: in the third row != is true but AllNotEqual is false because z
        // matches.
        EXPECT_EQ(r.a != r.b, !r.allEq);
        EXPECT_EQ(r.a.AnyEqual(r.b), r.anyEq);
        EXPECT_EQ(r.a.AllNotEqual(r.b), r.allNe);
        EXPECT_EQ(r.a.AnyNotEqual(r.b), r.anyNe);
        EXPECT_EQ(r.a.AllLessThan(r.b), r.allLt);
        EXPECT_EQ(r.a.AnyLessThan(r.b), r.anyLt);
        EXPECT_EQ(r.a.AllLessThanEqual(r.b), r.allLe);
        EXPECT_EQ(r.a.AnyLessThanEqual(r.b), r.anyLe);
        EXPECT_EQ(r.a.AllGreaterThan(r.b), r.allGt);
        EXPECT_EQ(r.a.AnyGreaterThan(r.b), r.anyGt);
        EXPECT_EQ(r.a.AllGreaterThanEqual(r.b), r.allGe);
        EXPECT_EQ(r.a.AnyGreaterThanEqual(r.b), r.anyGe);
    }
}

TEST(KoVector3, LerpAndConversions)
{
    const KoVector3 a = WithPad(0.0f, 2.0f, -4.0f, 1.0f), b = WithPad(4.0f, 2.0f, 4.0f, 3.0f);
    KoVector3 out;
    // A quarter of the way from a to b: x is 0 + 4 / 4 = 1, z is -4 + 8 / 4 = -2, and the pad goes
    // from 1 to 1.5 in the same way.
    KoVector3Lerp(out, a, b, KoFloatInVec(0.25f));
    ExpectFloats(out, 1.0f, 2.0f, -2.0f, 1.5f);
    KoVector3Lerp(out, a, b, 1.0f);
    ExpectFloats(out, 4.0f, 2.0f, 4.0f, 3.0f);
    KoVector3 self = a; // the output may be an input
    // out and the first input are the same object here, so a component must not be overwritten
    // while its old value is still needed.
    KoVector3Lerp(self, self, b, 0.5f);
    ExpectFloats(self, 2.0f, 2.0f, 0.0f, 2.0f);

    // w is set to 0 even though the pad of a is 1, so the pad is not carried over.
    ExpectFloats(a.AsKoVector4V(), 0.0f, 2.0f, -4.0f, 0.0f);
    ExpectFloats(a.AsKoVector4P(), 0.0f, 2.0f, -4.0f, 1.0f);
}

TEST(KoVector3, NamedConstantsHaveZeroPads)
{
    // ExpectFloats below demands a pad of 0 for all of these, whereas the one-value constructor
    // fills the pad. A constant such as ALLTWO built from KoVector3(2.0f) would hold a pad of 2
    // and fail.
    struct { const KoVector3& v; float x, y, z; } cases[] = {
        {KoVector3Constants::ALLZERO(), 0, 0, 0},     {KoVector3Constants::ALLQUARTER(), 0.25f, 0.25f, 0.25f},
        {KoVector3Constants::ALLHALF(), 0.5f, 0.5f, 0.5f}, {KoVector3Constants::ALLONE(), 1, 1, 1},
        {KoVector3Constants::ALLTWO(), 2, 2, 2},
        {KoVector3Constants::ALLPI(), KoFloatInVecConstants::g_PI.v, KoFloatInVecConstants::g_PI.v, KoFloatInVecConstants::g_PI.v},
        {KoVector3Constants::ALLFLOATMIN(), KoFloatInVecConstants::g_FLOATMIN.v, KoFloatInVecConstants::g_FLOATMIN.v,
         KoFloatInVecConstants::g_FLOATMIN.v},
        {KoVector3Constants::ALLFLOATMAX(), KoFloatInVecConstants::g_FLOATMAX.v, KoFloatInVecConstants::g_FLOATMAX.v,
         KoFloatInVecConstants::g_FLOATMAX.v},
        {KoVector3Constants::ALLEPSILON(), 0.001f, 0.001f, 0.001f},
        {KoVector3Constants::X_AXIS(), 1, 0, 0}, {KoVector3Constants::Y_AXIS(), 0, 1, 0}, {KoVector3Constants::Z_AXIS(), 0, 0, 1},
    };
    for (const auto& c : cases)
        ExpectFloats(c.v, c.x, c.y, c.z, 0.0f);
    // The accessor returns a reference to the global itself, not to a copy.
    EXPECT_EQ(&KoVector3Constants::ALLONE(), &KoVector3Constants::g_ALLONE);
}

TEST(KoVector4, StoresAndConversions)
{
    ExpectFloats(KoVector4(1.0f, 2.0f, 3.0f, 4.0f), 1.0f, 2.0f, 3.0f, 4.0f);
    ExpectFloats(KoVector4(KoFloatInVec(1.0f), 2.0f, KoFloatInVec(3.0f), 4.0f), 1.0f, 2.0f, 3.0f, 4.0f);
    ExpectFloats(KoVector4(2.0f), 2.0f, 2.0f, 2.0f, 2.0f);
    ExpectFloats(KoVector4(KoFloatInVec(3.0f)), 3.0f, 3.0f, 3.0f, 3.0f);
    // w comes from the second argument; the vector's pad of 9 is dropped.
    ExpectFloats(KoVector4(WithPad(1.0f, 2.0f, 3.0f, 9.0f), 5.0f), 1.0f, 2.0f, 3.0f, 5.0f);

    KoVector4 v(1.0f, 2.0f, 3.0f, 4.0f);
    v = WithPad(5.0f, 6.0f, 7.0f, 9.0f); // a direction: w = 0, not the pad
    ExpectFloats(v, 5.0f, 6.0f, 7.0f, 0.0f);
    // The assignment left w at 0, so a distinct 4 is put there to show that the xyz stores that
    // follow do not touch it.
    v.SetW(4.0f);
    v.SetXYZ(KoVector3(1.0f, 2.0f, 3.0f));
    ExpectFloats(v, 1.0f, 2.0f, 3.0f, 4.0f);
    v.SetXYZ(8.0f, 9.0f, 10.0f);
    ExpectFloats(v, 8.0f, 9.0f, 10.0f, 4.0f);
    // A single value fills x, y and z but spares w, where the same call on a KoVector3 overwrites
    // the pad.
    v.SetXYZ(KoFloatInVec(0.5f));
    ExpectFloats(v, 0.5f, 0.5f, 0.5f, 4.0f);
    // The pad of 100 is not added to w, which stays 4.
    v.InPlaceAddXYZ(WithPad(1.0f, 2.0f, 3.0f, 100.0f));
    ExpectFloats(v, 1.5f, 2.5f, 3.5f, 4.0f);
    v.SetXYZW(1.0f, 2.0f, 3.0f, 4.0f);
    ExpectFloats(v, 1.0f, 2.0f, 3.0f, 4.0f);
    v.SetXYZW(KoFloatInVec(-1.0f));
    ExpectFloats(v, -1.0f, -1.0f, -1.0f, -1.0f);

    const KoVector4 src(5.0f, 6.0f, 7.0f, 8.0f);
    v.SetX(src);
    v.SetY(src);
    v.SetZ(src);
    v.SetW(src);
    ExpectFloats(v, 5.0f, 6.0f, 7.0f, 8.0f);
    v.SetX(1.0f);
    v.SetY(KoFloatInVec(2.0f));
    // w keeps its 8, unlike KoVector3::SetZ with a float, which also changes the pad.
    v.SetZ(3.0f);
    ExpectFloats(v, 1.0f, 2.0f, 3.0f, 8.0f);
    EXPECT_EQ(v.GetX().GetAsFloat() + v.GetY().GetAsFloat() + v.GetZ().GetAsFloat() + v.GetW().GetAsFloat(), 14.0f);
    EXPECT_EQ(v.GetXAsFloat() + v.GetYAsFloat() + v.GetZAsFloat() + v.GetWAsFloat(), 14.0f);

    ExpectFloats(src.AsKoVector3(), 5.0f, 6.0f, 7.0f, 8.0f); // w becomes the pad
}

TEST(KoVector4, ArithmeticOverFourComponents)
{
    const KoVector4 a(1.0f, 2.0f, 3.0f, 4.0f), b(2.0f, 4.0f, 8.0f, 16.0f);
    ExpectComponentWiseArithmetic(a, b);

    const KoVector4 m(-4.0f, 0.25f, 0.0f, 16.0f);
    ExpectFloats(m.GetAbs(), 4.0f, 0.25f, 0.0f, 16.0f);
    EXPECT_EQ(m.GetRecip().w, 0.0625f);
    EXPECT_EQ(m.GetSqrt().z, 0.0f);
    EXPECT_EQ(m.GetSqrt().w, 4.0f);
    EXPECT_EQ(m.GetRecipSqrt().w, 0.25f);
    // The NaN rule matches KoVector3's: where the first argument is a NaN, the second one's 2 is
    // returned by both.
    ExpectFloats(KoVector4::GetMax(KoVector4(kNaNf, 1.0f, 5.0f, -1.0f), KoVector4(2.0f, 3.0f, 4.0f, -2.0f)), 2.0f, 3.0f, 5.0f, -1.0f);
    ExpectFloats(KoVector4::GetMin(KoVector4(kNaNf, 1.0f, 5.0f, -1.0f), KoVector4(2.0f, 3.0f, 4.0f, -2.0f)), 2.0f, 1.0f, 4.0f, -2.0f);

    // 2 + 8 + 24 + 64 = 98; the last term is the product of the w components.
    EXPECT_EQ(a.DotProduct(b).GetAsFloat(), 98.0f);
    EXPECT_EQ(KoVector4(1.0f, 0.0f, 2.0f, 2.0f).GetLengthSquared().GetAsFloat(), 9.0f);
    EXPECT_EQ(KoVector4(1.0f, 0.0f, 2.0f, 2.0f).GetLength().GetAsFloat(), 3.0f);
    EXPECT_EQ(KoVector4Constants::ALLZERO().SafeGetLength().GetAsFloat(), 0.0f);
    KoVector4 n(0.0f, 0.0f, 0.0f, -5.0f); // w takes part in the length
    KoFloatInVec length;
    n.Normalise(&length);
    EXPECT_EQ(length.GetAsFloat(), 5.0f);
    ExpectFloats(n, 0.0f, 0.0f, 0.0f, -1.0f);
    ExpectFloats(KoVector4(0.0f, 3.0f, 0.0f, 4.0f).GetNormalised(), 0.0f, 0.6f, 0.0f, 0.8f);
    // 0.0004 squared is 1.6e-7, just above 2^-23, while x, y and z contribute nothing.
    KoVector4 small(0.0f, 0.0f, 0.0f, 0.0004f);
    small.SafeNormalise(); // w alone lifts it over the threshold
    EXPECT_FLOAT_EQ(small.w, 1.0f);
}

TEST(KoVector4, XyzOnlyOperations)
{
    const KoVector4 a(1.0f, 2.0f, 3.0f, 4.0f);
    // The w components, 4 and -7, differ widely, yet the squared distance is 0.
    EXPECT_EQ(a.GetLengthSquaredTo(KoVector4(1.0f, 2.0f, 3.0f, -7.0f)).GetAsFloat(), 0.0f);
    EXPECT_EQ(a.GetLengthSquaredTo(KoVector4(2.0f, 4.0f, 6.0f, 4.0f)).GetAsFloat(), 14.0f);
    // A KoVector3 is accepted as well and its pad of 50 is ignored; only y differs, by 2.
    EXPECT_EQ(a.GetLengthSquaredTo(WithPad(1.0f, 0.0f, 3.0f, 50.0f)).GetAsFloat(), 4.0f);
    // x cross y gives z as for KoVector3, and w is 0 whatever the inputs hold there.
    ExpectFloats(KoVector4(1.0f, 0.0f, 0.0f, 5.0f).CrossProduct3(KoVector4(0.0f, 1.0f, 0.0f, 6.0f)), 0.0f, 0.0f, 1.0f, 0.0f);
}

// Comparisons of a KoVector4 take w into account.
TEST(KoVector4, ComparisonsCoverW)
{
    // a and sameXyz differ in w alone, so AnyNotEqual and AnyLessThan can be true only through w,
    // while AllLessThan fails on the equal x, y and z.
    const KoVector4 a(1.0f, 2.0f, 3.0f, 4.0f), sameXyz(1.0f, 2.0f, 3.0f, 5.0f), above(2.0f, 3.0f, 4.0f, 5.0f);
    EXPECT_FALSE(a == sameXyz);
    EXPECT_TRUE(a != sameXyz);
    EXPECT_TRUE(a.AnyEqual(sameXyz));
    EXPECT_FALSE(a.AllNotEqual(sameXyz));
    EXPECT_TRUE(a.AnyNotEqual(sameXyz));
    EXPECT_TRUE(a.AllLessThanEqual(sameXyz));
    EXPECT_FALSE(a.AllLessThan(sameXyz));
    EXPECT_TRUE(a.AnyLessThan(sameXyz));
    EXPECT_TRUE(a.AllLessThan(above));
    EXPECT_TRUE(above.AllGreaterThan(a));
    EXPECT_TRUE(above.AnyGreaterThan(a));
    EXPECT_TRUE(sameXyz.AllGreaterThanEqual(a));
    EXPECT_TRUE(sameXyz.AnyGreaterThanEqual(a));
    EXPECT_TRUE(a.AnyLessThanEqual(sameXyz));
    const KoVector4 nan(kNaNf, 2.0f, 3.0f, 4.0f);
    EXPECT_FALSE(nan == a);
    // A NaN is not less than a NaN and the other components are equal, so nothing is less.
    EXPECT_FALSE(nan.AnyLessThan(KoVector4(kNaNf, 2.0f, 3.0f, 4.0f)));
    // The or-equal forms accept the NaN in both directions, so AllLessThanEqual and
    // AllGreaterThanEqual hold together although == is false.
    EXPECT_TRUE(nan.AllLessThanEqual(a));
    EXPECT_TRUE(nan.AllGreaterThanEqual(a));
    EXPECT_TRUE(a.AllEqual(KoVector4(1.0f, 2.0f, 3.0f, 4.0f)));
}

TEST(KoVector4, NamedConstants)
{
    struct { const KoVector4& v; float x, y, z, w; } cases[] = {
        {KoVector4Constants::ALLZERO(), 0, 0, 0, 0},         {KoVector4Constants::ALLQUARTER(), 0.25f, 0.25f, 0.25f, 0.25f},
        {KoVector4Constants::ALLHALF(), 0.5f, 0.5f, 0.5f, 0.5f}, {KoVector4Constants::ALLONE(), 1, 1, 1, 1},
        {KoVector4Constants::ALLTWO(), 2, 2, 2, 2},          {KoVector4Constants::g_ALLMINUSONE, -1, -1, -1, -1},
        {KoVector4Constants::g_ALLEPSILON, 0.001f, 0.001f, 0.001f, 0.001f},
        {KoVector4Constants::X_AXIS(), 1, 0, 0, 0}, {KoVector4Constants::Y_AXIS(), 0, 1, 0, 0},
        {KoVector4Constants::Z_AXIS(), 0, 0, 1, 0}, {KoVector4Constants::W_AXIS(), 0, 0, 0, 1},
    };
    for (const auto& c : cases)
        ExpectFloats(c.v, c.x, c.y, c.z, c.w);
    // The one-value constructor fills w as well, so these three constants must hold the value in
    // all four components.
    EXPECT_EQ(KoVector4Constants::ALLPI(), KoVector4(KoFloatInVecConstants::PI()));
    EXPECT_EQ(KoVector4Constants::ALLFLOATMIN(), KoVector4(KoFloatInVecConstants::FLOATMIN()));
    EXPECT_EQ(KoVector4Constants::ALLFLOATMAX(), KoVector4(KoFloatInVecConstants::FLOATMAX()));
}

} // namespace
