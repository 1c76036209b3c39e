// Where racer 0's kart shows on a HUD scene's tool, seen through a camera
// placed on the far side of a point of the kart.
#include <gtest/gtest.h>

#include <string>

#include "ItemHarbour.h"
#include "items/gadgets/RacerTargetManager.h"
#include "UiTestSet.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/state/KoGlobalRenderState.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "ui/scenes/SceneManager.h"

namespace {

// A camera that keeps the view and projection it is given.
class ToolPositionCamera : public KoCamera {
public:
    ToolPositionCamera() : KoCamera(0) {}
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override { m_Dirty = false; }
    // At `eye`, axes the world's: looking along -Z, up +Y.
    void LookDownMinusZFrom(const KoVector3& eye)
    {
        KoMatrix44 world;
        world.SetToIdentity();
        world.SetTranslation(eye);
        m_ViewMat = world.GetInverse();
        m_ProjMat.SetPerspective(0.8f, 640.0f / 480.0f, 0.5f, 500.0f);
        m_Dirty = false;
        m_projectDirty = false;
    }
};

ToolPositionCamera* s_toolCamera = nullptr;

class RacerToolPosition : public ItemHarbour {
protected:
    void SetUp() override
    {
        ItemHarbour::SetUp();
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("TOOL"), true, 0));
        m_scene = g_scene_manager.GetScene(Hash("TOOL"));
        ASSERT_NE(m_scene, nullptr);
        MapWholeScreen(*m_scene);
        s_toolCamera = &m_camera;
        KoCameraHooks hooks;
        hooks.getViewCamera = [](uint32_t view) -> KoCamera* { return view == 0 ? s_toolCamera : nullptr; };
        hooks.getViewRect = [](uint32_t view, float rect[4]) {
            rect[0] = rect[1] = 0.0f;
            rect[2] = rect[3] = 1.0f;
            return view == 0;
        };
        SetCameraHooks(hooks);
        m_savedWidth = KoGlobalRenderState::ms_uScreenWidth;
        m_savedHeight = KoGlobalRenderState::ms_uScreenHeight;
        KoGlobalRenderState::ms_uScreenWidth = 640;
        KoGlobalRenderState::ms_uScreenHeight = 480;

        // The kart's model with the marker's anchor and size reference, the
        // branches the racer's set-up found.
        m_racer = manager->GetRacer(0);
        m_racer->AutoCreateVehicleDynamicObject(&m_models);
        BKTDynamicObject* model = m_racer->m_pRenderComponent->GetVehicleModel();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->m_pInstance, nullptr);
        ASSERT_EQ(m_racer->m_uTargetOffsetBranch, model->m_pInstance->GetBranchIndex(Hash("FXDATA_HudOffset")));
        ASSERT_EQ(m_racer->m_uTargetScaleBranch, model->m_pInstance->GetBranchIndex(Hash("FXDATA_HudScale")));
        ASSERT_NE(m_racer->m_uTargetOffsetBranch, 0xFFFFFFFFu);
        ASSERT_NE(m_racer->m_uTargetScaleBranch, 0xFFFFFFFFu);
        m_anchor = model->m_pInstance->m_pWorldMatrices[m_racer->m_uTargetOffsetBranch].m_vTran.AsKoVector3();
    }
    void TearDown() override
    {
        m_models.Clear(); // before the race frees the forests they are made of
        SetCameraHooks({});
        s_toolCamera = nullptr;
        KoGlobalRenderState::ms_uScreenWidth = m_savedWidth;
        KoGlobalRenderState::ms_uScreenHeight = m_savedHeight;
        g_scene_manager.KillScene(Hash("TOOL"));
        ItemHarbour::TearDown();
    }
    // One tool unit is the whole 640 x 480 screen.
    static void MapWholeScreen(CSceneEntry& scene)
    {
        scene.m_PostScaleX = scene.m_PostScaleY = 1.0f;
        scene.m_PostOffsetX = scene.m_PostOffsetY = 0.0f;
        scene.m_ToolScreenWidth = 640.0f;
        scene.m_ToolScreenHeight = 480.0f;
    }
    struct Seen {
        float x = -1.0f, y = -1.0f, size = -1.0f;
        bool behind = false, off = false;
    };
    Seen Look(uint32_t view = 0)
    {
        Seen s;
        m_racer->GetToolPositionAndSize(m_scene, view, s.x, s.y, s.size, s.behind, s.off);
        return s;
    }

    UiTestSet m_set{"keyset k\nkey ANIM_ON_START frame 0\nkey ANIM_LOOP_START frame 5\nkey ANIM_LOOP_END frame 10\n"
                    "object TOOL\\X GROP keys k\nscene TOOL objects TOOL\\X\n"
                    "object HUD\\TARGET_1P GROP keys k\nscene HUD objects HUD\\TARGET_1P\n"};
    CSceneEntry* m_scene = nullptr;
    ToolPositionCamera m_camera;
    BKTObjectFactory m_models;
    Racer* m_racer = nullptr;
    KoVector3 m_anchor;
    uint32_t m_savedWidth = 0;
    uint32_t m_savedHeight = 0;
};

// Straight ahead of the camera the anchor is the middle of the tool (less
// the marker's own corner); the wheel beside it gives a size.
TEST_F(RacerToolPosition, TheAnchorAheadOfTheCameraIsTheMiddleOfTheTool)
{
    m_camera.LookDownMinusZFrom(m_anchor + KoVector3(0.0f, 0.0f, 10.0f));
    const Seen s = Look();
    EXPECT_FALSE(s.behind);
    EXPECT_FALSE(s.off);
    EXPECT_NEAR(s.x, 0.5f - 0.006f, 1e-4f);
    EXPECT_NEAR(s.y, 0.5f - 0.006f, 1e-4f);
    EXPECT_GT(s.size, 0.0f);
    // Seen from below and to its left, the anchor is up (smaller tool y)
    // and to the right.
    m_camera.LookDownMinusZFrom(m_anchor + KoVector3(-2.0f, -2.0f, 10.0f));
    const Seen low = Look();
    EXPECT_LT(low.y, s.y);
    EXPECT_GT(low.x, s.x);
    // Nearer, the kart looks bigger.
    m_camera.LookDownMinusZFrom(m_anchor + KoVector3(0.0f, 0.0f, 5.0f));
    EXPECT_GT(Look().size, s.size);
}

// Behind the camera, beside its view, outside the views, or on a scene
// that cannot map pixels, the kart has no place on the tool.
TEST_F(RacerToolPosition, NoPlaceBehindBesideOrWithoutAView)
{
    m_camera.LookDownMinusZFrom(m_anchor - KoVector3(0.0f, 0.0f, 10.0f));
    Seen s = Look();
    EXPECT_TRUE(s.behind);
    EXPECT_TRUE(s.off);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.size, 0.0f);

    m_camera.LookDownMinusZFrom(m_anchor + KoVector3(40.0f, 0.0f, 10.0f));
    s = Look();
    EXPECT_FALSE(s.behind);
    EXPECT_TRUE(s.off);

    m_camera.LookDownMinusZFrom(m_anchor + KoVector3(0.0f, 0.0f, 10.0f));
    EXPECT_TRUE(Look(1).behind);
    m_scene->m_PostScaleX = 0.0f;
    s = Look();
    EXPECT_TRUE(s.behind);
    EXPECT_TRUE(s.off);
    EXPECT_EQ(s.x, 0.0f);
}

// The marker over a kart that racer 1 locks on to shows at the kart's place
// with its size held within 0.1 and 0.5.
TEST_F(RacerToolPosition, TheMarkerTakesThePlaceAndABoundedSize)
{
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("HUD"), true, 0));
    MapWholeScreen(*g_scene_manager.GetScene(Hash("HUD")));
    const uint32_t savedPlayers = BKTCameraManager::ms_uNumPlayers;
    KoCamera* const savedCamera = KoCameraManager::ms_Cameras[0];
    Racer* const savedViewer = BKTCameraManager::ms_pRacers[0];
    BKTCameraManager::ms_uNumPlayers = 1;
    m_camera.m_Type = 0xE8A34D1A; // a racer camera
    KoCameraManager::ms_Cameras[0] = &m_camera;
    Racer* viewer = manager->GetRacer(1);
    BKTCameraManager::ms_pRacers[0] = viewer;
    m_racer->m_uTargetedByRacerFlag = 1u << viewer->m_uRacerID;

    RacerTargetManager markers;
    markers.Init(m_racer);
    const uint32_t object = Hash("HUD\\TARGET_1P");
    const auto scaleAt = [&](float distance) {
        m_camera.LookDownMinusZFrom(m_anchor + KoVector3(0.0f, 0.0f, distance));
        markers.UpdateView(0);
        EXPECT_TRUE(markers.IsVisible(0)) << distance;
        return g_scene_manager.GetObject(object)->m_KeyFrameState.KeyframeData.scale_x;
    };
    EXPECT_EQ(scaleAt(400.0f), 0.1f);
    EXPECT_EQ(scaleAt(1.0f), 0.5f);
    const float middle = scaleAt(20.0f);
    EXPECT_GT(middle, 0.1f);
    EXPECT_LT(middle, 0.5f);
    EXPECT_NEAR(g_scene_manager.GetObject(object)->m_KeyFrameState.KeyframeData.x, 0.5f - 0.006f, 1e-4f);

    markers.Cleanup();
    m_racer->m_uTargetedByRacerFlag = 0;
    BKTCameraManager::ms_uNumPlayers = savedPlayers;
    KoCameraManager::ms_Cameras[0] = savedCamera;
    BKTCameraManager::ms_pRacers[0] = savedViewer;
    g_scene_manager.KillScene(Hash("HUD"));
}

} // namespace
