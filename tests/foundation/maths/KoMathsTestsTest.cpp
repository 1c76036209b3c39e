#include "foundation/maths/KoMathsTests.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(KoMathsTests, StartUpSelfCheckPasses)
{
    EXPECT_TRUE(RunTestsFloatInVec());
    EXPECT_TRUE(RunTestsVector3());
    EXPECT_TRUE(RunTestsVector4());
    EXPECT_TRUE(RunTestsMatrix33());
    EXPECT_TRUE(RunTestsMatrix44());
    EXPECT_TRUE(RunTestsQuaternion());
    EXPECT_TRUE(RunMathsTests());
}

// The checks tolerate the library's EPSILON per component, ignore what is not
// part of the value (pads, the pad row) and fail on NaN.
TEST(KoMathsTests, CheckFunctions)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(CheckTrue(true));
    EXPECT_FALSE(CheckTrue(false));
    EXPECT_TRUE(CheckFalse(false));
    EXPECT_FALSE(CheckFalse(true));
    EXPECT_TRUE(CheckEqual(1.5f, 1.5f));
    EXPECT_FALSE(CheckEqual(1.5f, 1.5001f));

    EXPECT_TRUE(CheckFloatInVec(1.0f, 1.0009f));
    EXPECT_FALSE(CheckFloatInVec(1.0f, 1.002f));
    EXPECT_FALSE(CheckFloatInVec(kNaN, kNaN));

    KoVector3 padded(1.0f, 2.0f, 3.0f);
    padded.pad = 99.0f;
    EXPECT_TRUE(CheckVector3(padded, KoVector3(1.0f, 2.0f, 3.0005f)));
    EXPECT_FALSE(CheckVector3(padded, KoVector3(1.0f, 2.1f, 3.0f)));
    EXPECT_TRUE(CheckVector4(KoVector4(1, 2, 3, 4), KoVector4(1, 2, 3, 4.0005f)));
    EXPECT_FALSE(CheckVector4(KoVector4(1, 2, 3, 4), KoVector4(1, 2, 3, 5)));

    KoMatrix33 m = KoMatrix33Constants::IDENTITY();
    m.m_vPad = KoVector3(7.0f);
    EXPECT_TRUE(CheckMatrix33(m, KoMatrix33Constants::IDENTITY()));
    m.m_vRowZ.y = 0.5f;
    EXPECT_FALSE(CheckMatrix33(m, KoMatrix33Constants::IDENTITY()));
    KoMatrix44 n = KoMatrix44Constants::IDENTITY();
    EXPECT_TRUE(CheckMatrix44(n, KoMatrix44Constants::IDENTITY()));
    n.m_vTran.w = 2.0f;
    EXPECT_FALSE(CheckMatrix44(n, KoMatrix44Constants::IDENTITY()));
}

} // namespace
