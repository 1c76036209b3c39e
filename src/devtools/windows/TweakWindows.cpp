// The racer-tweak windows: a main window that opens the six vehicle-tweak
// windows and starts the performance display, the six windows themselves,
// and the special-move options window. Each box edits a tweak variable and
// pushes its tweak identifier to the followed racer as it changes.
#include <cstdint>
#include <cstdio>
#include <span>

#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "foundation/VornHash.h"
#include "race/manager/RaceManager.h"
#include "racer/RacerTweaks.h"

namespace {

// Lays out edit boxes over the racer's tweak variables, mostly from tables of rows. TwRows walks a
// table and hands its rows to TwValueRow, which looks the variable up by name, binds a box to its
// storage and gives the box the tweak's identifier as callback context. TweaksUICallback receives
// clicks and edits and sorts them by control id: one range for the tweak windows, one id for the
// performance button, and -1 for the value boxes. A y passed by reference carries the layout down
// through the helpers.
constexpr uint32_t kTwWhite = 0xFFFFFFFF;
constexpr uint32_t kTwInactive = 0x808080FF;
constexpr int32_t kTwMainWindow = 32792;
// The first of six ids in a row, 32795 to 32800. SetupTweaksMainUI counts up from it and
// TweaksUICallback takes the whole range as tweak windows, so another control using that callback
// must not have an id inside it.
constexpr int32_t kTwFirstTweakWindow = 32795;
constexpr int32_t kTwLastTweakWindow = 32800;
constexpr int32_t kTwCalcPerformance = 32908;
constexpr int kTwBoxX = 208;
constexpr int kTwSeparatorWidth = 296;

// A value row: its label, the tweak variable it edits (null: the label's
// own text names it), step and range, the identifier it pushes, and
// whether a separator comes before it. Integer rows have `integer` set.
struct TwRow {
    const char* label;
    const char* tweak;
    float step, lower, upper;
    // Has to belong to the same variable as the tweak name: the box edits the one found by name,
    // while the callback pushes the one identified here.
    uint32_t id;
    bool separatorBefore = false;
    // The eighth value of a row. The lone true that ends some table rows is the seventh,
    // separatorBefore, so a table row for an integer has to spell out both.
    bool integer = false;
};

// Needs g_pUI to exist, as the window joins its desktop at once. The window starts hidden and
// disabled, so building it puts nothing on screen.
UIWindow* TwWindow(const UIRect& rect, int32_t id)
{
    auto* window = new UIWindow(rect, id, kTwWhite);
    window->m_bVisible = window->m_bEnabled = false;
    g_pUI->AddWidgetToDesktop(window);
    return window;
}

void TwSeparator(UIWindow* window, int& y, int width)
{
    y += 5;
    AddSeparatorToWindow(8, y, window, width);
}

// The label, then its box on the same row; the box moves the row on.
void TwValueRow(UIWindow* window, int& y, const char* label, bool copyLabel, const char* tweak, float step,
                float lower, float upper, uint32_t id, bool integer)
{
    // Looked up while the window is built; the box then edits that storage directly, so the
    // storage has to stay in place as long as the window is used. A name that is not found still
    // gives a row, with its box bound to null.
    RacerTweaks::Value* value = RacerTweaks::Find(tweak);
    // The label moves this copy, leaving y for the box.
    int labelY = y;
    AddStaticTextToWindow(16, labelY, window, label, copyLabel, -1);
    UIEditboxCallbacks callbacks;
    callbacks.valueChanged = TweaksUICallback;
    // The 32-bit identifier travels in the pointer itself and is not an address. The value boxes
    // all carry control id -1, so this is what tells them apart.
    callbacks.valueChangedContext = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    // Picks which member of the value is edited, so it has to agree with how the tweak is stored.
    // The integer casts drop fractions: a step of 0.5 would become 0.
    if (integer)
        AddIntegerEditboxToWindow(kTwBoxX, y, window, 96, 20, value != nullptr ? &value->i : nullptr,
                                  static_cast<int32_t>(step), static_cast<int32_t>(lower),
                                  static_cast<int32_t>(upper), 6, kTwInactive, kTwWhite, -1, callbacks);
    else
        AddFloatEditboxToWindow(kTwBoxX, y, window, 96, 20, value != nullptr ? &value->f : nullptr, step, lower,
                                upper, 6, kTwInactive, kTwWhite, -1, callbacks);
}

void TwRows(UIWindow* window, int& y, std::span<const TwRow> rows)
{
    for (const TwRow& row : rows) {
        if (row.separatorBefore)
            TwSeparator(window, y, kTwSeparatorWidth);
        // A null tweak falls back to the label, as for GearChangeTimer. The labels are literals,
        // so no copy is asked for.
        TwValueRow(window, y, row.label, false, row.tweak != nullptr ? row.tweak : row.label, row.step, row.lower,
                   row.upper, row.id, row.integer);
    }
}

// A tweak window of 312 by 448 with its title and the first separator.
UIWindow* TwTweakWindow(int x, int y, int32_t id, const char* title, int& row)
{
    UIWindow* window = TwWindow({x, y, 312, 448}, id);
    // Replaces whatever the caller had in row; on return it stands where the first value row goes.
    row = 16;
    AddStaticTextToWindow(16, row, window, title, false, -1);
    TwSeparator(window, row, kTwSeparatorWidth);
    return window;
}

// Rows whose label differs from the tweak it edits name the tweak.
const TwRow kTwHandling[] = {
    {"Mass", "Mass", 10, 50, 3000, Hash("Mass")},
    {"Min Turning Circle", "MinTurningCircle", 1, 1, 256, Hash("MinTurningCircle"), true},
    {"Max Turning Circle", "MaxTurningCircle", 1, 1, 256, Hash("MaxTurningCircle")},
    {"Turn Fall Off Start", "TurnFallOffStart", 2, 0, 512, Hash("TurnFallOffStart")},
    {"Turn Fall Off End", "TurnFallOffEnd", 2, 2, 512, Hash("TurnFallOffEnd")},
    {"Turn Accelerator %", "TurnAcceleratorProportion", 0.01f, 0, 1, Hash("TurnAcceleratorProportion")},
    {"Steering Inertia", "SteeringInertia", 0.01f, 0, 1, Hash("SteeringInertia"), true},
    {"Straighten Inertia", "StraightenInertia", 0.01f, 0, 1, Hash("StraightenInertia")},
    {"Peak Slip Angle", "PeakSlipAngle", 0.01f, 0, 1, Hash("PeakSlipAngle"), true},
    {"Limit Slip Angle", "LimitSlipAngle", 0.01f, 0, 1, Hash("LimitSlipAngle")},
    {"Limit Slip Loss", "LimitSlipLoss", 0.01f, 0, 1, Hash("LimitSlipLoss")},
    {"Air Steering", "AirSteering", 0.01f, 0, 2, Hash("AirSteering"), true},
    {"Steering Speed Limit", "SteeringSpeedLimit", 2, 0, 256, Hash("SteeringSpeedLimit"), true},
    {"Steering Speed Loss Rate", "SteeringSpeedLossRate", 0.005f, 0, 4, Hash("SteeringSpeedLossRate")},
};

// In the entering, drifting and exiting groups the spring and dampening rows step by 0.00025, ten
// times finer than the 0.0025 of the multipliers. The lower limit equals the step in these rows,
// so their ranges leave out zero.
const TwRow kTwDrifting[] = {
    {"Drift Speed Dampening", "DriftSpeedDampening", 0.01f, 0, 1, Hash("DriftSpeedDampening")},
    {"Drift Angle Turn", "DriftAngleTurn", 0.01f, 0.01f, 3, Hash("DriftAngleTurn")},
    {"Drift Angle Limit", "DriftAngleLimit", 0.01f, 0.01f, 3, Hash("DriftAngleLimit")},
    {"Drift Angle Inner Adjust", "DriftAngleInnerAdjust", 0.01f, 0.01f, 3, Hash("DriftAngleInnerAdjust")},
    {"Drift Angle Outer Adjust", "DriftAngleOuterAdjust", 0.01f, 0.01f, 3, Hash("DriftAngleOuterAdjust")},
    {"Drift Steering Factor", "DriftSteeringFactor", 0.01f, 0, 1, Hash("DriftSteeringFactor")},
    {"Drift Opposite Lock Factor", "DriftOppositeLockFactor", 0.01f, 0, 1, Hash("DriftOppositeLockFactor")},
    {"Drift Entering Multiplier", "DriftEnteringMultiplier", 0.0025f, 0.0025f, 1, Hash("DriftEnteringMultiplier"),
     true},
    {"Drift Entering Spring", "DriftEnteringSpring", 0.00025f, 0.00025f, 1, Hash("DriftEnteringSpring")},
    {"Drift Entering Dampening", "DriftEnteringDampening", 0.00025f, 0.00025f, 1, Hash("DriftEnteringDampening")},
    {"Drift Entering Min Speed", "DriftEnteringMinSpeed", 1, 0, 256, Hash("DriftEnteringMinSpeed")},
    {"Drift Drifting Multiplier", "DriftDriftingMultiplier", 0.0025f, 0.0025f, 1, Hash("DriftDriftingMultiplier"),
     true},
    {"Drift Drifting Spring", "DriftDriftingSpring", 0.00025f, 0.00025f, 1, Hash("DriftDriftingSpring")},
    {"Drift Drifting Dampening", "DriftDriftingDampening", 0.00025f, 0.00025f, 1, Hash("DriftDriftingDampening")},
    {"Drift Exiting Multiplier", "DriftExitingMultiplier", 0.0025f, 0.0025f, 1, Hash("DriftExitingMultiplier"),
     true},
    {"Drift Exiting Spring", "DriftExitingSpring", 0.00025f, 0.00025f, 1, Hash("DriftExitingSpring")},
    {"Drift Exiting Dampening", "DriftExitingDampening", 0.00025f, 0.00025f, 1, Hash("DriftExitingDampening")},
    {"Drift Exiting Min Speed", "DriftExitingMinSpeed", 1, 0, 256, Hash("DriftExitingMinSpeed")},
};

const TwRow kTwEngineTail[] = {
    {"GearChangeTimer", nullptr, 0.01f, 0.01f, 1, Hash("GearChangeTimer"), true},
    {"GearChangeUpRpmDiff", nullptr, 32, 32, 8192, Hash("GearChangeUpRpmDiff")},
    {"GearChangeDownRpmDiff", nullptr, 32, 32, 8192, Hash("GearChangeDownRpmDiff")},
    {"Braking Torque", "BrakingTorque", 250, 250, 8000, Hash("BrakingTorque"), true},
    {"Rolling Friction", "RollingFriction", 0.1f, 0.5f, 64, Hash("RollingFriction")},
    {"Engine Braking Coefficient", "EngineBrakingCoefficient", 0.001f, 0.001f, 1, Hash("EngineBrakingCoefficient")},
    {"Engine Braking Extra Mult", "EngineBrakingExtraMultiplier", 0.25f, 0, 16,
     Hash("EngineBrakingExtraMultiplier")},
};

// The pitch and roll force limits are known to the racer only by these
// identifiers.
const TwRow kTwSuspension[] = {
    {"Suspension Strength", "SuspensionStrength", 0.01f, 0, 8, Hash("SuspensionStrength")},
    {"Suspension Dampening", "SuspensionDampening", 0.01f, 0, 1, Hash("SuspensionDampening")},
    {"Min Suspension", "MinSuspension", 0.01f, -4, 4, Hash("MinSuspension")},
    {"Max Suspension", "MaxSuspension", 0.01f, -4, 4, Hash("MaxSuspension")},
    {"Acc Tilt Multiplier", "AccelerationTiltMultiplier", 0.1f, 0, 128, Hash("AccelerationTiltMultiplier"), true},
    {"Pitch Force Limit", "PitchForceLimit", 0.01f, 0, 1, 0x1B791529},
    {"Pitch Spring Multiplier", "PitchSpringMultiplier", 0.1f, 0, 128, Hash("PitchSpringMultiplier")},
    {"Spring Pitch Dampening", "SpringPitchDampening", 0.01f, 0, 1, Hash("SpringPitchDampening")},
    {"Acc Roll Multiplier", "AccelerationRollMultiplier", 0.1f, 0, 128, Hash("AccelerationRollMultiplier"), true},
    {"Roll Force Limit", "RollForceLimit", 0.01f, 0, 1, 0x871D09DB},
    {"Roll Spring Multiplier", "RollSpringMultiplier", 0.1f, 0, 128, Hash("RollSpringMultiplier")},
    {"Spring Roll Dampening", "SpringRollDampening", 0.01f, 0, 1, Hash("SpringRollDampening")},
};

// The labels shorten the tweak names: Torque Mul Base edits Boost_TorqueMul_Base_Normal.
const TwRow kTwBoost[] = {
    {"Initial Jolt Time Length", "Boost_InitialJoltTimeLength_Normal", 0.01f, 0.01f, 16,
     Hash("Boost_InitialJoltTimeLength_Normal")},
    {"Base Time Length", "Boost_BaseTimeLength_Normal", 0.01f, 0.01f, 16, Hash("Boost_BaseTimeLength_Normal")},
    {"Max Ang Velocity Multiplier", "Boost_MaxAngVelocityMultiplier_Normal", 0.001f, 0.01f, 16,
     Hash("Boost_MaxAngVelocityMultiplier_Normal")},
    {"Torque Mul Base", "Boost_TorqueMul_Base_Normal", 0.01f, 0.01f, 16, Hash("Boost_TorqueMul_Base_Normal")},
    {"Torque Mul Extra Jolt", "Boost_TorqueMul_ExtraJolt_Normal", 0.01f, 0.01f, 16,
     Hash("Boost_TorqueMul_ExtraJolt_Normal")},
};

// A string here is label, tweak name and hash input at once, so rewording one would look up and
// push a different tweak. The order matters too: entry 0 gets the negative range.
const char* const kTwGears[] = {"Rev Ratio", "1st Ratio", "2nd Ratio", "3rd Ratio", "4th Ratio",
                                "5th Ratio", "6th Ratio", "7th Ratio", "8th Ratio"};

} // namespace

void TweaksUICallback(void* context, UIWidget* widget)
{
    if (widget == nullptr)
        return;
    const int32_t id = widget->m_controlHandle;
    if (id >= kTwFirstTweakWindow && id <= kTwLastTweakWindow) {
        // Opening or closing a tweak window reloads every variable.
        if (widget->m_bVisible)
            RacerTweaks::GetTweaks();
    } else if (id == kTwCalcPerformance) {
        // A second press while the display is on does nothing, so the hud change is not posted
        // again. Nothing here turns the display off or the hud back on.
        if (!RaceManager::g_bShowPerformance) {
            RaceManager::g_bShowPerformance = true;
            RaceManager::g_bShowHud = false;
            PostHudShown(false);
        }
    } else if (id == -1) {
        // Undoes the cast made in TwValueRow; the identifier has 32 bits, so the narrowing loses
        // nothing.
        UpdateDebugValue(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)));
    }
}

void DebugMenuSetup::SetupTweaksMainUI()
{
    UIWindow* window = TwWindow({328, 48, 192, 180}, kTwMainWindow);
    int y = 16;
    AddStaticTextToWindow(16, y, window, "Racer Tweaks", false, -1);
    TwSeparator(window, y, 176);
    AddButtonToWindow(24, y, window, 128, 20, "Calc Performance", false, kTwCalcPerformance, TweaksUICallback,
                      nullptr);
    TwSeparator(window, y, 176);
    // The order is tied to the window ids: the first label opens 32795 and the fourth 32798, which
    // SetupTorqueTweaksUI builds. A label inserted in the middle would shift those after it onto
    // the wrong windows.
    static const char* const kShow[] = {"Show Handling Tweaks", "Show Drifting Tweaks",   "Show Engine Tweaks",
                                        "Show Torque Tweaks",   "Show Suspension Tweaks", "Show Boost Tweaks"};
    int32_t id = kTwFirstTweakWindow;
    for (const char* label : kShow) {
        // The window's id also serves as the box's own, which puts the box in the range
        // TweaksUICallback tests.
        AddWindowVisibilityCheckboxToWindow(16, y, window, label, false, id, id, TweaksUICallback, nullptr);
        ++id;
    }
}

void DebugMenuSetup::SetupHandlingTweaksUI()
{
    int y = 0;
    UIWindow* window = TwTweakWindow(512, 32, 32795, "Handling Tweaks", y);
    TwRows(window, y, kTwHandling);
}

void DebugMenuSetup::SetupDrifingTweaksUI()
{
    int y = 0;
    UIWindow* window = TwTweakWindow(512, 64, 32796, "Drifting Tweaks", y);
    TwRows(window, y, kTwDrifting);
}

// The gear rows' identifiers are their labels' hashes.
void DebugMenuSetup::SetupEngineTweaksUI()
{
    int y = 0;
    UIWindow* window = TwTweakWindow(512, 96, 32797, "Engine Tweaks", y);
    // The limit of 8 matches the eight forward ratios below, whose rows are all built whatever the
    // count is.
    TwValueRow(window, y, "Num Gears", false, "NumGears", 1, 1, 8, Hash("NumGears"), true);
    TwSeparator(window, y, kTwSeparatorWidth);
    for (const char* gear : kTwGears) {
        // Comparing pointers is enough, as gear is read from the same array. Entry 0 runs from -32
        // to -0.1 and the others from 1 to 32, so neither range contains zero.
        const bool reverse = gear == kTwGears[0];
        TwValueRow(window, y, gear, false, gear, 0.05f, reverse ? -32.0f : 1.0f, reverse ? -0.1f : 32.0f, Hash(gear),
                   false);
    }
    TwRows(window, y, kTwEngineTail);
}

// The torque rows, one per 1000 revolutions per minute, are named and
// identified by their labels.
void DebugMenuSetup::SetupTorqueTweaksUI()
{
    int y = 0;
    UIWindow* window = TwTweakWindow(512, 128, 32798, "Torque Tweaks", y);
    // Bound straight to the flag with no callback, so ticking it pushes no tweak although its id
    // is -1 like that of the value boxes.
    AddCheckboxToWindow(16, y, window, "Show Torque Curve", false, &RaceManager::g_bShowTorqueCurve, -1, nullptr,
                        nullptr);
    TwSeparator(window, y, kTwSeparatorWidth);
    // The limit of 16 equals the number of curve rows built below, from 1000 to 16000.
    TwValueRow(window, y, "Num Torque Curve Entries", false, "NumTorqueCurveEntries", 1, 1, 16,
               Hash("NumTorqueCurveEntries"), true);
    TwSeparator(window, y, kTwSeparatorWidth);
    TwValueRow(window, y, "Torque Multiplier", false, "TorqueMul", 0.025f, 1, 16, Hash("TorqueMul"), false);
    TwSeparator(window, y, kTwSeparatorWidth);
    for (int rpm = 1000; rpm <= 16000; rpm += 1000) {
        char label[24];
        std::snprintf(label, sizeof label, "Torque Curve %d", rpm);
        // The label's buffer ends with this pass, so a copy is asked for, unlike in the other
        // rows. One text gives caption, name and hash: "Torque Curve 3000" for the third row.
        TwValueRow(window, y, label, true, label, 0.25f, 0, 512, Hash(label), false);
    }
}

void DebugMenuSetup::SetupSuspensionTweaksUI()
{
    int y = 0;
    UIWindow* window = TwTweakWindow(512, 64, 32799, "Suspension Tweaks", y);
    // Two of these rows push literal identifiers, so renaming their tweaks would not change what
    // they push.
    TwRows(window, y, kTwSuspension);
}

void DebugMenuSetup::SetupBoostTweaksUI()
{
    int y = 0;
    UIWindow* window = TwTweakWindow(512, 64, 32800, "Boost Tweaks", y);
    TwRows(window, y, kTwBoost);
}

void DebugMenuSetup::SetupSpecialMoveOptionsUI()
{
    UIWindow* window = TwWindow({400, 50, 300, 1}, 32801);
    int y = 16;
    AddStaticTextToWindow(16, y, window, "Valtorx Opts", false, -1);
    static_cast<UIStaticText*>(window->m_children.back())->m_color = kTwWhite;
    // The window was made 1 high and gets its real height here, 16 below the last row: a y of 40
    // gives 56. Rows added later have to come before this line.
    window->m_rect.height = y + 16;
}
