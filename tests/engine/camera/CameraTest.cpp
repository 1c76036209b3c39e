/*
 * Sets camera inputs, runs an update and reads back position, view, projection and dirty flags.
 * View checks push known points through the matrix: the eye must land on the origin and the target
 * on (0, 0, -1). Instance cameras come from a scene and take pose, field of view and far distance
 * when PrepareForRendering runs, while the other cameras are driven directly. Tests write global
 * render state, so the fixture puts back the far distance, the widescreen setting and the
 * view-lock switch.
 */
#include "engine/camera/KoCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "InstanceFixtures.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/camera/KoCubeMapCam.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/camera/ToolOrbitCamera.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"

namespace {

// The five decimals of pi matter: EXPECT_FLOAT_EQ allows four units in the last place, and a
// full-precision pi would shift the products by more than that.
constexpr float kDegree = 3.14159f / 180.0f;

KoVector3 Transform(const KoVector3& p, const KoMatrix44& m) { return p.MatrixMultiply(m); }

void ExpectNear(const KoVector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class CameraTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        m_savedFar = KoGlobalRenderState::ms_fFarClipPlaneDistance;
    }
    void TearDown() override
    {
        KoGlobalRenderState::ms_fFarClipPlaneDistance = m_savedFar;
        // The pointer tells whether a test set the variable, so it is read before it is cleared.
        // Left in place, the variable would outlive the test.
        if (KoGlobalRenderState::ms_pIsWidescreen != nullptr)
            VrnScriptVM::RemoveGlobalVariable(Hash("IsWidescreen"));
        KoGlobalRenderState::ms_pIsWidescreen = nullptr;
        KoHWCameraWii::ms_bLockViewEnabled = false;
        InstanceTest::TearDown();
    }

    // The scene's camera instance, following branch eye.
    KoCameraInstance* SceneCamera(KoRenderInstance& scene) { return scene.m_ppCameraInstances[0]; }

    float m_savedFar = 0.0f;
};

TEST_F(CameraTest, TheAspectIsTheScreensAtConstruction)
{
    KoFreeCam narrow;
    EXPECT_FLOAT_EQ(narrow.m_fAspect, 4.0f / 3.0f);
    KoGlobalRenderState::SetWidescreen(true);
    // Built after the switch, so it starts at 16:9, while the earlier camera keeps 4:3: the aspect
    // is stored once and not looked up again.
    KoFreeCam wide;
    EXPECT_FLOAT_EQ(wide.m_fAspect, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(narrow.m_fAspect, 4.0f / 3.0f);
    EXPECT_TRUE(wide.m_Dirty);
    EXPECT_TRUE(wide.m_projectDirty);
}

TEST_F(CameraTest, AssignmentKeepsTypeAndLinks)
{
    KoFreeCam source;
    source.SetFrameMoveX(1.0f);
    source.Update(0);
    source.m_fNear = 2.5f;
    KoCubeMapCam target;
    KoCamera* link = &source;
    target.m_VornSortListHook_CameraEntryHook.m_pNext = link;
    const uint32_t type = target.m_Type;
    // The cast picks the assignment of the base class. It must copy view and lens values but not
    // the type or the list hook, since a copied hook would break the list the target sits in.
    static_cast<KoCamera&>(target) = source;
    EXPECT_EQ(target.m_Type, type);
    EXPECT_NE(target.m_Type, source.m_Type);
    EXPECT_EQ(target.m_VornSortListHook_CameraEntryHook.m_pNext, link);
    EXPECT_EQ(std::memcmp(&target.m_ViewMat, &source.m_ViewMat, sizeof(KoMatrix44)), 0);
    EXPECT_EQ(target.m_fNear, 2.5f);
    EXPECT_EQ(target.m_fFov, source.m_fFov);
    EXPECT_EQ(target.m_fAspect, source.m_fAspect);
    EXPECT_EQ(target.m_Position.x, source.m_Position.x);
}

TEST_F(CameraTest, FarPlanes)
{
    KoFreeCam free;
    free.UpdateProjection();
    // Writing back the value already held still marks the projection dirty.
    free.SetFarPlane(free.GetFarPlane());
    EXPECT_TRUE(free.m_projectDirty);

    // The free camera only ever raises its far plane.
    free.SetFarPlane(50.0f);
    KoGlobalRenderState::ms_fFarClipPlaneDistance = 20.0f;
    free.Update(0);
    EXPECT_EQ(free.GetFarPlane(), 50.0f);
    KoGlobalRenderState::ms_fFarClipPlaneDistance = 80.0f;
    free.Update(0);
    EXPECT_EQ(free.GetFarPlane(), 80.0f);

    // A camera instance follows the distance both ways.
    InstancePtr scene = Make("scene");
    KoCameraInstance* camera = SceneCamera(*scene);
    camera->PrepareForRendering(0.0f);
    EXPECT_EQ(camera->GetFarPlane(), 80.0f);
    camera->UpdateProjection();
    camera->PrepareForRendering(0.0f);
    EXPECT_FALSE(camera->m_projectDirty);
    KoGlobalRenderState::ms_fFarClipPlaneDistance = 30.0f;
    camera->PrepareForRendering(0.0f);
    EXPECT_EQ(camera->GetFarPlane(), 30.0f);
    EXPECT_TRUE(camera->m_projectDirty);
}

TEST_F(CameraTest, TheAnimatedFieldOfViewIsClamped)
{
    InstancePtr scene = Make("scene");
    KoCameraInstance* camera = SceneCamera(*scene);
    struct Case {
        float degrees, expected;
    };
    // The scene's float value 0 is in degrees and the camera keeps radians. The limits are 5 and
    // 150 degrees: 200 comes down to 150, 1 goes up to 5 and 45 passes unchanged.
    for (const Case c : {Case{200.0f, 150.0f}, Case{1.0f, 5.0f}, Case{45.0f, 45.0f}}) {
        scene->SetFloatVal(0, c.degrees);
        camera->PrepareForRendering(0.0f);
        EXPECT_FLOAT_EQ(camera->m_fFov, c.expected * kDegree) << c.degrees;
    }
    camera->UpdateProjection();
    camera->PrepareForRendering(0.0f);
    EXPECT_FALSE(camera->m_projectDirty);
    EXPECT_FALSE(camera->m_Dirty);
}

TEST_F(CameraTest, ACameraInstanceViewIsARigidInverse)
{
    InstancePtr scene = Make("scene");
    KoCameraInstance* camera = SceneCamera(*scene);
    EXPECT_EQ(camera->m_Type, 7u);
    EXPECT_EQ(camera->GetInstanceName(), Hash("scene"));
    camera->Clean();
    EXPECT_TRUE(camera->m_Dirty); // only PrepareForRendering refreshes it

    // The eye's pose scaled and sheared: x stretched by 3, y leaning on x.
    KoMatrix44& pose = scene->m_pWorldMatrices[kEye];
    // Scale and shear must not reach the view. A plain inverse of this pose would carry a factor
    // of 1/3 for x, and camera space would no longer keep world lengths, so the axes have to be
    // made orthonormal.
    pose = KoMatrix44(KoVector4(3, 0, 0, 0), KoVector4(1, 2, 0, 0), KoVector4(0, 0, 0.5f, 0), KoVector4(4, 5, 6, 1));
    camera->PrepareForRendering(0.0f);
    const KoMatrix44& v = camera->m_ViewMat;
    const KoVector3 rows[3] = {v.m_vRowX.AsKoVector3(), v.m_vRowY.AsKoVector3(), v.m_vRowZ.AsKoVector3()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rows[i].DotProduct(rows[j]).v, i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
    ExpectNear(Transform(KoVector3(4, 5, 6), v), 0, 0, 0);
    ExpectNear(camera->m_Position, 4, 5, 6);
    // One unit ahead, along -z of camera space.
    ExpectNear(Transform(camera->m_Target, v), 0, 0, -1);
}

TEST_F(CameraTest, AnInstanceCallsItsPreparationCallback)
{
    InstancePtr scene = Make("scene");
    KoCameraInstance* camera = SceneCamera(*scene);
    static float s_seen;
    static void* s_data;
    int token = 0;
    camera->SetPrepareForRenderingCallBackFunction(
        [](const KoFloatInVec& f, void* data) {
            s_seen = f.v;
            s_data = data;
        },
        &token);
    camera->PrepareForRendering(0.25f);
    EXPECT_EQ(s_seen, 0.25f);
    EXPECT_EQ(s_data, &token);
}

TEST_F(CameraTest, FreeCameraInputs)
{
    KoFreeCam cam;
    // An input of 0.2 is dropped whole, so a stick slightly off centre does not make the camera
    // drift.
    cam.SetFrameMoveX(0.2f); // the dead zone
    cam.SetFrameMoveZ(-0.2f);
    cam.Update(0);
    ExpectNear(cam.m_Position, 0, 0, 0);

    cam.SetFrameKey(KoFreeCam::kSpeedSlow | KoFreeCam::kForwards);
    // Keys from separate calls add up within a frame: forwards from the first and right from this
    // one both take effect. With both speed keys down the step is 0.035 on each axis, against 0.5
    // for the plain key further down.
    cam.SetFrameKey(KoFreeCam::kSpeedFast | KoFreeCam::kRight);
    cam.Update(0);
    EXPECT_FLOAT_EQ(cam.m_moveSpeed.x, 0.035f);
    ExpectNear(cam.m_Position, 0.035f, 0, -0.035f);
    // Update consumes the keys, so a key counts for one frame unless it is set again.
    EXPECT_EQ(cam.m_uFrameKeys, 0u);

    cam.Reset();
    // Past the dead zone the input is scaled by 0.5 without subtracting the zone: 0.5 gives 0.25
    // and 1.0 gives 0.5.
    cam.SetFrameMoveX(0.5f);
    cam.SetFrameMoveZ(1.0f); // forwards: -z
    cam.SetFrameMoveY(-1.0f);
    cam.Update(0);
    ExpectNear(cam.m_Position, 0.25f, -0.5f, -0.5f);
    EXPECT_EQ(cam.m_fFrameMoveX, 0.0f);
    EXPECT_EQ(cam.m_fFrameMoveY, 0.0f);
    EXPECT_EQ(cam.m_fFrameMoveZ, 0.0f);
    // The view carries the eye to the origin and the target one unit ahead.
    ExpectNear(Transform(cam.m_Position, cam.m_ViewMat), 0, 0, 0);
    ExpectNear(Transform(cam.m_Target, cam.m_ViewMat), 0, 0, -1);

    // After a quarter turn of yaw, forwards runs along x.
    cam.Reset();
    // Rotation input is multiplied by 0.03 radians, so dividing by 0.03 yields a quarter turn in a
    // single Update.
    cam.SetFrameRotationX(3.14159274f / 2.0f / 0.03f);
    cam.Update(0);
    cam.SetFrameKey(KoFreeCam::kForwards);
    cam.Update(0);
    const KoVector3 forwards = cam.GetForwards();
    EXPECT_NEAR(std::fabs(forwards.x), 1.0f, 1e-3f);
    ExpectNear(cam.m_Position, 0.5f * forwards.x, 0, 0, 1e-3f);
}

TEST_F(CameraTest, FreeCameraPitchStepsAndWraps)
{
    KoFreeCam cam;
    cam.SetFrameKey(KoFreeCam::kPitchUp);
    cam.Update(0);
    EXPECT_FLOAT_EQ(cam.m_Rotation.x, 0.015f);
    EXPECT_EQ(cam.m_Rotation.z, 0.0f);

    // 3.14 plus the step of 0.015 is 3.155, just past pi, so a full turn comes off and the angle
    // becomes about -3.128.
    cam.m_Rotation.x = 3.14f;
    cam.SetFrameKey(KoFreeCam::kPitchUp);
    cam.Update(0);
    EXPECT_NEAR(cam.m_Rotation.x, 3.155f - 6.28318548f, 1e-5f);

    EXPECT_FLOAT_EQ(WrapRotation(7.0f), 7.0f - 6.28318548f);
    // One added turn gives -3.717, still out of range, so a second is needed to reach 2.566. Pi
    // itself counts as in range and stays.
    EXPECT_FLOAT_EQ(WrapRotation(-10.0f), -10.0f + 2 * 6.28318548f);
    EXPECT_EQ(WrapRotation(3.14159274f), 3.14159274f);

    // No input: position and angles stay, the view is rebuilt from them.
    cam.m_ViewMat = KoMatrix44Constants::ALLZERO();
    const KoVector3 rotation = cam.m_Rotation;
    cam.Update(0);
    EXPECT_EQ(cam.m_Rotation.x, rotation.x);
    EXPECT_EQ(cam.m_ViewMat.m_vTran.w, 1.0f);
    EXPECT_EQ(cam.GetInstanceName(), 0x1556487Du);
}

TEST_F(CameraTest, TheCubeMapCameraLooksAlongX)
{
    KoCubeMapCam cam;
    EXPECT_EQ(cam.m_fAspect, 1.0f);
    cam.SetPosition(KoVector3(5, 6, 7));
    // After these two calls the view holds the eye at (5, 6, 7) while m_Position reads zero, so
    // the field does not tell where the view was taken from.
    cam.Reset();
    ExpectNear(Transform(KoVector3(5, 6, 7), cam.m_ViewMat), 0, 0, 0);
    ExpectNear(Transform(KoVector3(6, 6, 7), cam.m_ViewMat), 0, 0, -1);
    ExpectNear(Transform(KoVector3(5, 7, 7), cam.m_ViewMat), 0, 1, 0);
    ExpectNear(cam.m_Position, 0, 0, 0);
    cam.BringUpToDate();
    EXPECT_FALSE(cam.m_Dirty);
    // A square quarter-turn frustum.
    EXPECT_NEAR(cam.m_ProjMat.m_vRowX.x, 1.0f, 1e-4f);
    EXPECT_NEAR(cam.m_ProjMat.m_vRowY.y, 1.0f, 1e-4f);
}

TEST_F(CameraTest, AccessorsAndTheHardwareCamera)
{
    KoCubeMapCam cam;
    cam.SetPosition(KoVector3(0, 0, 0));
    cam.Reset();
    ExpectNear(cam.GetForwards(), 1, 0, 0);
    ExpectNear(cam.GetUp(), 0, 1, 0);
    cam.m_fFov = 1.0f;
    // Writing the field directly does not mark the projection, so the flag is raised by hand.
    // SetHardwareCamera rebuilds the projection before handing it over, giving cot(0.5), about
    // 1.830.
    cam.m_projectDirty = true;
    cam.SetHardwareCamera();
    EXPECT_FALSE(cam.m_projectDirty);
    EXPECT_EQ(std::memcmp(&g_hwCamera.m_matView, &cam.m_ViewMat, sizeof(KoMatrix44)), 0);
    EXPECT_EQ(std::memcmp(&g_hwCamera.m_matProj, &cam.m_ProjMat, sizeof(KoMatrix44)), 0);
    EXPECT_TRUE(Near(g_hwCamera.m_matWorld, KoMatrix44Constants::IDENTITY(), 0.0f));
    EXPECT_NEAR(cam.m_ProjMat.m_vRowY.y, 1.0f / std::tan(0.5f), 1e-5f);
}

TEST(CameraHooksTest, WithoutAManagerTheFreeCameraIsCurrent)
{
    SetCameraHooks({});
    KoCubeMapCam cam;
    AppFunctions::RegisterCamera(&cam);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &g_FreeCam);
}

TEST_F(CameraTest, InstancesRegisterTheirCamerasWithTheManager)
{
    {
        InstancePtr scene = Make("scene");
        ASSERT_EQ(s_registered.size(), 1u);
        EXPECT_EQ(s_registered[0], SceneCamera(*scene));
    }
    // Leaving the block destroys the instance, which must withdraw its camera, or the manager
    // would keep a dangling pointer.
    EXPECT_TRUE(s_registered.empty());
    KoCameraHooks hooks;
    hooks.getCurrentCamera = []() -> KoCamera* { return s_registered.empty() ? nullptr : s_registered[0]; };
    KoCubeMapCam cube;
    s_registered = {&cube};
    SetCameraHooks(hooks);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &cube);
}

TEST_F(CameraTest, LockingTheViewCapturesTheCurrentCamera)
{
    KoFreeCam cam;
    cam.SetFrameMoveX(1.0f);
    cam.Update(0);
    static KoCamera* s_current;
    s_current = &cam;
    KoCameraHooks hooks;
    hooks.getCurrentCamera = []() { return s_current; };
    SetCameraHooks(hooks);
    cam.SetHardwareCamera();
    EXPECT_FALSE(g_hwCamera.SetLockView());
    // The first attempt is refused because the switch is off. The second stores the lens and pose
    // of the camera the hook returns, whose x is 0.5 after one full input.
    KoHWCameraWii::ms_bLockViewEnabled = true;
    ASSERT_TRUE(g_hwCamera.SetLockView());
    EXPECT_EQ(KoHWCameraWii::ms_fBackupFovY, cam.m_fFov);
    EXPECT_EQ(KoHWCameraWii::ms_fBackupAspectRatio, cam.m_fAspect);
    EXPECT_FLOAT_EQ(KoHWCameraWii::ms_BackupCameraPos.x, 0.5f);
    ExpectNear(KoHWCameraWii::ms_BackupCamForwards.AsKoVector3(), 0, 0, -1);
    ExpectNear(KoHWCameraWii::ms_BackupCamUp.AsKoVector3(), 0, 1, 0);
    ExpectNear(KoHWCameraWii::ms_BackupCamRight.AsKoVector3(), 1, 0, 0);
}

TEST(ToolOrbitCameraTest, LooksAtTheOriginFromAboveAndBehindWithFortyOrFortyFiveDegrees)
{
    ToolOrbitCamera& cam = g_ToolCam;
    EXPECT_EQ(cam.m_Type, ToolOrbitCamera::kTypeHash);
    EXPECT_EQ(cam.GetInstanceName(), 0x1556487Du) << "the free camera's instance name";
    EXPECT_EQ(cam.GetFarPlane(), 8000.0f);
    cam.Clean();
    EXPECT_FALSE(cam.m_Dirty);
    ExpectNear(cam.GetPosition(), 0, 10, 30);
    // Looking down -z in camera space: the origin lies straight ahead.
    const KoVector3 ahead = cam.GetForwards();
    ExpectNear(ahead, 0, -10.0f / std::sqrt(1000.0f), -30.0f / std::sqrt(1000.0f));
    EXPECT_NEAR(cam.m_ProjMat.m_vRowY.y, 1.0f / std::tan(0.6981317f / 2), 1e-4f);
    // The flag widens the angle from 40 to 45 degrees, moving the scale from 2.747 to 2.414, and
    // Clean picks it up without a dirty flag being raised here.
    cam.m_ortho = true;
    cam.Clean();
    EXPECT_NEAR(cam.m_ProjMat.m_vRowY.y, 1.0f / std::tan(0.7853982f / 2), 1e-4f);
    // The camera is a shared global, so the flag goes back and the projection is rebuilt for later
    // users.
    cam.m_ortho = false;
    cam.Clean();
}

} // namespace
