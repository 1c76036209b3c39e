// The warning markers drawn through the sample disc's own HUD set over a
// harbour race: what flies up behind racer 0, and the racers behind it.
#include <gtest/gtest.h>

#include "DrawnScope.h"
#include "HudHarbour.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "scripthost/natives/hud/CHudMarkers.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kRocketIcon = 0x2153782F;

class HudMarkersHarbour : public HudHarbour {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    void SetUp() override
    {
        HudHarbour::SetUp();
        // Racer 0 is seen from its chase camera in the one view, and the
        // race is under way.
        BKTCameraManager::AddRacer(manager->GetRacer(0), 0);
        BKTCameraManager::DoFullScreen();
        manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
        for (uint32_t id = 0; id < kRacers; ++id)
            manager->GetRacer(id)->m_pControl->SetStartingState(STATE_Control_AIRacing);
    }
    void TearDown() override
    {
        m_markers.Init(0, nullptr);
        HudHarbour::TearDown();
    }
    // A frame's camera and markers.
    void Frame()
    {
        BKTCameraManager::Update();
        BKTCameraManager::PrepareForRendering(KoFloatInVec(1.0f));
        m_markers.Display();
    }
    static bool Shown(const char* name) { return g_scene_manager.IsObjectVisible(Hash(name)); }

    CHudMarkers m_markers;
};

// A rocket coming up the track behind racer 0 puts a warning with the
// rocket's picture at the bottom of the view, whose every object the
// disc's set has; once the rocket is gone the warning goes.
TEST_F(HudMarkersHarbour, ARocketBehindRacerZeroShowsItsWarning)
{
    m_markers.Init(1, "HUD");
    m_markers.Setup();
    ASSERT_TRUE(m_markers.IsValid());
    ASSERT_FALSE(m_markers.GetView(0)->m_fError) << "the disc's HUD set has every marker object";
    Frame();
    EXPECT_FALSE(Shown("HUD\\REVENGE_WARNING_1")) << "nothing flies yet";

    // 15 m back down the track from racer 0, another racer fires a rocket
    // after it.
    Racer& racer = *manager->GetRacer(0);
    Racer& shooter = *manager->GetRacer(1);
    KoMatrix44 at = racer.GetWorldTransform();
    at.m_vTran = at.m_vTran - at.m_vRowZ * 15.0f;
    Item* rocket = ItemManager::LaunchNewDynamicItem(Hash("Rocket_Standard"), &at, &shooter, kLaunchSpeed);
    ASSERT_NE(rocket, nullptr);
    RaceSteps(2);
    Frame();
    const Control& control = *static_cast<const Control*>(racer.m_pControl);
    ASSERT_GE(control.m_iHudRevengeMarkers, 1) << "the controller marks the rocket";
    EXPECT_TRUE(Shown("HUD\\GROUP_REVENGE_WARNING_1"));
    EXPECT_TRUE(Shown("HUD\\REVENGE_WARNING_1"));
    EXPECT_TRUE(Shown("HUD\\REVENGE_WARNING_1_TRI"));
    const CTextureObject* picture = g_object_manager.GetTextureObject(Hash("HUD\\REVENGE_WARNING_1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->ptextureobjectdata->texture_hash, kRocketIcon);

    rocket->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    Frame();
    EXPECT_FALSE(Shown("HUD\\REVENGE_WARNING_1"));
    EXPECT_FALSE(Shown("HUD\\REVENGE_WARNING_1_TRI"));
}

} // namespace
