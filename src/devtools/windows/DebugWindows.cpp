/*
 * Builds the windows of two debug desktops, the full one on g_pUI and the simple one on
 * g_pSimpleUI, and handles clicks from their boxes and buttons. Setup functions create a window,
 * then walk a row table or list while a running y places each widget. Widgets are bound to global
 * switches by pointer and carry numeric ids; the callbacks read widget->m_controlHandle to find
 * the matching table row or switch case. An id in a setup row must therefore agree with the one
 * its callback looks for. Both desktop pointers must be set before the setup functions run,
 * because windows are added through them unchecked.
 */
#include "devtools/windows/DebugWindows.h"

#include <cstdio>
#include <string_view>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "collision/body/CollidableBody.h"
#include "racer/RacerControlBase.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "devtools/viewers/UpdatePause.h"
#include "engine/camera/KoCamera.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "items/gadgets/DebugGadgets.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"
#include "track/triggers/TriggerManager.h"

// Bound to the main window's box and read back by MainOptionsGenericCallback, which copies it into
// the window's visible and enabled flags. Writing it elsewhere does not move the window until that
// callback runs.
bool g_bAIOptionsVisible = false;
// Two check boxes edit this one flag: the row in the main window and the small box in the corner
// of the window itself. That keeps both ticks in agreement.
bool g_bShowStuffOptionsVisible = false;
bool g_bShowPosition = false;
bool g_bShowWatermark = true;
int32_t g_Debug_MemoryGameAnswer = 0;
int32_t g_Debug_MemoryGameGateValue = 0;
// Edited by the "New Route:" and "New Way-point:" fields of the position window. The route and
// way-point found near the camera are shown as text and are never written back here.
int32_t g_iPositionLookAtRoute = 0;
int32_t g_iPositionLookAtWaypoint = 0;

using namespace debug_windows;

namespace {

constexpr uint32_t kDwWhite = 0xFFFFFFFF;
constexpr uint32_t kDwFieldInactive = 0x808080FF;
// Left inset of the rows. Full-width buttons leave the same gap on the right: 16 + 250 + 16 fills
// a 282 wide window, and 16 + 300 + 16 fills the 332 wide one.
constexpr int kDwLeft = 16;
constexpr int kDwBottomMargin = 16;

// A window of the conventions every debug window follows: white, on `gui`,
// hidden unless `shown`.
UIWindow* NewWindow(KoGui* gui, const UIRect& rect, int32_t id, bool shown)
{
    // The new window goes to the desktop and the returned pointer is only for filling it with
    // rows; nothing here deletes it.
    auto* window = new UIWindow(rect, id, kDwWhite);
    // Both flags are cleared together, matching MainOptionsGenericCallback, which also sets them
    // as a pair.
    if (!shown)
        window->m_bVisible = window->m_bEnabled = false;
    gui->AddWidgetToDesktop(window);
    return window;
}

// Adds a text row, then recolours it. y is taken by reference so the caller's next row lands below
// this one.
void AddTitle(int& y, UIWindow* window, const char* text)
{
    AddStaticTextToWindow(kDwLeft, y, window, text, false, -1);
    // Depends on the text helper having appended its widget as the last child. If anything else
    // were added in between, the cast would treat the wrong widget as a UIStaticText.
    static_cast<UIStaticText*>(window->m_children.back())->m_color = kDwWhite;
}

// Checked downcast based on m_kind: both check box kinds are accepted, while null or another kind
// gives null, so callers need a single test.
const UICheckbox* AsCheckbox(const UIWidget* widget)
{
    const bool box = widget != nullptr && (widget->m_kind == UIWidgetKind::Checkbox ||
                                           widget->m_kind == UIWidgetKind::WindowVisibilityCheckbox);
    return box ? static_cast<const UICheckbox*>(widget) : nullptr;
}

// Call this after the last row, when y holds the end of the column. With y at 384 the height
// becomes 400, replacing whatever height the window was created with.
void FitHeight(UIWindow* window, int y) { window->m_rect.height = y + kDwBottomMargin; }

// A check box row; a null value pointer leaves the box inert.
struct DwCheck {
    const char* label;
    bool* value;
    int32_t id;
    UIWidgetCallback toggled;
};

// Adds the rows in list order, advancing the caller's y. The label and value pointers are passed
// on as they are, so a value has to outlive the window that shows it; the callers pass globals or
// hook pointers.
void AddChecks(int& y, UIWindow* window, std::initializer_list<DwCheck> rows)
{
    for (const DwCheck& row : rows)
        AddCheckboxToWindow(kDwLeft, y, window, row.label, false, row.value, row.id, row.toggled, nullptr);
}

// The id is what a callback shared by several buttons uses to tell them apart; -1 serves for a
// button whose callback needs no id.
struct DwButton {
    const char* label;
    int32_t id;
    UIWidgetCallback clicked;
};

void AddButtons(int& y, UIWindow* window, int width, std::initializer_list<DwButton> rows)
{
    for (const DwButton& row : rows)
        AddButtonToWindow(kDwLeft, y, window, width, 22, row.label, false, row.id, row.clicked, nullptr);
}

// -- Main window -----------------------------------------------------------

struct DwVisibility {
    const char* label;
    int32_t id;
    int32_t window;
};

const DwVisibility kDwMainVisibility[] = {
    {"Show cheats", 32769, kCheatsWindow},
    {"Show HDR options", 32770, 32779},
    {"Show bloom options", 32771, 32780},
    {"Show fog options", 32772, 32781},
    {"Show graphics debug options", 32774, 32782},
    {"Show camera options", 32775, 32783},
    {"Show Mission options", 32776, kMissionWindow},
    {"Show In Game TTY's", 33674, 33675},
    {"Show Plant options", 32788, 32788},
    {"Show Shadow options", 32787, 32787},
    {"Show Effects options", 32789, 32789},
    {"Show Tweaks options", 32792, 32792},
    {"Show BKTHost options", 32802, 32802},
    {"Show Valtorx Debug", 32801, 32801},
    {"Show PVS Options", 32794, 32794},
    {"Show Screenshot Options", 32793, 32793},
};

// Fills the one window of the full desktop built here that starts visible, since its boxes are the
// way to the others. The visibility rows come first, then boxes bound to plain flags, then
// buttons.
void SetupMainWindow(KoGui* gui)
{
    UIWindow* window = NewWindow(gui, {50, 50, 282, 400}, kMainWindow, true);
    int y = 16;
    AddTitle(y, window, "BKT - MAIN DEBUG MENU");
    for (const DwVisibility& row : kDwMainVisibility)
        AddWindowVisibilityCheckboxToWindow(kDwLeft, y, window, row.label, false, row.id, row.window, nullptr,
                                            nullptr);
    // The first three rows pair a flag with an id listed in MainOptionsGenericCallback's table; a
    // new row of that sort needs an entry there too, or ticking it only changes the flag.
    AddChecks(y, window,
              {
                  {"Show AI options", &g_bAIOptionsVisible, kShowAIOptionsId, MainOptionsGenericCallback},
                  {"Show Stuff options", &g_bShowStuffOptionsVisible, kShowStuffId, MainOptionsGenericCallback},
                  {"Show Position", &g_bShowPosition, kShowPositionId, MainOptionsGenericCallback},
                  {"Show Watermark", &g_bShowWatermark, kShowPositionId, MainOptionsGenericCallback},
                  {"Show Debug Prims", GetDevToolsAppHooks().showDebugPrims, -1, nullptr},
              });
    AddButtons(y, window, 250,
               {
                   {"Reset Position", 32947, AIToolsWindowGenericCallback},
                   {"Toggle free camera", 32948, AIToolsWindowGenericCallback},
                   {"Toggle logic paused", 32949, AIToolsWindowGenericCallback},
                   {"Debug dump memory stats", -1, DebugDumpMemoryStatsCallback},
               });
    FitHeight(window, y);
}

// -- Cheats window ---------------------------------------------------------

// A cheats-window row: a check box, or (with `seconds`) a label over a
// float box.
struct DwCheatRow {
    const char* label;
    bool* value;
    int32_t id = -1;
    UIWidgetCallback toggled = nullptr;
    float* seconds = nullptr;
    float step = 0, lower = 0, upper = 0;
};

// Most rows only flip a static flag and keep the default id of -1. The three with ids 32808 to
// 32810 also run CheatsMenuCallback, which must have a case for each. In a timed row the last
// three numbers are step, lower and upper: the simple revenge duration moves by 0.5 between 1 and
// 20.
const DwCheatRow kDwCheats[] = {
    {"Show collision prims", &RaceManager::g_bShowCollision},
    {"---collision: show Track", &RaceManager::g_bShowCollisionTrack},
    {"---collision: show Items", &RaceManager::g_bShowCollisionItems},
    {"---collision: show Racers", &RaceManager::g_bShowCollisionRacers},
    {"Show world collision as wire", &RaceManager::g_bShowCollisionAsWire},
    {"Show collision colour by angle", &RaceManager::g_bShowCollisionColourByAngle},
    {"Show collision colour by horiz angle", &RaceManager::g_bShowCollisionColourByHorizAngle},
    {"Show ITEM collision AABB/COM/etc", &RaceManager::g_bShowCollisionExtra},
    {"Show logic collision extents prims", &RaceManager::g_bShowLogicCollisionExtents},
    {"Time Before First Revenge Allowed", nullptr, -1, nullptr, &RaceManager::g_fInitialRevengeTimeout, 1, 1, 180},
    {"Minimum Timeout between Revenges", nullptr, -1, nullptr, &RaceManager::g_fInterRevengeTimeout, 1, 1, 180},
    {"Simple revenge duration", nullptr, -1, nullptr, &RaceManager::g_fSimpleSuperBoostDuration, 0.5f, 1, 20},
    {"Low rider", &Racer::g_bJumpCheat, 32808, CheatsMenuCallback},
    {"Hop", &Racer::g_bHopCheat, 32809, CheatsMenuCallback},
    {"Infinite boost", &Racer::g_bInfiniteBoostCheat, 32810, CheatsMenuCallback},
    {"Allow Trackevents", &RaceManager::g_bTrackEvents_Available},
    {"Trackevent triggered by: Lap Triggers", &RaceManager::g_bTrackEvents_LapPlaneTriggered},
    {"Trackevent triggered by: Target Object", &RaceManager::g_bTrackEvents_ObjectTriggered},
    {"Trackevent triggered by: Gadget Pickup", &RaceManager::g_bTrackEvents_GadgetTriggered},
    {"Trackevent triggered by: Random Timer", &RaceManager::g_bTrackEvents_RandomTimerTriggered},
    {"Jump assistance allowed", &Racer::ms_bJumpAssistEnabled},
    {"Double gravity allowed", &CollidableBody::ms_bDoubleGravityAllowed},
    {"Zero gravity allowed", &CollidableBody::ms_bSpaceWarpGravityAllowed},
    {"Disable Timer Countdown", &RaceManager::g_bDisableRaceTimer},
};

// -- Show-stuff window -----------------------------------------------------

// A view preset: -1 leaves a switch as it is.
struct DwPreset {
    int32_t id;
    int8_t navDrawing, hideCircuit, triggers, editorTriggers, collision, asWire, drivable, respot, surfaceSpeeds;
    bool freeCamera;
    int8_t paused; // -1 untouched (menu too), 0 running, 1 paused
    bool overlays, hud;
};

// Rows 32920 and 32921 differ only in asWire, and 32927 and 32928 only in freeCamera. Row 32930
// undoes a screenshot view: game camera, running time, overlays and HUD back on.
const DwPreset kDwPresets[] = {
    {32920, 0, 1, 0, 0, 1, 0, 0, 0, 0, true, -1, true, true},
    {32921, 0, 1, 0, 0, 1, 1, 0, 0, 0, true, -1, true, true},
    {32922, 0, 0, 0, 0, 0, -1, -1, 1, 0, true, -1, true, true},
    {32923, 0, 1, 0, 0, 0, -1, -1, 0, 1, true, -1, true, true},
    {32924, 0, 1, 1, 0, 0, -1, -1, 0, 0, true, -1, true, true},
    {32926, 0, 0, 0, 0, 0, -1, -1, 0, 0, true, -1, true, true},
    {32927, 0, 0, 0, 0, 0, -1, -1, 0, 0, true, 1, false, false},
    {32928, 0, 0, 0, 0, 0, -1, -1, 0, 0, false, 1, false, false},
    {32930, 0, 0, 0, 0, 0, -1, -1, 0, 0, false, 0, true, true},
};

// The navigation buttons run the menu's navigation views.
struct DwNavigationView {
    int32_t id;
    void (*show)(void*);
};
// Searched before the presets by ShowStuffWindowGenericCallback. The ids here and in kDwPresets
// must stay disjoint, or a preset sharing an id would never be reached.
const DwNavigationView kDwNavigationViews[] = {
    {32911, ShowAI_TaggedAsTrack},    {32912, ShowAI_TrackErrors},        {32913, ShowAI_TriMesh},
    {32914, ShowAI_Surface},          {32915, ShowAI_Surface_Gravity},    {32916, ShowAI_Surface_Respotting},
    {32917, ShowAI_Surface_Audio},    {32918, ShowAI_Surface_Restrictions}, {32919, ShowAI_Outline},
};

// Three-state write: -1 keeps the target, 0 clears it and 1 sets it.
void DwSet(int8_t value, bool& target)
{
    if (value >= 0)
        target = value != 0;
}

// Writes the preset's switches straight into the globals, then sets camera, pause state, overlays
// and HUD. For 32922, respot goes on and collision off, while asWire and drivable, both -1, keep
// their values and the pause state is untouched.
void ApplyPreset(const DwPreset& preset)
{
    DwSet(preset.navDrawing, Viff::NavData::Navigation::ms_bRenderDebug);
    DwSet(preset.hideCircuit, RaceManager::g_bHideCircuit);
    DwSet(preset.triggers, TriggerManager::s_bDebugRender);
    DwSet(preset.editorTriggers, TriggerManager::s_bEditorDebugRender);
    DwSet(preset.collision, RaceManager::g_bShowCollision);
    DwSet(preset.asWire, RaceManager::g_bShowCollisionAsWire);
    DwSet(preset.drivable, RaceManager::g_bShowCollisionDrivable);
    DwSet(preset.respot, RaceManager::g_bShowRespot);
    DwSet(preset.surfaceSpeeds, RaceManager::g_bShowSurfaceSpeeds);
    // Set for each preset, not read from the row, so a collision view covers track, items and
    // racers even if their boxes in the cheats window were unticked earlier.
    RaceManager::g_bShowCollisionTrack = RaceManager::g_bShowCollisionItems = RaceManager::g_bShowCollisionRacers =
        true;
    RaceManager::g_bShowCollisionExtra = false;
    if (preset.freeCamera)
        BKTCameraManager::SwitchToFreeCam(nullptr);
    else
        BKTCameraManager::SwitchToGameCam(nullptr);
    // With -1 neither the menu nor the clock is touched. Otherwise the menu is hidden first, and
    // frame stepping is cleared so that the clock is plainly paused (1) or running (0).
    if (preset.paused >= 0) {
        DebugMenu::Show(false);
        GameTime::ms_bPausedUpdate = preset.paused != 0;
        GameTime::ms_bFrameSteppingMode = false;
    }
    const DevToolsAppHooks& app = GetDevToolsAppHooks();
    // The hooks are optional pointers to the application's own flags; a null one is skipped and
    // the others still get the value.
    for (bool* shown : {app.showDebugPrims, app.showDebugText, app.showFps})
        if (shown != nullptr)
            *shown = preset.overlays;
    // The flag holds the state and the post announces it, so the two have to carry the same value.
    RaceManager::g_bShowHud = preset.hud;
    PostHudShown(preset.hud);
}

void AddHeader(int& y, UIWindow* window, const char* text) { AddTitle(y, window, text); }

// A row with a null callback falls back to ShowStuffWindowGenericCallback, which acts on the id
// alone. The tool rows name their own callback because ids 32948 and 32949 are in neither of its
// tables.
void AddShowStuffButtons(int& y, UIWindow* window, std::initializer_list<DwButton> rows)
{
    for (const DwButton& row : rows)
        AddButtonToWindow(kDwLeft, y, window, 300, 22, row.label, false, row.id,
                          row.clicked != nullptr ? row.clicked : ShowStuffWindowGenericCallback, nullptr);
}

// -- Simple window ---------------------------------------------------------

KoCamera* CameraZero() { return KoCameraManager::ms_Cameras[0]; }

// Compares the hash of the given name with the camera's type hash, so the spelling must match
// exactly. Without a camera in slot 0 the answer is false, and callers then take their "not this
// camera" branch.
bool CameraZeroIs(const char* type)
{
    const KoCamera* camera = CameraZero();
    return camera != nullptr && camera->m_Type == Hash(type);
}

// The desktop offers a toggle, so the active test is what makes this a close: without it, a call
// on an already closed desktop would open it.
void CloseSimpleDesktop()
{
    if (g_pSimpleUI != nullptr && g_pSimpleUI->IsActive())
        g_pSimpleUI->ToggleActive();
}

void ToggleHumanControl()
{
    Racer* racer = BKTCameraManager::ms_pRacers[0];
    if (racer == nullptr || racer->m_pControl == nullptr)
        return;
    // Asks the current control who is driving and sends the opposite request. With an AI driver,
    // `human` is false and MSG_AI_TO_HUMAN goes out; the switch itself is left to whoever receives
    // the message.
    const bool human = !racer->m_pControl->IsAIDriven();
    MessageManager::Send(human ? MSG_HUMAN_TO_AI : MSG_AI_TO_HUMAN, nullptr, racer, 0, 1);
}

void AddRevenge()
{
    // Finds the gadget by its label text, so renaming that entry would turn the button into a
    // no-op. The loop does not stop at a match, and each label must be non-null to be compared.
    for (const DebugGadgets::Entry& entry : DebugGadgets::Entries())
        if (std::string_view(entry.label) == "Add Revenge")
            entry.callback(nullptr);
}

// -- Position window -------------------------------------------------------

void SetPositionText(UIWindow* window, int32_t id, const char* format, int value, bool known)
{
    UIWidget* widget = window->FindChild(id);
    if (widget == nullptr || widget->m_kind != UIWidgetKind::StaticText)
        return;
    auto* text = static_cast<UIStaticText*>(widget);
    char line[48];
    // `format` has two roles. When `known`, it is a printf pattern with one %d, so "Route:
    // %d" with 7 gives "Route:       7". Otherwise it is copied literally through "%s" and `value`
    // is ignored. Output beyond 47 characters is cut.
    if (known)
        std::snprintf(line, sizeof line, format, value);
    else
        std::snprintf(line, sizeof line, "%s", format);
    text->SetText(line, true);
}

} // namespace

// Shows or hides a window to match its flag. It reads the flag and not the widget, so the box has
// to have updated the flag before this runs; that also lets the corner boxes share the handler by
// reusing the id.
void MainOptionsGenericCallback(void*, UIWidget* widget)
{
    if (widget == nullptr || g_pUI == nullptr)
        return;
    struct Target {
        int32_t checkbox;
        int32_t window;
        const bool* value;
    };
    static const Target kTargets[] = {
        {kShowAIOptionsId, kAIOptionsWindow, &g_bAIOptionsVisible},
        {kShowStuffId, kShowStuffWindow, &g_bShowStuffOptionsVisible},
        {kShowPositionId, kPositionWindow, &g_bShowPosition},
    };
    for (const Target& target : kTargets) {
        if (target.checkbox != widget->m_controlHandle)
            continue;
        // A window that has not been built is simply skipped; the flag keeps its new value.
        UIWidget* window = g_pUI->FindWidget(target.window);
        if (window == nullptr)
            return;
        window->m_bVisible = window->m_bEnabled = *target.value;
        g_pUI->BringToFront(window);
        return;
    }
}

// Mirrors a cheat box into the followed racer's cheat mask. The box is already bound to the static
// flag; this adds the per-racer bit, and other racers' masks stay as they are.
void CheatsMenuCallback(void*, UIWidget* widget)
{
    const UICheckbox* checkbox = AsCheckbox(widget);
    if (checkbox == nullptr)
        return;
    uint32_t bit = 0;
    switch (checkbox->m_controlHandle) {
    case 32808: bit = Racer::kCheat_LowRider; break;
    case 32809: bit = Racer::kCheat_Hop; break;
    case 32810: bit = Racer::kCheat_InfiniteBoost; break;
    default: return;
    }
    Racer* racer = FollowedRacer();
    if (racer == nullptr)
        return;
    // A box without a bound value counts as unticked and clears the bit.
    const bool checked = checkbox->m_pIsChecked != nullptr && *checkbox->m_pIsChecked;
    // Changes one bit and keeps the rest: with Low rider set, ticking Hop leaves both set, and
    // unticking Hop leaves Low rider alone.
    racer->m_uCheats = checked ? racer->m_uCheats | bit : racer->m_uCheats & ~bit;
}

// Dispatches the simple window's buttons by id. The three camera actions also close the simple
// desktop, while the pause button leaves it open.
void SimpleUICallback(void*, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    switch (widget->m_controlHandle) {
    case 34086:
        // Either kind of pause counts as paused, so if only ms_bSystemPause is set the result is
        // false, not true. ms_bSystemPause itself is not changed here.
        GameTime::ms_bPausedUpdate = !(GameTime::ms_bPausedUpdate || GameTime::ms_bSystemPause);
        GameTime::ms_bFrameSteppingMode = false;
        break;
    case 34087:
        // Leaves the track side camera before the free camera mode is toggled.
        if (CameraZeroIs("TrackCamera"))
            BKTCameraManager::ResetRacerZeroCamera();
        BKTCameraManager::ToggleFreeCameraMode(nullptr);
        CloseSimpleDesktop();
        // Must follow the toggle, since it reads the new mode: the HUD is announced as hidden when
        // the free camera has just become active and as shown when it has ended.
        PostHudShown(!KoCameraManager::ms_bFreeCamActive);
        break;
    case 34088:
        // The current camera type serves as the toggle state, so no separate flag can drift out of
        // step with the real camera.
        if (CameraZeroIs("TrackCamera"))
            BKTCameraManager::ResetRacerZeroCamera();
        else
            BKTCameraManager::SetToResultsTrackCamera(BKTCameraManager::ms_pRacers[0], 0);
        CloseSimpleDesktop();
        break;
    case 34089: {
        // Sampled before the reset, because the reset may replace camera 0. If the viewer was
        // showing, the reset alone ends it; otherwise the cycle call follows.
        const bool viewer = CameraZeroIs("RacerViewerCamera");
        BKTCameraManager::ResetRacerZeroCamera();
        if (!viewer)
            BKTCameraManager::CycleRacerZeroCamera(nullptr);
        CloseSimpleDesktop();
        break;
    }
    case 34090: ToggleHumanControl(); break;
    case 34091: AddRevenge(); break;
    case 34092: FEMessagePort::Post(0, Hash("game"), Hash("QUIT_GAME")); break;
    default: break;
    }
}

// Looks the id up first among the navigation views, then among the presets, and stops at the first
// match. An id in neither table does nothing, so a new button needs a row in one of them.
void ShowStuffWindowGenericCallback(void*, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    const int32_t id = widget->m_controlHandle;
    for (const DwNavigationView& view : kDwNavigationViews)
        if (view.id == id) {
            view.show(nullptr);
            return;
        }
    for (const DwPreset& preset : kDwPresets)
        if (preset.id == id) {
            ApplyPreset(preset);
            return;
        }
}

void DebugDumpMemoryStatsCallback(void*, UIWidget*) {}

// Walks kDwCheats in order, so the table order is the order on screen. This window keeps the fixed
// height of 395, which has to be raised by hand if added rows no longer fit.
void DebugMenuSetup::SetupCheatsUI()
{
    UIWindow* window = NewWindow(g_pUI, {400, 50, 282, 395}, kCheatsWindow, false);
    int y = 16;
    for (const DwCheatRow& row : kDwCheats) {
        if (row.seconds == nullptr) {
            AddCheckboxToWindow(kDwLeft, y, window, row.label, false, row.value, row.id, row.toggled, nullptr);
            continue;
        }
        // The label is a row of its own, with the float box on the next one. The box edits the
        // static variable directly and has no callback.
        AddStaticTextToWindow(kDwLeft, y, window, row.label, false, -1);
        AddFloatEditboxToWindow(kDwLeft, y, window, 100, 20, row.seconds, row.step, row.lower, row.upper, 6,
                                kDwFieldInactive, kDwWhite, -1);
    }
}

void DebugMenuSetup::SetupShowStuffUI()
{
    UIWindow* window = NewWindow(g_pUI, {50, 50, 332, 580}, kShowStuffWindow, false);
    // The corner box has its own y so that placing it does not push the title and the rows below
    // it down.
    int closeY = 4;
    AddCheckboxToWindow(310, closeY, window, "", false, &g_bShowStuffOptionsVisible, kShowStuffId,
                        MainOptionsGenericCallback, nullptr);
    int y = 16;
    AddTitle(y, window, "SHOW STUFF");
    AddHeader(y, window, "--- AI Debug view ---");
    AddShowStuffButtons(y, window,
                        {
                            {"Show polys tagged as track", 32911, nullptr},
                            {"Show track errors", 32912, nullptr},
                            {"Show track tri mesh", 32913, nullptr},
                            {"Show track surface types - all", 32914, nullptr},
                            {"Show track surface types - gravity", 32915, nullptr},
                            {"Show track surface types - respotting", 32916, nullptr},
                            {"Show track surface types - audio", 32917, nullptr},
                            {"Show track surface types - restrictions", 32918, nullptr},
                            {"Show simple outline", 32919, nullptr},
                        });
    AddHeader(y, window, "--- Collision and triggers ---");
    AddShowStuffButtons(y, window,
                        {
                            {"Show collision", 32920, nullptr},
                            {"Show collision wire", 32921, nullptr},
                            {"Show respot", 32922, nullptr},
                            {"Show surface speeds", 32923, nullptr},
                            {"Show triggers", 32924, nullptr},
                        });
    AddHeader(y, window, "--- Screen shots ---");
    AddShowStuffButtons(y, window, {{"Free cam", 32927, nullptr}, {"Game cam", 32928, nullptr}});
    AddHeader(y, window, "--- Tools ---");
    AddShowStuffButtons(y, window,
                        {
                            {"Toggle free camera", 32948, AIToolsWindowGenericCallback},
                            {"Toggle logic paused", 32949, AIToolsWindowGenericCallback},
                        });
    // Extra gap that sets the buttons for returning to a normal view apart from the tools above.
    y += 20;
    AddHeader(y, window, "--- Normal view ---");
    AddShowStuffButtons(y, window, {{"Free cam", 32926, nullptr}, {"Return to the game", 32930, nullptr}});
}

// Memory-game and tournament test buttons; their fields edit what the
// buttons send.
void DebugMenuSetup::SetupMissionUI()
{
    UIWindow* window = NewWindow(g_pUI, {400, 50, 350, 300}, kMissionWindow, false);
    int y = 16;
    struct MissionRow {
        const char* label;
        int32_t id;
        int32_t* value;
    };
    static const MissionRow kRows[] = {
        {"Submit Memory Game Answer", 32898, &g_Debug_MemoryGameAnswer},
        {"Debug Complete Tournament Round", 32900, &g_Debug_MemoryGameAnswer},
        {"Hit Memory Gate", 32899, &g_Debug_MemoryGameGateValue},
    };
    // Each row puts a button above the integer field it goes with. The buttons share
    // GraphicsWindowGenericCallback and are told apart by id.
    for (const MissionRow& row : kRows) {
        AddButtonToWindow(kDwLeft, y, window, 250, 20, row.label, false, row.id, GraphicsWindowGenericCallback,
                          nullptr);
        AddIntegerEditboxToWindow(kDwLeft, y, window, 100, 20, row.value, 1, 0, 20, 128, kDwFieldInactive, kDwWhite,
                                  -1);
    }
    // The mission's warnings dialog: its box opens window 33681, which no
    // mission creates, so the box stays inert.
    if (RaceHandler::HasRaceMission())
        AddWindowVisibilityCheckboxToWindow(kDwLeft, y, window, "Show the warnings dialog", false, 33680, 33681,
                                            nullptr, nullptr);
    AddCheckboxToWindow(kDwLeft, y, window, "Update Mission Logic", false, &RaceManager::g_bupdatemissionItems, -1,
                        nullptr, nullptr);
    FitHeight(window, y);
}

void DebugMenuSetup::SetupPositionUI()
{
    UIWindow* window = NewWindow(g_pUI, {400, 75, 240, 130}, kPositionWindow, false);
    int closeY = 4;
    // Shares flag, id and callback with the "Show Position" row of the main window, so unticking
    // it here hides this window and clears the tick there.
    AddCheckboxToWindow(220, closeY, window, "", false, &g_bShowPosition, kShowPositionId, MainOptionsGenericCallback,
                        nullptr);
    int y = 16;
    AddTitle(y, window, "SHOW POSITION");
    // These two texts are placeholders: their ids let UpdatePositionUI find them again and replace
    // the wording with current values.
    AddStaticTextToWindow(kDwLeft, y, window, "Route:", false, kRouteText);
    AddStaticTextToWindow(kDwLeft, y, window, "Way-point:", false, kWaypointText);
    AddLabelledIntegerEditboxToWindow(kDwLeft, y, window, 100, 20, "New Route:", 100, &g_iPositionLookAtRoute, 1, 0,
                                      1000, 12, kDwFieldInactive, kDwWhite, 32905);
    AddLabelledIntegerEditboxToWindow(kDwLeft, y, window, 100, 20, "New Way-point:", 100, &g_iPositionLookAtWaypoint,
                                      1, 0, 1000, 12, kDwFieldInactive, kDwWhite, 32906);
    AddButtonToWindow(kDwLeft, y, window, 150, 22, "Look at", false, 32907, AIToolsWindowGenericCallback, nullptr);
}

// Refreshes the route and way-point text from the waypoint closest to the camera. It has to be
// called again whenever the text should follow the camera.
void DebugMenuSetup::UpdatePositionUI()
{
    if (g_pUI == nullptr)
        return;
    UIWidget* found = g_pUI->FindWidget(kPositionWindow);
    auto* window = found != nullptr && found->m_kind == UIWidgetKind::Window ? static_cast<UIWindow*>(found) : nullptr;
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    // The search for a waypoint is skipped while the window is hidden, or when no navigation data
    // is loaded; the old text then stays.
    if (window == nullptr || !window->m_bVisible || nav == nullptr)
        return;
    const Viff::NavData::NavWaypoint* waypoint = nav->EditFindClosestWaypointToCamera();
    // With no waypoint found, a dash replaces the numbers so that stale values are not mistaken
    // for current ones.
    if (waypoint != nullptr) {
        SetPositionText(window, kRouteText, "Route:       %d", waypoint->GetRoute(), true);
        SetPositionText(window, kWaypointText, "Way-point:   %d", waypoint->GetWaypointID(), true);
    } else {
        SetPositionText(window, kRouteText, "Route:       -", 0, false);
        SetPositionText(window, kWaypointText, "Way-point:   -", 0, false);
    }
}

// Builds the only window here that goes on g_pSimpleUI, visible from the start. Its buttons use
// ids 34086 to 34092, which are the cases of SimpleUICallback.
void DebugMenuSetup::SetupSimpleUI()
{
    UIWindow* window = NewWindow(g_pSimpleUI, {50, 50, 282, 530}, kSimpleWindow, true);
    int y = 16;
    AddTitle(y, window, "QUORL - DEBUG MENU");
    const DevToolsAppHooks& app = GetDevToolsAppHooks();
    AddChecks(y, window,
              {
                  {"Show HUD", &RaceManager::g_bShowHud, 32892, GraphicsWindowGenericCallback},
                  {"Show debug text", app.showDebugText, 32893, GraphicsWindowGenericCallback},
                  {"Show profile bars", app.showTimingBars, 32894, GraphicsWindowGenericCallback},
                  {"Show Watermark", &g_bShowWatermark, kShowPositionId, MainOptionsGenericCallback},
              });
    AddButtons(y, window, 250,
               {
                   {"Toggle paused", 34086, SimpleUICallback},
                   {"Toggle free camera", 34087, SimpleUICallback},
                   {"Toggle track side cameras", 34088, SimpleUICallback},
                   {"Toggle racer camera", 34089, SimpleUICallback},
                   {"Toggle human control", 34090, SimpleUICallback},
                   {"Add valtor move", 34091, SimpleUICallback},
                   {"Quit", 34092, SimpleUICallback},
               });
    // The hook is optional and may add its own rows to the window; the height is fitted after it
    // so that any advance of y is counted.
    if (app.highResScreenShotMenu != nullptr)
        app.highResScreenShotMenu(kDwLeft, y, window);
    FitHeight(window, y);
}

// Every window of the full desktop, in the order their ids and positions
// were laid out for.
void DebugMenuSetup::SetupDebugUI()
{
    // Needs g_pUI to exist already. UpdatePositionUI has to stay after SetupPositionUI, since it
    // looks for the window that call creates.
    SetupMainWindow(g_pUI);
    SetupCheatsUI();
    SetupLightingUI();
    SetupGraphicsDebugUI();
    SetupCameraUI();
    SetupAIUI();
    SetupShowStuffUI();
    SetupMissionUI();
    SetupEffectsUI();
    SetupPositionUI();
    UpdatePositionUI();
    SetupTweaksMainUI();
    SetupHandlingTweaksUI();
    SetupDrifingTweaksUI();
    SetupEngineTweaksUI();
    SetupTorqueTweaksUI();
    SetupSuspensionTweaksUI();
    SetupBoostTweaksUI();
    SetupBKTHostUI();
    SetupSpecialMoveOptionsUI();
    if (const DevToolsAppHooks& app = GetDevToolsAppHooks(); app.setupScreenshotUI != nullptr)
        app.setupScreenshotUI();
}
