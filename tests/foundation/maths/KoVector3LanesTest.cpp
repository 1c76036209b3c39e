/*
 * Checks the lane versions of the vector operations bit for bit against KoVector3's own. Vectors()
 * supplies a shared list of difficult inputs; the tests load them into lanes, run an operation and
 * pass the result to ExpectSameLanes with the KoVector3 answer. That helper stores the lanes back
 * and compares the four floats through SameLanes, so a changed rounding order, zero sign or pad is
 * a failure.
 */
#include "foundation/maths/KoVector3Lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr float kLanesInf = std::numeric_limits<float>::infinity();
constexpr float kLanesNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kLanesMax = std::numeric_limits<float>::max();
constexpr float kLanesTiny = std::numeric_limits<float>::denorm_min();

KoVector3 LanesVector(float x, float y, float z, float pad)
{
    KoVector3 v(x, y, z);
    v.pad = pad;
    return v;
}

// Vectors whose sums round differently in another order or grouping
// (1 + 1e8 - 1e8), signed zeros, overflow, subnormals and values that are
// not numbers, each with a pad of its own.
const std::vector<KoVector3>& Vectors()
{
    // In float, (1 + 1e8) - 1e8 is 0 because the 1 is lost against 1e8, while 1 + (1e8 - 1e8) is
    // 1, so a regrouped sum shows up.
    static const std::vector<KoVector3> vectors = {
        LanesVector(1.0f, 1e8f, -1e8f, 5.0f),
        LanesVector(-1e8f, 1.0f, 1e8f, -0.0f),
        LanesVector(0.1f, 0.2f, 0.3f, 0.7f),
        LanesVector(-0.0f, 0.0f, -0.0f, -3.0f),
        LanesVector(0.0f, -0.0f, 0.0f, kLanesInf),
        LanesVector(kLanesMax, kLanesMax, -kLanesMax, 2.0f),
        LanesVector(kLanesTiny, -kLanesTiny, 3.0f, kLanesTiny),
        LanesVector(kLanesInf, 1.0f, 2.0f, 1.0f),
        LanesVector(1.0f, kLanesNaN, -2.0f, 0.0f),
        LanesVector(-12.0f, 12.0f, 12.000001f, kLanesNaN),
        LanesVector(3.5f, -7.25f, 0.001f, -1e30f),
        LanesVector(-1.0f, -1e-30f, 1e30f, 0.5f),
    };
    return vectors;
}

// The same bits, or both not numbers (which of two such operands a
// product passes on is the compiler's choice in the scalar code).
bool SameLanes(float a, float b)
{
    // Plain == would accept -0.0 for 0.0 and reject a NaN against itself, hence the bit comparison
    // with the isnan case beside it.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

void ExpectSameLanes(KoVector3Lanes::Lanes lanes, const KoVector3& expected)
{
    KoVector3 v;
    KoVector3Lanes::Store(v, lanes);
    EXPECT_TRUE(SameLanes(v.x, expected.x)) << v.x << " against " << expected.x;
    EXPECT_TRUE(SameLanes(v.y, expected.y)) << v.y << " against " << expected.y;
    EXPECT_TRUE(SameLanes(v.z, expected.z)) << v.z << " against " << expected.z;
    EXPECT_TRUE(SameLanes(v.pad, expected.pad)) << "pad " << v.pad << " against " << expected.pad;
}

TEST(KoVector3LanesTest, CrossAndDotGiveTheVectorsBits)
{
    using namespace KoVector3Lanes;
    for (const KoVector3& a : Vectors()) {
        for (const KoVector3& b : Vectors()) {
            SCOPED_TRACE(testing::Message() << "a " << a.x << " " << a.y << " " << a.z << ", b " << b.x << " " << b.y
                                            << " " << b.z);
            ExpectSameLanes(Cross(Load(a), Load(b)), a.CrossProduct(b));
            const float dot = Dot(Load(a), Load(b));
            EXPECT_TRUE(SameLanes(dot, a.DotProduct(b).v)) << dot << " against " << a.DotProduct(b).v;
        }
    }
}

TEST(KoVector3LanesTest, MatrixMultiplyGivesTheVectorsBitsPadsIncluded)
{
    using namespace KoVector3Lanes;
    const std::vector<KoVector3>& vectors = Vectors();
    // Three consecutive vectors become the rows, so twelve entries give ten matrices. Writing i +
    // 2 < size() avoids an unsigned subtraction that would wrap on a short list.
    for (size_t i = 0; i + 2 < vectors.size(); ++i) {
        const KoMatrix33 m(vectors[i], vectors[i + 1], vectors[i + 2]);
        for (const KoVector3& v : vectors) {
            SCOPED_TRACE(testing::Message() << "rows from " << i << ", v " << v.x << " " << v.y << " " << v.z);
            ExpectSameLanes(MatrixMultiply(Load(v), m), v.MatrixMultiply(m));
        }
    }
}

TEST(KoVector3LanesTest, ClampKeepsEachComponentWithinTheLimitAndNotNumbers)
{
    using namespace KoVector3Lanes;
    // Both comparisons are false for a NaN, so c itself comes back. -12 and 12 pass unchanged, and
    // 12.000001f, the next float above 12, becomes 12.
    const auto clamp = [](float c) { return c < -12.0f ? -12.0f : c > 12.0f ? 12.0f : c; };
    for (const KoVector3& v : Vectors()) {
        SCOPED_TRACE(testing::Message() << "v " << v.x << " " << v.y << " " << v.z);
        // The three-float constructor leaves a pad of 0, so Clamp has to clear the input's pad
        // rather than clamp it.
        ExpectSameLanes(Clamp(Load(v), 12.0f), KoVector3(clamp(v.x), clamp(v.y), clamp(v.z)));
    }
    KoVector3 v;
    Store(v, Clamp(Load(LanesVector(-0.0f, kLanesNaN, -kLanesInf, 1.0f)), 12.0f));
    EXPECT_EQ(std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_TRUE(std::isnan(v.y));
    EXPECT_EQ(v.z, -12.0f);
    // The pad was 1 going in; comparing bits demands +0.0 and would refuse -0.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(v.pad), 0u);
}

TEST(KoVector3LanesTest, NegateFlipsEverySignThePadToo)
{
    using namespace KoVector3Lanes;
    // Computing 0 - v would give 0.0 for 0.0 where a sign flip gives -0.0, and the bit comparison
    // tells them apart.
    for (const KoVector3& v : Vectors())
        ExpectSameLanes(Negate(Load(v)), -v);
}

} // namespace
