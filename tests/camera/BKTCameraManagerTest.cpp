/*
 * Drives the static camera manager through start-up, layouts, reset and free-camera input, and
 * checks what the views then show. A layout test sets ms_uNumPlayers and the selected camera of a
 * view, calls DoSplitScreen or DoFullScreen, and reads the outcome from KoCameraManager's cameras,
 * viewports and view count. This state is static and shared, so each test calls Init first and the
 * order of the calls after it matters. The free-camera tests feed pad values to
 * UpdateFreeCameraMode and read the position and rotation of g_FreeCam.
 */
#include "camera/BKTCameraManager.h"

#include <gtest/gtest.h>

#include "CameraFixture.h"
#include "CameraTestServices.h"
#include "camera/cameras/CutSceneCamera.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "objects/BKTDynamicObject.h"

namespace {

using Layouts = CameraManagerTest;

TEST_F(Layouts, InitGivesEachViewItsCamerasAndViewZeroTheFreeCamera)
{
    BKTCameraManager::Init();
    for (uint32_t v = 0; v < BKTCameraManager::kMaxViews; ++v) {
        // The row holds the same objects as the arrays by kind, indexed by the ids that
        // ms_uRacerSelectedCameraId takes. The results track camera is a separate object, as its
        // flag differs from the in-game one's.
        KoCamera* const* row = BKTCameraManager::ms_pInGameCameras[v];
        // Checked for null first, as two null pointers would pass the comparison below.
        ASSERT_NE(BKTCameraManager::ms_pRacerCameras[v], nullptr);
        EXPECT_EQ(row[BKTCameraManager::kRacerCamera], BKTCameraManager::ms_pRacerCameras[v]);
        EXPECT_EQ(row[BKTCameraManager::kViewerCamera], BKTCameraManager::ms_pViewerCameras[v]);
        EXPECT_EQ(row[BKTCameraManager::kCutSceneCamera], BKTCameraManager::ms_pCutSceneCameras[v]);
        ASSERT_NE(BKTCameraManager::ms_pTrackCameras[v], nullptr);
        ASSERT_NE(BKTCameraManager::ms_pResultsTrackCamera[v], nullptr);
        EXPECT_EQ(row[BKTCameraManager::kTrackCamera], BKTCameraManager::ms_pTrackCameras[v]);
        EXPECT_TRUE(BKTCameraManager::ms_pTrackCameras[v]->m_bRecalcTarget) << "in game: hands over to the leader";
        EXPECT_FALSE(BKTCameraManager::ms_pResultsTrackCamera[v]->m_bRecalcTarget);
    }
    EXPECT_NE(BKTCameraManager::ms_pFlybyCamera, nullptr);
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 1u);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &g_FreeCam);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &g_FreeCam);

    // A second start-up keeps the cameras and view 0's camera.
    RacerCamera* first = BKTCameraManager::ms_pRacerCameras[0];
    FlybyCamera* flyby = BKTCameraManager::ms_pFlybyCamera;
    // A camera other than g_FreeCam: an Init that put the free camera back into view 0 would show.
    CountingCamera shown;
    KoCameraManager::SetCamera(&shown, 0);
    BKTCameraManager::Init();
    EXPECT_EQ(BKTCameraManager::ms_pRacerCameras[0], first);
    EXPECT_EQ(BKTCameraManager::ms_pFlybyCamera, flyby);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &shown);
}

TEST_F(Layouts, SplitScreenLeavesExactlyTheLayoutsViews)
{
    BKTCameraManager::Init();
    using V = KoViewport;
    struct Case {
        uint32_t players;
        const KoViewport* views[4];
    };
    // With no players one view is left, and it shows the trackside camera, since view 0 is not
    // below a count of 0. The last case follows four views, so a camera left behind in views 1 to
    // 3 is caught by the null check.
    const Case cases[] = {
        {0, {&V::FULL_SCREEN}},
        {1, {&V::FULL_SCREEN}},
        {2, {&V::TOP, &V::BOTTOM}},
        {3, {&V::TOP_LEFT, &V::TOP_RIGHT, &V::BOTTOM_LEFT, &V::BOTTOM_RIGHT}},
        {4, {&V::TOP_LEFT, &V::TOP_RIGHT, &V::BOTTOM_LEFT, &V::BOTTOM_RIGHT}},
        {1, {&V::FULL_SCREEN}}, // back from four views
    };
    for (const Case& c : cases) {
        for (uint32_t v = 0; v < 4; ++v)
            BKTCameraManager::ms_uRacerSelectedCameraId[v] = v < c.players ? BKTCameraManager::kRacerCamera
                                                                           : BKTCameraManager::kTrackCamera;
        BKTCameraManager::ms_uNumPlayers = c.players;
        BKTCameraManager::DoSplitScreen();
        uint32_t views = 0;
        for (const KoViewport* shape : c.views)
            views += shape != nullptr;
        ASSERT_EQ(KoCameraManager::ms_uNumViews, views) << c.players << " players";
        for (uint32_t v = 0; v < views; ++v) {
            EXPECT_EQ(KoCameraManager::ms_Viewports[v], c.views[v]) << c.players << " players, view " << v;
            // A player's view shows its racer camera; the fourth quarter of
            // three players the trackside camera of a racer in race order.
            KoCamera* expected = v < c.players ? static_cast<KoCamera*>(BKTCameraManager::ms_pRacerCameras[v])
                                               : BKTCameraManager::ms_pTrackCameras[v];
            EXPECT_EQ(KoCameraManager::ms_Cameras[v], expected) << c.players << " players, view " << v;
            // The aspect is stored in the camera, so a layout has to set it again for the viewport
            // the camera now fills.
            EXPECT_FLOAT_EQ(KoCameraManager::ms_Cameras[v]->m_fAspect, KoCameraManager::GetAspectRatio(v));
        }
        for (uint32_t v = views; v < 4; ++v)
            EXPECT_EQ(KoCameraManager::ms_Cameras[v], nullptr) << c.players << " players, view " << v;
    }
}

TEST_F(Layouts, FullScreenTakesTheAspectOfTheViewportViewZeroHadBefore)
{
    BKTCameraManager::Init();
    // The split comes first so that view 0 holds the top half when DoFullScreen runs.
    BKTCameraManager::ms_uNumPlayers = 2;
    BKTCameraManager::ms_uRacerSelectedCameraId[0] = BKTCameraManager::kViewerCamera;
    BKTCameraManager::DoSplitScreen();
    BKTCameraManager::DoFullScreen();
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 1u);
    EXPECT_EQ(KoCameraManager::ms_Viewports[0], &KoViewport::FULL_SCREEN);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], BKTCameraManager::ms_pViewerCameras[0]);
    // A 4:3 picture at half its height is 8:3.
    EXPECT_FLOAT_EQ(KoCameraManager::ms_Cameras[0]->m_fAspect, 8.0f / 3.0f) << "the top half's shape";
}

TEST_F(Layouts, ResetLeavesViewZeroAloneOnTheFreeCameraFullScreen)
{
    BKTCameraManager::Init();
    BKTCameraManager::ms_uNumPlayers = 4;
    for (uint32_t v = 0; v < 4; ++v)
        BKTCameraManager::ms_uRacerSelectedCameraId[v] = BKTCameraManager::kRacerCamera;
    BKTCameraManager::DoSplitScreen();
    // A boss battle's winner circles the fallen robot, which leaves with the race.
    const BKTDynamicObject robot("robot");
    // The camera keeps the address of the robot, a local here, so Reset has to clear it before the
    // object goes.
    BKTCameraManager::ms_pRacerCameras[1]->SetRobotTarget(&robot);
    BKTCameraManager::Reset();
    EXPECT_EQ(BKTCameraManager::ms_uNumPlayers, 0u);
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 1u);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &g_FreeCam);
    EXPECT_EQ(KoCameraManager::ms_Viewports[0], &KoViewport::FULL_SCREEN);
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(BKTCameraManager::ms_uRacerSelectedCameraId[v], BKTCameraManager::kTrackCamera);
        EXPECT_EQ(BKTCameraManager::ms_pRacerCameras[v]->GetTarget(), nullptr);
        EXPECT_EQ(BKTCameraManager::ms_pRacerCameras[v]->GetRobotTarget(), nullptr);
    }
}

TEST_F(Layouts, ARacerNoViewFollowsHasNoViewAndNoCamera)
{
    BKTCameraManager::Init();
    // A camera with no target holds null too, so a plain comparison of pointers would match a null
    // racer with such a camera's view.
    EXPECT_EQ(BKTCameraManager::GetViewNumberFromRacer(nullptr), BKTCameraManager::kNoView) << "no racer is followed";
    BKTCameraManager::SetToViewerCamera(nullptr);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &g_FreeCam);
}

// GoogleTest builds a new fixture for each test, so the pad's values and presses do not carry over
// from one to the next.
class FreeCameraMode : public CameraManagerTest {
protected:
    TestPad pad;
};

TEST_F(FreeCameraMode, ThePadStepsTheFreeCameraOnlyWhileItIsTheCurrentCamera)
{
    BKTCameraManager::Init();
    pad.values = {{14, 1.0f}, {15, 0.0f}, {11, 0.0f}};
    BKTCameraManager::UpdateFreeCameraMode();
    // The default speed moves half a metre right per step.
    EXPECT_NEAR(g_FreeCam.m_Position.x, 0.5f, 1e-5f);

    // The pad is still held when another camera takes view 0, yet neither the free camera nor the
    // new one may be stepped.
    CountingCamera game;
    KoCameraManager::SetCamera(&game, 0);
    BKTCameraManager::UpdateFreeCameraMode();
    EXPECT_NEAR(g_FreeCam.m_Position.x, 0.5f, 1e-5f);
    EXPECT_EQ(game.updates, 0);
}

TEST_F(FreeCameraMode, TheSpeedInputCyclesItsThreeLevelsAndALockStopsTurning)
{
    BKTCameraManager::Init();
    pad.values = {{14, 1.0f}};
    // The press stays set through all three updates, so each one counts as a new press. The speed
    // changes before the move: the first update already goes 3 m, and x reads 3, 3.035 and 3.535
    // in turn.
    pad.pressed = 39;
    // From the default step: 3 m, then 0.035 m, then the default again.
    const float steps[] = {3.0f, 0.035f, 0.5f};
    float x = 0.0f;
    for (float step : steps) {
        BKTCameraManager::UpdateFreeCameraMode();
        x += step;
        EXPECT_NEAR(g_FreeCam.m_Position.x, x, 1e-4f) << step;
    }
    pad.pressed = 0;
    pad.values = {{11, 1.0f}};
    BKTCameraManager::ms_uiDPadLockFlags = 0x1;
    BKTCameraManager::UpdateFreeCameraMode();
    EXPECT_EQ(g_FreeCam.m_Rotation.x, 0.0f);
    // The same input without the lock must turn the camera, which shows that the lock, and not a
    // dead input, held the rotation at 0.
    BKTCameraManager::ms_uiDPadLockFlags = 0;
    BKTCameraManager::UpdateFreeCameraMode();
    EXPECT_NE(g_FreeCam.m_Rotation.x, 0.0f);
}

} // namespace
