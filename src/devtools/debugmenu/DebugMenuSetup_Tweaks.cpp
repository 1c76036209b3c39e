// The racer-tweak submenus: each item edits the tweak variable of its name
// and pushes its label's hash to the followed racer as it changes; entering
// a submenu first loads the first local racer's tuning.
#include <span>

#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuRows.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "racer/Racer.h"
#include "racer/RacerTweaks.h"

namespace {

// A float item (with a step) or an integer item (step 0) bound to the
// tweak variable `tweak`, or to the one its label names.
struct TweakItem {
    // Doubles as the lookup key when `tweak` is null, so rewording a label without setting `tweak`
    // makes the lookup miss and the item drops out of the menu with no message.
    const char* label;
    // All three are floats even for integer items, whose bounds are cast to int32_t when the item
    // is made. Keep those bounds whole, as the cast drops any fraction.
    float minimum, maximum, step;
    // Defaults to null so that most rows can leave it out. Set it only where the menu text has to
    // differ from the variable's name.
    const char* tweak = nullptr;
};

// Rows become menu items in table order. A bare whole number here is still a float bound: "Mass"
// has step 50, not 0, so it edits the float side of its variable.
const TweakItem kTune[] = {
    {"Mass", 100, 5000, 50},
    {"MinTurningCircle", 1, 100, 0.1f},
    {"MaxTurningCircle", 1, 200, 0.1f},
    {"TurnFallOffStart", 0, 500, 2},
    {"TurnFallOffEnd", 2, 500, 2},
    {"TurnAcceleratorProportion", 0, 1, 0.05f},
    {"SteeringSpeedLimit", 0, 256, 2},
    {"SteeringSpeedLossRate", 0, 1, 0.005f},
    {"SteeringInertia", 0.05f, 1, 0.01f},
    {"StraightenInertia", 0, 1, 0.01f},
    {"SidewaysFrictionThreshold", 0.01f, 1, 0.01f},
    {"SidewaysFriction", 0, 1, 0.01f},
    {"PeakSlipAngle", 0, 1, 0.005f},
    {"LimitSlipAngle", 0, 1, 0.005f},
    {"LimitSlipLoss", 0, 1, 0.01f},
    {"AirResistance", 0.05f, 0.75f, 0.05f},
    {"FrontDriveRatio", 0, 1, 0.05f},
    {"EngineBrakingCoefficient", 0.001f, 1, 0.001f},
    {"EngineBrakingExtraMultiplier", 0, 16, 0.25f},
    {"RollCorrectionRate", 0.01f, 4, 0.01f},
    {"RollCorrectionDamping", 0, 4, 0.01f},
    {"AirSteering", 0, 2, 0.01f},
};

// The spring and dampening rows use their step as their minimum too, which keeps them above zero:
// from 0.00025 up to 1 there are 3999 steps of 0.00025.
const TweakItem kDrifting[] = {
    {"DriftSpeedDampening", 0.01f, 1, 0.01f},
    {"DriftEnteringMultiplier", 0.0025f, 1, 0.0025f},
    {"DriftEnteringSpring", 0.00025f, 1, 0.00025f},
    {"DriftEnteringDampening", 0.00025f, 1, 0.00025f},
    {"DriftEnteringMinSpeed", 0, 300, 1},
    {"DriftDriftingMultiplier", 0.0025f, 1, 0.0025f},
    {"DriftDriftingSpring", 0.00025f, 1, 0.00025f},
    {"DriftDriftingDampening", 0.00025f, 1, 0.00025f},
    {"DriftAngleTurn", 0.01f, 3, 0.01f},
    {"DriftAngleLimit", 0.01f, 3, 0.01f},
    {"DriftAngleInnerAdjust", 0.01f, 3, 0.01f},
    {"DriftAngleOuterAdjust", 0.01f, 3, 0.01f},
    {"DriftSpeedLimit", 0, 256, 2},
    {"DriftSpeedLossRate", 0, 0.5f, 0.004f},
    {"DriftSteeringFactor", 0, 1, 0.01f},
    {"DriftOppositeLockFactor", 0, 1, 0.01f},
    {"DriftExitingMultiplier", 0.0025f, 1, 0.0025f},
    {"DriftExitingSpring", 0.00025f, 1, 0.00025f},
    {"DriftExitingDampening", 0.00025f, 1, 0.00025f},
    {"DriftExitingMinSpeed", 0, 300, 1},
};

// The labels carry no wheel number. One set of rows serves the whole submenu, and the wheel
// selection is held by the separate "Edit:" item placed above them.
const TweakItem kWheels[] = {
    {"WheelRadius", 0.05f, 2, 0.01f},     {"WheelWidth", 0.05f, 2, 0.01f},     {"WheelOffsetX", -4, 4, 0.01f},
    {"WheelOffsetY", -1, 1, 0.01f},       {"WheelOffsetZ", -4, 4, 0.01f},      {"MinSuspension", -1, 1, 0.01f},
    {"MaxSuspension", -1, 1, 0.01f},      {"ModelOffsetX", -4, 4, 0.01f},      {"ModelOffsetY", -4, 4, 0.01f},
    {"ModelOffsetZ", -4, 4, 0.01f},       {"ModelScaling", 0.5f, 8, 0.05f},    {"BrakingTorque", 250, 8000, 250},
    {"RollingFriction", 0.5f, 64, 0.1f},
};

// The "_Mini" items are loaded on entry but never pushed, and the bar items
// are neither: their edits stay in the variables.
const TweakItem kBoost[] = {
    {"Boost_InitialJoltTimeLength_Normal", 0.01f, 16, 0.01f},
    {"Boost_MaxAngVelocityMultiplier_Normal", 0.01f, 16, 0.01f},
    {"Boost_TorqueMul_Base_Normal", 0.01f, 16, 0.05f},
    {"Boost_TorqueMul_ExtraJolt_Normal", 0.01f, 16, 0.05f},
    {"Boost_ExtraAngVelocityMultiplier_Mini", 0, 16, 0.004f},
    {"Boost_ExtraTorqueMul_Base_Mini", 0, 16, 0.004f},
    {"Boost_ExtraTorqueMul_ExtraJolt_Mini", 0, 16, 0.004f},
    {"Boost_InitialJoltTimeLength_Mini", 0, 16, 0.004f},
    {"Boost_BaseTimeLength_Mini", 0, 16, 0.004f},
    {"PickupTarget", 0, 256, 0},
    {"ExtraAngVelocityMultiplier_Pickups", 0, 16, 0.004f},
    {"ExtraTorqueMul_Pickups", 0, 16, 0.004f},
    {"Boost_Bar_PostBoostDelayTime", 0, 16, 0.1f},
    {"Boost_BarPercentChange_InitialBoostNormal", 0, 1, 0.01f},
    {"Boost_BarPercentChange_ContinuousBoostPerSec", 0, 1, 0.01f},
    {"Boost_BarPercentChange_RechargePerSec", 0, 1, 0.01f},
    {"Boost_BarPercentChange_SuperRefillPerSec", 0, 5, 0.01f},
    {"Boost_BarPercentChange_DriftPerSec", 0, 1, 0.01f},
    {"Boost_BarPercentChange_WheelyPerSec", 0, 1, 0.01f},
    {"Boost_BarPercentChange_SlipstreamPerSec", 0, 1, 0.01f},
    {"Boost_BarPercentChange_AirtimePerSec", 0, 1, 0.01f},
};

// "AirBrakeDecayTime" edits the decay; the value-changed path pushes it
// under the decay's own name.
const TweakItem kFlight[] = {
    {"AirBrakeImpulse", 10, 1000, 10},
    {"AirBrakeMaxTime", 0.1f, 20, 0.1f},
    {"AirBrakeDecayTime", 0.01f, 1, 0.01f, "AirBrakeDecay"},
    {"JinkImpulse", 10, 1000, 10},
    {"JinkDecay", 0.01f, 1, 0.01f},
    {"BunnyHopImpulse", 10, 10000, 10},
    {"BunnyHopDecay", 0.01f, 1, 0.01f},
};

// These rows point straight at their flags instead of being looked up by name, so renaming a flag
// breaks the build here rather than silently losing the item.
const DebugMenuRow kAnimation[] = {
    Toggle("Show Anim List", &Racer::g_bShowAnimList),
    Toggle("Show Racer Skeleton", &Racer::g_bShowSkeleton),
};

// The limits of the two counts match the rows below them: NumGears stops at 8 for the 1st to 8th
// ratios, and NumTorqueCurveEntries at 16 for the curve points from 1000 to 16000. Raise a limit
// only together with new rows and variables for them. Every row is offered whatever the counts
// currently hold.
const TweakItem kEngine[] = {
    {"NumGears", 1, 8, 0},
    {"Rev Ratio", -32, -0.1f, 0.05f},
    {"1st Ratio", 1, 32, 0.05f},
    {"2nd Ratio", 1, 32, 0.05f},
    {"3rd Ratio", 1, 32, 0.05f},
    {"4th Ratio", 1, 32, 0.05f},
    {"5th Ratio", 1, 32, 0.05f},
    {"6th Ratio", 1, 32, 0.05f},
    {"7th Ratio", 1, 32, 0.05f},
    {"8th Ratio", 1, 32, 0.05f},
    {"FinalDriveRatio", 0.2f, 16, 0.025f},
    {"TorqueMul", 1, 16, 0.025f},
    {"GearChangeTimer", 0.01f, 1, 0.01f},
    {"GearChangeUpRpmDiff", 32, 8192, 32},
    {"GearChangeDownRpmDiff", 32, 8192, 32},
    {"MaxReverseAngularVelocity", -200, -10, 1},
    {"NumTorqueCurveEntries", 1, 16, 0},
    {"Torque Curve 1000", 0, 512, 1},
    {"Torque Curve 2000", 0, 512, 1},
    {"Torque Curve 3000", 0, 512, 1},
    {"Torque Curve 4000", 0, 512, 1},
    {"Torque Curve 5000", 0, 512, 1},
    {"Torque Curve 6000", 0, 512, 1},
    {"Torque Curve 7000", 0, 512, 1},
    {"Torque Curve 8000", 0, 512, 1},
    {"Torque Curve 9000", 0, 512, 1},
    {"Torque Curve 10000", 0, 512, 1},
    {"Torque Curve 11000", 0, 512, 1},
    {"Torque Curve 12000", 0, 512, 1},
    {"Torque Curve 13000", 0, 512, 1},
    {"Torque Curve 14000", 0, 512, 1},
    {"Torque Curve 15000", 0, 512, 1},
    {"Torque Curve 16000", 0, 512, 1},
    {"AudioMaxRpm", 1000, 16000, 250},
};

// Attaches the new submenu to the root before it has any items, so submenus are appended in the
// order of the calls. The caller fills it afterwards through the returned pointer.
DebugMenu::DebugMenuNode_SubMenu* NewTweaksMenu(const char* title, bool calcPerformance)
{
    auto* menu = new DebugMenuSetup::RacerTweaksDebugMenu(title);
    DebugMenu::GetRoot()->AppendChildNode(menu);
    // Added before the caller's own items, so that the action comes ahead of the tweaks.
    if (calcPerformance)
        DebugMenu::Function(menu, "Calc Performance", CalcPerformance, nullptr);
    return menu;
}

// Takes a span so that tables of any length share this one loop. The menu is given the addresses
// of the variables, not copies, so the variables must stay in place for as long as the items use
// them.
void AddTweakItems(DebugMenu::DebugMenuNode_SubMenu* menu, std::span<const TweakItem> items)
{
    for (const TweakItem& item : items) {
        // "AirBrakeDecayTime" is looked up as "AirBrakeDecay" yet keeps its own label on screen,
        // while "Mass" has no override and is looked up as "Mass".
        RacerTweaks::Value* value = RacerTweaks::Find(item.tweak != nullptr ? item.tweak : item.label);
        // A name with no variable costs only its own row; the rest of the table is still added.
        if (value == nullptr)
            continue;
        // The exact comparison is reliable because the step comes straight from a literal in the
        // table. "NumGears" with step 0 becomes an integer item from 1 to 8, while
        // "DriftEnteringMinSpeed" with step 1 stays a float. The choice must match how the
        // variable is stored, since it decides whether `i` or `f` is edited.
        if (item.step == 0.0f)
            DebugMenu::Int(menu, item.label, &value->i, static_cast<int32_t>(item.minimum),
                           static_cast<int32_t>(item.maximum));
        else
            DebugMenu::Float(menu, item.label, &value->f, item.minimum, item.maximum, item.step);
    }
}

} // namespace

void DebugMenuSetup::AddMenu_HandlingTweaks()
{
    AddTweakItems(NewTweaksMenu("Tune", true), kTune);
    AddTweakItems(NewTweaksMenu("Drifting", true), kDrifting);
    // Kept in a variable, unlike the two menus above, because the selector has to go in before the
    // table's items.
    DebugMenu::DebugMenuNode_SubMenu* wheels = NewTweaksMenu("Wheels", true);
    // If the selector variable is not found, only the "Edit:" item is left out and the wheel rows
    // still follow.
    if (RacerTweaks::Value* selector = RacerTweaks::Find("EditWheel"); selector != nullptr)
        wheels->AppendChildNode(new RacerEditWheel_Enum("Edit:", &selector->i, 0, kLastWheelSelection));
    AddTweakItems(wheels, kWheels);
}

void DebugMenuSetup::AddMenu_Engine()
{
    AddTweakItems(NewTweaksMenu("Engine", true), kEngine);
}

void DebugMenuSetup::AddMenu_FlightTweaks()
{
    AddTweakItems(NewTweaksMenu("Boost", true), kBoost);
    AddTweakItems(NewTweaksMenu("Flight", false), kFlight);
    // The animation table holds ready-made menu rows rather than tweak items, so it goes through
    // AddRows and skips the name lookup.
    AddRows(NewTweaksMenu("Animation", false), kAnimation);
}
