#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Live handling tweaks for the developer tools. One variable per tunable
// value of a racer: GetTweaks fills them from the racer being tuned, the
// tools edit them, and after each edit UpdateTweaks(key) writes that one
// variable back into the racer's set-up or into the parameter blocks its
// vehicle is using. The racer being tuned comes from the race and camera
// (RacerRaceServices): the first racer camera's target, and the first
// local view's racer for the handling, engine, flight and suspension reads.
// Main thread only.
class RacerTweaks {
public:
    // Where a variable's value lives and how it is written back.
    enum class Field : uint8_t {
        Scalar,       // a KoFloatInVec of the block
        Mph,          // likewise, the variable in miles per hour
        Wheel,        // a KoFloatInVec[4] of the block, the selected wheels
        Axle,         // coordinate `index` of the selected wheels' axle positions
        ModelOffset,  // coordinate `index` of the set-up's slot-0 model offset
        ModelScaling, // the set-up's model scaling
        Mass,         // the set-up's mass
        NumGears,     // clamped into 1 to 8
        Word,         // an unsigned 32-bit field
        PickupTarget, // a float field kept as an integer here
        Boost,        // a normal boost and the boosts it sets; `index` picks it
        GearRatio,    // fGearRatio[index]
        TorqueCurve,  // fTorqueCurveEntry_Torque[index]; the engine's curve is rebuilt
        ReadOnly,     // read by GetTweaks, never written back
        WheelSelect,  // the wheel selector itself
        Shown,        // shown by the tools only
    };
    enum class Block : uint8_t {
        None,
        Vehicle,  // the VehicleParams the racer's vehicle uses
        OnWheels, // the VehicleOnWheelsParams the racer's vehicle uses
        Engine,   // the set-up's EngineParams
        Flight,   // the set-up's FlightParams
    };
    struct Row {
        const char* name; // the variable's name
        const char* key;  // the text the key hashes; null where the tools set nothing
        Field field;
        Block block;
        uint32_t offset; // of the field in its block
        uint8_t index;
        float initial; // integer variables take it truncated
    };
    // A variable: float ones use f, integer ones (the selector, gear count,
    // torque-curve count and pick-up target) use i.
    struct Value {
        float f = 0.0f;
        int32_t i = 0;
    };

    static std::span<const Row> Rows();
    // The variable of that name, or null.
    static Value* Find(std::string_view name);
    // Every variable back to its initial value.
    static void Reset();

    static void GetTweaks();
    static void GetWheelTweaks();
    static void UpdateTweaks(uint32_t key);
};
