#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "SpecialMoveHarbour.h"
#include "camera/KoCameraManager.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/formats/VornToolSetHooks.h"
#include "specialmoves/ranged/Revenge_Wingpod.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffResourceHooks.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr uint32_t kPilot = 0;
constexpr uint32_t kWingpodKind = 18;
constexpr const char* kPackage = "Resource/VornToolResources/VALTOR_WPOD";

// A pad whose fresh presses the test sets.
class TestPad : public VehicleInputHooks {
public:
    bool IsPressed(int32_t, int32_t input) const override { return pressed.count(input) != 0; }
    std::set<int32_t> pressed;
};

// Three players share the four-player layout; every name is formatted
// within its buffer.
TEST(WingpodOverlay, LayoutsAndObjectNames)
{
    struct Case {
        uint32_t players, layout;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{0, 0}, Case{9, 3}})
        EXPECT_EQ(Revenge_Wingpod::LayoutIndex(c.players), c.layout) << c.players;
    char name[Revenge_Wingpod::kNameLength];
    Revenge_Wingpod::LayoutName(name, 3);
    EXPECT_STREQ(name, "VALTOR_WPOD\\4P");
    Revenge_Wingpod::ViewObjectName(name, 1, "HLIGHT", 1);
    EXPECT_STREQ(name, "VALTOR_WPOD\\2P_HLIGHT_P2");
}

// Racer 0 is the disc's Wingpod, whose set-up loads the overlay's UI set
// with it.
class WeaponSelect : public SpecialMoveHarbour {
protected:
    WeaponSelect() { firstRacer = "wingpod"; }
    void SetUp() override
    {
        const VornToolSetHooks hooks = ViffResourceHooks();
        SetVornToolSetHooks(hooks);
        static const bool registered = (hooks.registerHandlers(), hooks.registerTextureHandler(), true);
        (void)registered;
        SpecialMoveHarbour::SetUp();
        ParamsOf(kPilot).fRevengeActiveTimeMin = 10.0f;
        ParamsOf(kPilot).fRevengeActiveTimeMax = 10.0f;
        ParamsOf(kPilot).fRevengeCutsceneTime = 0.0f; // the tests run the cut-scene's steps themselves
        wingpod = &UseMove<Revenge_Wingpod>(kPilot, kWingpodKind);
        for (uint32_t ammo : {Revenge_Wingpod::kSpreadAmmo, Revenge_Wingpod::kSingleAmmo, Revenge_Wingpod::kJetAmmo})
            ASSERT_NE(SetupManager::RequestItemSetupLoad(ammo), nullptr);
        SetupManager::DoPostLoadTasks();
        VehicleInputHooks::Set(&pad);
    }
    void TearDown() override
    {
        VehicleInputHooks::Set(nullptr);
        g_scene_manager.KillScene(Revenge_Wingpod::kHASH_WPOD_SCENE);
        SpecialMoveHarbour::TearDown(); // the set-ups' resources go before the UI runtime's hooks
        SetVornToolSetHooks({});
    }
    // The cut-scene `seconds` in, as the manager runs it.
    void CutsceneAt(float seconds)
    {
        ManagerOf(kPilot).m_fvRevengeTimer = KoFloatInVec(seconds);
        wingpod->UpdateCutscene(GameTime::ms_fLogicTime);
    }
    // The overlay's animations a second on.
    static void AnimateOverlay()
    {
        for (int i = 0; i < 60; ++i)
            g_scene_manager.UpdateScenes();
    }

    Revenge_Wingpod* wingpod = nullptr;
    TestPad pad;
};

// Before 2.5 s of the cut-scene the overlay stays hidden and no weapon is
// chosen: the active phase then fires nothing.
TEST_F(WeaponSelect, ACutsceneUnderTwoAndAHalfSecondsShowsNothingAndFiresNothing)
{
    // The overlay's set came with the racer's set-up, as plain files.
    const ResourceManager::ResDataBase* set = ResourceManager::s_pResourceManager->FindRecord(Hash(kPackage), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_eType, Res_VornToolFile);
    ControlData& data = Player(kPilot);
    wingpod->OnBeginCutscene();
    ASSERT_TRUE(g_scene_manager.IsSceneCreated(Revenge_Wingpod::kHASH_WPOD_SCENE));
    CutsceneAt(2.4f);
    EXPECT_FALSE(g_scene_manager.IsObjectVisible(wingpod->m_uiBoxesHash));
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kNoWeapon);
    wingpod->OnEndCutscene();
    wingpod->OnBeginRevenge();
    data.PressButton(ControlData::BUTTON_FIRE);
    wingpod->UpdateFiring(GameTime::ms_fLogicTime.v);
    EXPECT_GT(wingpod->m_fReloadCounter, 1000.0f); // never reset by a shot
    EXPECT_EQ(wingpod->m_pJetItem, nullptr);
    wingpod->OnEndRevenge();
    EXPECT_FALSE(g_scene_manager.IsSceneCreated(Revenge_Wingpod::kHASH_WPOD_SCENE));
}

// From 2.5 s the boxes come up with the centre weapon highlighted; left
// and right slide the highlight one box at a time, and a move asked for
// while it slides is ignored.
TEST_F(WeaponSelect, TheOverlayPicksAWeaponOneBoxAtATime)
{
    Player(kPilot);
    wingpod->OnBeginCutscene();
    CutsceneAt(2.6f);
    EXPECT_TRUE(g_scene_manager.IsObjectVisible(wingpod->m_uiBoxesHash));
    EXPECT_EQ(wingpod->m_eCurrentState, Revenge_Wingpod::kWpodRevengeWeaponSelect);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponCentre);

    pad.pressed = {25}; // pad left
    CutsceneAt(2.62f);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponLeft);
    pad.pressed = {26}; // pad right, while the highlight slides
    CutsceneAt(2.64f);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponLeft);
    AnimateOverlay();
    pad.pressed = {16}; // stick right
    CutsceneAt(2.66f);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponCentre);
    AnimateOverlay();
    CutsceneAt(2.68f);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponRight);
    AnimateOverlay();
    CutsceneAt(2.70f); // no further right
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponRight);

    // A configuration past the fourth selects nothing.
    RacerOf(kPilot).m_pControl->m_ControlData.m_uiConfigID = 4;
    pad.pressed = {25};
    AnimateOverlay();
    CutsceneAt(2.72f);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, Revenge_Wingpod::kWeaponRight);
    wingpod->OnEndCutscene();
    EXPECT_EQ(wingpod->m_uiPromtFlags, 4u);
}

// The left gun fires its spread of four at once when the button is held,
// then again only after 3 s; the right gun after 4 s.
TEST_F(WeaponSelect, TheGunsFireAtOnceThenAfterTheirDelays)
{
    ControlData& data = Player(kPilot);
    struct Case {
        uint32_t weapon;
        float delay;
    };
    const float dt = GameTime::ms_fLogicTime.v;
    for (const Case c : {Case{Revenge_Wingpod::kWeaponLeft, 3.0f}, Case{Revenge_Wingpod::kWeaponRight, 4.0f}}) {
        wingpod->m_eCurrentWeapon = c.weapon;
        wingpod->OnBeginRevenge();
        data.PressButton(ControlData::BUTTON_FIRE);
        wingpod->UpdateFiring(dt);
        EXPECT_EQ(wingpod->m_fReloadCounter, 0.0f) << c.weapon;
        int steps = 0;
        while (wingpod->m_fReloadCounter > 0.0f || steps == 0) {
            wingpod->UpdateFiring(dt);
            ++steps;
            ASSERT_LT(steps, 1000);
        }
        EXPECT_NEAR(steps * dt, c.delay + dt, dt + 1e-4f) << c.weapon;
        data.ReleaseButton(ControlData::BUTTON_FIRE);
    }
}

// The centre weapon's jet rides with the racer; a boost runs 2.5 s and
// holding the button does not start it again while it runs.
TEST_F(WeaponSelect, TheJetBoostCannotRestartWhileItRuns)
{
    ControlData& data = Player(kPilot);
    wingpod->m_eCurrentWeapon = Revenge_Wingpod::kWeaponCentre;
    Begin(kPilot);
    ASSERT_EQ(ManagerOf(kPilot).m_eRevengeMode, kRevengePlaying);
    ASSERT_NE(wingpod->m_pJetItem, nullptr);
    EXPECT_EQ(wingpod->m_pJetItem->GetLaunchRacer(), &RacerOf(kPilot));
    const float dt = GameTime::ms_fLogicTime.v;
    data.PressButton(ControlData::BUTTON_FIRE);
    wingpod->UpdateFiring(dt);
    EXPECT_FLOAT_EQ(wingpod->m_fBoostTimer, 2.5f);
    for (int i = 0; i < 10; ++i)
        wingpod->UpdateFiring(dt);
    EXPECT_NEAR(wingpod->m_fBoostTimer, 2.5f - 10.0f * dt, 1e-4f);
    EXPECT_GT(wingpod->GetRevengeBoostFOVMul(), 1.3f);
    Item* jet = wingpod->m_pJetItem;
    wingpod->OnEndRevenge();
    EXPECT_EQ(wingpod->m_pJetItem, nullptr);
    EXPECT_FALSE(jet == nullptr);
}

// A computer racer has no overlay: its weapon is drawn at once in the
// cut-scene, one of the three.
TEST_F(WeaponSelect, AComputerRacerPicksAWeaponAtRandom)
{
    wingpod->OnBeginCutscene();
    EXPECT_FALSE(g_scene_manager.IsSceneCreated(Revenge_Wingpod::kHASH_WPOD_SCENE));
    CutsceneAt(0.1f);
    EXPECT_LT(wingpod->m_eCurrentWeapon, 3u);
    const uint32_t picked = wingpod->m_eCurrentWeapon;
    CutsceneAt(3.0f);
    EXPECT_EQ(wingpod->m_eCurrentWeapon, picked); // drawn once
}

} // namespace
