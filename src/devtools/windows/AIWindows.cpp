// The AI tool windows: the options hub that opens them all, the navigation
// data's debug drawing, the AI's debug switches, the followed racer's status
// and the tool buttons.
#include <cstdint>
#include <cstdio>
#include <span>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ai/State_Control_AIRacing.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "engine/camera/KoFreeCam.h"
#include "framework/GameTime.h"
#include "framework/StateBase.h"
#include "framework/StateMachine.h"
#include "items/Item.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerHistory.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"

// All the AI tool windows are built hidden by one setup call, mostly from tables of captions,
// check boxes, fields and buttons. A window's visibility flag is shared by the box that opens it
// and the close box in its corner, which also carry the same id. Clicking either runs a callback
// that finds the window by that id and copies the flag to it. Tool buttons are looked up by id in
// their own table and run an action. The racer status window differs in that a separate update
// call rewrites its captions while it is visible.
bool g_bAIViewVisible = false;
bool g_bAIDebugInfoVisible = false;
bool g_bAIToolsVisible = false;
bool g_bAIProfilesBehaviourVisible = false;
bool g_bAIProfilesGeneralVisible = false;
bool g_bAIProfilesAggressionVisible = false;
bool g_bAIProfilesHandlingVisible = false;
bool g_bAIBehaviourViewVisible = false;
bool g_bRacingLineCalculatorVisible = false;
bool g_bStateMachineViewVisible = false;

using namespace debug_windows;
using Nav = Viff::NavData::Navigation;

namespace {

constexpr uint32_t kAiWhite = 0xFFFFFFFF;
constexpr uint32_t kAiFieldInactive = 0x808080FF;
// The windows the debug-info and options windows open, and their openers.
constexpr int32_t kRacerStatusWindow = 33119;
// Given to both the "Show racer status" box and the status window's close box, so the callback
// needs one table row for the two.
constexpr int32_t kRacerStatusOpenerId = 33120;
constexpr int32_t kRacingLineCalculatorWindow = 32959;
constexpr int32_t kRacingLineCalculatorOpenerId = 32958;
// The calculator's "Run", "Step" and "Reset", in that order.
constexpr int32_t kCalculatorRunId = 32960;

// A check box or a white section header (no value).
struct AiCheck {
    const char* label;
    // Points at the live switch itself. Null turns the row into a header, so a check box row must
    // have a target.
    bool* value;
    int32_t id = -1;
    // With no callback a click changes the flag and nothing more, which suits switches that other
    // code simply reads.
    UIWidgetCallback toggled = nullptr;
};

// A row that uses AIOptionsGenericCallback needs an entry with the same id in that function's
// table, or its window will never appear. The track speed editor has a callback of its own and so
// no entry there.
const AiCheck kAiOptions[] = {
    {"--- AI ---", nullptr},
    {"AI Debug View", &g_bAIViewVisible, 32933, DebugMenuSetup::AIOptionsGenericCallback},
    {"AI Debug info", &g_bAIDebugInfoVisible, 32934, DebugMenuSetup::AIOptionsGenericCallback},
    {"AI Tools", &g_bAIToolsVisible, 32935, DebugMenuSetup::AIOptionsGenericCallback},
    {"Track speed editor", &Nav::ms_bEditRacingLineSpeeds, 33261, DebugMenuSetup::AINavSpeedEditor_Callback},
    {"State machine viewer", &g_bStateMachineViewVisible, 33280, DebugMenuSetup::AIOptionsGenericCallback},
    {"Racing line calculator", &g_bRacingLineCalculatorVisible, 32958, DebugMenuSetup::AIOptionsGenericCallback},
    {"AI behaviour monitor", &g_bAIBehaviourViewVisible, 32969, DebugMenuSetup::AIOptionsGenericCallback},
    {"--- Profiles ---", nullptr},
    {"Profiles - Behaviour", &g_bAIProfilesBehaviourVisible, 32936, DebugMenuSetup::AIOptionsGenericCallback},
    {"Profiles - General", &g_bAIProfilesGeneralVisible, 32937, DebugMenuSetup::AIOptionsGenericCallback},
    {"Profiles - Aggression", &g_bAIProfilesAggressionVisible, 32938, DebugMenuSetup::AIOptionsGenericCallback},
    {"Profiles - Handling", &g_bAIProfilesHandlingVisible, 32939, DebugMenuSetup::AIOptionsGenericCallback},
};

// These rows have neither id nor callback: the boxes work straight on the navigation class's
// static switches.
const AiCheck kAiView[] = {
    {"Render navigation", &Nav::ms_bRenderDebug},
    {"--- Triangles ---", nullptr},
    {"Faces", &Nav::ms_bRenderDebug_TriFaces},
    {"Edges", &Nav::ms_bRenderDebug_TriEdges},
    {"Dodgy faces only", &Nav::ms_bRenderDebug_TrisDodgyOnly},
    {"Edges - unlinked", &Nav::ms_bRenderDebug_TriUnlinkedEdges},
    {"Links", &Nav::ms_bRenderDebug_TriLinks},
    {"Face Normals", &Nav::ms_bRenderDebug_TriFaceNormal},
    {"Edge Normals", &Nav::ms_bRenderDebug_TriEdgeNormal},
    {"Errors", &Nav::ms_bRenderDebug_Errors},
    {"--- Way points ---", nullptr},
    {"Position", &Nav::ms_bRenderDebug_WaypointPosition},
    {"Direction", &Nav::ms_bRenderDebug_WaypointDir},
    {"From Links", &Nav::ms_bRenderDebug_WaypointFromLinks},
    {"To Links", &Nav::ms_bRenderDebug_WaypointToLinks},
    {"Tri", &Nav::ms_bRenderDebug_WaypointTri},
    {"Names", &Nav::ms_bRenderDebug_WayPointNames},
    {"Track Dist", &Nav::ms_bRenderDebug_WayPointTrackDist},
    {"Snow values", &Nav::ms_bRenderDebug_ShowSnowValues},
    {"Lighting values", &Nav::ms_bRenderDebug_ShowLightingValues},
    {"--- Way point links ---", nullptr},
    {"Link", &Nav::ms_bRenderDebug_WayPointLinkLink},
    {"Span", &Nav::ms_bRenderDebug_WayPointLinkSpan},
    {"--- Other options ---", nullptr},
    {"Racing Lines", &Nav::ms_bRenderDebug_RacingLine},
    {"SafeRacing Lines", &Nav::ms_bRenderDebug_SafeRacingLine},
    {"Smooth edges", &Nav::ms_bRenderDebug_SmoothEdges},
    {"Track Markers", &Nav::ms_bRenderDebug_TrackMarkers},
    {"Surface flags", &Nav::ms_bRenderDebug_SurfaceFlags},
    {"Blockers", &Nav::ms_bRenderDebug_Blockers},
    {"Bad data warning", &Nav::ms_bRenderDebug_FlashingWarning},
    {"Spatial Groups", &Nav::ms_bRenderDebug_SpatialGroups},
    {"Track marker waypt link", &Nav::ms_bRenderDebug_TrackMarkerWaypointLinks},
};

// The racer status row alone has an id and a callback, because its flag also decides whether a
// window is shown.
const AiCheck kAiDebugInfo[] = {
    {"Show dash", &Control::ms_bDebugRender_Controls},
    {"Show racer status", &Control::ms_bDebugRender_Status, kRacerStatusOpenerId,
     DebugMenuSetup::AIOptionsGenericCallback},
    {"Show racer history", &RacerHistory::ms_bShow},
    {"Show racer history events", &RacerHistory::ms_bShowEvents},
    {"Show racer history frames", &RacerHistory::ms_bShowFrames},
    {"Show racer history lines", &RacerHistory::ms_bShowLines},
    {"Show racer history jump arcs", &RacerHistory::ms_bShowJumpArcs},
    {"Show all trackers", &Control::ms_bDebugRender_AllTrackers},
    {"Show current tracker", &Control::ms_bDebugRender_HighlightTracker},
    {"Show nav cluster", &Control::ms_bDebugRender_NavObjectClusters},
    {"Show ALL nav clusters", &Control::ms_bDebugRender_NavObjectClustersAll},
    {"Show all item trackers", &Item::ms_bDebugRender_AllItemTrackers},
    {"Show all item profiles", &Item::ms_bDebugRender_ItemProfile},
    {"Show car stats", &RaceManager::g_bShowDebugStats},
    {"Show lap times", &RaceManager::g_bShowDebugHud},
    {"Show steer target", &State_Control_AIRacing::ms_bDebugShowSteerTarget},
    {"Show search sectors visited", &NavRacingLineLocation::ms_bDebugShowSectorsVisited},
    {"Show ai profile names", &Control::ms_bDebugRender_Profile},
    {"Show pack manager info", &AIRacing_PackManager::ms_bShowDebugInfo},
};

// The racing-line calculator's settings.
struct AiCalculatorField {
    const char* label;
    float* real; // null: an integer field
    int32_t* whole;
    // Floats for both kinds of field; the integer fields cast them when the window is built, so
    // their steps and limits must be whole numbers.
    float step, lower, upper;
    int32_t id;
};
using Build = Viff::NavData::NavBuild3DRacingLine;
// The targets are static settings with fixed addresses, so the fields are bound once, unlike those
// of the profile windows. Exactly one of the two pointers is set in each row.
const AiCalculatorField kAiCalculatorFields[] = {
    {"Side tension", &Build::ms_fTensionEnds, nullptr, 0.01f, 0, 100, 32963},
    {"Centre tension", &Build::ms_fTensionCentre, nullptr, 0.01f, 0, 100, 32964},
    {"Link tension", &Build::ms_fTensionLinks, nullptr, 0.01f, 0, 100, 32965},
    {"Side constraint", &Build::ms_fSideConstraint, nullptr, 0.01f, 0, 100, 32966},
    {"Iterations", nullptr, &Build::ms_iIterationsToRun, 1, 1, 1000, 32967},
    {"Range", nullptr, &Build::ms_iRange, 1, 1, 20, 32968},
};

// A caption of the racer status window, or a white header (id -1).
struct AiCaption {
    const char* text;
    // The handle RacerStatusView_UpdateUI uses to find the caption and replace its text. Changing
    // an id here means changing it there too.
    int32_t id;
};
// The stack captions run from 33128 down to 33121, which puts the top state, row 1, at the bottom
// of its section. The update computes these ids as 33121 plus the row, so the eight must stay
// consecutive.
const AiCaption kAiStatus[] = {
    {"--- General Info ---", -1}, {"RacerPtr:", 33137},  {"Name:", 33129},     {"RacerID:", 33138},
    {"--- State Machine Stack ---", -1}, {"8: ---", 33128}, {"7: ---", 33127}, {"6: ---", 33126},
    {"5: ---", 33125},           {"4: ---", 33124},     {"3: ---", 33123},    {"2: ---", 33122},
    {"1: ---", 33121},           {"--- Location ---", -1}, {"x:", 33144},     {"y:", 33145},
    {"z:", 33146},               {"RacePos:", 33140},   {"TrkDist:", 33139},  {"RacingLine:", 33147},
    {"Segment:", 33148},         {"Through:", 33149},   {"Across:", 33150},   {"--- Profiles ---", -1},
    {"Bhv:", 33130},             {"Agg:", 33131},       {"Hdl:", 33132},      {"Gen:", 33133},
    {"--- Speed ---", -1},       {"mph:", 33151},       {"mps:", 33152},      {"mpf:", 33153},
    {"--- Controls ---", -1},    {"Brake:", 33154},     {"Accel:", 33155},    {"Steer:", 33156},
    {"CtrlType:", 33136},        {"Drift:", 33134},     {"Steering:", 33135}, {"Catchup:", 33141},
    {"ControlState:", 33142},    {"Ignore:", 33143},
};

// The tool buttons and what each runs.
struct AiTool {
    const char* label;
    int32_t id;
    // Takes one argument, for which the tool window's callback passes null, so an action listed
    // here must not depend on it.
    DebugMenu::Callback action;
};
// Clicks are matched by id and not by position, so rows can be moved freely to change the button
// order.
const AiTool kAiTools[] = {
    {"Reset Position", 32947, RespotRacer},
    {"Toggle free camera", 32948, BKTCameraManager::ToggleFreeCameraMode},
    {"Toggle logic paused", 32949, PauseOrResume},
    {"Single step logic", 32950, SingleStepLogic},
    {"Teleport racer", 32951, TeleportRacer},
    {"Human ---> AI", 32952, AIDebug_AI_Takeover_Humans},
    {"AI ---> Human", 32953, AIDebug_AI_Revert_to_Humans},
    {"Force Disconnection", 32956, AIDebug_Force_Human_Disconnection},
    {"Force Reconnection", 32957, AIDebug_Force_Human_Reconnection},
    {"Reload AI Profiles", 32954, AIDebug_ReloadAIProfiles},
    {"Reload Item Profiles", 32955, AIDebug_ReloadItemProfiles},
};

// Colours the child added last, without checking its type. Call it directly after adding a static
// text: after any other widget the cast would be wrong.
void AiWhite(UIWindow* window) { static_cast<UIStaticText*>(window->m_children.back())->m_color = kAiWhite; }

// Adds the rows from top to bottom, moving y down as it goes, so a caller can continue below them.
void AiChecks(UIWindow* window, int& y, std::span<const AiCheck> rows)
{
    for (const AiCheck& row : rows) {
        if (row.value == nullptr) {
            AddStaticTextToWindow(16, y, window, row.label, false, -1);
            AiWhite(window);
        } else {
            AddCheckboxToWindow(16, y, window, row.label, false, row.value, row.id, row.toggled, nullptr);
        }
    }
}

// The camera 40 units back from the waypoint along its viewing direction.
void LookAtWaypoint()
{
    const Nav* nav = Nav::s_pNavigation;
    // Without navigation data, or with a route and waypoint pair that is not found, the function
    // returns before the camera mode is touched.
    const Viff::NavData::NavWaypoint* waypoint =
        nav != nullptr ? nav->FindWaypoint(g_iPositionLookAtRoute, g_iPositionLookAtWaypoint) : nullptr;
    if (waypoint == nullptr)
        return;
    // Done before the camera is fetched and moved, so the new position is applied after the switch
    // to the free camera.
    BKTCameraManager::SwitchToFreeCam(nullptr);
    KoCamera* camera = KoCameraManager::ms_Cameras[0];
    if (camera == nullptr)
        return;
    // Has to precede the read of the view matrix, so that the direction comes from the camera's
    // current state.
    g_FreeCam.BringUpToDate();
    const KoMatrix44& view = g_FreeCam.m_ViewMat;
    // The z elements of the three rows make up the third column, which in a view matrix is the
    // camera's own z axis in world space. With no rotation it is (0, 0, 1).
    const KoVector3 back(view.GetRowX().z, view.GetRowY().z, view.GetRowZ().z);
    // Only the position is written; the viewing direction stays. With an unrotated view, a
    // waypoint at (10, 0, 5) puts the camera at (10, 0, 45).
    camera->m_Position = KoVector3(waypoint->m_vPos.x, waypoint->m_vPos.y, waypoint->m_vPos.z) + back * 40.0f;
}

} // namespace

// Creates an empty window, adds it to the desktop and returns it with y set for the first row. The
// id given as openerId must belong to the box that opens the window, and g_pUI must already exist.
UIWindow* NewAIWindow(const UIRect& rect, int32_t id, const char* title, bool* shown, int32_t openerId,
                      UIWidgetCallback opener, int& y)
{
    auto* window = new UIWindow(rect, id, kAiWhite);
    // Starts hidden and disabled whatever the flag holds; the opener's callback copies the flag
    // across when a box is clicked.
    window->m_bVisible = window->m_bEnabled = false;
    g_pUI->AddWidgetToDesktop(window);
    // Places the close box near the top edge. Adding the box moves y, so it is set again to 16
    // afterwards, and the content starts beside the box and not below it.
    y = 4;
    // The box sits 22 in from the right edge, at x 260 for a width of 282. It is bound to the same
    // flag as the opener, so unticking it closes the window and clears the opener too.
    AddCheckboxToWindow(rect.width - 22, y, window, "", false, shown, openerId, opener, nullptr);
    y = 16;
    // The profile windows pass null, because they add a title only when there is a profile to
    // show.
    if (title != nullptr) {
        AddStaticTextToWindow(16, y, window, title, false, -1);
        AiWhite(window);
    }
    return window;
}

void AddStepperRow(UIWindow* window, int& y, int32_t previousId, const char* text, int textDrop, int32_t textId,
                   int32_t nextId, UIWidgetCallback clicked)
{
    // The helpers advance the position they are given. A copy keeps the caller's y in place while
    // the first two widgets of the row are added.
    int row = y;
    AddButtonToWindow(16, row, window, 30, 18, "<<", false, previousId, clicked, nullptr);
    // Shifts only the text by textDrop, which lets a caller line it up with the buttons.
    row = y + textDrop;
    AddStaticTextToWindow(51, row, window, text, false, textId);
    // The last widget takes y itself, so the caller's position moves down by one button row and
    // not by three.
    AddButtonToWindow(216, y, window, 30, 18, ">>", false, nextId, clicked, nullptr);
}

void AIToolsWindowGenericCallback(void*, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    // Handled apart from the table because its action is a local function without the argument
    // that a table action takes.
    if (widget->m_controlHandle == 32907) {
        LookAtWaypoint();
        return;
    }
    // An id that is not in the table falls out of the loop and the click is ignored.
    for (const AiTool& tool : kAiTools)
        if (tool.id == widget->m_controlHandle) {
            tool.action(nullptr);
            return;
        }
}

// Serves the boxes that show windows, the calculator's buttons and the state machine viewer's two
// step buttons. The three groups use separate ids, and an id that fits none of them does nothing.
void DebugMenuSetup::AIOptionsGenericCallback(void*, UIWidget* widget)
{
    if (widget == nullptr || g_pUI == nullptr)
        return;
    struct Shown {
        int32_t checkbox, window;
        const bool* value;
    };
    // Links a box to its window and to the flag they share. A new window opened through this
    // callback needs a row here, with the ids it was built with.
    static const Shown kShown[] = {
        {32933, 32940, &g_bAIViewVisible},
        {kRacingLineCalculatorOpenerId, kRacingLineCalculatorWindow, &g_bRacingLineCalculatorVisible},
        {kRacerStatusOpenerId, kRacerStatusWindow, &Control::ms_bDebugRender_Status},
        {32934, 32941, &g_bAIDebugInfoVisible},
        {32935, 32942, &g_bAIToolsVisible},
        {32936, 32943, &g_bAIProfilesBehaviourVisible},
        {32937, 32944, &g_bAIProfilesGeneralVisible},
        {32938, 32945, &g_bAIProfilesAggressionVisible},
        {32939, 32946, &g_bAIProfilesHandlingVisible},
        {32969, 32970, &g_bAIBehaviourViewVisible},
        {33280, 33281, &g_bStateMachineViewVisible},
    };
    const int32_t id = widget->m_controlHandle;
    for (const Shown& shown : kShown) {
        if (shown.checkbox != id)
            continue;
        if (UIWidget* window = g_pUI->FindWidget(shown.window)) {
            // Copies the flag instead of toggling the window, so the window follows the boxes
            // whichever of the two was clicked. This relies on the box having updated the flag
            // before its callback runs.
            window->m_bVisible = window->m_bEnabled = *shown.value;
            g_pUI->BringToFront(window);
        }
        // The calculator's flag also switches the drawing of the 3D racing line, so the line
        // appears and disappears with the window.
        if (id == kRacingLineCalculatorOpenerId)
            Nav::ms_bRenderDebug_3DRacingLine = g_bRacingLineCalculatorVisible;
        // Runs on closing as well as on opening, since the flag is not tested.
        if (id == 33280)
            StateMachineView_Select(nullptr, true);
        return;
    }
    // Indexed by the button's offset from kCalculatorRunId, so the order must match the "Run",
    // "Step" and "Reset" labels in SetupRacingLineCalculatorUI.
    static void (Nav::*const kCalculatorCommands[])() const = {&Nav::StartRacingLineProcessRun, &Nav::StepRacingLineProcess,
                                                         &Nav::ResetacingLineProcess};
    // Accepts 32960 to 32962. The upper bound is exclusive, which keeps the index below within the
    // three commands.
    if (id >= kCalculatorRunId && id < kCalculatorRunId + 3) {
        // With no navigation data the button is still consumed, but there is nothing to run the
        // command on.
        if (Nav::s_pNavigation != nullptr)
            (Nav::s_pNavigation->*kCalculatorCommands[id - kCalculatorRunId])();
        return;
    }
    // 33284 passes the function that gets the next state machine and 33283 the one for the
    // previous. The false sets these calls apart from the one made when the viewer is shown or
    // hidden.
    if (id == 33283 || id == 33284)
        StateMachineView_Select(id == 33284 ? &StateMachine::GetNextStateMachine : &StateMachine::GetPrevStateMachine,
                                false);
}

void DebugMenuSetup::SetupAIViewUI()
{
    int y = 0;
    // 32940 and 32933 are the same pair as in the callback's table; if they differed, ticking the
    // box would not find this window.
    UIWindow* window = NewAIWindow({600, 50, 282, 585}, 32940, "AI DEBUG VIEW", &g_bAIViewVisible, 32933,
                                   AIOptionsGenericCallback, y);
    AiChecks(window, y, kAiView);
}

// Captions only: nothing fills them.
void DebugMenuSetup::SetupAIStatusView()
{
    int y = 0;
    UIWindow* window = NewAIWindow({900, 200, 282, 550}, kRacerStatusWindow, "RACER STATUS VIEW",
                                   &Control::ms_bDebugRender_Status, kRacerStatusOpenerId, AIOptionsGenericCallback, y);
    for (const AiCaption& caption : kAiStatus) {
        AddStaticTextToWindow(16, y, window, caption.text, false, caption.id);
        // The headers share the id -1, which is also why none of them can be addressed later.
        if (caption.id == -1)
            AiWhite(window);
    }
}

// Runs, steps or resets the racing-line relaxation tool with its settings.
void DebugMenuSetup::SetupRacingLineCalculatorUI()
{
    int y = 0;
    UIWindow* window = NewAIWindow({50, 250, 200, 210}, kRacingLineCalculatorWindow, "RACING LINE CALCULATOR",
                                   &g_bRacingLineCalculatorVisible, kRacingLineCalculatorOpenerId,
                                   AIOptionsGenericCallback, y);
    static const char* const kCommands[] = {"Run", "Step", "Reset"};
    // The loop index picks both the label and the id, so "Reset", at index 2, gets 32962.
    for (int32_t i = 0; i < 3; ++i)
        AddButtonToWindow(16, y, window, 170, 18, kCommands[i], false, kCalculatorRunId + i, AIOptionsGenericCallback,
                          nullptr);
    for (const AiCalculatorField& field : kAiCalculatorFields) {
        // The real pointer decides the kind of field: null means the integer target is used
        // instead.
        if (field.real != nullptr)
            AddLabelledFloatEditboxToWindow(16, y, window, 50, 20, field.label, 120, field.real, field.step,
                                            field.lower, field.upper, 12, kAiFieldInactive, kAiWhite, field.id);
        else
            AddLabelledIntegerEditboxToWindow(16, y, window, 50, 20, field.label, 120, field.whole,
                                              static_cast<int>(field.step), static_cast<int>(field.lower),
                                              static_cast<int>(field.upper), 12, kAiFieldInactive, kAiWhite, field.id);
    }
}

// Builds the whole set of AI windows; call it once, after the desktop exists. The order fixes only
// the order of creation, because visibility is decided later by the callbacks.
void DebugMenuSetup::SetupAIUI()
{
    int y = 0;
    // The options window is itself opened from elsewhere, so its close box uses the main options
    // callback and not the AI one.
    UIWindow* options = NewAIWindow({400, 50, 282, 260}, kAIOptionsWindow, "AI OPTIONS", &g_bAIOptionsVisible,
                                    kShowAIOptionsId, MainOptionsGenericCallback, y);
    AiChecks(options, y, kAiOptions);
    SetupAIViewUI();
    // The same y serves several windows in turn, which works because NewAIWindow resets it each
    // time.
    UIWindow* info = NewAIWindow({600, 50, 282, 400}, 32941, "AI DEBUG INFO", &g_bAIDebugInfoVisible, 32934,
                                 AIOptionsGenericCallback, y);
    AiChecks(info, y, kAiDebugInfo);
    SetupAIStatusView();
    SetupRacingLineCalculatorUI();
    UIWindow* tools =
        NewAIWindow({600, 50, 282, 300}, 32942, "AI TOOLS", &g_bAIToolsVisible, 32935, AIOptionsGenericCallback, y);
    // The buttons get their ids from the table that AIToolsWindowGenericCallback searches, so a
    // new tool needs a table row and no further code.
    for (const AiTool& tool : kAiTools)
        AddButtonToWindow(16, y, tools, 250, 22, tool.label, false, tool.id, AIToolsWindowGenericCallback, nullptr);
    SetupAITrackSpeedEditUI();
    SetupStateMachineView();
    SetupAIBehaviourView();
    SetupAIProfileBehaviourUI();
    SetupAIProfileGeneralUI();
    SetupAIProfileAggressionUI();
    SetupAIProfileHandlingUI();
}

namespace {

// A caption of the racer status window with its value, copied.
template <typename... Args>
void AiStatus(UIWindow* window, int32_t id, const char* format, Args... args)
{
    // A missing id or a widget of another kind is passed over silently, so a mistyped id shows up
    // as a caption that never changes.
    UIWidget* widget = window->FindChild(id);
    if (widget == nullptr || widget->m_kind != UIWidgetKind::StaticText)
        return;
    // Room for 63 characters and the terminator. snprintf cuts longer text, such as a long racer
    // or state name, and still terminates it.
    char line[64];
    std::snprintf(line, sizeof line, format, args...);
    // The true asks for a copy, which is essential here: the buffer is gone as soon as this
    // function returns.
    static_cast<UIStaticText*>(widget)->SetText(line, true);
}

} // namespace

// The followed racer's state, while the window shows: who it is, its
// controller's state stack, where it is on the track, its profiles, its
// speed and what its controller asks of the vehicle.
void DebugMenuSetup::RacerStatusView_UpdateUI()
{
    UIWidget* found = g_pUI != nullptr ? g_pUI->FindWidget(kRacerStatusWindow) : nullptr;
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    Racer* racer = camera != nullptr ? camera->GetTarget() : nullptr;
    // All the conditions are checked before any formatting, so a hidden window costs little more
    // than the lookups. If there is no target, the captions keep their last text.
    if (found == nullptr || found->m_kind != UIWidgetKind::Window || !found->m_bVisible || racer == nullptr)
        return;
    auto* window = static_cast<UIWindow*>(found);
    const RacerSetup* setup = racer->GetRacerSetup();
    AiStatus(window, 33137, "RacerPtr: %p", static_cast<const void*>(racer));
    // The setup can be null, and a dash then stands in for the name; handing a null string to the
    // formatter would be undefined.
    AiStatus(window, 33129, "Name: %s", setup != nullptr ? setup->m_sName : "-");
    AiStatus(window, 33138, "RacerID: %u", racer->m_uRacerID);
    AiStatus(window, 33144, "x: %.2f", static_cast<double>(racer->m_vPosition.GetXAsFloat()));
    AiStatus(window, 33145, "y: %.2f", static_cast<double>(racer->m_vPosition.GetYAsFloat()));
    AiStatus(window, 33146, "z: %.2f", static_cast<double>(racer->m_vPosition.GetZAsFloat()));
    AiStatus(window, 33140, "RacePos: %u", racer->GetRacePosition());
    AiStatus(window, 33151, "mph: %.1f", static_cast<double>(racer->m_fSpeedMPH.v));
    // The speed is stored per logic frame, so dividing by the frame's length gives it per second:
    // 0.5 a frame with 0.02 second frames is 25. The "mpf" caption shows the undivided value.
    AiStatus(window, 33152, "mps: %.1f", static_cast<double>(racer->m_fSpeed.v / GameTime::ms_fLogicTime.v));
    AiStatus(window, 33153, "mpf: %.3f", static_cast<double>(racer->m_fSpeed.v));
    // Every racer of a race has the AI layer's controller.
    auto* control = static_cast<Control*>(racer->m_pControl);
    // The captions above need only the racer and are already updated; those below keep their
    // previous text when there is no controller.
    if (control == nullptr)
        return;
    // The stack, top first, in rows 1 to 8.
    const StateMachine& machine = control->m_StateMachine;
    for (int row = 0; row < 8; ++row) {
        // The size test comes first, so no index beyond the stack is requested. With 3 states,
        // rows 0 to 2 show names and rows 3 to 7 show dashes; a state deeper than the eighth is
        // not shown.
        const StateBase* state = row < static_cast<int>(machine.m_uiStackSize) ? machine.GetStateIndex(row) : nullptr;
        AiStatus(window, 33121 + row, "%d: %s", row + 1, state != nullptr ? StateBase::GetName(state->m_eState) : "---");
    }
    const NavRacingLineLocation& at = control->m_RacingLineTracker.m_locationCurrent;
    const Nav* nav = Nav::s_pNavigation;
    // Shows -1 when there is no navigation data to look the line up in.
    AiStatus(window, 33147, "RacingLine: %d", nav != nullptr ? nav->GetRacingLineIndex(at.m_pRacingLine) : -1);
    AiStatus(window, 33148, "Segment: %u", at.m_uiSeg);
    AiStatus(window, 33149, "Through: %.2f", static_cast<double>(at.m_fThroughSeg));
    AiStatus(window, 33150, "Across: %.2f", static_cast<double>(at.m_fAcrossSeg));
    // Generic because the four profile pointers have different types. It accepts null, so a
    // controller with a profile missing shows a dash.
    const auto name = [](const auto* profile) { return profile != nullptr ? profile->m_szName : "-"; };
    AiStatus(window, 33130, "Bhv: %s", name(control->m_pBehaviour));
    AiStatus(window, 33131, "Agg: %s", name(control->m_pAggression));
    AiStatus(window, 33132, "Hdl: %s", name(control->m_pHandling));
    AiStatus(window, 33133, "Gen: %s", name(control->m_pGeneral));
    // The last group reads what the controller currently outputs, not what the vehicle has done
    // with it.
    const ControlData& data = control->m_ControlData;
    AiStatus(window, 33154, "Brake: %.2f", static_cast<double>(data.GetBrakeFloat()));
    AiStatus(window, 33155, "Accel: %.2f", static_cast<double>(data.GetAcceleratorFloat()));
    AiStatus(window, 33156, "Steer: %.2f", static_cast<double>(data.GetLeftRightFloat()));
    AiStatus(window, 33136, "CtrlType: %s", control->IsAIDriven() ? "AI" : "human");
    AiStatus(window, 33141, "Catchup: %.2f", static_cast<double>(data.GetCatchup()));
    // Looked up from the controller's current state id, separately from the stack rows above.
    AiStatus(window, 33142, "ControlState: %s", StateBase::GetName(control->GetCurrentStateID()));
}
