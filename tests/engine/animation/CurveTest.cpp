/*
 * Lays curve records out by hand in memory and checks the points KoCurve computes from them.
 * CurveImage packs header, points and knots into one block of words, and its Curve() reads that
 * block in place as a KoCurve. The tests then compare basis weights and whole points with values
 * worked out on paper, first in the curve's own space and then carried into the world by a branch
 * of an instance.
 */
#include "engine/animation/KoCurve.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "InstanceFixtures.h"

namespace {

// A curve record in memory: the header, the points, the knots.
class CurveImage {
public:
    // The four header words are the branch hash, the degree, the point count and the knot count.
    // Floats follow as raw bit patterns.
    CurveImage(uint32_t degree, const std::vector<std::array<float, 4>>& points, const std::vector<float>& knots)
    {
        m_words = {kHand, degree, static_cast<uint32_t>(points.size()), static_cast<uint32_t>(knots.size())};
        for (const auto& p : points)
            for (float v : p)
                m_words.push_back(std::bit_cast<uint32_t>(v));
        for (float k : knots)
            m_words.push_back(std::bit_cast<uint32_t>(k));
    }
    // The reference points into m_words, so the image must outlive it.
    const KoCurve& Curve() const { return *reinterpret_cast<const KoCurve*>(m_words.data()); }

private:
    std::vector<uint32_t> m_words;
};

// Each of the first three points has its own axis, so a wrong weight shows in one coordinate. As w
// is 1 throughout, the result's w is the sum of the weights.
const std::vector<std::array<float, 4>> kPoints = {{1, 0, 0, 1}, {0, 10, 0, 1}, {0, 0, 100, 1}, {5, 5, 5, 1}};

void ExpectPoint(const KoVector4& p, float x, float y, float z, float w) { ExpectVector(p, x, y, z, w, 1e-4f); }

TEST(CurveTest, BasisWeightsOfTheDocumentedCurves)
{
    struct Case {
        uint32_t degree, points;
        std::vector<float> knots;
        float t;
        std::vector<float> weights;
    };
    // The stored degree is one less than the polynomial's: degree 1 gives the quadratic weights.
    // At 1.0 and 5.0 the parameter is held at 0.999999, so the middle weight is 2 × 0.999999 ×
    // 0.000001, about 0.000002.
    const Case cases[] = {
        {1, 3, {0, 0, 0, 1, 1, 1}, 0.5f, {0.25f, 0.5f, 0.25f}},
        {1, 3, {0, 0, 0, 1, 1, 1}, 0.0f, {1, 0, 0}},
        {1, 3, {0, 0, 0, 1, 1, 1}, 1.0f, {0, 0.000002f, 0.999998f}},
        {1, 3, {0, 0, 0, 1, 1, 1}, 5.0f, {0, 0.000002f, 0.999998f}},
        {2, 4, {0, 0, 0, 0, 1, 1, 1, 1}, 0.5f, {0.125f, 0.375f, 0.375f, 0.125f}},
    };
    for (const Case& c : cases) {
        const std::vector<std::array<float, 4>> points(kPoints.begin(), kPoints.begin() + c.points);
        const CurveImage image(c.degree, points, c.knots);
        float expected[4] = {};
        for (size_t i = 0; i < c.weights.size(); ++i)
            for (int k = 0; k < 4; ++k)
                expected[k] += c.weights[i] * points[i][static_cast<size_t>(k)];
        ExpectPoint(image.Curve().GetPointOnCurve(c.t, nullptr), expected[0], expected[1], expected[2], expected[3]);
    }
}

// Degree 0 blends linearly: at 1.5 the first two points share the weight.
// (GetPointOnCurve itself never looks past 0.999999.)
TEST(CurveTest, DegreeZeroBasisIsLinear)
{
    const CurveImage image(0, kPoints, {0, 1, 2, 3, 4, 5});
    const float* knots = image.Curve().Knots();
    // Point 0's weight falls from knot 1 to 2 and point 1's rises over the same span; point 2's
    // starts only at knot 2.
    EXPECT_FLOAT_EQ(image.Curve().CoxDeBoor(1.5f, 0, 1, knots), 0.5f);
    EXPECT_FLOAT_EQ(image.Curve().CoxDeBoor(1.5f, 1, 1, knots), 0.5f);
    EXPECT_EQ(image.Curve().CoxDeBoor(1.5f, 2, 1, knots), 0.0f);
    ExpectPoint(image.Curve().GetPointOnCurve(1.5f, nullptr), 0.999999f, 0, 0, 0.999999f);
}

TEST(CurveTest, ParametersBeforeTheKnotsGiveNothing)
{
    const std::vector<std::array<float, 4>> points(kPoints.begin(), kPoints.begin() + 3);
    const CurveImage image(1, points, {0, 0, 0, 1, 1, 1});
    // Even w is 0, because no weight applies at all.
    ExpectPoint(image.Curve().GetPointOnCurve(-0.1f, nullptr), 0, 0, 0, 0);
    // A repeated knot: its span contributes nothing and divides by nothing.
    EXPECT_EQ(image.Curve().CoxDeBoor(0.5f, 0, 1, image.Curve().Knots()), 0.0f);
}

class CurveInstanceTest : public InstanceTest {};

TEST_F(CurveInstanceTest, PointsFollowTheBranchIntoTheWorld)
{
    InstancePtr scene = Make("scene");
    const std::vector<std::array<float, 4>> points(kPoints.begin(), kPoints.begin() + 3);
    const CurveImage image(1, points, {0, 0, 0, 1, 1, 1});
    // hand: rows (0 2 0), (-2 0 0), (0 0 2) at (-1, 2, 3).
    ExpectPoint(image.Curve().GetPointOnCurve(0.0f, scene.get()), -1, 4, 3, 1);
    // With all weights zero only the branch's translation is left, and w is still 1.
    ExpectPoint(image.Curve().GetPointOnCurve(-0.1f, scene.get()), -1, 2, 3, 1);
    // The local point is (0.25, 5, 25). Through the rows, 0.25 adds 0.5 to y, 5 takes 10 from x
    // and 25 adds 50 to z.
    ExpectPoint(image.Curve().GetPointOnCurve(0.5f, scene.get()), -1 - 10, 2 + 0.5f, 3 + 50, 1);
}

} // namespace
