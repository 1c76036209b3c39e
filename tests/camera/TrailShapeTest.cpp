/*
 * Checks the trail that TrailShapeExtruder sweeps from a cross-section along a moving transform.
 * Initialize sets how many rings are kept and SetExtrusionShape the points of each ring; after
 * both, every Update adds a ring, and a full store gives up its oldest. Rings are read back oldest
 * first.
 */
#include <gtest/gtest.h>

#include "camera/effects/TrailShapeExtruder.h"

namespace {

KoMatrix44 At(float z)
{
    KoMatrix44 m;
    m.SetToTranslation(KoVector3(0, 0, z));
    return m;
}

// A two-point cross-section, a metre wide and a metre high at its second
// point, in a ring of four.
class Trail : public ::testing::Test {
protected:
    Trail()
    {
        const KoVector3 points[] = {{0, 0, 0}, {1, 1, 0}};
        const KoVector3 normals[] = {{0, 1, 0}, {0, 1, 0}};
        EXPECT_TRUE(m_trail.Initialize(nullptr, 4));
        m_trail.SetExtrusionShape(2, points, normals);
    }
    TrailShapeExtruder m_trail;
};

TEST_F(Trail, RingsFollowTheTransformAndAFullRingKeepsTheNewest)
{
    m_trail.Update(At(0), 1.0f);
    EXPECT_EQ(m_trail.NumRings(), 1);
    EXPECT_EQ(m_trail.RingTexCoord(0), 0.0f);
    // With the ring at 0 this makes six, at 0, 2, 4, 6, 8 and 10; the four kept are 4 to 10.
    for (int z = 1; z < 6; ++z)
        m_trail.Update(At(static_cast<float>(2 * z)), 1.0f);
    ASSERT_EQ(m_trail.NumRings(), 4);
    EXPECT_EQ(m_trail.RingPoint(0, 1).z, 4.0f) << "the two oldest are gone";
    EXPECT_EQ(m_trail.RingPoint(3, 1).x, 1.0f);
    EXPECT_EQ(m_trail.RingTexCoord(3), 4.0f) << "half a unit per metre of the last point's travel";
    // The bounds still reach back to 0 although the oldest ring kept is at 4: dropping a ring does
    // not shrink them.
    EXPECT_EQ(m_trail.m_bounds.m_vMins.z, 0.0f);
    EXPECT_EQ(m_trail.m_bounds.m_vMaxs.z, 10.0f);

    m_trail.m_bNextTrailIsNew = true;
    m_trail.Update(At(50), 1.0f);
    EXPECT_EQ(m_trail.NumRings(), 1) << "a new trail starts empty";
    EXPECT_EQ(m_trail.m_bounds.m_vMins.z, 50.0f);
}

TEST_F(Trail, TheOlderHalfFadesAndTheNewestSegmentIsFull)
{
    float nearFade = 0.0f, farFade = 0.0f;
    TrailShapeExtruder::SegmentFades(0, 4, nearFade, farFade); // two of four segments fade
    EXPECT_FLOAT_EQ(nearFade, 1.0f);
    // The two fading segments share a quarter turn, so the far edge of the first is half way:
    // cos(0.7854), about 0.71.
    EXPECT_NEAR(farFade, std::cos(1.5708f / 2.0f), 1e-6f);
    TrailShapeExtruder::SegmentFades(2, 4, nearFade, farFade);
    EXPECT_EQ(nearFade, 0.0f);
    TrailShapeExtruder::SegmentFades(3, 4, nearFade, farFade);
    EXPECT_EQ(farFade, 1.0f);
    // One segment (two rings): the fade and the height ease stay finite.
    TrailShapeExtruder::SegmentFades(0, 1, nearFade, farFade);
    EXPECT_EQ(nearFade, 1.0f);
    EXPECT_EQ(farFade, 1.0f);
}

TEST_F(Trail, WithoutAShapeOrAMaterialNothingIsKeptOrDrawn)
{
    TrailShapeExtruder bare;
    bare.Update(At(0), 1.0f);
    EXPECT_EQ(bare.NumRings(), 0);
    m_trail.Update(At(0), 1.0f);
    m_trail.Render(1.0f, 255, 255, 255); // no material: returns at once
    EXPECT_EQ(m_trail.NumRings(), 1);
}

TEST(TrailShape, AShapeWhoseRingStoreWouldPassTheIntRangeIsRefused)
{
    // Four points in 0x40000001 rings: with ints, 4 vertices.
    TrailShapeExtruder trail;
    // 4 times 0x40000001 is 0x100000004, whose low 32 bits are just 4. Initialize accepts the ring
    // count, as the number of points is not known until the shape is set.
    ASSERT_TRUE(trail.Initialize(nullptr, 0x40000001));
    const KoVector3 points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    trail.SetExtrusionShape(4, points, points);
    // A refused shape leaves the trail as if none had been set, so the updates below add no rings.
    EXPECT_EQ(trail.m_iNumPoints, 0);
    EXPECT_EQ(trail.m_pRenderPoints, nullptr);
    trail.Update(At(0), 1.0f);
    trail.Update(At(1), 1.0f);
    EXPECT_EQ(trail.NumRings(), 0);
}

} // namespace
