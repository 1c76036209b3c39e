// The AI windows: shown from their boxes, the tool buttons, the
// state-machine viewer, the profile windows and the speed editor's radio
// boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../framework/RecordingState.h"
#include "DebugWindowsFixture.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "racer/Racer.h"
#include "control/Control.h"
#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "framework/GameTime.h"
#include "framework/StateMachine.h"
#include "track/nav/NavData.h"

namespace {

constexpr int32_t kAiOptions = 32932;
const int32_t kAiWindows[] = {32932, 32940, 32941, 33119, 32959, 32942, 33262, 33281, 32970, 32943, 32944, 32945, 32946};

std::string TextOf(int32_t window, int32_t id)
{
    UIWidget* widget = g_pUI->FindWidget(window);
    UIWidget* child = widget != nullptr ? static_cast<UIWindow*>(widget)->FindChild(id) : nullptr;
    return child != nullptr && child->m_kind == UIWidgetKind::StaticText
               ? static_cast<UIStaticText*>(child)->GetText()
               : "(none)";
}

UICheckbox* Box(int32_t window, int32_t id)
{
    UIWidget* child = static_cast<UIWindow*>(g_pUI->FindWidget(window))->FindChild(id);
    return child != nullptr && child->m_kind == UIWidgetKind::Checkbox ? static_cast<UICheckbox*>(child) : nullptr;
}

class AIWindowsTest : public DebugWindowsTest {
protected:
    ~AIWindowsTest() override
    {
        g_bAIOptionsVisible = g_bStateMachineViewVisible = g_bAIToolsVisible = false;
        s_pViewSM = nullptr;
    }

    static void Click(int32_t window, int32_t id)
    {
        UIWidget* child = static_cast<UIWindow*>(g_pUI->FindWidget(window))->FindChild(id);
        ASSERT_NE(child, nullptr) << id;
        auto* box = child->m_kind == UIWidgetKind::Checkbox ? static_cast<UICheckbox*>(child) : nullptr;
        if (box != nullptr) {
            *box->m_pIsChecked = !*box->m_pIsChecked;
            box->m_pToggledCallback(box->m_pToggledCallbackContext, box);
        } else {
            DebugMenuSetup::AIOptionsGenericCallback(nullptr, child);
        }
    }
};

TEST_F(AIWindowsTest, TheHubShowsAloneAndACloseBoxUnticksItsOpener)
{
    for (int32_t id : kAiWindows) {
        ASSERT_NE(g_pUI->FindWidget(id), nullptr) << id;
        EXPECT_FALSE(g_pUI->FindWidget(id)->m_bVisible) << id;
    }
    Click(debug_windows::kMainWindow, debug_windows::kShowAIOptionsId);
    for (int32_t id : kAiWindows)
        EXPECT_EQ(g_pUI->FindWidget(id)->m_bVisible, id == kAiOptions) << id;

    Click(kAiOptions, 32935);
    EXPECT_TRUE(g_pUI->FindWidget(32942)->m_bVisible);
    // The tools window's close box edits the opener's flag.
    UICheckbox* close = Box(32942, 32935);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->m_pIsChecked, Box(kAiOptions, 32935)->m_pIsChecked);
    Click(32942, 32935);
    EXPECT_FALSE(g_pUI->FindWidget(32942)->m_bVisible);
    EXPECT_FALSE(*Box(kAiOptions, 32935)->m_pIsChecked);
}

// The debug info's "Show racer status" opens the status window with the
// controllers' status switch; the calculator's box also shows the 3D line,
// and its fields edit the relaxation tool's settings within their ranges.
TEST_F(AIWindowsTest, TheStatusWindowAndTheCalculatorOpenFromTheirBoxes)
{
    using Nav = Viff::NavData::Navigation;
    Click(32941, 33120);
    EXPECT_TRUE(Control::ms_bDebugRender_Status);
    EXPECT_TRUE(g_pUI->FindWidget(33119)->m_bVisible);
    // Shown, it tells of the racer the first view follows.
    {
        Racer racer;
        racer.m_uRacerID = 3;
        RacerCamera camera;
        camera.SetTarget(&racer);
        BKTCameraManager::ms_pRacerCameras[0] = &camera;
        DebugMenuSetup::RacerStatusView_UpdateUI();
        BKTCameraManager::ms_pRacerCameras[0] = nullptr;
        camera.SetTarget(nullptr);
        EXPECT_EQ(TextOf(33119, 33138), "RacerID: 3");
        EXPECT_EQ(TextOf(33119, 33146), "z: 0.00");
    }
    Click(33119, 33120); // its own close box
    EXPECT_FALSE(Control::ms_bDebugRender_Status);
    EXPECT_FALSE(g_pUI->FindWidget(33119)->m_bVisible);

    Click(kAiOptions, 32958);
    EXPECT_TRUE(g_pUI->FindWidget(32959)->m_bVisible);
    EXPECT_TRUE(Nav::ms_bRenderDebug_3DRacingLine);
    for (int32_t command : {32960, 32961, 32962})
        Click(32959, command); // no navigation loaded: nothing to run
    UIWidget* range = static_cast<UIWindow*>(g_pUI->FindWidget(32959))->FindChild(32968);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->m_kind, UIWidgetKind::IntegerEditbox);
    Click(32959, 32958);
    EXPECT_FALSE(Nav::ms_bRenderDebug_3DRacingLine);
    EXPECT_FALSE(g_pUI->FindWidget(32959)->m_bVisible);

    // Every debug-info box is bound to a switch.
    UIWindow* info = static_cast<UIWindow*>(g_pUI->FindWidget(32941));
    int boxes = 0;
    for (UIWidget* child : info->m_children)
        if (child->m_kind == UIWidgetKind::Checkbox) {
            ++boxes;
            EXPECT_NE(static_cast<UICheckbox*>(child)->m_pIsChecked, nullptr);
        }
    EXPECT_EQ(boxes, 20) << "the close box and nineteen switches";
}

TEST_F(AIWindowsTest, ToolButtonsPauseStepAndLookOnlyAtWaypointsThatExist)
{
    UIWindow* tools = static_cast<UIWindow*>(g_pUI->FindWidget(32942));
    GameTime::ms_bSystemPause = true;
    GameTime::ms_bPausedUpdate = true;
    AIToolsWindowGenericCallback(nullptr, tools->FindChild(32949));
    EXPECT_FALSE(GameTime::ms_bPausedUpdate) << "under the system pause: cleared";
    GameTime::ms_bSystemPause = false;
    AIToolsWindowGenericCallback(nullptr, tools->FindChild(32949));
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    AIToolsWindowGenericCallback(nullptr, tools->FindChild(32950));
    EXPECT_TRUE(GameTime::ms_bFrameSteppingMode);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);

    // No track, no followed racer: "Look at" and the racer buttons do nothing.
    const bool freeCam = KoCameraManager::ms_bFreeCamActive;
    UIWindow* position = static_cast<UIWindow*>(g_pUI->FindWidget(debug_windows::kPositionWindow));
    AIToolsWindowGenericCallback(nullptr, position->FindChild(32907));
    EXPECT_EQ(KoCameraManager::ms_bFreeCamActive, freeCam);
    for (int32_t id : {32947, 32952, 32953, 32954})
        AIToolsWindowGenericCallback(nullptr, tools->FindChild(id));
}

TEST_F(AIWindowsTest, TheViewerCyclesThroughTheMachinesAndShowsTheStack)
{
    // The test's machines alone on the list while it runs.
    StateMachine* const others = StateMachine::ms_pStateMachines;
    StateMachine::ms_pStateMachines = nullptr;
    {
        RecordingStates registered{STATE_Idle, STATE_Loading, STATE_Racing};
        // Made in reverse so the list reads A, B, C.
        StateMachine c("C"), b("B");
        auto* a = new StateMachine("A");
        for (StateID id : {STATE_Idle, STATE_Loading, STATE_Racing}) {
            if (a->m_pStack == nullptr)
                a->ReqGoto(id);
            else
                a->m_pStack->GosubState(id);
            a->ProcessStateChanges();
        }
        Click(kAiOptions, 33280); // ticking the viewer selects the first machine
        EXPECT_EQ(s_pViewSM, a);
        EXPECT_EQ(TextOf(33281, 33282), "A");
        EXPECT_EQ(TextOf(33281, 33289), "Stack Size:  3");
        // Row i shows the state n - 1 - i places below the top: the first state
        // in row 0.
        EXPECT_EQ(TextOf(33281, 33307), "State_Idle");
        EXPECT_EQ(TextOf(33281, 33309), "State_Racing");
        for (int32_t row = 3; row < 8; ++row)
            EXPECT_EQ(TextOf(33281, 33307 + row), "-") << row;
        EXPECT_EQ(Box(33281, 33285)->m_pIsChecked, &a->m_bTrace);

        Click(33281, 33283);
        EXPECT_EQ(s_pViewSM, &c) << "\"<<\" from the first wraps to the last";
        Click(33281, 33284);
        EXPECT_EQ(s_pViewSM, a);

        delete a;
        DebugMenuSetup::StateMachineView_UpdateUI();
        EXPECT_EQ(s_pViewSM, nullptr);
        EXPECT_EQ(TextOf(33281, 33282), "No state machines");
        EXPECT_EQ(TextOf(33281, 33307), "-");
        EXPECT_EQ(Box(33281, 33285)->m_pIsChecked, nullptr);
        b.Flush();
        c.Flush();
    }
    StateMachine::ms_pStateMachines = others;
}

TEST_F(AIWindowsTest, TheSpeedEditorsModesAreRadioBoxes)
{
    using Nav = Viff::NavData::Navigation;
    EXPECT_TRUE(Nav::ms_bEditRacingLineMode_Smoothed);
    EXPECT_TRUE(Nav::ms_bEditRacingLineSelection_Point);
    Click(33262, 33268); // Clamped
    Click(33262, 33268); // again: stays ticked
    EXPECT_TRUE(Nav::ms_bEditRacingLineMode_Clamped);
    EXPECT_FALSE(Nav::ms_bEditRacingLineMode_Smoothed || Nav::ms_bEditRacingLineMode_Linear);
    Click(33262, 33269); // Area
    EXPECT_FALSE(Nav::ms_bEditRacingLineSelection_Point);
    // With a track the refresh names the line and derives the enums.
    Nav nav{};
    nav.m_uiRacingLines = 3;
    Nav::s_pNavigation = &nav;
    Nav::ms_iEditRacingLine = 2;
    DebugMenuSetup::AINavSpeedEditor_UpdateUI();
    EXPECT_EQ(TextOf(33262, 33265), "Racing line 3 of 3");
    EXPECT_EQ(Nav::ms_eEditRacingLineMode, Nav::EDITMODE_CLAMPED);
    EXPECT_EQ(Nav::ms_eEditRacingLineSelection, Nav::EDITMODE_SELECT_RANGE);
    // Ticking the editor on shows the window and the link spans; off hides
    // the window alone.
    const bool spans = Nav::ms_bRenderDebug_WayPointLinkSpan;
    Click(kAiOptions, 33261);
    EXPECT_TRUE(g_pUI->FindWidget(33262)->m_bVisible);
    Click(kAiOptions, 33261);
    EXPECT_FALSE(g_pUI->FindWidget(33262)->m_bVisible);
    EXPECT_TRUE(Nav::ms_bRenderDebug_WayPointLinkSpan);
    Nav::ms_bRenderDebug_WayPointLinkSpan = spans;

    Click(33262, 33266);
    Click(33262, 33270);
    EXPECT_TRUE(Nav::ms_bEditRacingLineMode_Smoothed && Nav::ms_bEditRacingLineSelection_Point);
    EXPECT_EQ(Nav::ms_eEditRacingLineMode, Nav::EDITMODE_SMOOTHED);
    Nav::s_pNavigation = nullptr;
    Nav::ms_iEditRacingLine = 0;
}

// Three behaviour profiles and one general one, listed before the windows
// are built; no aggression or handling profile.
struct Profiles {
    Profiles()
    {
        std::snprintf(a.m_szName, sizeof a.m_szName, "A");
        std::snprintf(b.m_szName, sizeof b.m_szName, "B");
        std::snprintf(c.m_szName, sizeof c.m_szName, "C");
        std::snprintf(general.m_szName, sizeof general.m_szName, "Only");
        a.m_pNext = &b;
        b.m_pNext = &c;
        AIProfileManager::ms_pBehaviors = &a;
        AIProfileManager::ms_pGeneral = &general;
    }
    ~Profiles() { AIProfileManager::ms_pBehaviors = nullptr, AIProfileManager::ms_pGeneral = nullptr; }
    AIProfile_Behaviour a, b, c;
    AIProfile_General general;
};

TEST(ProfileWindows, StepAndWrapAndShowTheShownProfilesValues)
{
    Profiles profiles;
    ASSERT_EQ(AIProfileManager::ms_pAggression, nullptr);
    ASSERT_EQ(AIProfileManager::ms_pHandling, nullptr);
    g_pUI = new KoGui();
    g_pUI->Initialize(true);
    DebugMenuSetup::SetupAIUI();
    const auto field = [](int32_t window, int32_t id) {
        return static_cast<UIFloatEditbox*>(static_cast<UIWindow*>(g_pUI->FindWidget(window))->FindChild(id));
    };
    const auto press = [](int32_t window, int32_t id) {
        AIProfile_ChangeProfileCallback(nullptr, static_cast<UIWindow*>(g_pUI->FindWidget(window))->FindChild(id));
    };
    EXPECT_EQ(TextOf(32943, 33159), "A");
    EXPECT_EQ(field(32943, 33173)->m_pValue, &profiles.a.m_fMaxCatchup);
    press(32943, 33157);
    EXPECT_EQ(TextOf(32943, 33159), "C");
    EXPECT_EQ(field(32943, 33173)->m_pValue, &profiles.c.m_fMaxCatchup);
    press(32943, 33158);
    EXPECT_EQ(TextOf(32943, 33159), "A");
    // One profile: both buttons keep it.
    press(32944, 33184);
    press(32944, 33185);
    EXPECT_EQ(g_iProfileGeneralIdx, 0);
    EXPECT_EQ(TextOf(32944, 33186), "Only");
    EXPECT_EQ(field(32944, 33196)->m_lowerBound, -500.0f);
    // No aggression profile: the window holds its close box alone.
    EXPECT_EQ(static_cast<UIWindow*>(g_pUI->FindWidget(32945))->m_children.size(), 1u);
    // An index past the list: the error text, the fields left bound.
    g_iProfileBehaviourIdx = 7;
    AIProfileBehaviour_UpdateValues();
    EXPECT_EQ(TextOf(32943, 33159), "Error - Null behavior ptr");
    EXPECT_EQ(field(32943, 33173)->m_pValue, &profiles.a.m_fMaxCatchup);
    g_iProfileBehaviourIdx = 0;
    DeleteDesktop(g_pUI);
}

} // namespace
