// The debug menu's content: the root's order, the show-stuff, engine,
// revenge and camera-effects subtrees, the value-changed path and the
// actions that need no race.
#include "devtools/debugmenu/DebugMenuSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "collision/body/CollidableBody.h"
#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/DevToolsAppHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "race/manager/RaceManager.h"
#include "track/nav/NavData.h"
#include "racer/Racer.h"
#include "TweakRace.h"
#include "racer/RacerTweaks.h"

namespace {

using Node = DebugMenu::DebugMenuNode;
using SubMenu = DebugMenu::DebugMenuNode_SubMenu;

// Gives the names of a menu's direct children in the order they are linked. A menu with no
// children gives an empty list.
std::vector<std::string> Labels(const Node* menu)
{
    std::vector<std::string> labels;
    for (const Node* child = menu->GetChild(); child != nullptr; child = child->m_pNext)
        labels.emplace_back(child->m_pName);
    return labels;
}

// Finds a direct child by its exact label, or gives null. Where a label occurs twice, such as
// "Radius Max" in a revenge menu, the first one wins. The result must be checked before a nested
// call, since the menu passed in is dereferenced.
Node* Child(const Node* menu, const std::string& label)
{
    for (Node* child = menu->GetChild(); child != nullptr; child = child->m_pNext)
        if (label == child->m_pName)
            return child;
    return nullptr;
}

// What the front-end port was sent.
std::vector<uint32_t>* g_posts = nullptr;

// Builds the whole menu afresh for each test, with display switches of its own and a port that
// records what the HUD is sent. The menu, its hooks and the tweaks are static, so the destructor
// has to put them back for the next test.
class DebugMenuSetupTest : public ::testing::Test {
protected:
    DebugMenuSetupTest()
    {
        // The port's handler captures nothing and so finds the vector through this global, which
        // has to be set before the port is connected.
        g_posts = &m_posts;
        FEMessagePort::Connect([](uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue&) {
            // Messages for other targets are answered like the rest but not recorded, so the tests
            // can compare m_posts with HUD messages alone.
            if (target == Hash("hud"))
                g_posts->push_back(message);
            return true;
        });
        DevToolsAppHooks hooks;
        // The menu's display items act on these three members, not on a running application, so a
        // test can read the effect directly.
        hooks.showDebugPrims = &m_display[0];
        hooks.showDebugText = &m_display[1];
        hooks.showFps = &m_display[2];
        SetDevToolsAppHooks(hooks);
        m_savedTTY = g_activeTTYOutputTypes;
        // The tweaks return to their defaults before the menu is built, so values edited by an
        // earlier test cannot show through.
        RacerTweaks::Reset();
        DebugMenuSetup::SetupDebugMenu();
    }
    ~DebugMenuSetupTest() override
    {
        // The menu goes first, because its nodes point at values that are reset or taken away
        // below.
        DebugMenu::Destroy();
        // Setting up the menu installed this static hook. Left in place, it would let a later
        // camera call into a menu that has been destroyed.
        RacerCamera::ms_pEffectsMenuHook = nullptr;
        SetDevToolsAppHooks({});
        FEMessagePort::Disconnect();
        g_posts = nullptr;
        g_activeTTYOutputTypes = m_savedTTY;
        RaceManager::g_bShowHud = true;
        RacerTweaks::Reset();
        KoDebugPrint::Clear();
    }

    static SubMenu* Root() { return DebugMenu::GetRoot(); }

    GameTimeScope m_time;
    std::vector<uint32_t> m_posts;
    bool m_display[3] = {true, true, true};
    uint32_t m_savedTTY = 0;
};

TEST_F(DebugMenuSetupTest, TheRootListsItsMenusInTheSetUpOrder)
{
    EXPECT_EQ(Labels(Root()),
              (std::vector<std::string>{"Reset Position", "RespotRacer", "Controller", "Show stuff", "AI", "Graphics",
                                        "Controls", "Camera", "Tune", "Drifting", "Wheels", "Engine", "Boost",
                                        "Flight", "Animation", "Network", "Circuit", "FX", "Audio", "Cheats",
                                        "Revenge", "Gadgets"}));
    EXPECT_EQ(Child(Root(), "FX")->GetChild(), nullptr) << "FX is empty";
    EXPECT_EQ(static_cast<DebugMenu::DebugMenuNode_Function*>(Child(Root(), "Reset Position"))->m_pCallback,
              static_cast<DebugMenu::DebugMenuNode_Function*>(Child(Root(), "RespotRacer"))->m_pCallback)
        << "the two respot items do the same";
    const std::vector<std::string> graphics = Labels(Child(Root(), "Graphics"));
    // Only the first three entries are fixed here, so items can be added after them without
    // touching this test.
    EXPECT_EQ(std::vector<std::string>(graphics.begin(), graphics.begin() + 3),
              (std::vector<std::string>{"> Debug", "> Visibility", "> Rendering"}));
    EXPECT_EQ(Labels(Child(Child(Root(), "Graphics"), "> Rendering")).back(), "> Shadow colour");
    EXPECT_EQ(DebugMenuSetup::s_pMenuGraphics, Child(Root(), "Graphics"));
    EXPECT_EQ(RacerCamera::ms_pEffectsMenuHook, &DebugMenuSetup::CameraEffectsMenu);
    // After its three logic controls, the gadget menu hands out each gadget.
    const std::vector<std::string> gadgets = Labels(Child(Root(), "Gadgets"));
    // Three logic controls and eighteen gadgets make 21 rows, so index 3 is the first gadget and
    // index 20 the last.
    ASSERT_EQ(gadgets.size(), 21u);
    EXPECT_EQ(gadgets[3], "Add Single Bullit");
    EXPECT_EQ(gadgets[19], "Add Revenge");
    EXPECT_EQ(gadgets[20], "Add Randomiser");

    // The revenge menu's blank rows can be rested on and do nothing; its
    // last move's submenu is empty.
    Node* revenge = Child(Root(), "Revenge");
    const std::vector<std::string> revengeLabels = Labels(revenge);
    EXPECT_EQ(revengeLabels[7], "");
    EXPECT_EQ(revengeLabels.back(), "> Revenge Ridgeclaw");
    // The label "Radius Max" really occurs twice. A lookup by label finds only the first of the
    // two rows.
    EXPECT_EQ(Labels(Child(revenge, "> Revenge Cumbio")),
              (std::vector<std::string>{"Radius Max", "Radius Max", "MaracoSteerSpeed", "Conga Gap",
                                        "CongaSteerInterpSpeed"}));
    EXPECT_EQ(Child(revenge, "> Revenge Ridgeclaw")->GetChild(), nullptr);
    // An empty label finds the first blank row.
    Node* blank = Child(revenge, "");
    EXPECT_FALSE(blank->Right());
    EXPECT_FALSE(blank->Select());
}

TEST_F(DebugMenuSetupTest, TTYOutputHasALinePerChannelThatFlipsItsBit)
{
    Node* tty = Child(Child(Root(), "Show stuff"), "TTY Output");
    ASSERT_NE(tty, nullptr);
    // Comparing the counts as well catches a row that belongs to no channel, which the loop below
    // would not notice.
    ASSERT_EQ(static_cast<int>(Labels(tty).size()), NumTTYTypes());
    // With all channels off, the mask after one selection must equal the bit of that channel
    // alone.
    g_activeTTYOutputTypes = 0;
    for (int i = 0; i < NumTTYTypes(); ++i) {
        Node* line = Child(tty, GetTTYType(i)->name);
        ASSERT_NE(line, nullptr) << GetTTYType(i)->name;
        line->Select();
        EXPECT_EQ(g_activeTTYOutputTypes, GetTTYType(i)->mask) << GetTTYType(i)->name;
        // Selecting again flips the bit back, which also leaves the mask at 0 for the next
        // channel.
        line->Select();
        EXPECT_EQ(g_activeTTYOutputTypes, 0u) << GetTTYType(i)->name;
    }
}

TEST_F(DebugMenuSetupTest, SteppingPausingAndTheScreenshotPresets)
{
    GameTime::ms_bPausedUpdate = true;
    // The actions are called directly. They get no menu node because they do their work on
    // statics.
    SingleStepLogic(nullptr);
    EXPECT_TRUE(GameTime::ms_bFrameSteppingMode);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate) << "one step goes through";

    // The menu is opened first so that the preset can be seen to close it.
    DebugMenu::Show(true);
    HideStuffSoICanTakeScreenShots_FreeCam(nullptr);
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    // The single step above left stepping on, so this shows that the preset turns it off and does
    // not merely leave it alone.
    EXPECT_FALSE(GameTime::ms_bFrameSteppingMode);
    EXPECT_FALSE(DebugMenu::g_showDebugMenu);
    EXPECT_FALSE(m_display[0] || m_display[1] || m_display[2] || RaceManager::g_bShowHud);
    // Comparing the whole list shows that HUD_HIDE was sent exactly once and that nothing else
    // went to the HUD.
    EXPECT_EQ(m_posts, std::vector<uint32_t>{Hash("HUD_HIDE")});

    ReturnToGame(nullptr);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    EXPECT_TRUE(m_display[0] && m_display[1] && m_display[2] && RaceManager::g_bShowHud);
    EXPECT_EQ(m_posts.back(), Hash("HUD_SHOW"));
}

// Each navigation view turns on its own overlays of the navigation data;
// the surface views narrow the waypoints drawn to one family of kinds.
TEST_F(DebugMenuSetupTest, TheNavigationViewsShowOneOverlayEach)
{
    using Nav = Viff::NavData::Navigation;
    Node* show = Child(Root(), "Show stuff");
    // Selects a row as the user would. The assertion inside leaves only the lambda, so after an
    // unknown label the checks that follow still run and fail on their own.
    const auto choose = [&](const char* label) {
        Node* row = Child(show, label);
        ASSERT_NE(row, nullptr) << label;
        row->Select();
    };
    choose("Show AI - Surface types - audio");
    EXPECT_TRUE(Nav::ms_bRenderDebug);
    EXPECT_TRUE(Nav::ms_bRenderDebug_SurfaceFlags);
    // The audio family is bits 4, 8, 9 and 10; choosing all kinds below sets the lowest twelve
    // bits, 0xFFF.
    EXPECT_EQ(Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags, 0x710u);
    EXPECT_TRUE(RaceManager::g_bHideCircuit);
    EXPECT_FALSE(RaceManager::g_bShowCollision);
    EXPECT_EQ(m_posts.back(), Hash("HUD_SHOW"));
    choose("Show AI - Surface types - all");
    EXPECT_EQ(Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags, 0xFFFu);

    choose("Show AI - Errors");
    EXPECT_TRUE(Nav::ms_bRenderDebug_TrisDodgyOnly && Nav::ms_bRenderDebug_Errors && Nav::ms_bRenderDebug_TriEdges);
    EXPECT_FALSE(Nav::ms_bRenderDebug_SurfaceFlags || Nav::ms_bRenderDebug_RacingLine);
    choose("Show AI - Tri Mesh");
    EXPECT_TRUE(Nav::ms_bRenderDebug_TriFaces && Nav::ms_bRenderDebug_RacingLine && Nav::ms_bRenderDebug_TrackMarkers);
    EXPECT_FALSE(Nav::ms_bRenderDebug_TriEdges || Nav::ms_bRenderDebug_TrisDodgyOnly);
    // The mesh view does not write this switch, so it keeps what the view before it chose. The
    // result of a view can thus depend on the order in which views are picked.
    EXPECT_TRUE(Nav::ms_bRenderDebug_Errors) << "left as the errors view set it";

    // A collision view puts the navigation overlay away.
    choose("Show Collision Wire");
    EXPECT_FALSE(Nav::ms_bRenderDebug);
    EXPECT_TRUE(RaceManager::g_bShowCollision && RaceManager::g_bShowCollisionAsWire);
    EXPECT_FALSE(RaceManager::g_bShowCollisionDrivable);
    choose("Show Respot");
    // The respot view likewise leaves the wire switch alone, so the value is still the one from
    // the collision view.
    EXPECT_TRUE(RaceManager::g_bShowCollisionAsWire) << "left as it was";
    choose("Return back to the game");
    // These switches are static and are not all cleared by returning to the game, so they are
    // turned off by hand for the tests that follow.
    for (bool* on : {&Nav::ms_bRenderDebug_TriFaces, &Nav::ms_bRenderDebug_TriUnlinkedEdges,
                     &Nav::ms_bRenderDebug_WaypointPosition, &Nav::ms_bRenderDebug_WaypointFromLinks,
                     &Nav::ms_bRenderDebug_WayPointLinkSpan, &Nav::ms_bRenderDebug_RacingLine,
                     &Nav::ms_bRenderDebug_TrackMarkers, &Nav::ms_bRenderDebug_Errors,
                     &RaceManager::g_bShowCollisionAsWire})
        *on = false;
}

// The player's racer goes ten units in front of the free camera, at rest,
// and the game resumes behind the game camera.
TEST_F(DebugMenuSetupTest, TeleportPutsTheRacerInFrontOfTheFreeCamera)
{
    Racer racer;
    // The racer starts with a velocity and both speeds set, so the zeros checked below can only
    // come from the teleport.
    racer.m_vLinearVelocity = KoVector3(1.0f, 2.0f, 3.0f);
    racer.m_fSpeed = KoFloatInVec(4.0f);
    racer.m_fSpeedMPH = KoFloatInVec(9.0f);
    BKTCameraManager::ms_pRacers[0] = &racer;
    g_FreeCam.Reset();
    g_FreeCam.m_Position = KoVector3(0.0f, 5.0f, 0.0f);
    // The position was written directly, so the camera is marked to work out its derived values
    // again.
    g_FreeCam.m_Dirty = true;
    KoCameraManager::ms_bFreeCamActive = true;
    // The expected place rests on this direction: ten units along -z from (0, 5, 0) is (0, 5,
    // -10).
    ASSERT_NEAR(g_FreeCam.GetForwards().z, -1.0f, 1e-5f) << "looking along -z";
    GameTime::ms_bPausedUpdate = GameTime::ms_bFrameSteppingMode = true;
    DebugMenu::Show(true);

    TeleportRacer(nullptr);
    // The racer lives on this test's stack, so the static pointer is cleared as soon as the action
    // has used it.
    BKTCameraManager::ms_pRacers[0] = nullptr;
    EXPECT_NEAR(racer.m_vPosition.x, 0.0f, 1e-5f);
    EXPECT_NEAR(racer.m_vPosition.y, 5.0f, 1e-5f);
    EXPECT_NEAR(racer.m_vPosition.z, -10.0f, 1e-5f);
    EXPECT_EQ(racer.m_vLinearVelocity.GetLengthSquared().v, 0.0f);
    EXPECT_EQ(racer.m_fSpeed.v, 0.0f);
    EXPECT_EQ(racer.m_fSpeedMPH.v, 0.0f);
    EXPECT_FALSE(KoCameraManager::ms_bFreeCamActive) << "the game camera";
    EXPECT_FALSE(DebugMenu::g_showDebugMenu);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate || GameTime::ms_bFrameSteppingMode);
}

// The value-changed path: the wheel selector is kept in range and shown by
// name; "show HUD" posts the HUD's state.
TEST_F(DebugMenuSetupTest, EditsReachTheirTargetsByLabel)
{
    RacerTweaks::Value& wheel = *RacerTweaks::Find("EditWheel");
    // The node's own range of -100 to 100 is far wider than the wheel choices, so the clamping
    // seen below must come from the value-changed path.
    DebugMenuSetup::RacerEditWheel_Enum selector("Edit:", &wheel.i, -100, 100);
    for (const auto& [before, after, shown] :
         {std::tuple{-1, 0, "Edit: = All Wheels"}, std::tuple{7, 6, "Edit: = Wheel 3"},
          std::tuple{2, 2, "Edit: = Rear Wheels"}}) {
        wheel.i = before;
        // The path brings the value into 0 to 6: -1 becomes 0, 7 becomes 6, and 2 is left as it
        // is.
        DebugValueChanged(nullptr, &selector);
        EXPECT_EQ(wheel.i, after) << before;
        // The text is read from the start of the print buffer, so earlier lines must go before the
        // selector draws its own.
        KoDebugPrint::Clear();
        selector.Render(0, 0, 0xFFFFFFFF, false);
        const auto* line = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer);
        EXPECT_STREQ(line->Text(), shown) << before;
    }
    // This value is set without the value-changed path and so is not clamped. Drawing must cope
    // with it and shows the number in place of a name.
    wheel.i = 9;
    KoDebugPrint::Clear();
    selector.Render(0, 0, 0xFFFFFFFF, false);
    EXPECT_STREQ(reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer)->Text(),
                 "Edit: = Invalid 9");

    RaceManager::g_bShowHud = false;
    // The edit is identified by the hash of its label alone, so renaming a menu item without
    // changing its handler would cut the two apart.
    UpdateDebugValue(Hash("show HUD"));
    EXPECT_EQ(m_posts, std::vector<uint32_t>{Hash("HUD_HIDE")});
}

// The cheat switches reach the racer the first race camera follows, and
// entering "Cheats" takes them from it first.
TEST_F(DebugMenuSetupTest, CheatsFollowTheFollowedRacer)
{
    Racer racer;
    // Declared after the racer, the camera is destroyed before the target it points to.
    RacerCamera camera;
    camera.SetTarget(&racer);
    BKTCameraManager::ms_pRacerCameras[0] = &camera;
    // Each row gives a label, the switch it edits, the racer's field and the bit expected there.
    // The push switch lands in the invulnerability flags, the others in the cheats.
    for (const auto& [label, flag, bits, bit] :
         {std::tuple{"Low Rider", &Racer::g_bJumpCheat, &racer.m_uCheats, 1u},
          std::tuple{"Hop", &Racer::g_bHopCheat, &racer.m_uCheats, 4u},
          std::tuple{"Infinite Boost", &Racer::g_bInfiniteBoostCheat, &racer.m_uCheats, 2u},
          std::tuple{"Invulnerable Push", &Racer::g_bInvulnerablePush, &racer.m_uInvulnerabilityFlags, 0x80u}}) {
        *flag = true;
        // Setting the switch does nothing to the racer by itself; this call carries it over, both
        // when it goes on and when it goes off.
        UpdateDebugValue(Hash(label));
        EXPECT_EQ(*bits & bit, bit) << label;
        *flag = false;
        UpdateDebugValue(Hash(label));
        EXPECT_EQ(*bits & bit, 0u) << label;
    }

    // 4 | 2 is hop and infinite boost without the jump bit, while the jump switch is set to true
    // on purpose. Entering the menu has to correct all three switches from the racer.
    racer.m_uCheats = 4 | 2;
    Racer::g_bJumpCheat = true;
    // Going right enters the submenu, and that is when the switches are read from the racer.
    Child(Root(), "Cheats")->Right();
    EXPECT_FALSE(Racer::g_bJumpCheat);
    EXPECT_TRUE(Racer::g_bHopCheat);
    EXPECT_TRUE(Racer::g_bInfiniteBoostCheat);

    BKTCameraManager::ms_pRacerCameras[0] = nullptr;
    Racer::g_bJumpCheat = true;
    racer.m_uCheats = 0;
    // With no camera to follow, the edit must return without touching a racer.
    UpdateDebugValue(Hash("Low Rider"));
    EXPECT_EQ(racer.m_uCheats, 0u) << "no followed racer";
    // The switches are static and would otherwise carry over into the next test.
    Racer::g_bJumpCheat = Racer::g_bHopCheat = Racer::g_bInfiniteBoostCheat = false;
}

// Profiles linked into the manager's lists as loading links them, named
// by `prefix` and their index; the lists are emptied again at the end.
template <class Profile, size_t N>
void Link(Profile (&profiles)[N], Profile*& list, const char* prefix)
{
    for (size_t i = 0; i < N; ++i) {
        std::snprintf(profiles[i].m_szName, sizeof profiles[i].m_szName, "%s%zu", prefix, i);
        // The name is cut to fit its buffer, and the last profile ends the chain with null. Three
        // profiles with prefix "b" become b0, b1 and b2, linked in that order.
        profiles[i].m_pNext = i + 1 < N ? &profiles[i + 1] : nullptr;
    }
    list = N > 0 ? profiles : nullptr;
}

TEST_F(DebugMenuSetupTest, TheAIMenuListsEveryProfileAndEditsItInPlace)
{
    AIProfile_Behaviour behaviour[3];
    AIProfile_General general[2];
    AIProfile_Aggression aggression[4];
    AIProfile_Handling handling[1];
    Link(behaviour, AIProfileManager::ms_pBehaviors, "b");
    Link(general, AIProfileManager::ms_pGeneral, "g");
    Link(aggression, AIProfileManager::ms_pAggression, "a");
    Link(handling, AIProfileManager::ms_pHandling, "h");
    // The fixture built its menu while these lists were empty. Profiles are read only while the
    // menu is set up, so it has to be built again to contain them.
    DebugMenu::Destroy();
    DebugMenuSetup::SetupDebugMenu();
    // The nodes now hold pointers to the profiles' fields, so the lists are no longer needed. They
    // are emptied at once because the profiles live on this test's stack and must not stay
    // reachable from statics.
    AIProfileManager::ms_pBehaviors = nullptr;
    AIProfileManager::ms_pGeneral = nullptr;
    AIProfileManager::ms_pAggression = nullptr;
    AIProfileManager::ms_pHandling = nullptr;

    Node* ai = Child(Root(), "AI");
    EXPECT_EQ(Labels(ai), (std::vector<std::string>{"AI View", "Debug info", "Tools", "Speed editor",
                                                    "Profiles - Behaviour", "Profiles - General",
                                                    "Profiles - Aggression", "Profiles - Handling"}));
    EXPECT_EQ(Labels(Child(ai, "Profiles - Behaviour")), (std::vector<std::string>{"b0", "b1", "b2"}));
    EXPECT_EQ(Labels(Child(ai, "Profiles - General")), (std::vector<std::string>{"g0", "g1"}));
    EXPECT_EQ(Labels(Child(ai, "Profiles - Aggression")), (std::vector<std::string>{"a0", "a1", "a2", "a3"}));
    EXPECT_EQ(Labels(Child(ai, "Profiles - Handling")), (std::vector<std::string>{"h0"}));

    // "Relative To" of the second behaviour profile edits that profile,
    // from -2 to 8.
    auto* relative = static_cast<DebugMenu::DebugMenuNode_Int*>(
        Child(Child(Child(Child(ai, "Profiles - Behaviour"), "b1"), "Pack"), "Relative To"));
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->m_pValue, &behaviour[1].m_iRelativeTo);
    // The range from -2 to 8 spans ten steps. Twelve presses in each direction go past the end and
    // show that the value stops there.
    for (int i = 0; i < 12; ++i)
        relative->Up(false, false);
    EXPECT_EQ(behaviour[1].m_iRelativeTo, 8);
    for (int i = 0; i < 12; ++i)
        relative->Down(false, false);
    EXPECT_EQ(behaviour[1].m_iRelativeTo, -2);

    // Every general profile edits the same boost tweak.
    const auto boost = [&](const char* profile) {
        return static_cast<DebugMenu::DebugMenuNode_Float*>(
                   Child(Child(Child(Child(ai, "Profiles - General"), profile), "General control"), "Boost Multiplier"))
            ->m_pValue;
    };
    // The addresses are compared, not the values: the two rows edit one shared float, so a change
    // made under one profile shows under the other.
    EXPECT_EQ(boost("g0"), boost("g1"));

    // Manual Rocket is six submenus below Weapons; Revenge sits beside it.
    Node* menu = Child(Child(Child(ai, "Profiles - Aggression"), "a3"), "Weapons");
    // Each submenu hangs inside the one before it, so the walk goes one level deeper with every
    // name and does not look among siblings.
    for (const char* level : {"Bullits", "Rockets", "Mines", "Grenades", "Super Horn", "Manual Rocket"}) {
        menu = Child(menu, level);
        ASSERT_NE(menu, nullptr) << level;
    }
    EXPECT_NE(Child(menu, "Tgt Req Max"), nullptr);
    // This one is a child of the profile itself, next to "Weapons", and not part of the nested
    // chain.
    EXPECT_NE(Child(Child(Child(ai, "Profiles - Aggression"), "a3"), "Revenge"), nullptr);

    // "G" only stores the scale; "Update G" applies it.
    const float gravity = CollidableBody::s_fGravityScalePerFrame.v;
    const float scale = CollidableBody::s_fGravityScale;
    // If gravity were zero, doubling the scale would change nothing and the check after "Update G"
    // would prove nothing.
    ASSERT_NE(gravity, 0.0f);
    CollidableBody::s_fGravityScale = scale * 2.0f;
    EXPECT_FLOAT_EQ(CollidableBody::s_fGravityScalePerFrame.v, gravity);
    Child(Child(ai, "Tools"), "Update G")->Select();
    // The per-frame value follows the scale in proportion, so twice the scale gives twice the
    // gravity.
    EXPECT_FLOAT_EQ(CollidableBody::s_fGravityScalePerFrame.v, gravity * 2.0f);
    // Gravity is static; this puts the scale and the per-frame value back together.
    CollidableBody::SetGravity(scale);
}

TEST_F(DebugMenuSetupTest, EngineValuesKeepTheirRanges)
{
    Node* engine = Child(Root(), "Engine");
    auto* rev = static_cast<DebugMenu::DebugMenuNode_Float*>(Child(engine, "Rev Ratio"));
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->m_pValue, &RacerTweaks::Find("Rev Ratio")->f);
    *rev->m_pValue = -0.2f;
    // Five steps up from -0.2 would pass the upper limit, so the value stops at -0.1 and stays
    // below zero.
    for (int i = 0; i < 5; ++i)
        rev->Up(false, false);
    EXPECT_FLOAT_EQ(*rev->m_pValue, -0.1f);
    *rev->m_pValue = -31.9f;
    // From -31.9 the lower limit of -32 is only 0.1 away, so the presses end there.
    for (int i = 0; i < 5; ++i)
        rev->Down(false, false);
    EXPECT_FLOAT_EQ(*rev->m_pValue, -32.0f);
    EXPECT_EQ(Labels(engine).size(), 35u) << "Calc Performance and 34 tweaks";
}

TEST_F(DebugMenuSetupTest, TweakMenusLoadOnEntryAndPushTheirLabels)
{
    TweakRace race;
    race.setup.m_fMass = KoFloatInVec(800.0f);
    Node* tune = Child(Root(), "Tune");
    // Entering the menu loads the tweaks from the local racer, which is why the mass reads 800
    // without having been set in the tweak.
    tune->Right();
    auto* mass = static_cast<DebugMenu::DebugMenuNode_Float*>(Child(tune, "Mass"));
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(*mass->m_pValue, 800.0f) << "the local racer's value";
    mass->Up(false, false);
    // One press adds 50 and reaches the racer without leaving the menu or confirming.
    EXPECT_EQ(race.setup.m_fMass.v, 850.0f) << "pushed at once";

    // The decay item's label differs from its tweak; its edit still reaches
    // the racer.
    auto* decay = static_cast<DebugMenu::DebugMenuNode_Float*>(Child(Child(Root(), "Flight"), "AirBrakeDecayTime"));
    ASSERT_NE(decay, nullptr);
    *decay->m_pValue = 0.5f;
    decay->Up(false, false);
    // One step adds 0.01 to the 0.5 written above. The racer's field gets the sum, so the label
    // was matched to the right tweak.
    EXPECT_FLOAT_EQ(race.setup.m_FlightParams.fAirBrakeDecay.v, 0.51f);

    // A "_Mini" edit is overwritten at the next entry; a bar edit is kept.
    Node* boost = Child(Root(), "Boost");
    race.setup.m_EngineParams.fBoost_BaseTimeLength_Mini = KoFloatInVec(2.0f);
    *static_cast<DebugMenu::DebugMenuNode_Float*>(Child(boost, "Boost_BaseTimeLength_Mini"))->m_pValue = 9.0f;
    *static_cast<DebugMenu::DebugMenuNode_Float*>(Child(boost, "Boost_Bar_PostBoostDelayTime"))->m_pValue = 3.0f;
    // Any tweak menu will do: entering "Drifting" also reloads the boost values. The unpushed 9
    // gives way to the racer's 2, while the bar value keeps its edited 3.
    Child(Root(), "Drifting")->Right();
    EXPECT_EQ(RacerTweaks::Find("Boost_BaseTimeLength_Mini")->f, 2.0f);
    EXPECT_EQ(RacerTweaks::Find("Boost_Bar_PostBoostDelayTime")->f, 3.0f);
}

TEST_F(DebugMenuSetupTest, TheWheelSelectorStaysWithinItsSevenChoices)
{
    Node* wheels = Child(Root(), "Wheels");
    const std::vector<std::string> labels = Labels(wheels);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], "Calc Performance");
    EXPECT_EQ(labels[1], "Edit:");
    auto* selector = static_cast<DebugMenu::DebugMenuNode_Int*>(Child(wheels, "Edit:"));
    // The row edits the "EditWheel" tweak itself, so the choice is shared with whatever else reads
    // that tweak.
    EXPECT_EQ(selector->m_pValue, &RacerTweaks::Find("EditWheel")->i);
    // Nine presses are more than the six steps between the first and the last choice, so the value
    // must stop at 6, and on the way back at 0.
    for (int i = 0; i < 9; ++i)
        selector->Up(false, false);
    EXPECT_EQ(*selector->m_pValue, 6);
    for (int i = 0; i < 9; ++i)
        selector->Down(false, false);
    EXPECT_EQ(*selector->m_pValue, 0);
}

TEST_F(DebugMenuSetupTest, TheCameraEffectsSubtreeComesAndGoes)
{
    EXPECT_FALSE(DebugMenuSetup::Exists("Camera Effects"));
    // A null name is allowed and matches nothing.
    EXPECT_FALSE(DebugMenuSetup::Exists(nullptr));
    const std::vector<std::string> before = Labels(Root());
    DebugMenuSetup::RemoveMenuTree("Camera Effects");
    EXPECT_EQ(Labels(Root()), before) << "removing a missing tree changes nothing";

    RacerCamera camera;
    DebugMenuSetup::CameraEffectsMenu(camera, true);
    EXPECT_TRUE(DebugMenuSetup::Exists("Camera Effects"));
    // Asking again while the tree is up must not add a second one, so the root is longer by one
    // entry only.
    DebugMenuSetup::CameraEffectsMenu(camera, true);
    EXPECT_EQ(Labels(Root()).size(), before.size() + 1) << "put up once however often asked";
    DebugMenuSetup::CameraEffectsMenu(camera, false);
    EXPECT_FALSE(DebugMenuSetup::Exists("Camera Effects"));
    // Taking the tree away leaves the other entries in their old order, with no gap in the chain.
    EXPECT_EQ(Labels(Root()), before);
}

// One submenu per effect of the first race camera, each with waves 0 and
// 2; the special effect type shows only the start of its waves and the
// envelope's end.
TEST_F(DebugMenuSetupTest, CameraEffectsShowTheirWaves)
{
    RacerCamera camera;
    camera.m_pWobblerEffects = new RacerCameraEffect[2];
    camera.m_uNumWobblerEffects = 2;
    camera.m_pWobblerEffects[0].m_szName = "Bump";
    camera.m_pWobblerEffects[1].m_szName = "Quake";
    camera.m_pWobblerEffects[1].m_Type = 0x608AB89A;
    // The menu is built from the camera in the first slot, so that slot has to be filled before
    // the call.
    BKTCameraManager::ms_pRacerCameras[0] = &camera;
    DebugMenuSetup::AddMenu_Wobble("Camera Effects");
    // The nodes already point into the effects, so the slot can be cleared before the checks run.
    BKTCameraManager::ms_pRacerCameras[0] = nullptr;

    Node* effects = Child(Root(), "Camera Effects");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(Labels(effects), (std::vector<std::string>{"Bump", "Quake"}));
    EXPECT_EQ(Labels(Child(effects, "Bump")), (std::vector<std::string>{"Wave 0", "Wave 2"}));
    EXPECT_EQ(Labels(Child(Child(effects, "Bump"), "Wave 2")),
              (std::vector<std::string>{"Enable", "Frequency", "Magnitude", "Octaves", "Phase", "Frequency Persist",
                                        "Magnitude Persist", "ADSR - Attack", "ADSR - Decay", "ADSR - Sustain",
                                        "ADSR - Release", "ADSR - Sustain level"}));
    Node* quake = Child(Child(effects, "Quake"), "Wave 0");
    EXPECT_EQ(Labels(quake), (std::vector<std::string>{"Enable", "Frequency", "Magnitude", "Octaves", "ADSR - Sustain",
                                                       "ADSR - Release"}));
    auto* sustain = static_cast<DebugMenu::DebugMenuNode_Float*>(Child(quake, "ADSR - Sustain"));
    // The row edits the live envelope of the second effect, so a change is felt by the camera
    // without a separate apply step.
    EXPECT_EQ(sustain->m_pValue, &camera.m_pWobblerEffects[1].m_wave[0].m_ADSREnvelope.m_sustain);
    EXPECT_FLOAT_EQ(sustain->m_minValue, -0.1f);
    // The rows point into effects of a camera on this test's stack, so the subtree must go before
    // the camera does.
    DebugMenuSetup::RemoveMenuTree("Camera Effects");
}

// The shadow colour is read from and written to the "Default" group's
// shadow light, the fourth lane written as 0; without that group the
// current group is kept.
TEST_F(DebugMenuSetupTest, TheShadowColourGoesThroughTheDefaultGroup)
{
    KoLightGroup* other = KoLightManager::AddLightGroup(Hash("Other"));
    // Another group is made current first, so that a lookup of "Default" that fails can be seen to
    // leave the choice alone.
    KoLightManager::SetCurrentLightGroup(other);
    // A value that no light here supplied yet marks the colour, so an unwanted write would be
    // noticed.
    g_shadowColour[0] = 0.5f;
    GetCurrentShadowColour(nullptr);
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), other) << "no Default group";
    EXPECT_FLOAT_EQ(g_shadowColour[0], 0.5f);

    KoLightData light{};
    // The fourth lane starts at 1 so that the 0 written later can be told from an untouched lane.
    light.m_ShadowColour = {0.25f, 0.5f, 0.75f, 1.0f};
    KoLightGroup* group = KoLightManager::AddLightGroup(Hash("Default"));
    // The group has to say that it has a shadow light, and the light itself sits in slot 0.
    group->m_bHasShadowLight = true;
    group->m_Lights[0].m_pLight = &light;
    GetCurrentShadowColour(nullptr);
    // Reading the colour also makes "Default" the current group, a side effect that callers should
    // expect.
    EXPECT_EQ(KoLightManager::GetCurrentLightGroup(), group);
    EXPECT_FLOAT_EQ(g_shadowColour[1], 0.5f);
    EXPECT_FLOAT_EQ(g_shadowColour[2], 0.75f);
    // The negative value must arrive as it is: the colour is not clamped at zero on its way to the
    // light.
    g_shadowColour[0] = -0.5f;
    EXPECT_FLOAT_EQ(light.m_ShadowColour.x, 0.25f) << "not until it is set";
    SetNewShadowColour(nullptr);
    EXPECT_FLOAT_EQ(light.m_ShadowColour.x, -0.5f);
    EXPECT_FLOAT_EQ(light.m_ShadowColour.w, 0.0f);

    // The light is a local variable, so the group lets go of it before it is removed.
    group->m_Lights[0].m_pLight = nullptr;
    // No group may stay current while the two are being removed, or the manager would keep a
    // pointer to one that is gone.
    KoLightManager::SetCurrentLightGroup(nullptr);
    KoLightManager::RemoveLightGroup(Hash("Default"));
    KoLightManager::RemoveLightGroup(Hash("Other"));
    g_shadowColour[0] = g_shadowColour[1] = g_shadowColour[2] = 0.0f;
}

} // namespace
