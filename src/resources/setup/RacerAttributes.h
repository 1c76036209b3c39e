#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The racer attribute families as tables: one row per attribute name with
// the name's hash, the block and field it sets, how the value is read and
// how it is converted. The set-up script, the racer tuning table and the
// developer tweaks all name attributes by these hashes.
namespace racer_attributes {

// The block a row's field lies in.
enum class Block : uint8_t {
    Vehicle,    // VehicleParams (the special-move copy while the override is raised)
    OwnVehicle, // VehicleParams, always the racer's own
    OnWheels,   // VehicleOnWheelsParams (likewise)
    Flight,     // FlightParams
    AsTraffic,  // VehicleAsTrafficParams
    Engine,     // EngineParams
    Revenge,    // RevengeParams
    Trail,      // TrailParams of the family's trail
    RevengeEffect, // RacerRevengeEffectParams
    VehicleTrail,  // VehicleTrailParams
    Taunt,      // TauntParams
    LookAt,     // LookAtParams of the selected class
    CameraLean, // CameraLeanParams
    Setup,      // members of RacerSetup itself (the special kinds below)
};

// How the value is read and stored. v is the float at the value position p
// (2, or 3 for the look-at family); a wheel or slot index is at p and its
// value at p + 1.
enum class Kind : uint8_t {
    Scalar,        // KoFloatInVec = convert(v)
    Float,         // float = convert(v)
    Word,          // 32-bit integer = the word at p
    Bool,          // bool = word at p is not 0
    SetTrue,       // bool = true; no value is read
    HashText,      // name hash of the text at p
    WriteOnce,     // KoWriteOnceString from the text at p
    WheelScalar,   // KoFloatInVec[4]: [word at p] = float at p + 1
    WheelFloat,    // float[4], likewise
    WheelBool,     // bool[4]: [word at p] = word at p + 1 is not 0
    WheelVector,   // KoVector3[4]: [word at p] = (p + 1, p + 2, p + 3, 0)
    AllWheels,     // KoFloatInVec[4]: every element = v
    Vector,        // KoVector3 = (p + skip, p + skip + 1, p + skip + 2, 0)
    IndexedVector, // KoVector3[count]: [word at p] = (p + 1, p + 2, p + 3, 0)
    IndexedScalar, // KoFloatInVec[count]: [word at p] = float at p + 1
    WordToScalar,  // KoFloatInVec = the word at p as an unsigned integer
    SharedBoost,   // a normal-boost value and the three boosts it sets (index: row of the boost table)
    NumVariations, // the count and its reciprocal
    TrailObject,   // what the special-move trail hangs from, by the name at p
    Mass,          // m_fMass of the body
    IdleMode,      // m_eVehicleIdleMode
    RevengeMode,   // m_eVehicleRevengeMode
    ModeAvailable, // m_bVehicleModesAvailable[word at p] = true
};

// Unit conversions; T is the game clock's logic step in seconds, read at
// the call, and F the metres-per-second-to-miles-per-hour factor. A zero
// divisor gives the IEEE result (an infinity), as floats do.
enum class Conv : uint8_t {
    None,
    Mph,    // miles per hour to distance per logic step: v * T / F
    Rate,   // seconds to a per-step rate: (1 / v) * T
    Square, // a radius to its square: v * v
    Recip,  // seconds to a per-second rate: 1 / v
};

// The values a row's use allows, as the set-up gives them (before any
// conversion): the engine and vehicle divide by, integrate or compare them.
struct Range {
    float min;
    float max;
};

struct Row {
    const char* name; // null where only the hash is known
    uint32_t hash;
    Block block;
    Kind kind;
    Conv conv;
    uint8_t index;   // element count of indexed kinds, skip of Vector, row of SharedBoost
    uint32_t offset; // of the field in its block
    // A number outside is refused and the field keeps its value; a row
    // without one takes any word, and any finite number.
    std::optional<Range> range = std::nullopt;
};

// The normal-boost values and what each also sets: the zipper and mini
// boosts take the value, the super dash value * mul + add. Offsets are into
// EngineParams; a SharedBoost row's index picks the entry.
struct SharedBoost {
    uint32_t normal, zipper, mini, superDash;
    float mul, add;
};

std::span<const Row> VehicleRows();
std::span<const Row> EngineRows();
std::span<const Row> RevengeRows();      // special move, with the special-move trail's own keys
std::span<const Row> VehicleTrailRows(); // the vehicle trail's own keys
std::span<const Row> TrailRows();        // the keys both trails share
std::span<const Row> TauntRows();
std::span<const Row> LookAtRows();
std::span<const Row> CameraLeanRows();
std::span<const SharedBoost> SharedBoosts();

// The row of that hash, or null.
const Row* Find(std::span<const Row> rows, uint32_t hash);

// A value a setter refused: its row and the number given. The setters keep
// the first since the last TakeRefusal, for whoever fed them to say where
// it came from.
struct Refusal {
    const Row* row = nullptr;
    float value = 0.0f;
};
Refusal TakeRefusal();
// The refusal in words: "<attribute> of <value> is outside <min> to <max>",
// or "... is not a finite number" for a row without a range.
void DescribeRefusal(const Refusal& refusal, char* out, size_t size);

float Convert(Conv conv, float v);

// The special-move trail's anchor of TrailObject: "Vehicle" 0, "Driver" 1,
// "RevengeModel0" to "RevengeModel4" 2 to 6, anything else 7.
uint32_t TrailObjectOf(uint32_t nameHash);

} // namespace racer_attributes
