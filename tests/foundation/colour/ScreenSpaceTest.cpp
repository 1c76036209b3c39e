#include "foundation/colour/ScreenSpace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ScreenXYToPrintXY, CellsOfTheDebugTextGrid)
{
    struct {
        float x, y, widthScale, heightScale;
        uint32_t width, height;
        int column, row;
    } cases[] = {
        {400, 240, 1, 1, 640, 480, 46, 27}, // 8 x 8 pixel cells: trunc(50 * 0.92), trunc(30 * 0.92)
        {0, 0, 1, 1, 640, 480, 0, 0},
        {639, 479, 1, 1, 640, 480, 73, 55},
        {400, 240, 2, 2, 640, 480, 23, 13}, // 40 x 29 cells of 16 x 16
        {400, 240, 1, 1, 854, 480, 36, 27}, // 854 / 80 = 10 pixels
        {400, 240, 100, 0, 640, 480, 0, 0}, // no whole cell: everything in cell 0
    };
    for (auto c : cases) {
        int column = -1, row = -1;
        ScreenXYToPrintXY(c.x, c.y, &column, &row, c.width, c.height, c.widthScale, c.heightScale);
        EXPECT_EQ(column, c.column) << c.x << " at scale " << c.widthScale << " on " << c.width;
        EXPECT_EQ(row, c.row) << c.y << " at scale " << c.heightScale << " on " << c.height;
    }
}

class ScreenSpacePosition : public testing::Test {
protected:
    ScreenSpacePosition()
    {
        view.SetLookAt(eye, KoVector3(0.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f));
        projection.SetPerspective(1.0f, 640.0f / 480.0f, 1.0f, 1000.0f);
    }

    ScreenCamera Camera() const { return {640.0f, 480.0f, view, projection, eye}; }

    const KoVector3 eye{0.0f, 0.0f, 10.0f}; // looking down -z at the origin
    KoMatrix44 view;
    KoMatrix44 projection;
};

TEST_F(ScreenSpacePosition, PointAheadIsTheScreenCentre)
{
    float x = 0, y = 0, distance = 0;
    EXPECT_TRUE(GetScreenSpacePosition(KoVector3(0.0f, 0.0f, -30.0f), &x, &y, &distance, Camera()));
    EXPECT_NEAR(x, 320.0f, 1e-3f);
    EXPECT_NEAR(y, 240.0f, 1e-3f);
    EXPECT_NEAR(distance, 40.0f, 1e-4f);
}

TEST_F(ScreenSpacePosition, UpAndRightOnScreen)
{
    float x = 0, y = 0;
    EXPECT_TRUE(GetScreenSpacePosition(KoVector3(1.0f, 1.0f, 0.0f), &x, &y, nullptr, Camera()));
    EXPECT_GT(x, 320.0f);
    EXPECT_LT(y, 240.0f); // pixel rows grow downwards
}

TEST_F(ScreenSpacePosition, FarOffScreenLeavesDistanceUntouched)
{
    // Half the view's width at depth 10 is 10 * tan(0.5) * aspect; 1.6 screen
    // widths right of centre is 3.2 times that.
    const float halfWidthAtDepth = 10.0f * std::tan(0.5f) * (640.0f / 480.0f);
    float x = 0, y = 0, distance = -1.0f;
    EXPECT_FALSE(GetScreenSpacePosition(KoVector3(3.2f * halfWidthAtDepth, 0.0f, 0.0f), &x, &y, &distance, Camera()));
    EXPECT_NEAR(x, 320.0f + 1.6f * 640.0f, 5.0f);
    EXPECT_EQ(distance, -1.0f);

    // 0.95 screen widths right of centre: inside the band of half a screen
    // beyond the edge.
    EXPECT_TRUE(GetScreenSpacePosition(KoVector3(1.9f * halfWidthAtDepth, 0.0f, 0.0f), &x, &y, &distance, Camera()));
    EXPECT_NEAR(x, 320.0f + 0.95f * 640.0f, 5.0f);
    EXPECT_NEAR(distance, std::sqrt(100.0f + 1.9f * 1.9f * halfWidthAtDepth * halfWidthAtDepth), 1e-3f);
}

TEST_F(ScreenSpacePosition, BehindTheCameraStillGivesTheDistance)
{
    float x = 0, y = 0, distance = -1.0f;
    EXPECT_FALSE(GetScreenSpacePosition(KoVector3(0.0f, 0.0f, 20.0f), &x, &y, &distance, Camera()));
    EXPECT_NEAR(distance, 10.0f, 1e-5f);
}

} // namespace
