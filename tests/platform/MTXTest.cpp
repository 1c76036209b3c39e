/*
 * Builds projection, view and affine matrices and compares them with rows worked out by hand.
 * ExpectRows reads a matrix as a flat row-major array, and Apply sends a point through it to show
 * where a corner or target lands. Mtx has three rows of four, with the translation in the last
 * column; Mtx44 has a fourth row. Several tests also pass one matrix as both input and output,
 * which the functions must allow.
 */
#include "platform/MTX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr float kTolerance = 1e-6f;

// The length of `expected` decides how many entries are compared, so `actual` must hold at least
// that many. The tolerance is absolute.
void ExpectRows(const float* actual, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTolerance) << what << " entry " << i;
}

// (x, y, z, w) through the rows of `m`.
std::vector<float> Apply(const float* m, int rows, float x, float y, float z)
{
    std::vector<float> out;
    // w is taken as 1, so the fourth column is added whole. Nothing is divided here: for a
    // perspective matrix the caller divides by the third result.
    for (int r = 0; r < rows; ++r)
        out.push_back(m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3]);
    return out;
}

TEST(MTX, OrthographicMapsTheBoxToClipSpace)
{
    Mtx44 m;
    // The order is top, bottom, left, right, near, far. Top 0 lies above bottom 448, so the y
    // scale is 2 / (0 - 448), which is negative and turns y downward.
    C_MTXOrtho(m, 0.0f, 448.0f, 0.0f, 640.0f, 1.0f, 101.0f);
    ExpectRows(&m[0][0], {2.0f / 640, 0, 0, -1, 0, -2.0f / 448, 0, 1, 0, 0, -1.0f / 100, -101.0f / 100, 0, 0, 0, 1},
               "ortho");
    // Top left at the near plane to (-1, 1, -1); bottom right at the far plane to (1, -1, 0).
    ExpectRows(Apply(&m[0][0], 3, 0.0f, 0.0f, -1.0f).data(), {-1, 1, -1}, "near corner");
    // Depth runs from -1 at the near plane to 0 at the far one: z = -101 gives 1.01 - 1.01 = 0.
    ExpectRows(Apply(&m[0][0], 3, 640.0f, 448.0f, -101.0f).data(), {1, -1, 0}, "far corner");
}

TEST(MTX, LookAtPutsTheTargetDownTheViewAxis)
{
    Mtx m;
    const Point3d eye{0, 5, 0}, target{0, 0, 0};
    // The view runs straight down y, so up must point elsewhere: parallel to the view it would
    // leave no sideways axis.
    const Vec up{0, 0, -1};
    C_MTXLookAt(m, &eye, &up, &target);
    ExpectRows(&m[0][0], {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, -5}, "look down");
    // The view looks along negative z, so a target five units away lands at z = -5.
    ExpectRows(Apply(&m[0][0], 3, 0, 0, 0).data(), {0, 0, -5}, "target");

    const Point3d eye2{0, 0, 4};
    const Vec up2{0, 1, 0};
    C_MTXLookAt(m, &eye2, &up2, &target);
    ExpectRows(&m[0][0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -4}, "look along -z");
}

TEST(MTX, LightProjectionsMapTheirVolumeToTextureSpace)
{
    Mtx frustum;
    // Top is -1.02 and bottom 1.02, which makes the y scale negative. The last four arguments
    // scale by 0.5 and shift by 0.5, taking -1..1 to 0..1.
    C_MTXLightFrustum(frustum, -1.02f, 1.02f, -1.02f, 1.02f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    ExpectRows(&frustum[0][0], {0.5f / 1.02f, 0, -0.5f, 0, 0, -0.5f / 1.02f, -0.5f, 0, 0, 0, -1, 0}, "frustum");
    // The frustum's corners at distance 1 divide out to the texture's corners.
    const std::vector<float> corner = Apply(&frustum[0][0], 3, 1.02f, -1.02f, -1.0f);
    // The third row yields -z, here 1, as the divisor. For x that is (0.5 + 0.5) / 1 = 1.
    EXPECT_NEAR(corner[0] / corner[2], 1.0f, kTolerance);
    EXPECT_NEAR(corner[1] / corner[2], 1.0f, kTolerance);

    Mtx ortho;
    C_MTXLightOrtho(ortho, 1.0f, -1.0f, -2.0f, 2.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    ExpectRows(&ortho[0][0], {0.25f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0, 1}, "ortho");
    // The third row is 0 0 0 1, so the divisor stays 1 whatever the depth; z = 7 has no effect. x
    // gives 2 * 0.25 + 0.5 = 1 and y gives -1 * 0.5 + 0.5 = 0.
    ExpectRows(Apply(&ortho[0][0], 3, 2.0f, -1.0f, 7.0f).data(), {1, 0, 1}, "corner");
}

TEST(MTX, InverseUndoesAnAffineTransformAndRefusesASingularOne)
{
    // A quarter turn about z, scaled by 2, then moved by (1, 2, 3).
    const Mtx m = {{0, -2, 0, 1}, {2, 0, 0, 2}, {0, 0, 2, 3}};
    Mtx inv;
    ASSERT_EQ(PSMTXInverse(m, inv), 1u);
    // The last column is the old translation taken through the inverse rotation and negated: (1,
    // 2, 3) becomes (1, -0.5, 1.5), then (-1, 0.5, -1.5).
    ExpectRows(&inv[0][0], {0, 0.5f, 0, -1, -0.5f, 0, 0, 0.5f, 0, 0, 0.5f, -1.5f}, "inverse");
    Mtx product;
    PSMTXConcat(m, inv, product);
    ExpectRows(&product[0][0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, "m x inverse");

    // The second row's first three entries are twice the first row's, so the determinant is 0. The
    // sevens in the output would show a partial write before the refusal.
    const Mtx flat = {{1, 2, 0, 4}, {2, 4, 0, 5}, {0, 0, 1, 6}};
    Mtx untouched = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
    EXPECT_EQ(PSMTXInverse(flat, untouched), 0u);
    for (const auto& row : untouched)
        for (float v : row)
            EXPECT_EQ(v, 7.0f);

    // In place.
    Mtx self = {{0, -2, 0, 1}, {2, 0, 0, 2}, {0, 0, 2, 3}};
    ASSERT_EQ(PSMTXInverse(self, self), 1u);
    ExpectRows(&self[0][0], {0, 0.5f, 0, -1, -0.5f, 0, 0, 0.5f, 0, 0, 0.5f, -1.5f}, "in place");
}

TEST(MTX, ConcatTransposeAndVectorsInPlace)
{
    Mtx a = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const Mtx b = {{0, 1, 0, 1}, {1, 0, 0, 2}, {0, 0, 2, 3}};
    PSMTXConcat(a, b, a); // the output may be an input
    // a × b, with b's translation carried through a's rotation, plus a's.
    ExpectRows(&a[0][0], {2, 1, 6, 1 * 1 + 2 * 2 + 3 * 3 + 4, 6, 5, 14, 5 + 12 + 21 + 8, 10, 9, 22, 9 + 20 + 33 + 12},
               "concat");

    Mtx t = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // The result is still three by four: the translation 4, 8, 12 is dropped and the last column
    // becomes 0.
    PSMTXTranspose(t, t);
    ExpectRows(&t[0][0], {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0}, "transpose");

    Mtx id;
    PSMTXIdentity(id);
    ExpectRows(&id[0][0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, "identity");

    // Rotation and scale only: the translation is left out.
    const Mtx r = {{0, -1, 0, 100}, {1, 0, 0, 100}, {0, 0, 3, 100}};
    Vec v[2] = {{1, 0, 0}, {0, 2, 1}};
    // (0, 2, 1) turns into (-2, 0, 3). An added translation would show as values near 100, and
    // writing x before y is computed would spoil the in-place result.
    PSMTXMultVecArraySR(r, v, v, 2);
    ExpectRows(&v[0].x, {0, 1, 0, -2, 0, 3}, "vectors");
}

TEST(MTX, FourByFourTransposeAndConcat)
{
    Mtx44 a = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const Mtx44 perm = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}};
    Mtx44 out;
    PSMTX44Concat(a, perm, out); // swaps columns 0-1 and 2-3
    ExpectRows(&out[0][0], {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15}, "concat");
    PSMTX44Transpose(a, a);
    ExpectRows(&a[0][0], {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}, "transpose");
}

// The product may be written over either factor and still be the same bits.
TEST(MTX, FourByFourConcatInPlaceMatchesASeparateOutput)
{
    // Many entries have no exact binary form, so a changed order of additions can show up as a
    // different rounding.
    const Mtx44 a = {{0.1f, -2, 3, 4}, {5, 0.6f, -7, 8}, {9, 10, 1.1f, -12}, {-13, 14, 15, 0.16f}};
    const Mtx44 b = {{1, 0.2f, -3, 0.4f}, {-0.5f, 6, 0.7f, 8}, {9, -0.1f, 11, 0.12f}, {0.13f, 14, -1.5f, 16}};
    Mtx44 expected;
    PSMTX44Concat(a, b, expected);
    for (const bool overA : {true, false}) {
        // Fresh copies for each pass, since the product destroys the factor it is written over.
        Mtx44 x, y;
        std::memcpy(x, a, sizeof x);
        std::memcpy(y, b, sizeof y);
        float(*out)[4] = overA ? x : y;
        PSMTX44Concat(x, y, out);
        // Compares bytes, not values within kTolerance, so even a 0 that turned into -0 fails.
        EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0) << (overA ? "over a" : "over b");
    }
}

} // namespace
