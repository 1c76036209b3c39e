/*
 * Keeps a table of editable variables that mirror a racer's handling, wheel, engine and flight
 * numbers. Each row of kRows says where a number lives (a parameter block, a byte offset,
 * sometimes an index) and its field kind says how to convert it; the variable sits at the same
 * position in g_values. GetTweaks and GetWheelTweaks copy from racers into the variables, while
 * UpdateTweaks finds the row for a key hash and writes its variable to the first camera target's
 * racer. The EditWheel variable decides which wheel is read and which wheels are written.
 */
#include "racer/RacerTweaks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "platform/ConsoleArithmetic.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/RacerAttributes.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

using Field = RacerTweaks::Field;
using Block = RacerTweaks::Block;
using Row = RacerTweaks::Row;
using Value = RacerTweaks::Value;

// Offsets are in bytes from the start of the named struct, so a row's Block must be the one that
// holds that struct; a mismatch would make Read and Write touch unrelated memory.
#define OFF(type, field) static_cast<uint32_t>(offsetof(type, field))
// Rows whose variable, field and key share one name.
#define VP(n, init) Row{#n, #n, Field::Scalar, Block::Vehicle, OFF(VehicleParams, f##n), 0, init}
// The parameter holds distance per logic step but the variable holds miles per hour; Read and
// Write convert in opposite directions.
#define VPM(n) Row{#n, #n, Field::Mph, Block::Vehicle, OFF(VehicleParams, f##n), 0, 0.0f}
#define VPW(n) Row{#n, #n, Field::Wheel, Block::Vehicle, OFF(VehicleParams, f##n), 0, 0.1f}
#define OW(n) Row{#n, #n, Field::Scalar, Block::OnWheels, OFF(VehicleOnWheelsParams, f##n), 0, 0.0f}
#define EP(n, init) Row{#n, #n, Field::Scalar, Block::Engine, OFF(EngineParams, f##n), 0, init}
#define FP(n, init) Row{#n, #n, Field::Scalar, Block::Flight, OFF(FlightParams, f##n), 0, init}
// The offset serves reading only. Writing uses `i` to pick an entry of SharedBoosts, so `i` must
// agree with the order of that table.
#define BOOST(n, i, init) Row{#n, #n, Field::Boost, Block::Engine, OFF(EngineParams, f##n), i, init}
// With a null key FindKey cannot return the row, so the variable shows the racer's number but is
// not written back.
#define MINI(n) Row{#n, nullptr, Field::ReadOnly, Block::Engine, OFF(EngineParams, f##n), 0, 0.0f}
// Gear and torque rows leave the offset at 0 because Read and Write index the engine's arrays
// directly with `i`.
#define GEAR(label, i, init) Row{label, label, Field::GearRatio, Block::Engine, 0, i, init}
#define TORQUE(label, i) Row{label, label, Field::TorqueCurve, Block::Engine, 0, i, 0.0f}
// These rows are neither read from a racer nor written to one; the variable holds its initial
// value until someone sets it through Find.
#define SHOWN(n) Row{#n, nullptr, Field::Shown, Block::None, 0, 0, 0.0f}

// The macros turn the field name into text, so renaming a parameter field also changes the name
// that Find accepts and the key hash that UpdateTweaks matches. Rows may be moved, as g_values is
// filled from this table and the lookups search it.
constexpr Row kRows[] = {
    VP(MinTurningCircle, 0.0f),
    VP(MaxTurningCircle, 0.0f),
    VP(TurnAcceleratorProportion, 0.0f),
    VP(SteeringSpeedLossRate, 0.0f),
    VP(SteeringInertia, 0.0f),
    VP(StraightenInertia, 0.0f),
    VP(SidewaysFriction, 0.0f),
    VP(PeakSlipAngle, 0.0f),
    VP(LimitSlipAngle, 0.0f),
    VP(LimitSlipLoss, 0.0f),
    VPM(TurnFallOffStart),
    VPM(TurnFallOffEnd),
    VPM(SteeringSpeedLimit),
    VPM(SidewaysFrictionThreshold),
    VPM(DriftSpeedLimit),
    VPM(DriftEnteringMinSpeed),
    VPM(DriftExitingMinSpeed),
    VP(DriftSpeedDampening, 0.0f),
    VP(DriftAngleTurn, 0.0f),
    VP(DriftAngleLimit, 0.0f),
    VP(DriftAngleInnerAdjust, 0.0f),
    VP(DriftAngleOuterAdjust, 0.0f),
    VP(DriftSpeedLossRate, 0.0f),
    VP(DriftSteeringFactor, 0.0f),
    VP(DriftOppositeLockFactor, 0.0f),
    VP(DriftEnteringMultiplier, 0.0f),
    VP(DriftEnteringSpring, 0.0f),
    VP(DriftEnteringDampening, 0.0f),
    VP(DriftEnteringTime, 0.0f),
    VP(DriftDriftingMultiplier, 0.0f),
    VP(DriftDriftingSpring, 0.0f),
    VP(DriftDriftingDampening, 0.0f),
    VP(DriftExitingMultiplier, 0.0f),
    VP(DriftExitingSpring, 0.0f),
    VP(DriftExitingDampening, 0.0f),
    VP(AirResistance, 0.0f),
    VP(FrontDriveRatio, 0.0f),
    VP(EngineBrakingCoefficient, 0.0f),
    VP(EngineBrakingExtraMultiplier, 0.0f),
    VP(AirSteering, 0.5f),
    VP(RollCorrectionRate, 1.0f),
    VP(RollCorrectionDamping, 0.25f),
    OW(SuspensionStrength),
    OW(SuspensionDampening),
    OW(AccelerationTiltMultiplier),
    OW(AccelerationRollMultiplier),
    OW(PitchSpringMultiplier),
    OW(SpringPitchDampening),
    OW(RollSpringMultiplier),
    OW(SpringRollDampening),
    Row{"PitchForceLimit", "PitchForceFromWheelsLimit", Field::Scalar, Block::OnWheels,
        OFF(VehicleOnWheelsParams, fPitchForceFromWheelsLimit), 0, 0.0f},
    Row{"RollForceLimit", "RollForceFromWheelsLimit", Field::Scalar, Block::OnWheels,
        OFF(VehicleOnWheelsParams, fRollForceFromWheelsLimit), 0, 0.0f},
    Row{"EditWheel", nullptr, Field::WheelSelect, Block::None, 0, 0, 0.0f},
    VPW(WheelRadius),
    VPW(WheelWidth),
    VPW(BrakingTorque),
    VPW(RollingFriction),
    Row{"WheelOffsetX", "WheelOffsetX", Field::Axle, Block::OnWheels, 0, 0, 0.1f},
    Row{"WheelOffsetY", "WheelOffsetY", Field::Axle, Block::OnWheels, 0, 1, 0.0f},
    Row{"WheelOffsetZ", "WheelOffsetZ", Field::Axle, Block::OnWheels, 0, 2, 0.7f},
    Row{"MinSuspension", "MinSuspension", Field::Wheel, Block::OnWheels, OFF(VehicleOnWheelsParams, fMinSuspensionPos),
        0, -0.2f},
    Row{"MaxSuspension", "MaxSuspension", Field::Wheel, Block::OnWheels, OFF(VehicleOnWheelsParams, fMaxSuspensionPos),
        0, 0.0f},
    Row{"ModelOffsetX", "ModelOffsetX", Field::ModelOffset, Block::None, 0, 0, 0.0f},
    Row{"ModelOffsetY", "ModelOffsetY", Field::ModelOffset, Block::None, 0, 1, 0.0f},
    Row{"ModelOffsetZ", "ModelOffsetZ", Field::ModelOffset, Block::None, 0, 2, 0.0f},
    Row{"ModelScaling", "ModelScaling", Field::ModelScaling, Block::None, 0, 0, 1.0f},
    Row{"Mass", "Mass", Field::Mass, Block::None, 0, 0, 100.0f},
    Row{"NumGears", "NumGears", Field::NumGears, Block::Engine, OFF(EngineParams, uNumGears), 0, 6.0f},
    Row{"NumTorqueCurveEntries", "NumTorqueCurveEntries", Field::Word, Block::Engine,
        OFF(EngineParams, uTorqueCurveNumEntries), 0, 6.0f},
    GEAR("Rev Ratio", 0, -0.1f),
    GEAR("1st Ratio", 1, 0.1f),
    GEAR("2nd Ratio", 2, 0.1f),
    GEAR("3rd Ratio", 3, 0.1f),
    GEAR("4th Ratio", 4, 0.1f),
    GEAR("5th Ratio", 5, 0.1f),
    GEAR("6th Ratio", 6, 0.1f),
    GEAR("7th Ratio", 7, 0.1f),
    GEAR("8th Ratio", 8, 0.1f),
    TORQUE("Torque Curve 1000", 0),
    TORQUE("Torque Curve 2000", 1),
    TORQUE("Torque Curve 3000", 2),
    TORQUE("Torque Curve 4000", 3),
    TORQUE("Torque Curve 5000", 4),
    TORQUE("Torque Curve 6000", 5),
    TORQUE("Torque Curve 7000", 6),
    TORQUE("Torque Curve 8000", 7),
    TORQUE("Torque Curve 9000", 8),
    TORQUE("Torque Curve 10000", 9),
    TORQUE("Torque Curve 11000", 10),
    TORQUE("Torque Curve 12000", 11),
    TORQUE("Torque Curve 13000", 12),
    TORQUE("Torque Curve 14000", 13),
    TORQUE("Torque Curve 15000", 14),
    TORQUE("Torque Curve 16000", 15),
    EP(MaxReverseAngularVelocity, -50.0f),
    EP(FinalDriveRatio, 1.0f),
    EP(GearChangeTimer, 0.15f),
    EP(GearChangeUpRpmDiff, 1024.0f),
    EP(GearChangeDownRpmDiff, 1024.0f),
    EP(TorqueMul, 1.0f),
    EP(AudioMaxRpm, 1000.0f),
    BOOST(Boost_MaxAngVelocityMultiplier_Normal, 0, 0.0f),
    BOOST(Boost_TorqueMul_Base_Normal, 1, 0.0f),
    BOOST(Boost_TorqueMul_ExtraJolt_Normal, 2, 0.0f),
    BOOST(Boost_InitialJoltTimeLength_Normal, 3, 0.75f),
    BOOST(Boost_BaseTimeLength_Normal, 4, 0.0f),
    MINI(Boost_ExtraAngVelocityMultiplier_Mini),
    MINI(Boost_ExtraTorqueMul_Base_Mini),
    MINI(Boost_ExtraTorqueMul_ExtraJolt_Mini),
    MINI(Boost_InitialJoltTimeLength_Mini),
    MINI(Boost_BaseTimeLength_Mini),
    Row{"PickupTarget", "PickupTarget", Field::PickupTarget, Block::Engine, OFF(EngineParams, fPickupTarget), 0, 0.0f},
    EP(ExtraAngVelocityMultiplier_Pickups, 0.0f),
    EP(ExtraTorqueMul_Pickups, 0.0f),
    FP(AirBrakeImpulse, 500.0f),
    FP(AirBrakeMaxTime, 1.5f),
    FP(AirBrakeDecay, 0.95f),
    FP(JinkImpulse, 20.0f),
    FP(JinkDecay, 0.95f),
    FP(BunnyHopImpulse, 6000.0f),
    FP(BunnyHopDecay, 0.95f),
    SHOWN(Boost_Bar_PostBoostDelayTime),
    SHOWN(Boost_BarPercentChange_InitialBoostNormal),
    SHOWN(Boost_BarPercentChange_ContinuousBoostPerSec),
    SHOWN(Boost_BarPercentChange_RechargePerSec),
    SHOWN(Boost_BarPercentChange_SuperRefillPerSec),
    SHOWN(Boost_BarPercentChange_DriftPerSec),
    SHOWN(Boost_BarPercentChange_WheelyPerSec),
    SHOWN(Boost_BarPercentChange_SlipstreamPerSec),
    SHOWN(Boost_BarPercentChange_AirtimePerSec),
};

#undef OFF
#undef VP
#undef VPM
#undef VPW
#undef OW
#undef EP
#undef FP
#undef BOOST
#undef MINI
#undef GEAR
#undef TORQUE
#undef SHOWN

constexpr uint32_t kNumRows = static_cast<uint32_t>(std::size(kRows));

// Decides which member of Value a row uses, `i` for these kinds and `f` for the rest. Read and
// Write follow the same split, so a new integer kind has to be added in all three places.
constexpr bool IsInteger(Field field)
{
    return field == Field::WheelSelect || field == Field::NumGears || field == Field::Word ||
           field == Field::PickupTarget;
}

constexpr Value Initial(const Row& row)
{
    Value value;
    // The table stores each initial value as a float; integer rows convert it here, so 6.0f for
    // NumGears becomes 6.
    if (IsInteger(row.field))
        value.i = static_cast<int32_t>(row.initial);
    else
        value.f = row.initial;
    return value;
}

// The variables, one per row of kRows.
std::array<Value, kNumRows> g_values = [] {
    std::array<Value, kNumRows> values{};
    for (uint32_t i = 0; i < kNumRows; ++i)
        values[i] = Initial(kRows[i]);
    return values;
}();

// The index comes from the row's address, so `row` must be an element of kRows itself. A copy
// would give a meaningless index, which is why the loops take rows by reference.
Value& ValueOf(const Row& row) { return g_values[static_cast<size_t>(&row - kRows)]; }

// Returns the current EditWheel value. The -1 for a missing row matches no case in WrittenWheels
// and is rejected by ReadWheel, so no wheel would be read or written.
int32_t Selector()
{
    for (const Row& row : kRows)
        if (row.field == Field::WheelSelect)
            return ValueOf(row).i;
    return -1;
}

// The wheels (bit per wheel) that the selector's writes reach: all four,
// the front pair, the rear pair, or one wheel; none for other values.
uint32_t WrittenWheels(int32_t selector)
{
    // Wheels 0 and 2 are the front pair and 1 and 3 the rear, the same numbering AxleSign uses.
    // Hence 0x5 (bits 0 and 2) for the front and 0xA (bits 1 and 3) for the rear; selector 5 gives
    // 1 << 2, wheel 2 alone.
    switch (selector) {
    case 0:
        return 0xFu;
    case 1:
        return 0x5u;
    case 2:
        return 0xAu;
    case 3:
    case 4:
    case 5:
    case 6:
        return 1u << (selector - 3);
    default:
        return 0;
    }
}

// The wheel the selector's reads come from; -1 for none.
int32_t ReadWheel(int32_t selector)
{
    // A group is represented by one of its left wheels: selectors 0 and 1 read wheel 0, selector 2
    // reads wheel 1, and 3 to 6 read wheels 0 to 3.
    static constexpr int32_t kWheel[] = {0, 0, 1, 0, 1, 2, 3};
    return selector >= 0 && selector < static_cast<int32_t>(std::size(kWheel)) ? kWheel[selector] : -1;
}

// Fields that follow the first racer camera's target rather than the first
// local view's racer.
bool FromCameraTarget(Field field)
{
    return field == Field::Wheel || field == Field::Axle || field == Field::ModelOffset ||
           field == Field::ModelScaling || field == Field::GearRatio || field == Field::TorqueCurve;
}

// The start of the row's block for `racer`; null where the racer has no vehicle.
unsigned char* BlockOf(Block block, Racer& racer)
{
    // Engine and flight parameters are part of the setup itself, while the other two blocks hang
    // off the vehicle. A racer without a vehicle can therefore still have its engine and flight
    // rows read and written. Block::None gives null, which callers take as nothing to do.
    RacerSetup* setup = racer.GetRacerSetup();
    Vehicle* vehicle = racer.m_pVehicle;
    void* base = nullptr;
    switch (block) {
    case Block::Vehicle:
        base = vehicle != nullptr ? vehicle->m_pVehicleParams : nullptr;
        break;
    case Block::OnWheels:
        base = vehicle != nullptr ? vehicle->m_pOnWheelsParams : nullptr;
        break;
    case Block::Engine:
        base = setup != nullptr ? &setup->m_EngineParams : nullptr;
        break;
    case Block::Flight:
        base = setup != nullptr ? &setup->m_FlightParams : nullptr;
        break;
    case Block::None:
        break;
    }
    return static_cast<unsigned char*>(base);
}

template <typename T>
T& At(unsigned char* block, uint32_t offset, uint32_t element = 0)
{
    // `T` must be the field's real type, since nothing checks the cast. `element` counts in whole
    // `T`s, which is how per-wheel arrays are reached from the offset of their first entry.
    return reinterpret_cast<T*>(block + offset)[element];
}

float& Coordinate(KoVector3& v, uint32_t index) { return index == 0 ? v.x : index == 1 ? v.y : v.z; }

KoVector3& AxleOf(unsigned char* onWheels, uint32_t wheel)
{
    // The cast holds only for an OnWheels block, so each Axle row must name Block::OnWheels.
    return reinterpret_cast<VehicleOnWheelsParams*>(onWheels)->vAxlePosition[wheel];
}

// Miles per hour from distance per logic step.
float ToMph(float v)
{
    // Dividing by the step time gives speed per second before the change to miles per hour: with a
    // step of 0.02 seconds, 0.5 m per step is 25 m/s, about 56 mph.
    const float logicTime = GameTime::GetBaseLogicTime().GetAsFloat();
    return v * KoFloatInVecConstants::g_MPSTOMPH.v * (1.0f / logicTime);
}

// Fills the row's variable from `racer` (wheel `wheel` for per-wheel rows).
void Read(const Row& row, Racer& racer, uint32_t wheel)
{
    Value& value = ValueOf(row);
    RacerSetup* setup = racer.GetRacerSetup();
    if (setup == nullptr)
        return;
    // Kinds found directly in the setup are settled first and need no block. What is left goes
    // through BlockOf, and a missing block leaves the variable as it was.
    switch (row.field) {
    case Field::ModelOffset:
        value.f = Coordinate(setup->m_aRacerModelParams[0].m_vModelOffset, row.index);
        return;
    case Field::ModelScaling:
        value.f = setup->m_fModelScaling.v;
        return;
    case Field::Mass:
        value.f = setup->m_fMass.v;
        return;
    case Field::GearRatio:
        value.f = setup->m_EngineParams.fGearRatio[row.index].v;
        return;
    case Field::TorqueCurve:
        value.f = setup->m_EngineParams.fTorqueCurveEntry_Torque[row.index].v;
        return;
    // The selector is the user's choice and the shown rows have no source in the racer, so a read
    // must not overwrite them.
    case Field::WheelSelect:
    case Field::Shown:
        return;
    default:
        break;
    }
    unsigned char* block = BlockOf(row.block, racer);
    if (block == nullptr)
        return;
    switch (row.field) {
    case Field::Scalar:
    case Field::Boost:
    case Field::ReadOnly:
        value.f = At<KoFloatInVec>(block, row.offset).v;
        return;
    case Field::Mph:
        value.f = ToMph(At<KoFloatInVec>(block, row.offset).v);
        return;
    case Field::Wheel:
        value.f = At<KoFloatInVec>(block, row.offset, wheel).v;
        return;
    case Field::Axle:
        value.f = Coordinate(AxleOf(block, wheel), row.index);
        return;
    case Field::NumGears:
    case Field::Word:
        value.i = static_cast<int32_t>(At<uint32_t>(block, row.offset));
        return;
    case Field::PickupTarget:
        // The parameter is a float but its variable is an integer; Write converts it back to a
        // float.
        value.i = FloatToS32(At<KoFloatInVec>(block, row.offset).v);
        return;
    default:
        return;
    }
}

// The sign an axle coordinate takes on `wheel`: several wheels written at
// once mirror x across the sides (left +) and z across the axles (front
// +); one wheel takes x as it stands and z negated on the rear left only.
float AxleSign(uint32_t index, uint32_t wheel, bool several)
{
    const bool left = wheel == 0 || wheel == 1;
    const bool front = wheel == 0 || wheel == 2;
    // With all four wheels written, x = 0.5 becomes 0.5 on wheels 0 and 1 and -0.5 on 2 and 3,
    // while z = 0.7 becomes 0.7 on wheels 0 and 2 and -0.7 on 1 and 3. The height, index 1, keeps
    // its sign everywhere.
    if (index == 0)
        return several && !left ? -1.0f : 1.0f;
    if (index == 2)
        return (several ? !front : wheel == 1) ? -1.0f : 1.0f;
    return 1.0f;
}

// Writes the row's variable into `racer`.
void Write(const Row& row, Racer& racer, RacerSetup& setup)
{
    // Taken by reference because the gear count below is corrected in the variable as well as in
    // the racer.
    Value& value = ValueOf(row);
    const float v = value.f;
    Vehicle* vehicle = racer.m_pVehicle;
    EngineParams& engine = setup.m_EngineParams;
    switch (row.field) {
    case Field::ModelOffset:
        Coordinate(setup.m_aRacerModelParams[0].m_vModelOffset, row.index) = v;
        return;
    case Field::ModelScaling:
        setup.m_fModelScaling = KoFloatInVec(v);
        return;
    case Field::Mass:
        setup.m_fMass = KoFloatInVec(v);
        return;
    case Field::NumGears:
        // The limited number goes back into the variable, so an entry of 12 shows as 8 and an
        // entry of 0 as 1, matching what the engine gets.
        value.i = std::clamp(value.i, 1, 8);
        engine.uNumGears = static_cast<uint32_t>(value.i);
        return;
    case Field::Word:
        // The offset is applied to the engine parameters whatever the row's block says, so a Word
        // row must describe an EngineParams field.
        At<uint32_t>(reinterpret_cast<unsigned char*>(&engine), row.offset) = static_cast<uint32_t>(value.i);
        return;
    case Field::PickupTarget:
        engine.fPickupTarget = KoFloatInVec(static_cast<float>(value.i));
        return;
    case Field::Boost: {
        // One variable drives three engine fields, the normal, zipper and mini versions of the
        // same boost number, so they end up equal after an edit.
        const racer_attributes::SharedBoost& boost = racer_attributes::SharedBoosts()[row.index];
        auto* base = reinterpret_cast<unsigned char*>(&engine);
        for (uint32_t offset : {boost.normal, boost.zipper, boost.mini})
            At<KoFloatInVec>(base, offset) = KoFloatInVec(v);
        return;
    }
    case Field::GearRatio:
        engine.fGearRatio[row.index] = KoFloatInVec(v);
        return;
    case Field::TorqueCurve:
        engine.fTorqueCurveEntry_Torque[row.index] = KoFloatInVec(v);
        // The reset follows the store so that the new torque is already in place when it runs.
        // Without a vehicle or car engine the number is still kept in the setup.
        if (vehicle != nullptr && vehicle->m_pCarEngine != nullptr)
            vehicle->m_pCarEngine->ResetTorqueCurve();
        return;
    default:
        break;
    }
    unsigned char* block = BlockOf(row.block, racer);
    if (block == nullptr)
        return;
    const uint32_t wheels = WrittenWheels(Selector());
    // Two or four set bits mean a group, for which AxleSign mirrors the coordinates; a single bit
    // means the wheel was chosen alone.
    const bool several = std::popcount(wheels) > 1;
    switch (row.field) {
    case Field::Scalar:
        At<KoFloatInVec>(block, row.offset) = KoFloatInVec(v);
        return;
    case Field::Mph:
        // The reverse of ToMph in Read: miles per hour go back to the stored unit.
        At<KoFloatInVec>(block, row.offset) = KoFloatInVec(racer_attributes::Convert(racer_attributes::Conv::Mph, v));
        return;
    // Only wheels whose bit is set get the number, so selector 2 (0xA) changes wheels 1 and 3, and
    // a selector outside 0 to 6 changes nothing. The vehicle needs no null test below, because a
    // non-null OnWheels block can only have come from it.
    case Field::Wheel:
        for (uint32_t w = 0; w < kNumRacerWheels; ++w)
            if ((wheels & (1u << w)) != 0)
                At<KoFloatInVec>(block, row.offset, w) = KoFloatInVec(v);
        // The suspension limits take effect only when the suspension is rebuilt.
        if (row.block == Block::OnWheels && wheels != 0)
            vehicle->InitialiseSuspension();
        return;
    case Field::Axle:
        for (uint32_t w = 0; w < kNumRacerWheels; ++w)
            if ((wheels & (1u << w)) != 0)
                Coordinate(AxleOf(block, w), row.index) = AxleSign(row.index, w, several) * v;
        return;
    default:
        return;
    }
}

// Compares the hash of each row's key with `key` and returns the first match, or null. Rows with a
// null key are skipped before hashing, which keeps the wheel selector and the read-only and shown
// rows out of UpdateTweaks.
const Row* FindKey(uint32_t key)
{
    for (const Row& row : kRows)
        if (row.key != nullptr && Hash(row.key) == key)
            return &row;
    return nullptr;
}

} // namespace

std::span<const Row> RacerTweaks::Rows() { return kRows; }

// Matches the row's name, which can differ from its key: "PitchForceLimit" is found here, but its
// key is "PitchForceFromWheelsLimit". The pointer leads straight into g_values, so a change made
// through it reaches a racer only once UpdateTweaks is called with the hash of the key.
Value* RacerTweaks::Find(std::string_view name)
{
    for (const Row& row : kRows)
        if (name == row.name)
            return &ValueOf(row);
    return nullptr;
}

// Restores the variables alone; no racer is touched. EditWheel returns to 0 as well, which selects
// all four wheels.
void RacerTweaks::Reset()
{
    for (const Row& row : kRows)
        ValueOf(row) = Initial(row);
}

void RacerTweaks::GetTweaks()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    // Without a local racer nothing is refreshed, not even the rows that would come from the
    // camera's target.
    Racer* local = race.GetLocalRacer(0);
    if (local == nullptr)
        return;
    // The wheel argument of 0 has no effect in this pass, because the per-wheel kinds are among
    // those that FromCameraTarget holds back.
    for (const Row& row : kRows)
        if (!FromCameraTarget(row.field))
            Read(row, *local, 0);
    GetWheelTweaks();
    Racer* target = race.GetFirstRacerCameraTarget();
    if (target == nullptr)
        return;
    for (const Row& row : kRows) {
        // The reverse gear and the first seven forward gears only.
        const bool gear = row.field == Field::GearRatio && row.index < kNumGearSlots - 1;
        // The first pass left out both kinds, and GetWheelTweaks does not cover them, so they are
        // read here from the camera's target.
        if (gear || row.field == Field::TorqueCurve)
            Read(row, *target, 0);
    }
}

// Can be called by itself after EditWheel changes, so that the variables show the newly chosen
// wheel. The model offset and scaling rows are refreshed here too, though they ignore the wheel; a
// selector outside 0 to 6 leaves them all unchanged.
void RacerTweaks::GetWheelTweaks()
{
    const int32_t wheel = ReadWheel(Selector());
    Racer* target = RacerRaceServices::Get().GetFirstRacerCameraTarget();
    if (wheel < 0 || target == nullptr)
        return;
    for (const Row& row : kRows)
        if (row.field == Field::Wheel || row.field == Field::Axle || row.field == Field::ModelOffset ||
            row.field == Field::ModelScaling)
            Read(row, *target, static_cast<uint32_t>(wheel));
}

// Writes one variable, the one whose key hashes to `key`, and ignores an unknown key. The setup is
// tested first because Write takes it by reference and relies on it being there.
void RacerTweaks::UpdateTweaks(uint32_t key)
{
    Racer* target = RacerRaceServices::Get().GetFirstRacerCameraTarget();
    if (target == nullptr || target->GetRacerSetup() == nullptr)
        return;
    if (const Row* row = FindKey(key))
        Write(*row, *target, *target->GetRacerSetup());
}
