/*
 * Checks how several small cameras are identified, how they leave the camera manager when
 * destroyed, and where their poses end up. The item camera works out its pose from a followed body
 * in Update, while the simple target camera is posed by its owner; both keep the previous pose in
 * Update, and the latter blends the two in PrepareForRendering. The track and cut-scene cameras
 * are checked for holding still.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../collision/FakeBody.h"
#include "CameraFixture.h"
#include "camera/cameras/CameraSimpleTrack.h"
#include "camera/cameras/CutSceneCamera.h"
#include "camera/cameras/ItemCamera.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "camera/cameras/SimpleTargetCamera.h"
#include "engine/camera/KoHWCamera.h"
#include "foundation/maths/KoMathsConstants.h"

namespace {

using SmallCameras = CameraManagerTest;

// Compares axis by axis with a tolerance, since the quarter turn built from a quaternion leaves
// small rounding errors.
void ExpectNear(const KoVector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST_F(SmallCameras, EachCameraKindIsTypedByItsClassName)
{
    RacerCamera racer;
    RacerViewerCamera viewer;
    ItemCamera item;
    SimpleTargetCamera simple;
    CameraSimpleTrack track;
    CutSceneCamera cutScene;
    EXPECT_EQ(racer.m_Type, 0xE8A34D1Au);
    EXPECT_EQ(viewer.m_Type, Hash("RacerViewerCamera"));
    EXPECT_EQ(item.m_Type, Hash("ItemCamera"));
    EXPECT_EQ(simple.m_Type, Hash("SimpleTargetCamera"));
    EXPECT_EQ(track.m_Type, Hash("CameraSimpleTrack"));
    EXPECT_EQ(cutScene.m_Type, Hash("CutSceneCamera"));
    // Found by instance name: only the viewer (1) and the track's stand-in.
    EXPECT_EQ(racer.GetInstanceName(), 0u);
    EXPECT_EQ(viewer.GetInstanceName(), 1u);
    EXPECT_EQ(track.GetInstanceName(), 0xFFFFFFFFu);
}

TEST_F(SmallCameras, EveryCameraLeavesTheRepositoryAndItsViewsWhenItGoes)
{
    KoCameraManager::InstallHooks();
    std::unique_ptr<KoCamera> cameras[] = {
        std::make_unique<RacerCamera>(),        std::make_unique<RacerViewerCamera>(),
        std::make_unique<ItemCamera>(),         std::make_unique<SimpleTargetCamera>(),
        std::make_unique<CameraSimpleTrack>(),  std::make_unique<CutSceneCamera>(),
    };
    for (auto& camera : cameras) {
        // Cameras are added one at a time, so a count of 0 afterwards shows both that this one is
        // gone and that those merely constructed are not registered.
        KoCameraManager::Add(camera.get());
        KoCameraManager::SetCamera(camera.get(), 0);
        // Deletes through a KoCamera pointer, so the base needs a virtual destructor; the view
        // slot must be emptied by then or it would dangle.
        camera.reset();
        EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 0u);
        EXPECT_EQ(KoCameraManager::ms_Cameras[0], nullptr);
    }
}

// An item at (1, 2, 3) turned a quarter turn left: it travels along +x.
class ItemCameraTest : public CameraManagerTest {
protected:
    ItemCameraTest() : item(new FakeBody)
    {
        item->m_vPosition = KoVector3(1.0f, 2.0f, 3.0f);
        item->m_qRotation.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), kHalfPi);
        // Position and rotation are written directly, so the transform is marked stale before
        // forward is read from it.
        item->m_bWorldTransformDirty = true;
        forward = item->GetWorldTransform().GetRowZ().AsKoVector3();
    }
    ~ItemCameraTest() override { delete item; }

    FakeBody* item;
    KoVector3 forward;
    ItemCamera camera;
};

TEST_F(ItemCameraTest, TheBoostStealOffsetsLookBackFromAboveTheItem)
{
    ASSERT_NEAR(forward.x, 1.0f, 1e-4f);
    camera.SetUpCamera(nullptr, item);
    // The look direction is now -x. The distance of -0.55 along it gives x = 1 + 0.55, and the
    // height is 2 + 3.9 = 5.9. The target sits 1 m further along at x = 0.55, lowered by 0.4 to
    // 5.5.
    camera.SetCameraPositions(3.9f, -0.55f, -0.4f, ItemCamera::eFaceBackwards);
    camera.Update(0);
    // 0.55 m ahead of the item and 3.9 m up, looking at a point 0.45 m
    // behind it and 3.5 m up.
    ExpectNear(camera.m_Position, 1.55f, 5.9f, 3.0f, "position");
    ExpectNear(camera.m_Target, 0.55f, 5.5f, 3.0f, "target");
    ExpectNear(camera.m_vUp, 0.0f, 1.0f, 0.0f, "up");
}

TEST_F(ItemCameraTest, AtDistanceZeroItSitsOnTheItemLookingAlongIt)
{
    camera.SetUpCamera(nullptr, item);
    // The third value raises the target relative to the camera, not the item: 2 + 1 + 0.5 = 3.5.
    camera.SetCameraPositions(1.0f, 0.0f, 0.5f, ItemCamera::eFaceFowards);
    camera.Update(0);
    ExpectNear(camera.m_Position, 1.0f, 3.0f, 3.0f, "position");
    ExpectNear(camera.m_Target, 2.0f, 3.5f, 3.0f, "target");
    // The step after keeps the first pose as the old one; the up vector is
    // never drawn between two steps.
    item->m_vPosition = KoVector3(5.0f, 2.0f, 3.0f);
    camera.Update(0);
    ExpectNear(camera.m_vOldPosition, 1.0f, 3.0f, 3.0f, "old position");
    ExpectNear(camera.m_Position, 5.0f, 3.0f, 3.0f, "position");
    EXPECT_EQ(camera.m_vOldUp, camera.m_vUp);
}

TEST_F(ItemCameraTest, WithoutAnItemTheCameraKeepsItsPose)
{
    camera.m_Position = KoVector3(4.0f, 5.0f, 6.0f);
    camera.m_Target = KoVector3(4.0f, 5.0f, 7.0f);
    // SetUpCamera was not called, so Update has nothing to follow and must keep the pose given by
    // hand.
    camera.Update(0);
    ExpectNear(camera.m_Position, 4.0f, 5.0f, 6.0f, "position");
    ExpectNear(camera.m_Target, 4.0f, 5.0f, 7.0f, "target");
}

TEST_F(SmallCameras, ASimpleTargetCameraDrawsBetweenTheLastTwoPosesThroughItsOwnLens)
{
    SimpleTargetCamera camera;
    camera.m_fAspect = 2.0f;
    const auto pose = [&](const KoVector3& position) {
        camera.m_Position = position;
        camera.m_Target = position + KoVector3(0.0f, 0.0f, 10.0f);
        camera.m_vUp = KoVector3(0.0f, 1.0f, 0.0f);
        camera.Update(0);
    };
    pose(KoVector3(2.0f, 1.0f, 0.0f));
    // The second identical step makes the old pose equal to the current one, so the blend gives
    // the same view at 0, 0.3 and 1.
    pose(KoVector3(2.0f, 1.0f, 0.0f));
    camera.PrepareForRendering(0.0f);
    const KoMatrix44 still = camera.m_ViewMat;
    for (float t : {0.3f, 1.0f}) {
        camera.PrepareForRendering(t);
        EXPECT_TRUE(SameMatrix(camera.m_ViewMat, still)) << t;
    }

    camera.m_Position = KoVector3(6.0f, 1.0f, 0.0f); // the owner moves it
    camera.m_Target = KoVector3(6.0f, 1.0f, 10.0f);
    // No Update follows the move, so the old pose still has x = 2 and the blend at 0.5 lands on x
    // = 4.
    camera.PrepareForRendering(0.5f);
    KoMatrix44 halfway;
    halfway.SetLookAt(KoVector3(4.0f, 1.0f, 0.0f), KoVector3(4.0f, 1.0f, 10.0f), KoVector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(SameMatrix(camera.m_ViewMat, halfway));
    KoMatrix44 lens;
    lens.SetPerspective(0.8f, 2.0f, 0.1f, 10000.0f);
    // Drawn with that lens even right after a view gave it a new aspect.
    camera.m_projectDirty = true;
    camera.PrepareForRendering(0.5f);
    camera.SetHardwareCamera();
    EXPECT_TRUE(SameMatrix(camera.m_ProjMat, lens));
}

TEST_F(SmallCameras, TheTracksStandInWaitsAtTheOriginAndTheCutSceneCameraKeepsStill)
{
    CameraSimpleTrack track;
    EXPECT_EQ(track.m_Position, KoVector3(0.0f, 0.0f, 0.0f));
    // An identity view matrix looks from the origin along -z, so this target agrees with the
    // matrix checked next.
    EXPECT_EQ(track.m_Target, KoVector3(0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(SameMatrix(track.m_ViewMat, KoMatrix44Constants::IDENTITY()));
    EXPECT_FALSE(track.m_Dirty);

    CutSceneCamera cutScene;
    cutScene.m_Position = KoVector3(1.0f, 2.0f, 3.0f);
    // The translation undoes the position, so the view matches a camera standing there; none of
    // the four calls below may replace it.
    cutScene.m_ViewMat.SetToTranslation(KoVector3(-1.0f, -2.0f, -3.0f));
    const KoMatrix44 view = cutScene.m_ViewMat;
    cutScene.Update(0);
    cutScene.Clean();
    cutScene.PrepareForRendering(0.5f);
    cutScene.Reset();
    EXPECT_EQ(cutScene.m_Position, KoVector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(SameMatrix(cutScene.m_ViewMat, view));
}

} // namespace
