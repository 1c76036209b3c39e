/*
 * Builds a developer window that prints visibility counts once and ties edit boxes and checkboxes
 * straight to VisManager's static variables. Install stores a desktop getter and puts Create and
 * Remove into the track tool hooks; Create is then handed the visibility data and asks the getter
 * for the desktop. s_window and s_shownOn carry the live window from Create to Remove, and Create
 * calls Remove first, so at most one window exists at a time.
 */
#include "devtools/windows/VisOptionsWindow.h"

#include <cstdio>
#include <vector>

#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "track/circuit/TrackToolHooks.h"
#include "track/vis/VisData.h"
#include "track/vis/VisManager.h"

namespace {

constexpr uint32_t kWindowColour = 0x20304080;
constexpr uint32_t kFieldInactive = 0x404040FF;
constexpr uint32_t kFieldActive = 0x808080FF;
constexpr int kLeft = 8;
constexpr int kLabelWidth = 150;
constexpr int kFieldWidth = 80;
constexpr int kFieldHeight = 16;

// The getter is kept rather than the desktop itself, so each Create looks the desktop up afresh.
// Null until Install and again after Uninstall.
KoGui* (*s_gui)() = nullptr;
UIWindow* s_window = nullptr;
// The desktop that took the window. Remove uses this one and doesn't ask the getter again, which
// might by then give another desktop or null.
KoGui* s_shownOn = nullptr;

// The switches in the window's order.
struct Switch {
    const char* label;
    bool* value;
};
const Switch kSwitches[] = {
    {"Show out of PVS warning", &VisManager::dbgShowOutOfVolumeWarning},
    {"Lock PVS Result", &VisManager::dbgLockPVSVolume},
    {"View Camera Volumes", &VisManager::dbgRenderVisVolumes},
    {"View Camera Render Volumes", &VisManager::dbgRenderVisRenderCubes},
    {"View Item Volumes", &VisManager::dbgRenderItemVolumes},
    {"Hide Static Geometry", &VisManager::dbgHideStaticGeometry},
    {"Hide Skydome Geometry", &VisManager::dbgHideSkydomeGeometry},
    {"Hide Animated Geometry", &VisManager::dbgHideAnimatedGeometry},
    {"Hide Non Culled Geometry", &VisManager::dbgHideNonCulledGeometry},
    {"Prepare All Animators", &VisManager::dbgPrepareAllAnimators},
    {"Show Lights", &VisManager::dbgDrawAffectingLights},
};

// The value is formatted once, while the window is built, so the line doesn't follow later
// changes. snprintf cuts a longer text to 63 characters and the terminator.
void AddLine(int& y, const char* format, uint32_t value)
{
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    AddStaticTextToWindow(kLeft, y, s_window, line, true, -1);
}

void AddNumber(int& y, const char* label, int* value)
{
    AddLabelledIntegerEditboxToWindow(kLeft, y, s_window, kFieldWidth, kFieldHeight, label, kLabelWidth, value, 1,
                                      kNoIntegerLowerBound, kNoIntegerUpperBound, 10, kFieldInactive, kFieldActive,
                                      -1);
}

// Whether the main debug window's box for this window is ticked.
bool ShownFromMainWindow(KoGui& gui)
{
    // Both look-ups give a plain UIWidget, so the kind is checked before each cast. A missing
    // window, a missing box or a widget of another kind counts as not ticked.
    UIWidget* main = gui.FindWidget(debug_windows::kMainWindow);
    UIWidget* box =
        main != nullptr && main->m_kind == UIWidgetKind::Window ? static_cast<UIWindow*>(main)->FindChild(VisOptionsWindow::kWindowId)
                                                                 : nullptr;
    return box != nullptr && box->m_kind == UIWidgetKind::WindowVisibilityCheckbox &&
           static_cast<UIWindowVisibilityCheckbox*>(box)->m_bWindowVisible;
}

void Create(const VisData_t& data)
{
    // Must come before s_window is overwritten, or the old window would stay on its desktop with
    // no pointer left to delete it. As it also comes before the desktop check, the old window goes
    // even when no new one can be made.
    VisOptionsWindow::Remove();
    KoGui* gui = s_gui != nullptr ? s_gui() : nullptr;
    if (gui == nullptr)
        return;
    s_window = new UIWindow({40, 40, 330, 470}, VisOptionsWindow::kWindowId, kWindowColour);
    int y = 8;
    AddStaticTextToWindow(kLeft, y, s_window, "PVS Options", false, -1);
    const uint32_t trees = data.m_totalTreeQty;
    // The trees in none of the three lists are found by subtraction: with 100 trees, 60 static, 5
    // skydome and 10 animated, culled is 75 and the line below shows 25.
    const uint32_t culled = uint32_t{data.m_staticTreeQty} + data.m_skydomeTreeQty + data.m_animatedTreeQty;
    AddLine(y, "Static Trees   : %d\n", data.m_staticTreeQty);
    AddLine(y, "Skydome Trees : %d\n", data.m_skydomeTreeQty);
    AddLine(y, "Animated Trees : %d\n", data.m_animatedTreeQty);
    AddLine(y, "Non PVS Trees  : %d\n", trees - culled);
    AddLine(y, "Camera Volumes : %d\n", data.m_cameraVolumes.m_volumeQty);
    AddLine(y, "Item Volumes   : %d\n", data.m_itemVolumes.m_volumeQty);
    // The counters are unsigned; the fields show them as the same bits.
    AddNumber(y, "Camera Volume:", &VisManager::dbgDebugVolumeIndex);
    AddNumber(y, "Animators Prepared:", reinterpret_cast<int*>(&VisManager::dbgAnimatorsUpdated));
    AddNumber(y, "Items Prepared:", reinterpret_cast<int*>(&VisManager::dbgLogItemsPrepared));
    AddNumber(y, "Items Rendered:", reinterpret_cast<int*>(&VisManager::dbgLogItemsRendered));
    AddNumber(y, "Item Volume:", &VisManager::dbgDistanceItemsVolume);
    AddLabelledFloatEditboxToWindow(kLeft, y, s_window, kFieldWidth, kFieldHeight, "Distance:", kLabelWidth,
                                    &VisManager::dbgItemsVolumeDistance, 1.0f, kNoFloatLowerBound,
                                    kNoFloatUpperBound, 10, kFieldInactive, kFieldActive, -1);
    for (const Switch& s : kSwitches)
        AddCheckboxToWindow(kLeft, y, s_window, s.label, false, s.value, -1, nullptr, nullptr);
    // The window is built even while the box is unticked; it then starts hidden and disabled.
    s_window->m_bVisible = s_window->m_bEnabled = ShownFromMainWindow(*gui);
    gui->AddWidgetToDesktop(s_window);
    s_shownOn = gui;
}

} // namespace

// The desktop getter is only stored here and first called when Create runs. The hook set is
// copied, changed in two entries and written back, so the other tools' hooks stay as they were.
void VisOptionsWindow::Install(KoGui* (*gui)())
{
    s_gui = gui;
    TrackToolHooks hooks = GetTrackToolHooks();
    hooks.createVisOptionsWindow = Create;
    hooks.removeVisOptionsWindow = Remove;
    SetTrackToolHooks(hooks);
}

void VisOptionsWindow::Uninstall()
{
    // Takes down a live window while its desktop is still recorded; clearing the hooks alone would
    // leave it on screen.
    Remove();
    TrackToolHooks hooks = GetTrackToolHooks();
    hooks.createVisOptionsWindow = nullptr;
    hooks.removeVisOptionsWindow = nullptr;
    SetTrackToolHooks(hooks);
    s_gui = nullptr;
}

// Does nothing without a window, so Create and Uninstall can call it unconditionally.
void VisOptionsWindow::Remove()
{
    if (s_window == nullptr)
        return;
    if (s_shownOn != nullptr) {
        // Focus is dropped before the window leaves the desktop, so the GUI isn't left focused on
        // a widget about to be deleted.
        if (s_shownOn->IsFocusWidget(s_window))
            s_shownOn->ClearFocusWithoutMessages();
        s_shownOn->RemoveWidgetFromDesktop(s_window);
    }
    // The children first: each leaves the window's list as it goes.
    const std::vector<UIWidget*> children(s_window->m_children.begin(), s_window->m_children.end());
    for (UIWidget* child : children) {
        // A child, such as an edit box being typed in, can hold the focus itself, so the check on
        // the window doesn't cover it.
        if (s_shownOn != nullptr && s_shownOn->IsFocusWidget(child))
            s_shownOn->ClearFocusWithoutMessages();
        delete child;
    }
    delete s_window;
    // Clearing both pointers makes the next Remove return at once instead of deleting twice.
    s_window = nullptr;
    s_shownOn = nullptr;
}
