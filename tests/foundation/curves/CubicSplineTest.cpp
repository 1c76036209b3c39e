#include "foundation/curves/CubicSpline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

// Built over memory full of a non-zero pattern, so a control point the
// constructor leaves alone shows.
TEST(CubicSpline, ConstructionZeroesEveryControlPoint)
{
    alignas(CubicSpline) unsigned char storage[sizeof(CubicSpline)];
    std::memset(storage, 0x5A, sizeof storage);
    const CubicSpline* spline = new (storage) CubicSpline;
    for (const KoVector3* v : {&spline->v0, &spline->v1, &spline->v2, &spline->v3}) {
        EXPECT_EQ(*v, KoVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(v->pad, 0.0f);
    }
    KoVector3 out(5.0f);
    spline->Calc(&out, 0.7f);
    EXPECT_EQ(out, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.pad, 0.0f);
    spline->~CubicSpline();
}

TEST(CubicSpline, PassesThroughEndsAndFollowsBernsteinWeights)
{
    CubicSpline spline;
    spline.v0 = KoVector3(8.0f, -16.0f, 0.0f);
    spline.v1 = KoVector3(24.0f, 8.0f, -8.0f);
    spline.v2 = KoVector3(-40.0f, 0.0f, 16.0f);
    spline.v3 = KoVector3(0.0f, 32.0f, 64.0f);
    KoVector3 out;
    spline.Calc(&out, 0.0f);
    EXPECT_EQ(out, spline.v0);
    spline.Calc(&out, 1.0f);
    EXPECT_EQ(out, spline.v3);
    // (v0 + 3 v1 + 3 v2 + v3) / 8
    spline.Calc(&out, 0.5f);
    EXPECT_EQ(out, KoVector3((8 + 72 - 120 + 0) / 8.0f, (-16 + 24 + 0 + 32) / 8.0f, (0 - 24 + 48 + 64) / 8.0f));
    // (27 v0 + 27 v1 + 9 v2 + v3) / 64 at a quarter
    spline.Calc(&out, 0.25f);
    EXPECT_EQ(out, KoVector3((216 + 648 - 360 + 0) / 64.0f, (-432 + 216 + 0 + 32) / 64.0f,
                             (0 - 216 + 144 + 64) / 64.0f));
}

} // namespace
