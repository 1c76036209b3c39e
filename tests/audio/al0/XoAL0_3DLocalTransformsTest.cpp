/*
 * Checks how points fixed to an object get their world positions: after a change of the object,
 * Update turns the local points by its orientation and adds its position, and GetNewPosition hands
 * out what was worked out last.
 */
#include "audio/al0/XoAL0_3DLocalTransforms.h"

#include <gtest/gtest.h>

#include "AudioHeapFixture.h"

namespace {

using XoAL0_3DLocalTransformsTest = AudioHeapFixture;

void ExpectAt(const XoVector3* position, XoVector3 expected)
{
    ASSERT_NE(position, nullptr);
    EXPECT_FLOAT_EQ(position->x, expected.x);
    EXPECT_FLOAT_EQ(position->y, expected.y);
    EXPECT_FLOAT_EQ(position->z, expected.z);
}

TEST_F(XoAL0_3DLocalTransformsTest, PointsFollowTheObjectsPositionAndOrientation)
{
    XoAL0_3DLocalTransforms object;
    ASSERT_TRUE(object.AddPosition(1, {1.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(object.AddPosition(2, {0.0f, 0.0f, 2.0f}));
    // An id that was not added gives null, while an added one reads as zero until an Update has
    // placed it.
    EXPECT_EQ(object.GetNewPosition(3), nullptr);
    ExpectAt(object.GetNewPosition(1), {0.0f, 0.0f, 0.0f}); // not placed yet

    object.SetPosition({10.0f, 5.0f, -3.0f}, {1.0f, 1.0f, 1.0f});
    object.Update(16);
    // Top (0,1,0) x front (0,0,1): right is +x.
    ExpectAt(object.GetNewPosition(1), {11.0f, 5.0f, -3.0f});
    ExpectAt(object.GetNewPosition(2), {10.0f, 5.0f, -1.0f});

    // Right is now (0,1,0) x (1,0,0) = (0,0,-1), so point 1 lands at z -3 - 1 = -4, and point 2,
    // two units ahead, at x 10 + 2 = 12.
    object.SetOrientation({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}); // facing +x
    object.Update(16);
    ExpectAt(object.GetNewPosition(2), {12.0f, 5.0f, -3.0f});
    ExpectAt(object.GetNewPosition(1), {10.0f, 5.0f, -4.0f});
}

TEST_F(XoAL0_3DLocalTransformsTest, PointsStayPutUntilTheObjectChanges)
{
    XoAL0_3DLocalTransforms object;
    object.AddPosition(1, {0.0f, 1.0f, 0.0f});
    object.Update(16);
    ExpectAt(object.GetNewPosition(1), {0.0f, 1.0f, 0.0f});
    // A point added after the update waits for the next change of the object.
    object.AddPosition(2, {0.0f, 2.0f, 0.0f});
    object.Update(16);
    ExpectAt(object.GetNewPosition(2), {0.0f, 0.0f, 0.0f});
    object.SetPosition({0.0f, 0.0f, 1.0f}, {});
    object.Update(16);
    ExpectAt(object.GetNewPosition(2), {0.0f, 2.0f, 1.0f});
}

} // namespace
