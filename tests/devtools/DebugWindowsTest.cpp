// The debug windows built at start-up: which show, what their check boxes
// and buttons reach, and the view presets.
#include "devtools/windows/DebugWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DebugWindowsFixture.h"
#include "TweakRace.h"
#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/EffectsDebugSwitches.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "race/BKTHost.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "racer/Racer.h"
#include "racer/RacerTweaks.h"
#include "track/nav/NavData.h"
#include "track/triggers/TriggerManager.h"

namespace {

TEST_F(DebugWindowsTest, OnlyTheMainWindowAndTheSimpleWindowShowAtStartUp)
{
    // Comparing the two booleans checks both directions at once: the main window must be visible
    // and every other desktop widget must not be.
    for (const UIWidget* widget : g_pUI->Desktop())
        EXPECT_EQ(widget->m_bVisible, widget->m_controlHandle == debug_windows::kMainWindow)
            << widget->m_controlHandle;
    for (int32_t id : {debug_windows::kCheatsWindow, debug_windows::kShowStuffWindow, debug_windows::kPositionWindow})
        EXPECT_NE(Window(g_pUI, id), nullptr) << id;
    UIWindow* simple = Window(g_pSimpleUI, debug_windows::kSimpleWindow);
    ASSERT_NE(simple, nullptr);
    EXPECT_TRUE(simple->m_bVisible);

    // The main window ends 16 pixels below its last row (a button sits
    // 2 pixels down its row), not at its first height of 400.
    UIWindow* main = Window(g_pUI, debug_windows::kMainWindow);
    // Finds the lowest bottom edge among the children, whatever order they were added in.
    int32_t bottom = 0;
    for (const UIWidget* child : main->m_children)
        bottom = std::max(bottom, child->m_rect.y + child->m_rect.height);
    EXPECT_NEAR(main->m_rect.height, bottom + 16, 2);
}

// The racer is found through the first camera slot and its target, and the hop flag becomes the
// value 4 in that racer's m_uCheats.
TEST_F(DebugWindowsTest, HopReachesTheFollowedRacerOnly)
{
    Racer racer;
    RacerCamera camera;
    camera.SetTarget(&racer);
    BKTCameraManager::ms_pRacerCameras[0] = &camera;
    // The click runs the callback alone, so the test sets the flag that the box would have
    // changed.
    Racer::g_bHopCheat = true;
    Click(debug_windows::kCheatsWindow, 32809, CheatsMenuCallback);
    EXPECT_EQ(racer.m_uCheats, 4u);
    Racer::g_bHopCheat = false;
    Click(debug_windows::kCheatsWindow, 32809, CheatsMenuCallback);
    EXPECT_EQ(racer.m_uCheats, 0u);

    // With the slot emptied the flag is on but m_uCheats stays 0, as the last click left it.
    BKTCameraManager::ms_pRacerCameras[0] = nullptr;
    Racer::g_bHopCheat = true;
    Click(debug_windows::kCheatsWindow, 32809, CheatsMenuCallback);
    EXPECT_EQ(racer.m_uCheats, 0u) << "nobody followed: nothing changes";
}

TEST_F(DebugWindowsTest, TheWatermarkBoxReappliesThePositionWindow)
{
    UIWindow* position = Window(g_pUI, debug_windows::kPositionWindow);
    // Puts another window in front first, so that finding the position window at the front
    // afterwards proves the callback applied it again.
    g_pUI->BringToFront(Window(g_pUI, debug_windows::kMainWindow));
    g_bShowWatermark = false;
    MainOptionsGenericCallback(nullptr, Window(g_pSimpleUI, debug_windows::kSimpleWindow)->FindChild(32901));
    EXPECT_EQ(g_pUI->Desktop().front(), position);
    EXPECT_FALSE(position->m_bVisible) << "it follows the position flag, not the watermark";

    // Now the flag itself is on, and the same callback both shows and enables the window.
    g_bShowPosition = true;
    Click(debug_windows::kMainWindow, debug_windows::kShowPositionId, MainOptionsGenericCallback);
    EXPECT_TRUE(position->m_bVisible);
    EXPECT_TRUE(position->m_bEnabled);
}

TEST_F(DebugWindowsTest, ScreenshotPresetHidesEverythingAndReturnRestores)
{
    // The preset must change three separate things: the game's pause, the HUD flag and the display
    // switches that the hooks point at.
    Click(debug_windows::kShowStuffWindow, 32927, ShowStuffWindowGenericCallback);
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    EXPECT_FALSE(RaceManager::g_bShowHud);
    EXPECT_FALSE(m_display[0] || m_display[1] || m_display[2]);

    Click(debug_windows::kShowStuffWindow, 32930, ShowStuffWindowGenericCallback);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    EXPECT_TRUE(RaceManager::g_bShowHud);
    EXPECT_TRUE(m_display[0] && m_display[1] && m_display[2]);
    // Comparing the whole list also checks the order and that each preset posted once: one hide,
    // then one show.
    EXPECT_EQ(m_posts, (std::vector<uint32_t>{Hash("HUD_HIDE"), Hash("HUD_SHOW")}));
}

TEST_F(DebugWindowsTest, TrackPresetsSetTheirOwnSwitchesOnly)
{
    // The presets are pressed one after another without a reset between them, so each must also
    // clear what the one before it set, such as the hidden circuit.
    Click(debug_windows::kShowStuffWindow, 32920, ShowStuffWindowGenericCallback);
    EXPECT_TRUE(RaceManager::g_bShowCollision);
    EXPECT_TRUE(RaceManager::g_bHideCircuit);
    Click(debug_windows::kShowStuffWindow, 32922, ShowStuffWindowGenericCallback);
    EXPECT_FALSE(RaceManager::g_bShowCollision);
    EXPECT_TRUE(RaceManager::g_bShowRespot);
    EXPECT_FALSE(RaceManager::g_bHideCircuit);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate) << "only the screenshot presets pause";

    // The wire flag follows another rule than the rest: 32921 sets it, 32922 leaves it as it was
    // and 32920 clears it.
    Click(debug_windows::kShowStuffWindow, 32921, ShowStuffWindowGenericCallback);
    EXPECT_TRUE(RaceManager::g_bShowCollisionAsWire);
    Click(debug_windows::kShowStuffWindow, 32922, ShowStuffWindowGenericCallback);
    EXPECT_TRUE(RaceManager::g_bShowCollisionAsWire) << "the respot view leaves it";
    Click(debug_windows::kShowStuffWindow, 32920, ShowStuffWindowGenericCallback);
    EXPECT_FALSE(RaceManager::g_bShowCollisionAsWire);

    // The navigation buttons run the menu's navigation views.
    Click(debug_windows::kShowStuffWindow, 32917, ShowStuffWindowGenericCallback);
    EXPECT_EQ(Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags, 0x710u);
    EXPECT_TRUE(Viff::NavData::Navigation::ms_bRenderDebug);
    // A second navigation view is pressed on top of the first, before the return button ends the
    // debug rendering.
    Click(debug_windows::kShowStuffWindow, 32913, ShowStuffWindowGenericCallback);
    EXPECT_TRUE(Viff::NavData::Navigation::ms_bRenderDebug_TriFaces);
    Click(debug_windows::kShowStuffWindow, 32930, ShowStuffWindowGenericCallback);
    EXPECT_FALSE(Viff::NavData::Navigation::ms_bRenderDebug);
    // The fixture does not reset this flag and the return button is not tested on it, so it is
    // cleared by hand for later tests.
    Viff::NavData::Navigation::ms_bRenderDebug_TriFaces = false;
    Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags = 0xFFF;
}

// A press under a system pause ends with both the paused flag and frame stepping off. Without a
// system pause the same button is a plain toggle: the first press pauses and the second resumes.
TEST_F(DebugWindowsTest, TogglePausedUnderASystemPauseResumes)
{
    auto* simple = Window(g_pSimpleUI, debug_windows::kSimpleWindow);
    GameTime::ms_bSystemPause = true;
    GameTime::ms_bFrameSteppingMode = true;
    SimpleUICallback(nullptr, simple->FindChild(34086));
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    EXPECT_FALSE(GameTime::ms_bFrameSteppingMode);
    // The system pause has to go before the plain toggle can be tested.
    GameTime::ms_bSystemPause = false;
    SimpleUICallback(nullptr, simple->FindChild(34086));
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    SimpleUICallback(nullptr, simple->FindChild(34086));
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
}

TEST_F(DebugWindowsTest, ThePositionWindowRefreshesOnlyWhileShown)
{
    UIWindow* position = Window(g_pUI, debug_windows::kPositionWindow);
    const auto* route = static_cast<UIStaticText*>(position->FindChild(debug_windows::kRouteText));
    // An empty navigation object gives the window something to read but no current route or
    // way-point, hence the dashes expected below.
    Viff::NavData::Navigation nav{};
    Viff::NavData::Navigation::SetNavigation(&nav);
    DebugMenuSetup::UpdatePositionUI();
    // The window is still hidden, so the update leaves the text it was built with.
    EXPECT_STREQ(route->GetText(), "Route:");
    // Sets visibility on the widget directly; the update looks at that and needs no click on the
    // position box.
    position->m_bVisible = true;
    DebugMenuSetup::UpdatePositionUI();
    EXPECT_STREQ(route->GetText(), "Route:       -");
    EXPECT_STREQ(static_cast<const UIStaticText*>(position->FindChild(debug_windows::kWaypointText))->GetText(),
                 "Way-point:   -");
    // The navigation object is local to this test, so the global pointer must be cleared before it
    // goes out of scope.
    Viff::NavData::Navigation::SetNavigation(nullptr);
}

} // namespace

namespace {

// Three named presets in each post-effect table, emptied again after.
class LightingWindowsTest : public DebugWindowsTest {
protected:
    // The tables are static and shared by every test in the program, so the names are written
    // after the base class has built the windows and taken out again in the destructor.
    LightingWindowsTest()
    {
        const char* const names[] = {"Dawn", "Noon", "Dusk"};
        for (uint32_t i = 0; i < 3; ++i) {
            std::strcpy(ExposureController::m_attributeDefinitions[i].m_name, names[i]);
            std::strcpy(BloomController::m_attributeDefinitions[i].m_name, names[i]);
        }
        // The count decides how many entries the windows offer; it is set once the three names are
        // in place.
        ExposureController::m_numAttributeDefinitions = BloomController::m_numAttributeDefinitions = 3;
    }
    // Runs before the base destructor, while the windows still exist. Their number boxes may still
    // point into the tables, which keep their addresses; only the contents are reset.
    ~LightingWindowsTest() override
    {
        ExposureController::m_numAttributeDefinitions = BloomController::m_numAttributeDefinitions = 0;
        for (auto& definition : ExposureController::m_attributeDefinitions)
            definition = {};
        for (auto& definition : BloomController::m_attributeDefinitions)
            definition = {};
    }

    // What the window shows after a paint.
    static std::string Shown(int32_t windowId, int32_t nameId)
    {
        UIWindow* window = Window(g_pUI, windowId);
        // Passing the window itself, not one of its children, stands for the paint: it refreshes
        // the name field and binds the number boxes to the selected preset.
        GraphicsWindowGenericCallback(nullptr, window);
        return static_cast<const UIEditbox*>(window->FindChild(nameId))->GetText();
    }
    // Moves the selection only. The tests call Shown after a press before they look at a name or
    // at a bound value.
    static void Press(int32_t windowId, int32_t id)
    {
        GraphicsWindowGenericCallback(nullptr, Window(g_pUI, windowId)->FindChild(id));
    }
    // The selection outlives a test: back to the first preset with "<".
    static void SelectFirst(int32_t windowId, int32_t nameId, int32_t previousId)
    {
        // Three presets need at most two steps back, for example Dusk, Noon, Dawn. The bound on i
        // ends the loop if the name never appears.
        for (int i = 0; i < 3 && Shown(windowId, nameId) != "Dawn"; ++i)
            Press(windowId, previousId);
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_EQ(Shown(windowId, nameId), "Dawn");
    }
};

// Both windows get the same three presses of their next button from Dawn. Bloom goes Noon, Dusk,
// Dawn; exposure goes Noon, Dusk and then stays on Dusk.
TEST_F(LightingWindowsTest, BloomWrapsWhileExposureStopsAtTheLastPreset)
{
    SelectFirst(32780, 32813, 32811);
    SelectFirst(32779, 32865, 32864);
    for (const char* expected : {"Noon", "Dusk", "Dawn"}) {
        // Both selections advance in step, so the difference at the end comes from the wrapping
        // rule alone.
        Press(32780, 32812);
        Press(32779, 32866);
        EXPECT_EQ(Shown(32780, 32813), expected);
    }
    EXPECT_EQ(Shown(32779, 32865), "Dusk");
    // Bloom is back on the first preset here, so one step back has to wrap the other way.
    Press(32780, 32811);
    EXPECT_EQ(Shown(32780, 32813), "Dusk") << "\"<\" from the first goes to the last";
}

TEST_F(LightingWindowsTest, AnEditStaysWithItsPresetAndNoPresetsUnbind)
{
    SelectFirst(32779, 32865, 32864);
    auto* brightness = static_cast<UINumberEditbox<float>*>(Window(g_pUI, 32779)->FindChild(32867));
    // Compares addresses, not values: the box edits the table entry itself, without a copy in
    // between.
    ASSERT_EQ(brightness->m_pValue, &ExposureController::m_attributeDefinitions[0].m_data.m_fBrightnessBias);
    *brightness->m_pValue = 2.5f;
    // Moving on binds the box to entry 1. Coming back must bind it to entry 0 again, where the 2.5
    // written above is still stored.
    Press(32779, 32866);
    Shown(32779, 32865);
    EXPECT_EQ(brightness->m_pValue, &ExposureController::m_attributeDefinitions[1].m_data.m_fBrightnessBias);
    Press(32779, 32864);
    Shown(32779, 32865);
    EXPECT_FLOAT_EQ(*brightness->m_pValue, 2.5f);

    // The table shrinking under a selected preset: the index is clamped.
    Press(32779, 32866);
    Press(32779, 32866);
    // Two steps from the first preset leave index 2 selected. With one preset left only index 0 is
    // valid, so Dawn is shown.
    ExposureController::m_numAttributeDefinitions = 1;
    EXPECT_EQ(Shown(32779, 32865), "Dawn");
    // With an empty table there is no entry to bind: the name field shows a fixed text and the box
    // gets a null pointer rather than a stale one.
    ExposureController::m_numAttributeDefinitions = 0;
    EXPECT_EQ(Shown(32779, 32865), "No exposure settings");
    EXPECT_EQ(brightness->m_pValue, nullptr);
}

TEST_F(DebugWindowsTest, ShowHudPostsItsStateAndTabsSwitchCameraPages)
{
    UIWindow* graphics = Window(g_pUI, 32782);
    auto* hud = static_cast<UICheckbox*>(graphics->FindChild(32892));
    // The callback posts according to the flag's present value, so the flag is set before each
    // call: false posts the hide message, true the show message.
    RaceManager::g_bShowHud = false;
    GraphicsWindowGenericCallback(nullptr, hud);
    RaceManager::g_bShowHud = true;
    GraphicsWindowGenericCallback(nullptr, hud);
    EXPECT_EQ(m_posts, (std::vector<uint32_t>{Hash("HUD_HIDE"), Hash("HUD_SHOW")}));

    g_pUI->ToggleActive(); // the tabs act on the desktop being updated
    g_pUI->Update();
    // The tab number travels in the context pointer itself. Counting from 0, tab 1 is the middle
    // page, 32784, and the other two pages must be hidden.
    ToggleCameraUIS(reinterpret_cast<void*>(1), nullptr);
    EXPECT_FALSE(Window(g_pUI, 32783)->m_bVisible);
    EXPECT_TRUE(Window(g_pUI, 32784)->m_bVisible);
    EXPECT_FALSE(Window(g_pUI, 32785)->m_bVisible);
    // A tab number beyond the three pages must leave the current page open instead of hiding them
    // all.
    ToggleCameraUIS(reinterpret_cast<void*>(7), nullptr);
    EXPECT_TRUE(Window(g_pUI, 32784)->m_bVisible) << "no such tab";
}

// The race page shows the chase cameras' debug values, its boxes within their
// ranges, and the button that fills them from the first view's camera.
TEST_F(DebugWindowsTest, TheRaceCameraPageGetsAndEditsTheDebugValues)
{
    UIWindow* race = Window(g_pUI, 32783);
    // Keyed by the variable each box edits, so the test does not depend on the order or position
    // of the boxes.
    std::map<float*, UINumberEditbox<float>*> boxes;
    for (UIWidget* child : race->m_children)
        if (child->m_kind == UIWidgetKind::FloatEditbox)
            boxes[static_cast<UINumberEditbox<float>*>(child)->m_pValue] = static_cast<UINumberEditbox<float>*>(child);
    // Counts distinct variables: two boxes bound to the same one would count once and make this
    // fail.
    EXPECT_EQ(boxes.size(), 15u);
    ASSERT_TRUE(boxes.count(&RacerCamera::g_fTargetZ));
    EXPECT_FLOAT_EQ(boxes[&RacerCamera::g_fTargetZ]->m_upperBound, 6.0f) << "below the menu's 10";
    ASSERT_TRUE(boxes.count(&RacerCamera::g_fMinFOVAngle));
    EXPECT_FLOAT_EQ(boxes[&RacerCamera::g_fMinFOVAngle]->m_lowerBound, 30.0f);

    // Without a chase camera on the first view the button leaves them be.
    RacerCamera::g_fMinDistance = 6.5f;
    UIWidget* get = race->FindChild(32896);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->m_kind, UIWidgetKind::Button);
    GraphicsWindowGenericCallback(nullptr, get);
    EXPECT_FLOAT_EQ(RacerCamera::g_fMinDistance, 6.5f);
    // The fixture does not touch this static, so the test sets it itself before it ends.
    RacerCamera::g_fMinDistance = 7.0f;
}

} // namespace

namespace {

// Stands in as the race's mission and keeps what the buttons send, in order, so the test can look
// at type and data afterwards.
class RecordingMission : public RaceMission {
public:
    bool bPostMissionMsg(MissionMessage* message) override
    {
        // Stores a copy, so the record does not depend on how long the sender keeps its message.
        m_posted.push_back(*message);
        return true;
    }
    std::vector<MissionMessage> m_posted;
};

TEST_F(DebugWindowsTest, MissionButtonsPostTheirFieldsToTheRaceMission)
{
    RecordingMission mission;
    RaceHandler::SetRaceMission(&mission);
    UIWindow* window = Window(g_pUI, debug_windows::kMissionWindow);
    // Collected in child order, which is what the indices below rely on.
    std::vector<UINumberEditbox<int32_t>*> fields;
    for (UIWidget* child : window->m_children)
        if (child->m_kind == UIWidgetKind::IntegerEditbox)
            fields.push_back(static_cast<UINumberEditbox<int32_t>*>(child));
    ASSERT_EQ(fields.size(), 3u) << "no warnings row without a mission's box";
    EXPECT_EQ(fields[0]->m_pValue, fields[1]->m_pValue) << "both fields edit the answer";

    // Two different values, so that a button sending the other one's field would be noticed.
    g_Debug_MemoryGameAnswer = 12;
    g_Debug_MemoryGameGateValue = 3;
    GraphicsWindowGenericCallback(nullptr, window->FindChild(32898));
    GraphicsWindowGenericCallback(nullptr, window->FindChild(32899));
    // The mission is a local object, so the handler must let go of it. This and the reset of the
    // values come before the size assertion below, which would leave the test early on failure.
    RaceHandler::SetRaceMission(nullptr);
    g_Debug_MemoryGameAnswer = g_Debug_MemoryGameGateValue = 0;
    ASSERT_EQ(mission.m_posted.size(), 2u);
    EXPECT_EQ(mission.m_posted[0].eMessageType, uint32_t{MemoryGame_Solution});
    // The whole number 12 is sent in the message's float field.
    EXPECT_FLOAT_EQ(mission.m_posted[0].fdata, 12.0f);
    EXPECT_EQ(mission.m_posted[1].eMessageType, uint32_t{MemoryGame_GateHit});
    EXPECT_FLOAT_EQ(mission.m_posted[1].fdata, 3.0f);
}

} // namespace

namespace {

// The number box on the row of the label `label` (rowOffset below it for a
// box under its label); null when there is none.
UIWidget* RowBox(UIWindow* window, const char* label, int rowOffset = 0)
{
    // Labels are compared by their full text. The loop does not stop at a match, so with two equal
    // labels the last one counts.
    const UIWidget* text = nullptr;
    for (const UIWidget* child : window->m_children)
        if (child->m_kind == UIWidgetKind::StaticText &&
            std::string(static_cast<const UIStaticText*>(child)->GetText()) == label)
            text = child;
    if (text == nullptr)
        return nullptr;
    // A box starts 3 pixels above the text of its row. For a label at y 43 the box is at 40, or at
    // 52 with a rowOffset of 12. The first number box at that height is returned.
    for (UIWidget* child : window->m_children)
        if ((child->m_kind == UIWidgetKind::FloatEditbox || child->m_kind == UIWidgetKind::IntegerEditbox) &&
            child->m_rect.y == text->m_rect.y - 3 + rowOffset)
            return child;
    return nullptr;
}

// Narrows RowBox to float fields: an integer box on the row gives null, just as a missing label
// does.
UIFloatEditbox* BoxLabelled(UIWindow* window, const char* label, int rowOffset)
{
    UIWidget* box = RowBox(window, label, rowOffset);
    return box != nullptr && box->m_kind == UIWidgetKind::FloatEditbox ? static_cast<UIFloatEditbox*>(box) : nullptr;
}

// Enters a text without focus or keys by asking the field's own callback to validate it, then
// returns the variable as clamped. Tests that need the value-changed callback call it themselves.
float Typed(UIFloatEditbox* box, const char* text)
{
    box->SetText(text);
    UIFloatEditbox::Callback(kEditboxValidate, nullptr, box);
    return *box->m_pValue;
}

TEST_F(DebugWindowsTest, TheRaceHostWindowEditsTheHostsTuningWithinItsRanges)
{
    UIWindow* host = Window(g_pUI, 32802);
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->m_bVisible);
    // Each label shares its box's row.
    UIFloatEditbox* gained = BoxLabelled(host, "Position Gained", 0);
    ASSERT_NE(gained, nullptr);
    EXPECT_EQ(gained->m_pValue, &BKTHost::ms_fRage_PositionGained);
    // The tuning values are statics shared with other tests, so the old one is kept and put back.
    const float before = BKTHost::ms_fRage_PositionGained;
    // The three entries show a range from -10000 to 0: 500 is lowered to 0, -20000 is raised to
    // -10000 and -2500 passes unchanged.
    EXPECT_EQ(Typed(gained, "500"), 0.0f);
    EXPECT_EQ(Typed(gained, "-20000"), -10000.0f);
    EXPECT_EQ(Typed(gained, "-2500"), -2500.0f);
    BKTHost::ms_fRage_PositionGained = before;

    // Pairs each label with the variable its box must edit; a swapped pair would still look right
    // on screen. Places count from 1 and the array from 0, so 8th is index 7.
    const struct {
        const char* label;
        const float* value;
    } kRows[] = {
        {"Stats Frame Interval", &BKTHost::ms_fFrameInteval},
        {"Valtorx Bonus (%)", &BKTHost::ms_fRage_GadgetWeightingAdd},
        {"Flipout", &BKTHost::ms_fRage_Flipout},
        {"Position Lost", &BKTHost::ms_fRage_PositionLost},
        {"PerFrame in 1st", &BKTHost::ms_fRage_PositionPerFrame[0]},
        {"PerFrame in 8th", &BKTHost::ms_fRage_PositionPerFrame[7]},
    };
    for (const auto& row : kRows) {
        UIFloatEditbox* box = BoxLabelled(host, row.label, 0);
        ASSERT_NE(box, nullptr) << row.label;
        EXPECT_EQ(box->m_pValue, row.value) << row.label;
    }
}

TEST_F(DebugWindowsTest, TheCheatsWindowsRevengeBoxesSitUnderTheirLabels)
{
    UIWindow* cheats = Window(g_pUI, debug_windows::kCheatsWindow);
    // A label row is 12 high: its box starts on the next row.
    UIFloatEditbox* first = BoxLabelled(cheats, "Time Before First Revenge Allowed", 12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_pValue, &RaceManager::g_fInitialRevengeTimeout);
    const float before = RaceManager::g_fInitialRevengeTimeout;
    // The range is 1 to 180, so 0 is raised to 1 and 200 is lowered to 180.
    EXPECT_EQ(Typed(first, "0"), 1.0f);
    EXPECT_EQ(Typed(first, "200"), 180.0f);
    RaceManager::g_fInitialRevengeTimeout = before;
    UIFloatEditbox* duration = BoxLabelled(cheats, "Simple revenge duration", 12);
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->m_pValue, &RaceManager::g_fSimpleSuperBoostDuration);
}

} // namespace

namespace {

// The callback's context holds a 32-bit identifier in place of an address, so it is turned back
// into a number and never dereferenced.
uint32_t PushedId(const UIWidget* box)
{
    const auto* field = static_cast<const UIFloatEditbox*>(box);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(field->m_pValueChangedCallbackContext));
}

// Each box has two links that must agree: the variable it edits and the identifier it pushes on a
// change. The test builds the expected pairs from the tweak rows and then walks the six windows.
TEST_F(DebugWindowsTest, EveryTweakBoxPushesTheTweakItEdits)
{
    // The identifier each tweak variable is pushed under.
    std::map<const void*, uint32_t> keys;
    // Rows without a key are left out, so a box bound to one of them fails the lookup below.
    for (const RacerTweaks::Row& row : RacerTweaks::Rows())
        if (row.key != nullptr) {
            // Both members' addresses are entered, because a float box points at f and an integer
            // box at i.
            RacerTweaks::Value* value = RacerTweaks::Find(row.name);
            keys[&value->f] = keys[&value->i] = Hash(row.key);
        }
    int boxes = 0;
    for (int32_t id = 32795; id <= 32800; ++id)
        for (const UIWidget* child : Window(g_pUI, id)->m_children) {
            if (child->m_kind != UIWidgetKind::FloatEditbox && child->m_kind != UIWidgetKind::IntegerEditbox)
                continue;
            ++boxes;
            // The two kinds of box have pointers of different types; as plain addresses they can
            // share one map.
            const void* value = child->m_kind == UIWidgetKind::FloatEditbox
                                    ? static_cast<const void*>(static_cast<const UIFloatEditbox*>(child)->m_pValue)
                                    : static_cast<const void*>(static_cast<const UIIntegerEditbox*>(child)->m_pValue);
            ASSERT_NE(value, nullptr) << id << " row at " << child->m_rect.y;
            // Tested before the indexing below, which would add a missing variable with identifier
            // 0.
            ASSERT_TRUE(keys.contains(value)) << id << " row at " << child->m_rect.y;
            EXPECT_EQ(PushedId(child), keys[value]) << id << " row at " << child->m_rect.y;
        }
    // 84 boxes in all. Without the total, a row missing from a window would go unnoticed, since
    // the loop only judges the boxes it finds.
    EXPECT_EQ(boxes, 14 + 18 + 17 + 18 + 12 + 5);
    EXPECT_EQ(PushedId(RowBox(Window(g_pUI, 32795), "Mass")), Hash("Mass")) << "as the menu's \"Mass\"";
}

TEST_F(DebugWindowsTest, TweakBoxesKeepTheirStepsAndRanges)
{
    // The limits are compared exactly: they are constants handed through as floats, not results of
    // arithmetic. Reverse is the one ratio with a negative range, so its lower limit is -32 and
    // its upper -0.1.
    const struct {
        int32_t window;
        const char* label;
        float lower, upper, step;
    } kRows[] = {
        {32797, "Rev Ratio", -32, -0.1f, 0.05f},
        {32797, "1st Ratio", 1, 32, 0.05f},
        {32797, "8th Ratio", 1, 32, 0.05f},
        {32799, "Min Suspension", -4, 4, 0.01f},
        {32799, "Max Suspension", -4, 4, 0.01f},
        {32799, "Suspension Strength", 0, 8, 0.01f},
        {32800, "Max Ang Velocity Multiplier", 0.01f, 16, 0.001f},
        {32800, "Torque Mul Base", 0.01f, 16, 0.01f},
        {32798, "Torque Curve 16000", 0, 512, 0.25f},
    };
    for (const auto& row : kRows) {
        const auto* box = static_cast<const UIFloatEditbox*>(RowBox(Window(g_pUI, row.window), row.label));
        ASSERT_NE(box, nullptr) << row.label;
        ASSERT_EQ(box->m_kind, UIWidgetKind::FloatEditbox) << row.label;
        EXPECT_EQ(box->m_lowerBound, row.lower) << row.label;
        EXPECT_EQ(box->m_upperBound, row.upper) << row.label;
        EXPECT_EQ(box->m_increment, row.step) << row.label;
    }
    // The number of entries is a whole number, so this row is held by an integer box and is tested
    // apart from the table.
    const auto* entries =
        static_cast<const UIIntegerEditbox*>(RowBox(Window(g_pUI, 32798), "Num Torque Curve Entries"));
    ASSERT_EQ(entries->m_kind, UIWidgetKind::IntegerEditbox);
    EXPECT_EQ(entries->m_lowerBound, 1);
    EXPECT_EQ(entries->m_upperBound, 16);
}

TEST_F(DebugWindowsTest, TweakEditsReachTheFollowedRacerAndOpeningReloads)
{
    TweakRace race;
    // A recognisable mass in the racer's set-up, so that a reload can be told from the 1 written
    // into the variable below.
    race.setup.m_fMass = KoFloatInVec(777.0f);
    RacerTweaks::Value& mass = *RacerTweaks::Find("Mass");
    // Ticking or unticking a window's box reloads every variable.
    UIWidget* handling = Labelled(Window(g_pUI, 32792), 32795);
    // Twice, because the box opens the window on one press and closes it on the next, and both
    // must reload. The variable is spoilt before each press.
    for (int i = 0; i < 2; ++i) {
        mass.f = 1.0f;
        TweaksUICallback(nullptr, handling);
        EXPECT_EQ(mass.f, 777.0f);
    }
    auto* box = static_cast<UIFloatEditbox*>(RowBox(Window(g_pUI, 32795), "Mass"));
    EXPECT_EQ(Typed(box, "1234"), 1234.0f);
    // Typed stops at the variable. The step from there to the followed racer is the value-changed
    // callback, called here by hand with its own context.
    box->m_pValueChangedCallback(box->m_pValueChangedCallbackContext, box);
    EXPECT_EQ(race.setup.m_fMass.v, 1234.0f);

    // Nobody followed: the edit stays in the variable.
    race.followed = nullptr;
    Typed(box, "900");
    box->m_pValueChangedCallback(box->m_pValueChangedCallbackContext, box);
    EXPECT_EQ(race.setup.m_fMass.v, 1234.0f);
    EXPECT_EQ(mass.f, 900.0f);
}

TEST_F(DebugWindowsTest, CalcPerformanceHidesTheHudOnce)
{
    UIWidget* calc = Labelled(Window(g_pUI, 32792), 32908);
    // The second press finds the HUD already hidden and must not post again, so exactly one
    // message is expected.
    TweaksUICallback(nullptr, calc);
    TweaksUICallback(nullptr, calc);
    EXPECT_TRUE(RaceManager::g_bShowPerformance);
    EXPECT_FALSE(RaceManager::g_bShowHud);
    EXPECT_EQ(m_posts, std::vector<uint32_t>{Hash("HUD_HIDE")});
    // This flag is not among those the fixture resets.
    RaceManager::g_bShowPerformance = false;
}

TEST_F(DebugWindowsTest, TheSpecialMoveWindowHoldsItsTitleAlone)
{
    UIWindow* window = Window(g_pUI, 32801);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->m_bVisible);
    ASSERT_EQ(window->m_children.size(), 1u);
    // 44 in all: 16 above the first row, 12 for the title and 16 below it.
    EXPECT_EQ(window->m_rect.height, 16 + 12 + 16) << "the title's row and the margin";
}

// The shake and SH windows open from the effects window only; its effect
// index stays within the surface-collision types.
TEST_F(DebugWindowsTest, TheEffectsWindowOpensItsTwoSubWindows)
{
    // Tells whether a window holds a check box that shows or hides the target window; the match is
    // on the handle stored in the box, not on its label.
    const auto opens = [](int32_t windowId, int32_t target) {
        for (const UIWidget* child : Window(g_pUI, windowId)->m_children)
            if (child->m_kind == UIWidgetKind::WindowVisibilityCheckbox &&
                static_cast<const UIWindowVisibilityCheckbox*>(child)->m_windowControlHandle == target)
                return true;
        return false;
    };
    for (int32_t sub : {32790, 32791}) {
        EXPECT_TRUE(opens(32789, sub)) << sub;
        // The main window must have no box for them, so the effects window is the way in.
        EXPECT_FALSE(opens(debug_windows::kMainWindow, sub)) << sub;
        EXPECT_FALSE(Window(g_pUI, sub)->m_bVisible) << sub;
    }
    const auto* index = static_cast<const UIIntegerEditbox*>(RowBox(Window(g_pUI, 32789), "Debug Effect Index"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_pValue, &EffectsDebugSwitches::ms_iCollisionOverrideIndex);
    // The override index is limited to 3 through 11, both included.
    EXPECT_EQ(index->m_lowerBound, 3);
    EXPECT_EQ(index->m_upperBound, 11);

    // Without a race, starting and stopping a wobble finds no camera.
    UIWindow* shake = Window(g_pUI, 32791);
    ASSERT_EQ(shake->m_children.size(), 24u);
    // Passes every child in turn with the wobble's hash as the context. Nothing is expected of the
    // result: the calls just have to return with no race set up.
    for (UIWidget* button : shake->m_children)
        RacerCameraGenericCallback(reinterpret_cast<void*>(static_cast<uintptr_t>(Hash("WBL_BOOST"))), button);
}

} // namespace
