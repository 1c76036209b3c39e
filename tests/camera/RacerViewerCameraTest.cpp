/*
 * Steps a camera that orbits a motionless racer and checks how stick input becomes distance,
 * pitch, yaw and height. A test sets the viewer mode in game and the stick in pad, then calls
 * Update, which changes the settings and places the pose; PrepareForRendering afterwards builds
 * the matrices. The stick acts by a fixed amount per Update, so the limits are reached by
 * repeating the call. The expected numbers start from a distance of 8 m and zero angles unless a
 * test sets others.
 */
#include "camera/cameras/RacerViewerCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestServices.h"
#include "ChaseFixture.h"
#include "foundation/maths/KoMathsConstants.h"

namespace {

// Keys into the pad's values. Assigning values replaces the whole set, so an input left out of a
// new assignment is let go.
constexpr int32_t kShoulder = 1;
constexpr int32_t kStickX = 9;
constexpr int32_t kStickY = 10;

// The racer on the fixture's flat ground, orbited by a viewer camera; the
// race's viewer modes and the master controller as the test sets them.
class ViewerCamera : public ChaseCameraTest {
protected:
    ViewerCamera() { viewer.SetTarget(racer.get()); }
    // Runs before the base fixture is torn down, so the viewer lets go of the racer while it still
    // exists.
    ~ViewerCamera() override { viewer.SetTarget(nullptr); }

    // Measured from the pose itself, so it shows whether Update placed the camera where
    // m_fDistance says.
    float Distance() const { return (viewer.m_Position - viewer.m_Target).GetLength().v; }

    TestGame game;
    TestPad pad;
    RacerViewerCamera viewer;
};

TEST_F(ViewerCamera, TheFirstStepDrawsItsPoseWithoutSweepingFromTheDefault)
{
    Place(KoVector3(30.0f, 0.0f, 0.0f), 0.0f);
    viewer.Update(0);
    EXPECT_EQ(viewer.m_vOldPosition, viewer.m_Position);
    EXPECT_EQ(viewer.m_vOldTargetPosition, viewer.m_Target);
    // In front of the racer at the default distance, level with it.
    EXPECT_NEAR(viewer.m_Position.x, 30.0f, 1e-4f);
    EXPECT_NEAR(viewer.m_Position.z, 8.0f, 1e-4f);
    viewer.PrepareForRendering(0.5f);
    KoMatrix44 view;
    view.SetLookAt(viewer.m_Position, viewer.m_Target, KoVector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(SameMatrix(viewer.m_ViewMat, view));
}

TEST_F(ViewerCamera, InTheCarViewerTheStickPullsInAndPitchesDownToTheFloor)
{
    game.carViewer = true;
    pad.values = {{kStickY, 1.0f}};
    viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fDistance.v, 7.75f);
    EXPECT_FLOAT_EQ(viewer.m_fPitch.v, -1.0f / 32.0f);
    // With the first step that makes 41, at 0.25 m and 1/32 rad each: the distance meets its 2 m
    // floor after 24, while the pitch carries on to -41/32.
    for (int i = 0; i < 40; ++i)
        viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fDistance.v, 2.0f) << "a racer without a body is no bigger than the floor";
    EXPECT_NEAR(Distance(), 2.0f, 1e-4f);
    EXPECT_NEAR(viewer.m_fPitch.v, -41.0f / 32.0f, 1e-5f);

    // The shoulder makes the stick raise the whole view instead, up to 16 m.
    pad.values = {{kStickY, 8.0f}, {kShoulder, 1.0f}};
    // A stick of 8 raises the view 8 / 16 = 0.5 m a step; 300 would add 18.75 m, hence the stop at
    // 16 below.
    for (int i = 0; i < 3; ++i)
        viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_vLocalOffset.y, 1.5f);
    EXPECT_FLOAT_EQ(viewer.m_fDistance.v, 2.0f);
    pad.values = {{kStickY, 300.0f}, {kShoulder, 1.0f}};
    viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_vLocalOffset.y, 16.0f);
    viewer.Update(0);
    EXPECT_NEAR(viewer.m_vOffset.y, 16.0f, 1e-5f) << "a step later, in world axes";
}

TEST_F(ViewerCamera, TheYawWrapsAtAHalfTurnWithoutMovingTheOrbit)
{
    game.carViewer = true;
    viewer.m_fYaw = kPi - 0.01f;
    pad.values = {{kStickX, 1.0f}};
    viewer.Update(0);
    // pi + 0.02125 lies past the half turn, so a whole turn comes off, leaving about -3.120.
    const float yaw = kPi - 0.01f + 1.0f / 32.0f - kTwoPi;
    EXPECT_NEAR(viewer.m_fYaw.v, yaw, 1e-5f);
    KoMatrix44 turn;
    turn.SetToYRotation(kPi - 0.01f + 1.0f / 32.0f);
    const KoVector3 unwrapped = turn.GetRowZ().AsKoVector3() * 8.0f;
    EXPECT_NEAR(viewer.m_Position.x, unwrapped.x, 2e-2f);
    EXPECT_NEAR(viewer.m_Position.z, unwrapped.z, 2e-2f);
}

TEST_F(ViewerCamera, TheApprovalViewerHoldsThePitchAndKeepsTheViewOnTheCar)
{
    game.carViewer = true;
    game.approval = true;
    viewer.m_vLocalOffset = KoVector3(0.0f, 3.0f, 0.0f);
    pad.values = {{kStickY, 8.0f}, {kShoulder, 1.0f}};
    viewer.Update(0);
    EXPECT_EQ(viewer.m_vOffset, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(viewer.m_vLocalOffset.y, 3.0f) << "the shoulder moves nothing";
    EXPECT_FLOAT_EQ(viewer.m_fDistance.v, 6.0f);
    EXPECT_FLOAT_EQ(viewer.m_fPitch.v, -0.25f);
    // Ten more steps of -0.25 would reach -2.75, so the lower limit of -1.5 holds; on the way
    // back, -1.5 + 2.5 would pass the upper limit of 1/16.
    for (int i = 0; i < 10; ++i)
        viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fPitch.v, -1.5f);
    pad.values = {{kStickY, -8.0f}};
    for (int i = 0; i < 10; ++i)
        viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fPitch.v, 1.0f / 16.0f);
}

TEST_F(ViewerCamera, OutsideTheViewersThePadDoesNothingButTheDistanceStaysInItsRange)
{
    pad.values = {{kStickY, 1.0f}, {kStickX, 1.0f}};
    viewer.m_fDistance = 500.0f;
    viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fDistance.v, 128.0f);
    EXPECT_EQ(viewer.m_fPitch.v, 0.0f);
    EXPECT_EQ(viewer.m_fYaw.v, 0.0f);
    viewer.m_fDistance = 0.5f;
    viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fDistance.v, 2.0f);
    // The video capture steers it too.
    game.capture = true;
    viewer.Update(0);
    EXPECT_FLOAT_EQ(viewer.m_fYaw.v, 1.0f / 32.0f);
}

TEST_F(ViewerCamera, TheCarViewersFixedViewsSetTheAnglesAndDrawFlat)
{
    game.carViewer = true;
    struct Case {
        uint32_t view;
        float pitch, yaw;
    };
    // The yaw of kPi is compared exactly: a half turn must stay positive and not wrap to -kPi.
    const Case cases[] = {{1, 0.0f, 0.0f},  {2, 0.0f, kHalfPi},  {3, 0.0f, kPi},
                          {4, 0.0f, -kHalfPi}, {5, -kHalfPi, 0.0f}, {6, kHalfPi, 0.0f}};
    viewer.m_fAspect = 1.5f;
    for (const Case& c : cases) {
        game.fixedView = c.view;
        viewer.Update(0);
        EXPECT_EQ(viewer.m_fPitch.v, c.pitch) << c.view;
        EXPECT_EQ(viewer.m_fYaw.v, c.yaw) << c.view;
        viewer.PrepareForRendering(1.0f);
        KoMatrix44 flat;
        // Half of the 8 m distance gives the half height of 4 m, and the aspect of 1.5 widens it
        // to 6 m.
        flat.SetOrthographic(4.0f, -4.0f, -6.0f, 6.0f, viewer.m_fNear, 10000.0f);
        EXPECT_EQ(viewer.m_ProjMat.m_vRowX.x, flat.m_vRowX.x) << c.view;
        EXPECT_EQ(viewer.m_ProjMat.m_vRowY.y, flat.m_vRowY.y) << c.view;
        EXPECT_EQ(viewer.m_ProjMat.m_vTran.z, flat.m_vTran.z) << c.view;
    }
}

} // namespace
