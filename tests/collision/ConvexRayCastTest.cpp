#include "collision/narrowphase/EmCollisionConvexRayCast.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CollisionTestCache.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"

namespace {

EmCollisionRayCastResult Cast(const EmCollShapeConvex& shape, const KoMatrix44& place, const KoVector3& pos,
                              const KoVector3& dir)
{
    EmCollisionRayCastResult result;
    EmCollisionConvexRayCast::PerformRayCast(result, &shape, pos, dir, place);
    return result;
}

class ConvexRayCast : public CollisionTest {
protected:
    EmCollShapeBox m_box{KoVector3(1, 1, 1)};
    EmCollShapeSphere m_sphere{2.0f};
};

TEST_F(ConvexRayCast, HitsReportDistanceNormalAndPoint)
{
    // Down onto the box's top face from 4 above: 3 of a 10-long segment.
    EmCollisionRayCastResult down = Cast(m_box, Translation(5, 0, 0), KoVector3(5.2f, 4, 0.3f), KoVector3(0, -10, 0));
    ASSERT_TRUE(down.IsHit());
    EXPECT_NEAR(down.m_fIntersectDistance.v, 0.3f, 1e-4f);
    EXPECT_VEC3_NEAR(down.m_vContactNormal, 0, 1, 0, 1e-4f);
    EXPECT_VEC3_NEAR(down.m_vContactPoint, 5.2f, 1, 0.3f, 1e-3f);
    EXPECT_EQ(down.m_pTriangle, nullptr);

    // Head-on into a sphere: the normal points back at the start.
    const KoVector3 start(10, 10, 0);
    EmCollisionRayCastResult head = Cast(m_sphere, Translation(0, 0, 0), start, KoVector3(-20, -20, 0));
    ASSERT_TRUE(head.IsHit());
    const float expected = (std::sqrt(200.0f) - 2.0f) / std::sqrt(800.0f);
    EXPECT_NEAR(head.m_fIntersectDistance.v, expected, 1e-3f);
    EXPECT_VEC3_NEAR(head.m_vContactNormal, std::sqrt(0.5f), std::sqrt(0.5f), 0, 1e-3f);

    // Into a box turned a quarter about y, along x: its local z face.
    KoMatrix44 turned;
    turned.SetToYRotation(3.14159265f / 2);
    turned.SetTranslation(KoVector3(0, 0, 0));
    EmCollShapeBox slab(KoVector3(1, 1, 3)); // 3 deep along local z, which points along world x
    EmCollisionRayCastResult side = Cast(slab, turned, KoVector3(-10, 0, 0), KoVector3(10, 0, 0));
    ASSERT_TRUE(side.IsHit());
    EXPECT_NEAR(side.m_fIntersectDistance.v, 0.7f, 1e-3f);
    EXPECT_VEC3_NEAR(side.m_vContactNormal, -1, 0, 0, 1e-3f);
}

TEST_F(ConvexRayCast, ASegmentStartingInsideHitsAtItsStart)
{
    EmCollisionRayCastResult inside = Cast(m_box, Translation(0, 0, 0), KoVector3(0.5f, 0, 0), KoVector3(0, 0, 8));
    ASSERT_TRUE(inside.IsHit());
    EXPECT_EQ(inside.m_fIntersectDistance.v, 0.0f);
    EXPECT_VEC3_NEAR(inside.m_vContactNormal, 0, 0, -1, 1e-6f);
    EXPECT_VEC3_NEAR(inside.m_vContactPoint, 0.5f, 0, 0, 0);
}

TEST_F(ConvexRayCast, MissesLeaveTheResultUntouched)
{
    const struct {
        KoVector3 pos, dir;
    } misses[] = {
        {{0, 5, 0}, {0, -3.5f, 0}}, // ends short of the top face
        {{0, 5, 0}, {0, 10, 0}},    // points away
        {{0, 5, 0}, {8, 0, 0}},     // passes above
        {{0, 1.05f, 0}, {10, 0, 0}}, // grazes along the top face
    };
    for (const auto& m : misses) {
        EmCollisionRayCastResult result;
        result.m_vContactPoint = KoVector3(9, 9, 9);
        EmCollisionConvexRayCast::PerformRayCast(result, &m_box, m.pos, m.dir, Translation(0, 0, 0));
        EXPECT_FALSE(result.IsHit()) << m.pos.x << " " << m.dir.x;
        EXPECT_EQ(result.m_vContactPoint, KoVector3(9, 9, 9));
    }
}

} // namespace
