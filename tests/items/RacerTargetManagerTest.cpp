// The lock-on markers over a racer, bound to a split-screen HUD scene whose
// marker objects open in 5 frames and loop over 5 more.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UiTestSet.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoFreeCam.h"
#include "foundation/VornHash.h"
#include "items/gadgets/RacerTargetManager.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kMarkerRacerCamera = 0xE8A34D1A; // "RacerCamera"

// "HUD_2P_SPLIT" with racer 3's markers of views 1 and 2.
std::string MarkerScene()
{
    return "keyset k\nkey ANIM_ON_START frame 0\nkey ANIM_LOOP_START frame 5\nkey ANIM_LOOP_END frame 10\n"
           "object HUD_2P_SPLIT\\TARGET_1P_4 GROP keys k\n"
           "object HUD_2P_SPLIT\\TARGET_2P_4 GROP keys k\n"
           "scene HUD_2P_SPLIT objects HUD_2P_SPLIT\\TARGET_1P_4 HUD_2P_SPLIT\\TARGET_2P_4\n";
}

class RacerTargetMarkers : public ::testing::Test {
protected:
    RacerTargetMarkers() : m_set(MarkerScene())
    {
        EXPECT_TRUE(g_scene_manager.CreateScene(Hash("HUD_2P_SPLIT"), true, 0));
        m_savedPlayers = BKTCameraManager::ms_uNumPlayers;
        m_savedCamera = KoCameraManager::ms_Cameras[0];
        m_savedViewer = BKTCameraManager::ms_pRacers[0];
        m_target.m_uRacerID = 3;
        m_viewer.m_uRacerID = 0;
        m_viewer.SetFlag(CollidableBody::kVisible, true);
        m_camera.m_Type = kMarkerRacerCamera;
        KoCameraManager::ms_Cameras[0] = &m_camera;
        BKTCameraManager::ms_pRacers[0] = &m_viewer;
        BKTCameraManager::ms_uNumPlayers = 2;
    }
    ~RacerTargetMarkers() override
    {
        m_markers.Cleanup();
        BKTCameraManager::ms_uNumPlayers = m_savedPlayers;
        KoCameraManager::ms_Cameras[0] = m_savedCamera;
        BKTCameraManager::ms_pRacers[0] = m_savedViewer;
        g_scene_manager.KillScene(Hash("HUD_2P_SPLIT"));
    }
    void LockOn(bool on) { m_target.m_uTargetedByRacerFlag = on ? 1u : 0u; }
    // A frame: the scenes animate, then view 0's marker updates.
    uint32_t Frame()
    {
        g_scene_manager.UpdateScenes();
        m_markers.UpdateView(0);
        return m_markers.GetState(0);
    }

    UiTestSet m_set;
    Racer m_target;
    Racer m_viewer;
    KoFreeCam m_camera;
    RacerTargetManager m_markers;
    uint32_t m_savedPlayers = 0;
    KoCamera* m_savedCamera = nullptr;
    Racer* m_savedViewer = nullptr;
};

// Each view's object is named after the player count's HUD scene, the view
// and (but for racer 0) the racer.
TEST_F(RacerTargetMarkers, MarkerNamesFollowThePlayersTheViewAndTheRacer)
{
    struct Case {
        uint32_t players;
        uint32_t racer;
        uint32_t view;
        const char* name;
    };
    const Case cases[] = {
        {2, 3, 1, "HUD_2P_SPLIT\\TARGET_2P_4"}, {1, 0, 0, "HUD\\TARGET_1P"},     {1, 0, 3, "HUD\\TARGET_4P"},
        {3, 2, 0, "HUD_4P_SPLIT\\TARGET_1P_3"}, {3, 2, 3, "HUD_4P_SPLIT\\TARGET_4P_3"},
        {4, 7, 2, "HUD_4P_SPLIT\\TARGET_3P_8"},
    };
    for (const Case& c : cases) {
        BKTCameraManager::ms_uNumPlayers = c.players;
        m_target.m_uRacerID = c.racer;
        m_markers.Init(&m_target);
        EXPECT_EQ(std::string(m_markers.GetObjName(c.view)), c.name);
        EXPECT_EQ(m_markers.GetObjNameHash(c.view), Hash(c.name));
        EXPECT_EQ(m_markers.GetState(c.view), RacerTargetManager::kClosed);
    }
    // Another player count binds nothing.
    BKTCameraManager::ms_uNumPlayers = 5;
    m_markers.Init(&m_target);
    EXPECT_EQ(m_markers.GetObjNameHash(0), RacerTargetManager::kNoObject);
    EXPECT_EQ(std::string(m_markers.GetObjName(0)), "");
}

// A lock that ends while the marker opens lets it open, go to its loop, and
// only then close; closed, it is hidden.
TEST_F(RacerTargetMarkers, ALockEndingWhileOpeningOpensLoopsThenCloses)
{
    m_markers.Init(&m_target);
    ASSERT_NE(m_markers.GetHudScene(), nullptr);
    EXPECT_EQ(Frame(), RacerTargetManager::kClosed);
    LockOn(true);
    EXPECT_EQ(Frame(), RacerTargetManager::kOpening);
    LockOn(false);
    int frames = 0;
    while (Frame() == RacerTargetManager::kOpening && frames < 20)
        ++frames;
    EXPECT_GE(frames, 3); // the opening ran its course
    ASSERT_EQ(m_markers.GetState(0), RacerTargetManager::kLocked);
    EXPECT_EQ(Frame(), RacerTargetManager::kClosing);
    frames = 0;
    while (Frame() == RacerTargetManager::kClosing && frames < 20)
        ++frames;
    EXPECT_EQ(m_markers.GetState(0), RacerTargetManager::kClosed);
    EXPECT_FALSE(m_markers.IsVisible(0));
    EXPECT_FALSE(g_scene_manager.IsObjectVisible(Hash("HUD_2P_SPLIT\\TARGET_1P_4")));
}

// A view whose camera is not a racer's shows no marker and starts closed
// again; so does a viewer that is not visible.
TEST_F(RacerTargetMarkers, OnlyAVisibleViewerBehindARacerCameraLocksOn)
{
    m_markers.Init(&m_target);
    LockOn(true);
    ASSERT_EQ(Frame(), RacerTargetManager::kOpening);
    m_camera.m_Type = Hash("FreeCam");
    EXPECT_EQ(Frame(), RacerTargetManager::kClosed);
    EXPECT_FALSE(m_markers.IsVisible(0));
    EXPECT_EQ(Frame(), RacerTargetManager::kClosed);

    m_camera.m_Type = kMarkerRacerCamera;
    m_viewer.SetFlag(CollidableBody::kVisible, false);
    EXPECT_EQ(Frame(), RacerTargetManager::kClosed);
    m_viewer.SetFlag(CollidableBody::kVisible, true);
    EXPECT_EQ(Frame(), RacerTargetManager::kOpening);
    // Without a kart model the racer has no place on screen: hidden.
    EXPECT_FALSE(m_markers.IsVisible(0));
}

} // namespace
