/*
 * Builds the lighting, graphics debug and camera windows and handles their controls. The exposure,
 * bloom and fog windows are described by tables: setup creates their boxes unbound, and the
 * pre-paint callback binds them to the selected preset on each paint. The step buttons change only
 * the stored index, which the next paint picks up. The graphics and camera windows instead bind
 * their boxes directly to flags and values when they are built. Widget ids join the tables, the
 * widgets and the shared callback, so an id has to agree in all three.
 */
#include <array>
#include <span>

#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "camera/cameras/RacerCamera.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/windows/LightEditWindow.h"
#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UIEditbox.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "engine/state/KoGlobalRenderState.h"
#include "items/manager/ItemManager.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "track/triggers/TriggerManager.h"

namespace {

constexpr uint32_t kGwWhite = 0xFFFFFFFF;
constexpr uint32_t kGwLightingInactive = 0xC0C0C0FF;
constexpr uint32_t kGwFieldInactive = 0x808080FF;
constexpr int kGwLeft = 16;
// A box in the left column is 100 wide and ends at 16 + 100 = 116, so a second column at 166
// leaves a gap of 50.
constexpr int kGwSecondColumn = 166;

// -- Lighting windows --------------------------------------------------------

// Where a box of preset `i` points: component 0 to 2 of a colour row, the
// first or second of a pair, else 0.
using GwFloatField = float* (*)(uint32_t i, int component);

// The kind decides both the layout and the number of float boxes. SecondColumn goes beside the
// latest Single row, so it has to follow one in the table.
enum class GwRowKind : uint8_t { Single, Pair, Colour, Check, SecondColumn };

// One table row serves twice: GwBuildLighting creates its boxes and GwRefresh finds them again by
// id. Ids run on from the first, so a Colour row at 32817 also takes 32818 and 32819, and the next
// row starts at 32820.
struct GwRow {
    const char* label;
    GwRowKind kind;
    int32_t id; // the first box's; the others follow
    float step, lower, upper;
    int maxLength;
    // Returns the address inside the preset table that the box edits. It is null for a Check row,
    // whose flag comes from the window's check function instead.
    GwFloatField field;
};

// Gives a reference into the controller's static table, so that field addresses taken from it stay
// valid after the call. The index must already be in range; GwRefresh clamps it before any row
// uses it.
template <typename Controller>
auto& Gw(uint32_t i)
{
    return Controller::m_attributeDefinitions[i];
}

// Any component other than 0 or 1 gives z; Colour rows ask for 0 to 2, and w is not reachable from
// the windows.
float& GwComponent(KoVector4& v, int component) { return component == 0 ? v.x : component == 1 ? v.y : v.z; }

// Contrast is placed beside Brightness, so the order of these two rows matters.
const GwRow kGwExposureRows[] = {
    {"Brightness", GwRowKind::Single, 32867, 0.01f, -5, 5, 6,
     [](uint32_t i, int) { return &Gw<ExposureController>(i).m_data.m_fBrightnessBias; }},
    {"Contrast", GwRowKind::SecondColumn, 32868, 0.01f, -5, 5, 6,
     [](uint32_t i, int) { return &Gw<ExposureController>(i).m_data.m_fContrastMultiplier; }},
};

// The Dim and Bright rows edit separate fields of the same preset, with the same limits for both
// sets.
const GwRow kGwBloomRows[] = {
    {"Do fake bloom", GwRowKind::Check, 32814, 0, 0, 0, 0, nullptr},
    {"Bloom switch thresholds", GwRowKind::Pair, 32815, 0.01f, 0, 1, 6,
     [](uint32_t i, int c) {
         // Component 0 is the left box, 32815, and component 1 the right box, 32816.
         return c == 0 ? &Gw<BloomController>(i).m_data.m_fLowerThreshold
                       : &Gw<BloomController>(i).m_data.m_fUpperThreshold;
     }},
    {"Dim threshold", GwRowKind::Colour, 32817, 0.01f, 0, 2, 6,
     [](uint32_t i, int c) {
         return &GwComponent(Gw<BloomController>(i).m_data.m_vDimFakeBloomBrightnessThreshold, c);
     }},
    {"Dim multiplier", GwRowKind::Colour, 32820, 0.01f, 0, 10, 6,
     [](uint32_t i, int c) { return &GwComponent(Gw<BloomController>(i).m_data.m_vDimFakeBloomMultiplier, c); }},
    {"Dim persistence", GwRowKind::Colour, 32823, 0.01f, 0, 1, 6,
     [](uint32_t i, int c) { return &GwComponent(Gw<BloomController>(i).m_data.m_vDimBloomPersistence, c); }},
    {"Dim bloom saturation", GwRowKind::Single, 32826, 0.01f, 0, 1, 6,
     [](uint32_t i, int) { return &Gw<BloomController>(i).m_data.m_fDimBloomSaturation; }},
    {"Bright threshold", GwRowKind::Colour, 32827, 0.01f, 0, 2, 6,
     [](uint32_t i, int c) {
         return &GwComponent(Gw<BloomController>(i).m_data.m_vBrightFakeBloomBrightnessThreshold, c);
     }},
    {"Bright multiplier", GwRowKind::Colour, 32830, 0.01f, 0, 10, 6,
     [](uint32_t i, int c) { return &GwComponent(Gw<BloomController>(i).m_data.m_vBrightFakeBloomMultiplier, c); }},
    {"Bright persistence", GwRowKind::Colour, 32833, 0.01f, 0, 1, 6,
     [](uint32_t i, int c) { return &GwComponent(Gw<BloomController>(i).m_data.m_vBrightBloomPersistence, c); }},
    {"Bright bloom saturation", GwRowKind::Single, 32836, 0.01f, 0, 1, 6,
     [](uint32_t i, int) { return &Gw<BloomController>(i).m_data.m_fBrightBloomSaturation; }},
    {"Interpolation time", GwRowKind::Single, 32837, 0.01f, 0, 1, 6,
     [](uint32_t i, int) { return &Gw<BloomController>(i).m_fInterpolationTime; }},
};

// Distances move in steps of 10 and allow 8 characters, where the densities and colours move by
// 0.05 and allow 6.
const GwRow kGwFogRows[] = {
    {"Start distance", GwRowKind::Single, 32841, 10, 0, 1.0e14f, 8,
     [](uint32_t i, int) { return &Gw<FogController>(i).m_data.m_startDistance; }},
    {"End distance", GwRowKind::Single, 32842, 10, 0, 1.0e14f, 8,
     [](uint32_t i, int) { return &Gw<FogController>(i).m_data.m_endDistance; }},
    {"Start density", GwRowKind::Single, 32843, 0.05f, 0, 1, 6,
     [](uint32_t i, int) { return &Gw<FogController>(i).m_data.m_startDensity; }},
    {"End density", GwRowKind::Single, 32844, 0.05f, 0, 1, 6,
     [](uint32_t i, int) { return &Gw<FogController>(i).m_data.m_endDensity; }},
    {"Fog color", GwRowKind::Colour, 32845, 0.05f, 0, 1, 6,
     [](uint32_t i, int c) {
         // The fog colour is held as three separate floats and not as a vector, so GwComponent
         // cannot be used here.
         FogParameters& fog = Gw<FogController>(i).m_data;
         return c == 0 ? &fog.r : c == 1 ? &fog.g : &fog.b;
     }},
    {"Interpolation time", GwRowKind::Single, 32848, 0.1f, 0, 100, 6,
     [](uint32_t i, int) { return &Gw<FogController>(i).m_fInterpolationTime; }},
    {"Far Clip Plane", GwRowKind::Single, 32849, 10, 0, 10000, 8,
     [](uint32_t i, int) { return &Gw<FogController>(i).m_data.m_farClipPlane; }},
};

// Tells GwRefresh how many consecutive ids to bind. Check gives 0 because its box takes a bool
// pointer and is bound separately; Single and SecondColumn share the default of 1.
int GwBoxCount(GwRowKind kind)
{
    switch (kind) {
    case GwRowKind::Pair: return 2;
    case GwRowKind::Colour: return 3;
    case GwRowKind::Check: return 0;
    default: return 1;
    }
}

// One lighting window: its preset table, selector and rows. The index is
// the selected preset, -1 before there are any.
struct GwLighting {
    // The initialisers must follow this order, which is not the numeric one for bloom: there the
    // name box is 32813 and the next button 32812.
    int32_t window, previous, name, next;
    const char* emptyText;
    // When false, stepping past the last preset stays on it: the index goes one too far and
    // GwRefresh pulls it back. Stepping backwards wraps in either case.
    bool nextWraps;
    // Points at the controller's own counter, so presets loaded after the windows were built are
    // seen at the next paint.
    const uint32_t* count;
    uint32_t capacity;
    const char* (*presetName)(uint32_t i);
    // Only a view, so the rows have to live as long as this entry; the constant tables above do.
    std::span<const GwRow> rows;
    bool* (*check)(uint32_t i); // the check box row's flag, if any
    int32_t index;
};

// The entries are changed at run time through their index, so the table is not const. The lambdas
// capture nothing, which is what lets them convert to plain function pointers.
std::array<GwLighting, 3> s_gwLighting = {{
    {32779, 32864, 32865, 32866, "No exposure settings", false, &ExposureController::m_numAttributeDefinitions,
     ExposureController::kCapacity, [](uint32_t i) -> const char* { return Gw<ExposureController>(i).m_name; },
     kGwExposureRows, nullptr, -1},
    {32780, 32811, 32813, 32812, "No bloom settings", true, &BloomController::m_numAttributeDefinitions,
     BloomController::kCapacity, [](uint32_t i) -> const char* { return Gw<BloomController>(i).m_name; },
     kGwBloomRows, [](uint32_t i) { return &Gw<BloomController>(i).m_data.m_bFakeBloom; }, -1},
    {32781, 32838, 32839, 32840, "No fog settings", true, &FogController::m_numAttributeDefinitions,
     FogController::kCapacity, [](uint32_t i) -> const char* { return Gw<FogController>(i).m_name; }, kGwFogRows,
     nullptr, -1},
}};

// The presets in use; a count past the table's capacity counts as full.
uint32_t GwPresetCount(const GwLighting& lighting)
{
    return *lighting.count < lighting.capacity ? *lighting.count : lighting.capacity;
}

// Creates the window from its table without touching any preset. Every box gets a null value
// pointer, which is why this can run before presets exist.
void GwBuildLighting(const GwLighting& lighting)
{
    auto* window = new UIWindow({400, 50, 282, 300}, lighting.window, kGwWhite);
    window->m_bVisible = window->m_bEnabled = false;
    g_pUI->AddWidgetToDesktop(window);
    // This is what fills the window: before each paint the callback receives the window itself,
    // recognises its id and calls GwRefresh.
    window->SetPrePaintCallback(GraphicsWindowGenericCallback, nullptr);
    int y = 16;
    auto* previous = new UIButton({16, y, 32, 20}, "<", false, lighting.previous);
    previous->SetClickedCallback(GraphicsWindowGenericCallback, nullptr);
    window->AddChild(previous);
    auto* next = new UIButton({202, y, 32, 20}, ">", false, lighting.next);
    next->SetClickedCallback(GraphicsWindowGenericCallback, nullptr);
    window->AddChild(next);
    auto* name = new UIEditbox({50, y, 150, 20}, lighting.name);
    // The box only displays the preset's name; GwRefresh overwrites the text on each paint.
    name->m_bReadOnly = true;
    name->SetText("");
    window->AddChild(name);
    // The selector row is placed by hand at fixed positions, so y has to be moved past its height
    // here, from 16 to 36.
    y += 20;

    UIEditboxCallbacks callbacks;
    // Edits are reported to the shared callback too, but the row ids match none of its cases, so
    // it takes no action on them.
    callbacks.valueChanged = GraphicsWindowGenericCallback;
    // Remembers where the latest Single row began, so that a SecondColumn row can go back up to
    // it.
    int columnTop = y;
    for (const GwRow& row : lighting.rows) {
        switch (row.kind) {
        case GwRowKind::Check:
            // The flag's pointer is null for now and is set by GwRefresh through the row's id.
            AddCheckboxToWindow(kGwLeft, y, window, row.label, false, nullptr, row.id, nullptr, nullptr);
            break;
        case GwRowKind::Colour:
            AddStaticTextToWindow(kGwLeft, y, window, row.label, false, -1);
            // The three ids are given in component order, so that id + c in GwRefresh meets
            // component c of the row's field.
            AddFloatColorEditboxesToWindow(kGwLeft, y, window, 80, 20, nullptr, nullptr, nullptr, row.step, row.lower,
                                           row.upper, row.maxLength, row.id, row.id + 1, row.id + 2, callbacks);
            break;
        case GwRowKind::Pair: {
            AddStaticTextToWindow(kGwLeft, y, window, row.label, false, -1);
            // Taken before the first box moves y, so both boxes of the pair stand on one row and y
            // ends below the first.
            int second = y;
            AddFloatEditboxToWindow(kGwLeft, y, window, 100, 20, nullptr, row.step, row.lower, row.upper,
                                    row.maxLength, kGwLightingInactive, kGwWhite, row.id, callbacks);
            AddFloatEditboxToWindow(kGwSecondColumn, second, window, 100, 20, nullptr, row.step, row.lower, row.upper,
                                    row.maxLength, kGwLightingInactive, kGwWhite, row.id + 1, callbacks);
            break;
        }
        case GwRowKind::SecondColumn: {
            // Label and box go down from the top of the preceding Single row on a copy. The main y
            // is left alone, since the left column has already passed that height.
            int second = columnTop;
            AddStaticTextToWindow(kGwSecondColumn, second, window, row.label, false, -1);
            AddFloatEditboxToWindow(kGwSecondColumn, second, window, 100, 20, nullptr, row.step, row.lower,
                                    row.upper, row.maxLength, kGwLightingInactive, kGwWhite, row.id, callbacks);
            break;
        }
        case GwRowKind::Single:
            // Has to be saved before the label moves y, or a second column would start one line
            // too low.
            columnTop = y;
            AddStaticTextToWindow(kGwLeft, y, window, row.label, false, -1);
            AddFloatEditboxToWindow(kGwLeft, y, window, 100, 20, nullptr, row.step, row.lower, row.upper,
                                    row.maxLength, kGwLightingInactive, kGwWhite, row.id, callbacks);
            break;
        }
    }
    // Replaces the height given at construction with one that fits the rows and leaves a margin of
    // 16 at the bottom.
    window->m_rect.height = y + 16;
}

// Binds the window's boxes to the selected preset, or to nothing without
// presets. The index is clamped here and wherever it is used, since the
// table may have shrunk since the last paint.
void GwRefresh(GwLighting& lighting, UIWindow* window)
{
    // The lookup gives a plain widget, so its kind is checked before the cast. Without a name box
    // the values are still bound.
    UIWidget* nameWidget = window->FindChild(lighting.name);
    auto* name = nameWidget != nullptr && nameWidget->m_kind == UIWidgetKind::Editbox
                     ? static_cast<UIEditbox*>(nameWidget)
                     : nullptr;
    const uint32_t count = GwPresetCount(lighting);
    if (count == 0) {
        if (name != nullptr)
            name->SetText(lighting.emptyText);
    } else {
        // The first paint with presets turns the initial -1 into 0.
        if (lighting.index < 0)
            lighting.index = 0;
        // If the table shrinks from 6 presets to 3 while index 5 is selected, the index becomes 2,
        // the last one left.
        if (lighting.index >= static_cast<int32_t>(count))
            lighting.index = static_cast<int32_t>(count) - 1;
        if (name != nullptr)
            name->SetText(lighting.presetName(static_cast<uint32_t>(lighting.index)));
    }
    const bool bound = count != 0;
    // Without presets the index can be -1, which becomes a huge number here. That does no harm,
    // because every use below is guarded by bound.
    const auto preset = static_cast<uint32_t>(lighting.index);
    for (const GwRow& row : lighting.rows) {
        if (row.kind == GwRowKind::Check) {
            // A table with a Check row must also supply the check function, since it is called
            // without a test for null.
            SetCheckboxValuePointer(window, row.id, bound ? lighting.check(preset) : nullptr);
            continue;
        }
        // Passing null when there are no presets detaches the boxes, so they do not keep pointing
        // at an entry that is no longer in use.
        for (int c = 0; c < GwBoxCount(row.kind); ++c)
            SetFloatEditboxValuePointer(window, row.id + c, bound ? row.field(preset, c) : nullptr);
    }
}

// Only moves the index; names and boxes follow when the window is next painted.
void GwStep(GwLighting& lighting, bool forward)
{
    // Made signed so that comparing it with an index of -1 does not turn the index into a large
    // unsigned value.
    const auto count = static_cast<int32_t>(GwPresetCount(lighting));
    if (count == 0) {
        lighting.index = -1;
        return;
    }
    // Going back wraps in all three windows: with 4 presets, index 0 becomes 3. An index still at
    // -1 also goes to the last preset.
    if (!forward) {
        lighting.index = lighting.index - 1 < 0 ? count - 1 : lighting.index - 1;
        return;
    }
    // With 3 exposure presets, a step from index 2 gives 3, which GwRefresh brings back to 2.
    // Bloom and fog return to 0 at this point instead.
    ++lighting.index;
    if (lighting.nextWraps && lighting.index >= count)
        lighting.index = 0;
}

// -- Graphics debug and camera windows ------------------------------------------

bool sbItemsDeactivated = false;

// Rows that only flip their flag use id -1 and no callback. An id and a callback are needed where
// the change must also be passed on.
struct GwCheck {
    const char* label;
    bool* value;
    int32_t id;
    UIWidgetCallback toggled;
};

void GwAddWindowChecks(UIWindow* window, int& y, std::initializer_list<GwCheck> rows)
{
    for (const GwCheck& row : rows)
        AddCheckboxToWindow(kGwLeft, y, window, row.label, false, row.value, row.id, row.toggled, nullptr);
}

// The position in this array is the tab number that the buttons carry as their context, so the
// order must match the labels in SetupCameraUI.
constexpr int32_t kGwCameraWindows[] = {32783, 32784, 32785};

// The message exists only for the duration of the call, and the value travels as a float, which
// holds whole numbers exactly up to 16777216.
void GwPostToMission(MissionMessageType type, int32_t value)
{
    MissionMessage message{type, nullptr, nullptr, static_cast<float>(value)};
    RaceHandler::GetRaceMission().bPostMissionMsg(&message);
}

} // namespace

// Switches pages by showing one window and hiding its two siblings; the three share a position, so
// they look like a single tabbed window.
void ToggleCameraUIS(void* context, UIWidget*)
{
    const auto tab = reinterpret_cast<intptr_t>(context);
    KoGui* gui = KoGui::GetActiveGui();
    // An unknown tab has to be refused here, because the loop would otherwise hide all three
    // pages.
    if (tab < 0 || tab > 2 || gui == nullptr)
        return;
    for (int i = 0; i < 3; ++i) {
        UIWidget* window = gui->FindWidget(kGwCameraWindows[i]);
        if (window == nullptr)
            continue;
        window->m_bVisible = window->m_bEnabled = i == tab;
        // Hidden pages are raised as well, which does not matter because only the chosen one is
        // visible.
        gui->BringToFront(window);
    }
}

// One handler serves pre-paint, clicks, toggles and edits, and tells them apart by the widget's id
// and, where a cast follows, its kind. The context is not used.
void GraphicsWindowGenericCallback(void*, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    const int32_t id = widget->m_controlHandle;
    // The lighting windows are tried first. An entry that does not match continues the loop, so
    // the return below is reached only after an event has been handled.
    for (GwLighting& lighting : s_gwLighting) {
        if (id == lighting.window && widget->m_kind == UIWidgetKind::Window)
            GwRefresh(lighting, static_cast<UIWindow*>(widget));
        else if (id == lighting.previous || id == lighting.next)
            GwStep(lighting, id == lighting.next);
        else
            continue;
        return;
    }
    switch (id) {
    case 32892: {
        // The state is read through the box's own pointer, so the kind is checked before the cast.
        // A widget of another kind or an unbound box counts as hidden.
        const bool box = widget->m_kind == UIWidgetKind::Checkbox;
        const bool* shown = box ? static_cast<const UICheckbox*>(widget)->m_pIsChecked : nullptr;
        PostHudShown(shown != nullptr && *shown);
        break;
    }
    case 32895: BKTCameraManager::CycleRacerZeroCamera(nullptr); break;
    case 32896: RacerCamera::GetCurrentParams(nullptr); break;
    // The box says "deactivate" while the call takes the active state, hence the negation: a
    // ticked box passes false.
    case 32897: ItemManager::SetActivationAll(!sbItemsDeactivated, true, true); break;
    case 32898: GwPostToMission(MemoryGame_Solution, g_Debug_MemoryGameAnswer); break;
    case 32899: GwPostToMission(MemoryGame_GateHit, g_Debug_MemoryGameGateValue); break;
    case 32900: TournamentHandler::DebugCompleteRound(false); break;
    // Pre-paints of the graphics window, edits in the lighting boxes and the "Show debug text" box
    // end here. Their values are already bound, so nothing more is needed.
    default: break;
    }
}

// Needs the desktop to exist already, since each window is added to it while being built.
void DebugMenuSetup::SetupLightingUI()
{
    for (const GwLighting& lighting : s_gwLighting)
        GwBuildLighting(lighting);
}

void DebugMenuSetup::SetupGraphicsDebugUI()
{
    auto* window = new UIWindow({400, 50, 282, 350}, 32782, kGwWhite);
    window->m_bVisible = window->m_bEnabled = false;
    g_pUI->AddWidgetToDesktop(window);
    window->SetPrePaintCallback(GraphicsWindowGenericCallback, nullptr);
    int y = 16;
    // These flags belong to the application and are reached through its hooks; the other boxes
    // bind statics of the engine and race classes directly.
    const DevToolsAppHooks& app = GetDevToolsAppHooks();
    // The boxes appear in list order, one per row, so moving an entry moves its box. Entries with
    // an id must keep the number that GraphicsWindowGenericCallback expects.
    GwAddWindowChecks(window, y,
                      {
                          {"Render skidmarks", &RaceManager::g_bRenderSkidMarks, -1, nullptr},
                          {"Wireframe", &KoGlobalRenderState::ms_bWireFrameRender, -1, nullptr},
                          {"Show fps", app.showFps, -1, nullptr},
                          {"Show collision prims", &RaceManager::g_bShowCollision, -1, nullptr},
                          {"---collision: show Track", &RaceManager::g_bShowCollisionTrack, -1, nullptr},
                          {"---collision: show Items", &RaceManager::g_bShowCollisionItems, -1, nullptr},
                          {"---collision: show Racers", &RaceManager::g_bShowCollisionRacers, -1, nullptr},
                          {"Show world collision as wire", &RaceManager::g_bShowCollisionAsWire, -1, nullptr},
                          {"Show collision colour by angle", &RaceManager::g_bShowCollisionColourByAngle, -1, nullptr},
                          {"Show collision colour by horiz angle", &RaceManager::g_bShowCollisionColourByHorizAngle,
                           -1, nullptr},
                          {"Show ITEM collision AABB/COM/etc", &RaceManager::g_bShowCollisionExtra, -1, nullptr},
                          {"Show logic collision extents prims", &RaceManager::g_bShowLogicCollisionExtents, -1,
                           nullptr},
                          {"Show triggers", &TriggerManager::s_bDebugRender, -1, nullptr},
                          {"Show editor only triggers", &TriggerManager::s_bEditorDebugRender, -1, nullptr},
                          {"Hide circuit", &RaceManager::g_bHideCircuit, -1, nullptr},
                          {"Hide racer models", &RaceManager::g_bHideRacerModels, -1, nullptr},
                          {"Show performance", &RaceManager::g_bShowPerformance, -1, nullptr},
                          {"Show debug status", &RaceManager::g_bShowDebugStats, -1, nullptr},
                          {"Show debug data", &RaceManager::g_bShowDebugData, -1, nullptr},
                          {"Show debug HUD", &RaceManager::g_bShowDebugHud, -1, nullptr},
                          {"Show HUD", &RaceManager::g_bShowHud, 32892, GraphicsWindowGenericCallback},
                          {"Show debug text", app.showDebugText, 32893, GraphicsWindowGenericCallback},
                          {"Fast rendering", &RaceManager::g_bFastRendering, -1, nullptr},
                          {"Show render metrics", app.showRenderMetrics, -1, nullptr},
                          {"Render alpha objects", app.drawAlphaObjects, -1, nullptr},
                          {"Render Envmap", app.renderEnvmap, -1, nullptr},
                          {"Particle test button active", &Racer::g_bParticleTestButtonActive, -1, nullptr},
                          {"Deactivate Items", &sbItemsDeactivated, 32897, GraphicsWindowGenericCallback},
                      });
    AddButtonToWindow(kGwLeft, y, window, 250, 20, "Edit Lights", false, -1, LightEditingMenu, nullptr);
    window->m_rect.height = y + 16;
}

namespace {

// A label and, on the row below it, a box for one of the chase camera's
// debug values.
void GwCameraValue(UIWindow* window, int x, int& y, const char* label, float* value, float step, float lower,
                   float upper)
{
    AddStaticTextToWindow(x, y, window, label, false, -1);
    AddFloatEditboxToWindow(x, y, window, 100, 20, value, step, lower, upper, 128, kGwFieldInactive, kGwWhite, -1);
}

// The race page: the chase cameras' debug values, which "Get current camera
// params" fills from the first view's camera; three rows of the left column
// stand beside the second.
void GwAddRaceCameraValues(UIWindow* window, int& y)
{
    using RC = RacerCamera;
    AddCheckboxToWindow(kGwLeft, y, window, "Use debug values", false, &RC::g_bUseDebugValues, -1, nullptr, nullptr);
    AddButtonToWindow(kGwLeft, y, window, 250, 20, "Get current camera params", false, 32896,
                      GraphicsWindowGenericCallback, nullptr);
    GwCameraValue(window, kGwLeft, y, "Default Distance", &RC::g_fMinDistance, 0.01f, 0, 20);
    GwCameraValue(window, kGwLeft, y, "Default Elevation", &RC::g_fMinElevation, 0.1f, -45, 45);
    AddStaticTextToWindow(kGwLeft, y, window, "Target offset", false, -1);
    // Kept in x, y, z order to match the boxes from left to right.
    float* const offsets[3] = {&RC::g_fTargetX, &RC::g_fTargetY, &RC::g_fTargetZ};
    const int row = y;
    for (int i = 0; i < 3; ++i) {
        // Each box starts again from the same row, at x 16, 116 and 216, so they sit edge to edge.
        // After the last one y is left below the row.
        y = row;
        AddFloatEditboxToWindow(kGwLeft + 100 * i, y, window, 100, 20, offsets[i], 0.01f, -10, 6, 128,
                                kGwFieldInactive, kGwWhite, -1);
    }
    // Both columns start from this height. The right one is built first, then y is put back for
    // the left.
    const int columns = y;
    // The labels "Max Elevation" and "Min Elevation" edit the predictive angles here, not the
    // elevation that "Default Elevation" sets.
    GwCameraValue(window, kGwSecondColumn, y, "Max Elevation", &RC::g_fMaxPredictiveAngle, 0.01f, 0.01f, 1);
    GwCameraValue(window, kGwSecondColumn, y, "Min Elevation", &RC::g_fMinPredictiveAngle, 0.01f, -1, 1);
    GwCameraValue(window, kGwSecondColumn, y, "Boost down speed", &RC::g_fBoostDownSpeed, 0.01f, 0.01f, 1);
    // The left column has more rows of the same layout than the right, so y finishes below both
    // and the button that follows overlaps neither.
    y = columns;
    GwCameraValue(window, kGwLeft, y, "Spring Stiffness", &RC::g_fSpringStiffness, 0.01f, 0.01f, 1);
    GwCameraValue(window, kGwLeft, y, "Spring Responsiveness", &RC::g_fSpringResponce, 0.01f, 0.01f, 1);
    GwCameraValue(window, kGwLeft, y, "FOV", &RC::g_fMinFOVAngle, 0.1f, 30, 135);
    // The two FOV boxes use different scales, 30 to 135 above and 0.1 to 3.14 here, so a number
    // cannot be carried over from one to the other.
    GwCameraValue(window, kGwLeft, y, "Boost FOV", &RC::g_fBoostFOV, 0.01f, 0.1f, 3.14f);
    GwCameraValue(window, kGwLeft, y, "Drift Angle", &RC::g_fDriftAngle, 0.1f, 0.1f, 5);
    GwCameraValue(window, kGwLeft, y, "Drift Speed", &RC::g_fDriftSpeed, 0.01f, 0.01f, 1);
    GwCameraValue(window, kGwLeft, y, "Boost camera move forward", &RC::g_fBoostCameraMoveForward, 0.1f, -10, 10);
    AddButtonToWindow(kGwLeft, y, window, 250, 20, "Cycle racer 0 camera", false, 32895,
                      GraphicsWindowGenericCallback, nullptr);
    AddCheckboxToWindow(kGwLeft, y, window, "View toggle - hold/release", false,
                        &BKTCameraManager::m_bHoldAndReleaseView, -1, nullptr, nullptr);
}

} // namespace

// Three pages of one camera window, switched by their tab rows.
void DebugMenuSetup::SetupCameraUI()
{
    for (int i = 0; i < 3; ++i) {
        auto* window = new UIWindow({400, 50, 350, 300}, kGwCameraWindows[i], kGwWhite);
        // All pages start hidden; after one has been opened, its tab buttons switch between them
        // through ToggleCameraUIS.
        window->m_bVisible = window->m_bEnabled = false;
        g_pUI->AddWidgetToDesktop(window);
        const bool race = i == 0;
        // The race page has wider tabs, 90 at x 16, 116 and 216 with gaps of 10. The other pages
        // use 86 at 16, 105 and 195, with gaps of 3 and 4.
        const int width = race ? 90 : 86;
        const int xs[3] = {16, race ? 116 : 105, race ? 216 : 195};
        const char* const labels[3] = {"Race", "Scenic", "Replay"};
        int y = 16;
        for (int tab = 0; tab < 3; ++tab) {
            // Each button moves its own copy, so all three stay on one row; only the last hands
            // its lower edge back to y.
            int row = y;
            // The tab number itself is stored in the context pointer, and ToggleCameraUIS turns it
            // back into an integer.
            AddButtonToWindow(xs[tab], row, window, width, 20, labels[tab], false, -1, ToggleCameraUIS,
                              reinterpret_cast<void*>(static_cast<intptr_t>(tab)));
            if (tab == 2)
                y = row;
        }
        if (race)
            GwAddRaceCameraValues(window, y);
        // The scenic and replay pages hold only the tab row, so they shrink to it, while the race
        // page grows to fit its values.
        window->m_rect.height = y + 16;
    }
}
