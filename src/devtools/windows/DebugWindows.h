#pragma once

#include <cstdint>

class StateMachine;
class UIWidget;
class UIWindow;
struct UIRect;

// The debug windows' shared switches and ids. The main window's check boxes
// show the other windows; these flags are what the boxes bind.
extern bool g_bAIOptionsVisible;
extern bool g_bShowStuffOptionsVisible;
extern bool g_bShowPosition;
extern bool g_bShowWatermark; // also read by the scripts
extern int32_t g_Debug_MemoryGameAnswer;
extern int32_t g_Debug_MemoryGameGateValue;
extern int32_t g_iPositionLookAtRoute;
extern int32_t g_iPositionLookAtWaypoint;
// The AI windows' wanted visibility, bound to their boxes in the AI options
// window and to their own close boxes.
extern bool g_bAIViewVisible;
extern bool g_bAIDebugInfoVisible;
extern bool g_bAIToolsVisible;
extern bool g_bAIProfilesBehaviourVisible;
extern bool g_bAIProfilesGeneralVisible;
extern bool g_bAIProfilesAggressionVisible;
extern bool g_bAIProfilesHandlingVisible;
extern bool g_bAIBehaviourViewVisible;
extern bool g_bRacingLineCalculatorVisible;
extern bool g_bStateMachineViewVisible;
extern bool g_bAIBehaviourViewSortByRacerID;
// The position of the profile each profile window shows in its list.
extern int32_t g_iProfileBehaviourIdx;
extern int32_t g_iProfileGeneralIdx;
extern int32_t g_iProfileAggressionIdx;
extern int32_t g_iProfileHandlingIdx;
// The state machine the viewer shows; null for none.
extern StateMachine* s_pViewSM;

namespace debug_windows {

constexpr int32_t kMainWindow = 32768;
constexpr int32_t kSimpleWindow = 32777;
constexpr int32_t kCheatsWindow = 32778;
constexpr int32_t kMissionWindow = 32786;
constexpr int32_t kPositionWindow = 32902;
constexpr int32_t kShowStuffWindow = 32910;
constexpr int32_t kAIOptionsWindow = 32932;

constexpr int32_t kShowPositionId = 32901;
constexpr int32_t kShowStuffId = 32909;
constexpr int32_t kShowAIOptionsId = 32931;
constexpr int32_t kRouteText = 32903;
constexpr int32_t kWaypointText = 32904;

} // namespace debug_windows

// Copies the flag bound to the check box into its window's visibility and
// brings that window to the front.
void MainOptionsGenericCallback(void* context, UIWidget* widget);
// Pushes a cheat check box to the followed racer's cheat bits.
void CheatsMenuCallback(void* context, UIWidget* widget);
// The simple window's buttons.
void SimpleUICallback(void* context, UIWidget* widget);
// The show-stuff window's buttons: track views and view presets.
void ShowStuffWindowGenericCallback(void* context, UIWidget* widget);
// The graphics and lighting windows' controls, and the "Show HUD" boxes.
void GraphicsWindowGenericCallback(void* context, UIWidget* widget);
// A camera window's tab: the context (0 race, 1 scenic, 2 replay) picks
// the page shown.
void ToggleCameraUIS(void* context, UIWidget* widget);
// The racer-tweak windows: a visibility box reloads the tweak variables,
// "Calc Performance" starts the performance display, and an edit box pushes
// its tweak identifier (the context).
void TweaksUICallback(void* context, UIWidget* widget);
// The camera-shake buttons: start or stop the wobble whose identifier is the
// context on racer 0's camera.
void RacerCameraGenericCallback(void* context, UIWidget* widget);
// The AI tool buttons (and the position window's "Look at").
void AIToolsWindowGenericCallback(void* context, UIWidget* widget);
// "<<" and ">>" of the four profile windows.
void AIProfile_ChangeProfileCallback(void* context, UIWidget* widget);
// Rebind a profile window to the profile its index selects.
void AIProfileBehaviour_UpdateValues();
void AIProfileAggression_UpdateValues();
void AIProfileHandling_UpdateValues();
// An AI window, hidden on the full desktop, with its close box bound to
// `shown` (the id and callback of its opener) and, unless null, its white
// title; `y` is left below the title's row.
UIWindow* NewAIWindow(const UIRect& rect, int32_t id, const char* title, bool* shown, int32_t openerId,
                      void (*opener)(void*, UIWidget*), int& y);
// A "<<" button, a text and a ">>" button on one row at `y` (the text
// `textDrop` pixels down); `y` moves below ">>".
void AddStepperRow(UIWindow* window, int& y, int32_t previousId, const char* text, int textDrop, int32_t textId,
                   int32_t nextId, void (*clicked)(void*, UIWidget*));
// The viewer's selection stepped with `step` (null: the first machine),
// wrapping at either end, or kept when `keep` and still alive; then the
// viewer refreshed.
void StateMachineView_Select(StateMachine* (*step)(const StateMachine*), bool keep);
// Left without an action on purpose: the button is kept for its place.
void DebugDumpMemoryStatsCallback(void* context, UIWidget* widget);
