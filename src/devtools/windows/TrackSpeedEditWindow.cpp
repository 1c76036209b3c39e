// The track speed editor's window: the navigation data's target-speed
// editor switched on and off, its modes as radio boxes, its commands as
// buttons, and a caption naming the racing line edited.
#include <cstdio>

#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "race/manager/RaceManager.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackToolHooks.h"

namespace {

using Nav = Viff::NavData::Navigation;

// Puts checkboxes, edit boxes and buttons over the static editing state of Navigation and turns
// clicks into changes there. The callback looks the clicked widget's id up in two tables: a radio
// entry sets flags, a command entry calls a member function on the current navigation.
// AINavSpeedEditor_UpdateUI then rewrites the caption and derives the mode and selection enums
// from the flags. Setup also installs that update as a hook, so a change reported by the
// navigation reaches the window too.
constexpr int32_t kSeWindow = 33262;
constexpr int32_t kSeCaption = 33265;
constexpr uint32_t kSeWhite = 0xFFFFFFFF;
constexpr uint32_t kSeInactive = 0x808080FF;

// Edited by the "Speed %" box; nothing reads it.
float s_seSpeedPercent = 0.0f;

// Colours the text through the last child, so it depends on the add putting the header at the back
// of m_children.
void SeHeader(UIWindow* window, int& y, const char* text)
{
    AddStaticTextToWindow(16, y, window, text, false, -1);
    static_cast<UIStaticText*>(window->m_children.back())->m_color = kSeWhite;
}

// The callback acts on the click through kSeCommands, so a new button needs a row there.
void SeButton(UIWindow* window, int& y, const char* label, int32_t id)
{
    AddButtonToWindow(16, y, window, 250, 22, label, false, id, DebugMenuSetup::AINavSpeedEditor_Callback, nullptr);
}

// The id has to match a row in kSeRadios for the box to clear its partners.
void SeCheck(UIWindow* window, int& y, const char* label, bool* value, int32_t id)
{
    AddCheckboxToWindow(16, y, window, label, false, value, id, DebugMenuSetup::AINavSpeedEditor_Callback, nullptr);
}

// The radio groups: the box clicked is ticked and its partners unticked.
struct SeRadio {
    int32_t id;
    bool* ticked;
    // A group of two leaves the second slot null, which the callback skips.
    bool* partners[2];
};
// A row lists the other boxes of its group, so adding a mode means changing the rows of that whole
// group. Clicking 33267 sets Linear, clears Smoothed and Clamped, and the update then stores
// EDITMODE_LINEAR.
const SeRadio kSeRadios[] = {
    {33266, &Nav::ms_bEditRacingLineMode_Smoothed, {&Nav::ms_bEditRacingLineMode_Linear, &Nav::ms_bEditRacingLineMode_Clamped}},
    {33267, &Nav::ms_bEditRacingLineMode_Linear, {&Nav::ms_bEditRacingLineMode_Smoothed, &Nav::ms_bEditRacingLineMode_Clamped}},
    {33268, &Nav::ms_bEditRacingLineMode_Clamped, {&Nav::ms_bEditRacingLineMode_Smoothed, &Nav::ms_bEditRacingLineMode_Linear}},
    {33269, &Nav::ms_bEditRacingLineSelection_Range, {&Nav::ms_bEditRacingLineSelection_Point, nullptr}},
    {33270, &Nav::ms_bEditRacingLineSelection_Point, {&Nav::ms_bEditRacingLineSelection_Range, nullptr}},
};

// The navigation commands, each refreshing the window after it or not.
struct SeCommand {
    int32_t id;
    void (Nav::*command)();
    bool refresh;
};
const SeCommand kSeCommands[] = {
    {33263, &Nav::EditPrevRacingLine, true},  {33264, &Nav::EditNextRacingLine, true},
    {33273, &Nav::TestRacingLine, false},     {33274, &Nav::SaveRacingLines, false},
    {33275, &Nav::LoadRacingLines, true},     {33276, &Nav::EditResetRacingLine, false},
    {33277, &Nav::EditDecTargetSpeed, true},  {33278, &Nav::EditIncTargetSpeed, true},
};

} // namespace

void DebugMenuSetup::SetupAITrackSpeedEditUI()
{
    int y = 0;
    UIWindow* window = NewAIWindow({50, 250, 282, 465}, kSeWindow, "TRACK SPEED EDITOR", &Nav::ms_bEditRacingLineSpeeds,
                                   33261, AINavSpeedEditor_Callback, y);
    // The two stepper ids are in kSeCommands as previous and next line. The caption keeps this
    // text until an update finds a navigation.
    AddStepperRow(window, y, 33263, "Racing line not active", 4, kSeCaption, 33264, AINavSpeedEditor_Callback);

    SeHeader(window, y, "--- Tools ---");
    // This button and the next go to another callback, as their ids are in neither table here.
    AddButtonToWindow(16, y, window, 250, 22, "Toggle free camera", false, 32948, AIToolsWindowGenericCallback,
                      nullptr);
    AddButtonToWindow(16, y, window, 250, 22, "Toggle logic paused", false, 32949, AIToolsWindowGenericCallback,
                      nullptr);
    AddCheckboxToWindow(16, y, window, "Hide circuit", false, &RaceManager::g_bHideCircuit, -1, nullptr, nullptr);
    AddCheckboxToWindow(16, y, window, "View all way-points", false, &Nav::ms_bEditRacingLineMode_ViewAllWaypoints,
                        -1, nullptr, nullptr);
    AddCheckboxToWindow(16, y, window, "Record human speeds", false, &Nav::ms_bEditRacingLineMode_RecordHumanSpeeds,
                        -1, nullptr, nullptr);

    SeHeader(window, y, "--- Edit mode ---");
    SeCheck(window, y, "Smooth", &Nav::ms_bEditRacingLineMode_Smoothed, 33266);
    SeCheck(window, y, "Linear", &Nav::ms_bEditRacingLineMode_Linear, 33267);
    SeCheck(window, y, "Clamped", &Nav::ms_bEditRacingLineMode_Clamped, 33268);
    AddLabelledFloatEditboxToWindow(46, y, window, 100, 20, "Speed %", 100, &s_seSpeedPercent, 0.01f, 0, 1, 12,
                                    kSeInactive, kSeWhite, 33271);
    // The first button moves a copy of y so that the second lands on the same line: one ends at 16
    // + 50 = 66, the other starts at 76.
    int row = y;
    AddButtonToWindow(16, row, window, 50, 18, "Slower", false, 33277, AINavSpeedEditor_Callback, nullptr);
    AddButtonToWindow(76, y, window, 50, 18, "Faster", false, 33278, AINavSpeedEditor_Callback, nullptr);

    SeHeader(window, y, "--- Selection mode ---");
    SeCheck(window, y, "Area", &Nav::ms_bEditRacingLineSelection_Range, 33269);
    SeCheck(window, y, "Point", &Nav::ms_bEditRacingLineSelection_Point, 33270);
    AddLabelledIntegerEditboxToWindow(46, y, window, 100, 20, "Spread", 100, &Nav::ms_iEditRacingLineRange, 1, 1, 1000,
                                      12, kSeInactive, kSeWhite, 33272);

    SeHeader(window, y, "--- Buttons for things ---");
    SeButton(window, y, "Test AI", 33273);
    SeButton(window, y, "Save", 33274);
    y += 20;
    SeButton(window, y, "Load", 33275);
    row = y;
    // The box sets the reset value and the button beside it runs EditResetRacingLine; again a copy
    // of y keeps them on one line.
    AddLabelledFloatEditboxToWindow(16, row, window, 50, 20, "Reset", 50, &Nav::ms_fEditRacingLineResetValue, 0.01f, 0,
                                    1, 12, kSeInactive, kSeWhite, 33279);
    AddButtonToWindow(126, y, window, 80, 22, "Reset", false, 33276, AINavSpeedEditor_Callback, nullptr);

    // The navigation tells the window when its editor changes.
    TrackToolHooks hooks = GetTrackToolHooks();
    // The hooks were read first and go back whole, so whatever else the struct holds is kept;
    // starting from an empty one would drop it.
    hooks.speedEditorChanged = AINavSpeedEditor_UpdateUI;
    SetTrackToolHooks(hooks);
}

// Without a navigation or a window this returns before the enums are derived, so flags clicked
// meanwhile take effect at the next update that gets through.
void DebugMenuSetup::AINavSpeedEditor_UpdateUI()
{
    const Nav* nav = Nav::s_pNavigation;
    UIWidget* found = g_pUI != nullptr ? g_pUI->FindWidget(kSeWindow) : nullptr;
    if (nav == nullptr || found == nullptr || found->m_kind != UIWidgetKind::Window)
        return;
    UIWidget* caption = static_cast<UIWindow*>(found)->FindChild(kSeCaption);
    if (caption != nullptr && caption->m_kind == UIWidgetKind::StaticText) {
        char line[48];
        std::snprintf(line, sizeof line, "Racing line %d of %u", Nav::ms_iEditRacingLine + 1, nav->m_uiRacingLines);
        static_cast<UIStaticText*>(caption)->SetText(line, true);
    }
    // Each later box overrides an earlier one; none ticked keeps the value.
    if (Nav::ms_bEditRacingLineMode_Smoothed)
        Nav::ms_eEditRacingLineMode = Nav::EDITMODE_SMOOTHED;
    if (Nav::ms_bEditRacingLineMode_Linear)
        Nav::ms_eEditRacingLineMode = Nav::EDITMODE_LINEAR;
    if (Nav::ms_bEditRacingLineMode_Clamped)
        Nav::ms_eEditRacingLineMode = Nav::EDITMODE_CLAMPED;
    if (Nav::ms_bEditRacingLineSelection_Point)
        Nav::ms_eEditRacingLineSelection = Nav::EDITMODE_SELECT_POINT;
    // Range is tested last, so it wins if both selection boxes are ticked.
    if (Nav::ms_bEditRacingLineSelection_Range)
        Nav::ms_eEditRacingLineSelection = Nav::EDITMODE_SELECT_RANGE;
}

void DebugMenuSetup::AINavSpeedEditor_Callback(void*, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    Nav* nav = Nav::s_pNavigation;
    const int32_t id = widget->m_controlHandle;
    if (id == 33261) {
        if (UIWidget* window = g_pUI != nullptr ? g_pUI->FindWidget(kSeWindow) : nullptr) {
            // Visible and enabled are set together from the flag, for closing as well as opening.
            window->m_bVisible = window->m_bEnabled = Nav::ms_bEditRacingLineSpeeds;
            g_pUI->BringToFront(window);
        }
        // The spans stay drawn after the editor closes.
        Nav::ms_bRenderDebug_WayPointLinkSpan = true;
        AINavSpeedEditor_UpdateUI();
        return;
    }
    // Radios come before the navigation is needed, so their flags change even when nav is null.
    // The clicked flag is set, not flipped, so a second click on a ticked box leaves it ticked.
    for (const SeRadio& radio : kSeRadios)
        if (radio.id == id) {
            *radio.ticked = true;
            for (bool* partner : radio.partners)
                if (partner != nullptr)
                    *partner = false;
            AINavSpeedEditor_UpdateUI();
            return;
        }
    for (const SeCommand& command : kSeCommands)
        if (command.id == id) {
            // A command is a member function and needs an object; with no navigation the click is
            // dropped.
            if (nav == nullptr)
                return;
            (nav->*command.command)();
            // Comes after the command, so that stepping to another line shows the new number.
            if (command.refresh)
                AINavSpeedEditor_UpdateUI();
            return;
        }
}
