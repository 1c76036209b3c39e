/*
 * Checks SplineCatmullRom, which blends four points into a position on the segment between the
 * inner two. Comparisons are exact and cover the pad, since the spline treats it as a fourth
 * coordinate.
 */
#include "foundation/curves/SplineCatmullRom.h"

#include <gtest/gtest.h>

namespace {

KoVector3 Point(float x, float y, float z, float pad)
{
    KoVector3 v(x, y, z);
    v.pad = pad;
    return v;
}

// The pad is compared by name because KoVector3 equality covers only x, y and z.
void ExpectSameFloats(const KoVector3& a, const KoVector3& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.pad, b.pad);
}

const KoVector3 p0 = Point(-3.25f, 7.0f, 100.5f, 2.0f);
const KoVector3 p1 = Point(1.1f, -2.3f, 0.7f, -9.0f);
const KoVector3 p2 = Point(4.9f, 6.6f, -13.2f, 5.5f);
const KoVector3 p3 = Point(16.0f, -48.0f, 32.0f, 64.0f);

TEST(SplineCatmullRom, EndsAreTheInnerPointsExactly)
{
    KoVector3 out;
    SplineCatmullRom(&out, p0, p1, p2, p3, 0.0f);
    ExpectSameFloats(out, p1);
    SplineCatmullRom(&out, p0, p1, p2, p3, 1.0f);
    ExpectSameFloats(out, p2);
}

TEST(SplineCatmullRom, MidpointWeightsAllFourFloats)
{
    // Integers keep the weighted sum exact: (-p0 + 9 p1 + 9 p2 - p3) / 16.
    const KoVector3 a = Point(16, 0, -32, 48), b = Point(32, 16, 0, -16), c = Point(0, 48, 16, 32),
                    d = Point(-16, 32, 64, 0);
    // For x: (-16 + 9 * 32 + 0 + 16) / 16 = 18; for the pad: (-48 - 144 + 288 - 0) / 16 = 6.
    KoVector3 out;
    SplineCatmullRom(&out, a, b, c, d, 0.5f);
    ExpectSameFloats(out, Point(18, 34, 7, 6));
}

TEST(SplineCatmullRom, OutputMayBeAnInput)
{
    KoVector3 expected;
    SplineCatmullRom(&expected, p0, p1, p2, p3, 0.3f);
    // The output is also the second point, so the result is right only if the inputs are read
    // before anything is written.
    KoVector3 inPlace = p1;
    SplineCatmullRom(&inPlace, p0, inPlace, p2, p3, 0.3f);
    ExpectSameFloats(inPlace, expected);
}

} // namespace
