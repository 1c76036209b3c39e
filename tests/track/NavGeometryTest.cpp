/*
 * Checks the navigation's small geometry helpers against answers that can be worked out by hand:
 * closest points on segments and infinite lines, signed plane distance, a segment against a
 * triangle, and when two movers on one axis meet. Each test builds its own values and needs no
 * track or current navigation, so the tests run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "track/nav/IntersectionLine3Plane3.h"
#include "track/nav/Line3.h"
#include "track/nav/NavMaths.h"
#include "track/nav/Plane3.h"

namespace {

TEST(NavGeometryTest, PointsOnLinesAndTheirParameters)
{
    const KoVector3 a(1.0f, 0.0f, 0.0f), b(5.0f, 0.0f, 0.0f);
    // The result is a fraction of the way from a to b, not a distance: x = 9 is (9 - 1) / 4 = 2,
    // which the limited form holds to 1.
    EXPECT_EQ(Line3::GetClosestPointOnLineLimited(a, b, KoVector3(9.0f, 3.0f, 0.0f)), 1.0f);
    EXPECT_EQ(Line3::GetClosestPointOnLineLimited(a, b, KoVector3(-2.0f, 3.0f, 0.0f)), 0.0f);
    EXPECT_EQ(Line3::GetClosestPointOnLine(a, b, KoVector3(9.0f, 3.0f, 0.0f)), 2.0f);
    // The nearest point is the end b, so the square is 3 * 3 + 4 * 4 = 25.
    EXPECT_EQ(Line3::GetSqDistanceToLimited(a, b, KoVector3(8.0f, 4.0f, 0.0f)), 25.0f);
    EXPECT_EQ(Line3::GetDistanceToLimited(a, b, KoVector3(3.0f, 0.0f, 2.0f)), 2.0f);
    EXPECT_EQ(Line3::GetPointOnLineLimited(a, b, 1.5f), b);

    const Line3 line(a, b);
    EXPECT_NEAR(line.m_fLength, 4.0f, 1e-3f);
    EXPECT_NEAR(line.m_vDir.x, 1.0f, 1e-3f);
    EXPECT_EQ(line.GetPointOnLine(0.25f), KoVector3(2.0f, 0.0f, 0.0f));
    // A Line3 runs on past its ends here: x = 50 adds nothing, and only 3 and 4 count.
    EXPECT_NEAR(line.GetSqDistanceTo(KoVector3(50.0f, 3.0f, 4.0f)), 25.0f, 1e-2f);
}

TEST(NavGeometryTest, ClosestApproachOfTwoLines)
{
    const Line3 x(KoVector3(0.0f, 0.0f, 0.0f), KoVector3(2.0f, 0.0f, 0.0f));
    float otherT = -9.0f;
    EXPECT_FLOAT_EQ(x.GetClosestPointOnLine(Line3(KoVector3(1.0f, -1.0f, 1.0f), KoVector3(1.0f, 1.0f, 1.0f)), &otherT),
                    0.5f);
    EXPECT_FLOAT_EQ(otherT, 0.5f);
    // Neither fraction is held to 0..1: the lines would meet at x = 3, past this one's end and
    // before the other's start.
    EXPECT_FLOAT_EQ(x.GetClosestPointOnLine(Line3(KoVector3(3.0f, 1.0f, 0.0f), KoVector3(3.0f, 3.0f, 0.0f)), &otherT),
                    1.5f);
    EXPECT_FLOAT_EQ(otherT, -0.5f);
    otherT = -9.0f;
    EXPECT_EQ(x.GetClosestPointOnLine(Line3(KoVector3(0.0f, 1.0f, 0.0f), KoVector3(5.0f, 1.0f, 0.0f)), &otherT), 0.0f);
    EXPECT_EQ(otherT, 0.0f) << "parallel lines";
}

TEST(NavGeometryTest, PlaneDistanceIsSignedAlongTheNormal)
{
    Plane3 plane{};
    plane.m_vNormal.Set(KoVector3(0.0f, 0.0f, 1.0f));
    plane.m_fConst = 3.0f;
    EXPECT_EQ(plane.DistanceTo(KoVector3(7.0f, -2.0f, 3.0f)), 0.0f);
    // The distance is the dot product with the normal less m_fConst, here 5 - 3.
    EXPECT_EQ(plane.DistanceTo(KoVector3(7.0f, -2.0f, 5.0f)), 2.0f);
    EXPECT_EQ(plane.DistanceTo(KoVector3(7.0f, -2.0f, 1.0f)), -2.0f);
}

TEST(NavGeometryTest, SegmentsMeetTrianglesFromEitherSideUpToTheirEnd)
{
    // The triangle lies in y = 0 and covers x + z up to 4, so (1, 1) is inside and (3, 3) is not.
    const KoVector3 c0(0.0f, 0.0f, 0.0f), c1(4.0f, 0.0f, 0.0f), c2(0.0f, 0.0f, 4.0f);
    struct Case {
        const char* what;
        KoVector3 start, end;
        bool hit;
    };
    const Case cases[] = {
        {"ends exactly on it", {1, 2, 1}, {1, 0, 1}, true},
        {"passes through from above", {1, 2, 1}, {1, -2, 1}, true},
        {"passes through from below", {1, -2, 1}, {1, 2, 1}, true},
        {"stops short", {1, 2, 1}, {1, 0.5f, 1}, false},
        {"misses beside it", {3, 2, 3}, {3, -2, 3}, false},
        {"runs along its plane", {1, 0, 1}, {2, 0, 1}, false},
        {"has no length", {1, 0, 1}, {1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        IntersectionLine3Plane3 test(c.start, c.end, c0, c1, c2);
        // Building the test works nothing out; the flag is set by Intersect.
        EXPECT_FALSE(test.m_bIntersection);
        EXPECT_EQ(test.Intersect(), c.hit) << c.what;
        EXPECT_EQ(test.m_bIntersection, c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(test.m_vResult.x, 1.0f, 1e-4f) << c.what;
            EXPECT_NEAR(test.m_vResult.y, 0.0f, 1e-4f) << c.what;
        }
    }
}

TEST(NavGeometryTest, LinearClosestApproach)
{
    // Arguments are position and speed of one, then of the other. Equal speeds never close a gap,
    // while an equal start counts as meeting at 0.
    EXPECT_EQ(NavMaths::LinearClosestApproach(0.0f, 1.0f, 10.0f, 1.0f), std::numeric_limits<float>::max());
    EXPECT_EQ(NavMaths::LinearClosestApproach(0.0f, 0.0f, 10.0f, -2.0f), 5.0f);
    EXPECT_EQ(NavMaths::LinearClosestApproach(3.0f, 2.0f, 3.0f, 2.0f), 0.0f);
    EXPECT_EQ(NavMaths::LinearClosestApproach(0.0f, 0.0f, 10.0f, 2.0f), -5.0f) << "moving apart";
}

} // namespace
