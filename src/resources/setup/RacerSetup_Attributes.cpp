// The racer attribute families: their tables and the setters that walk them.
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "framework/GameTime.h"
#include "foundation/VornHash.h"
#include "resources/setup/RacerAttributes.h"
#include "resources/setup/RacerSetup.h"

namespace racer_attributes {

namespace {

// The rows reach their fields by byte offset, and offsetof is only sure to be defined for
// standard-layout types. A virtual method or a similar change to one of these structs stops the
// build here.
static_assert(std::is_standard_layout_v<VehicleParams> && std::is_standard_layout_v<VehicleOnWheelsParams> &&
              std::is_standard_layout_v<EngineParams> && std::is_standard_layout_v<RevengeParams> &&
              std::is_standard_layout_v<RacerRevengeEffectParams> && std::is_standard_layout_v<VehicleTrailParams> &&
              std::is_standard_layout_v<LookAtParams> && std::is_standard_layout_v<CameraParams>);

// A trailing pair of numbers is the row's range.
#define ROW(name, hash, block, type, field, kind, conv, index, ...)                                          \
    Row{name, hash, Block::block, Kind::kind, Conv::conv, index,                                            \
        static_cast<uint32_t>(offsetof(type, field)) __VA_OPT__(, Range{__VA_ARGS__})}
// Called without a range, this passes an empty tail to ROW, whose __VA_OPT__ then adds nothing.
// The row is left without a range, and InRange asks only that the number be finite.
#define VP(name, hash, field, ...) ROW(name, hash, Vehicle, VehicleParams, field, Scalar, None, 0, __VA_ARGS__)
// The range is in the script's units, because InRange tests the raw number before Convert changes
// it. ApproxMaxSpeed is thus held to 1 to 1000 before any scaling.
#define VPM(name, hash, field, ...) ROW(name, hash, Vehicle, VehicleParams, field, Scalar, Mph, 0, __VA_ARGS__)
// For vehicle fields that are not one plain scalar. The kind given must match the field's real
// type, since Apply casts the address to whatever the kind implies.
#define VPW(name, hash, field, kind, ...) ROW(name, hash, Vehicle, VehicleParams, field, kind, None, 0, __VA_ARGS__)
// The OnWheels block, like Vehicle, has a second copy for revenge, and VehicleBlock chooses
// between them when the row is applied.
#define OW(name, hash, field, ...) ROW(name, hash, OnWheels, VehicleOnWheelsParams, field, Scalar, None, 0, __VA_ARGS__)
#define FP(name, hash, field, ...) ROW(name, hash, Flight, FlightParams, field, Scalar, None, 0, __VA_ARGS__)
// Takes a conversion for each row, since this block mixes speeds, times to be turned into rates
// and plain numbers.
#define TP(name, hash, field, conv, ...) ROW(name, hash, AsTraffic, VehicleAsTrafficParams, field, Scalar, conv, 0, __VA_ARGS__)
// The offset is 0 and goes unused: Apply writes these kinds to named members of the racer setup.
#define SETUP(name, hash, kind, ...) Row{name, hash, Block::Setup, Kind::kind, Conv::None, 0, 0 __VA_OPT__(, Range{__VA_ARGS__})}

// Searched from the top by hash; the name serves only the refusal text, and a null name is printed
// as its hash. BrakingTorque and BrakingTorqueDefault write the same array, as do the two
// RollingFriction rows. The default form fills every wheel, so a script has to give it before the
// values for single wheels, or it overwrites them.
constexpr Row kVehicleRows[] = {
    VP("MinTurningCircle", 0xB6CED264, fMinTurningCircle, 0.1f, 10000.0f),
    VP("MaxTurningCircle", 0xC07A1DD4, fMaxTurningCircle, 0.1f, 10000.0f),
    VPM("TurnFallOffStart", 0x66ACCF13, fTurnFallOffStart, 0.0f, 1000.0f),
    VPM("TurnFallOffEnd", 0x94A2617A, fTurnFallOffEnd, 0.0f, 1000.0f),
    VP("TurnAcceleratorProportion", 0x76FA13AB, fTurnAcceleratorProportion, 0.0f, 1.0f),
    VPM("ApproxMaxSpeed", 0x6F1F0D25, fApproxMaxSpeed, 1.0f, 1000.0f),
    VPM("SidewaysFrictionThreshold", 0x458AA74F, fSidewaysFrictionThreshold, 0.0f, 1000.0f),
    VP("SidewaysFriction", 0x76924C09, fSidewaysFriction, 0.0f, 1.0f),
    VP("PeakSlipAngle", 0x5748E715, fPeakSlipAngle, 0.0f, 3.2f),
    VP("LimitSlipAngle", 0x3ACD3904, fLimitSlipAngle, 0.001f, 3.2f),
    VP("LimitSlipLoss", 0x1EEA5C9C, fLimitSlipLoss, 0.0f, 1.0f),
    VP("SteeringInertia", 0x7F85B52B, fSteeringInertia, 0.0f, 1.0f),
    VP("StraightenInertia", 0x218B7F3B, fStraightenInertia, 0.0f, 1.0f),
    VPM("SteeringSpeedLimit", 0xC5C4A474, fSteeringSpeedLimit, 0.0f, 1000.0f),
    VP("SteeringSpeedLossRate", 0xA0021EBC, fSteeringSpeedLossRate, 0.0f, 1.0f),
    VP("SpinCorrectionRate", 0x6D9BBBAB, fSpinCorrectionRate, 0.0f, 1.0f),
    VP("RollLimit", 0x0217F7BA, fRollLimit, 0.0f, 3.2f),
    VP("RollCorrectionRate", 0xD979E4E4, fRollCorrectionRate, 0.0f, 1.0f),
    VP("RollCorrectionDamping", 0xBB8F0EBF, fRollCorrectionDamping, 0.0f, 1.0f),
    VP("DriftSpeedDampening", 0x61B5DA73, fDriftSpeedDampening, 0.0f, 1.0f),
    VP("DriftAngleTurn", 0x6C610467, fDriftAngleTurn, 0.0f, 3.2f),
    VP("DriftAngleLimit", 0x89417CFF, fDriftAngleLimit, 0.0f, 3.2f),
    VP("DriftAngleInnerAdjust", 0xBAA51F2D, fDriftAngleInnerAdjust, 0.0f, 3.2f),
    VP("DriftAngleOuterAdjust", 0x8ED744B7, fDriftAngleOuterAdjust, 0.0f, 3.2f),
    VPM("DriftSpeedLimit", 0xF3C9EC7D, fDriftSpeedLimit, 0.0f, 1000.0f),
    VP("DriftSpeedLossRate", 0x79A7F564, fDriftSpeedLossRate, 0.0f, 1.0f),
    VP("DriftSteeringFactor", 0x88221CCC, fDriftSteeringFactor, 0.0f, 10.0f),
    VP("DriftOppositeLockFactor", 0xC10B824E, fDriftOppositeLockFactor, 0.0f, 10.0f),
    VPM("DriftEnteringMinSpeed", 0xF4AA66FE, fDriftEnteringMinSpeed, 0.0f, 1000.0f),
    VP("DriftEnteringMultiplier", 0x9A51A76A, fDriftEnteringMultiplier, 0.0f, 10.0f),
    VP("DriftEnteringSpring", 0x302E9803, fDriftEnteringSpring, 0.0f, 10.0f),
    VP("DriftEnteringDampening", 0x76066888, fDriftEnteringDampening, 0.0f, 10.0f),
    VP("DriftEnteringTime", 0x2A0F2489, fDriftEnteringTime, 0.0f, 60.0f),
    VP("DriftDriftingMultiplier", 0x7D842721, fDriftDriftingMultiplier, 0.0f, 10.0f),
    VP("DriftDriftingSpring", 0x07A7AC7E, fDriftDriftingSpring, 0.0f, 10.0f),
    VP("DriftDriftingDampening", 0x0A68693F, fDriftDriftingDampening, 0.0f, 10.0f),
    VP("DriftExitingMultiplier", 0x31B8971D, fDriftExitingMultiplier, 0.0f, 10.0f),
    VP("DriftExitingSpring", 0xF81F1422, fDriftExitingSpring, 0.0f, 10.0f),
    VP("DriftExitingDampening", 0x82B5471A, fDriftExitingDampening, 0.0f, 10.0f),
    VPM("DriftExitingMinSpeed", 0x52218191, fDriftExitingMinSpeed, 0.0f, 1000.0f),
    VP("AffectedByGround", 0x578AC632, fAffectedByGround, 0.0f, 1.0f),
    VP("AirResistance", 0x6DE48187, fAirResistance, 0.0f, 10.0f),
    VP("AirPull", 0xB0C0F860, fAirPull, 0.0f, 1000.0f),
    VP("AirSteering", 0xAD3C64D5, fAirSteering, 0.0f, 10.0f),
    VP("FrontDriveRatio", 0xAE2F7B2C, fFrontDriveRatio, 0.0f, 1.0f),
    VP("EngineBrakingCoefficient", 0x46D5C1D1, fEngineBrakingCoefficient, 0.0f, 1.0f),
    VP("EngineBrakingExtraMultiplier", 0xFD8E60FE, fEngineBrakingExtraMultiplier, 0.0f, 100.0f),
    VP("WeakStickyOffMph", 0x0A1A6E32, fWeakStickyOffMph),
    VP("WeakStickyOnMph", 0x9A619779, fWeakStickyOnMph),
    VP("MinVehicleAudioDistanceSqrd", 0x76178697, fMinVehicleAudioDistanceSqrd),
    VPW("AudioNeedsLanding", 0x2FC41C80, uAudioNeedsLanding, Word),
    VPW("AudioNeedsLandingRevenge", 0x42D84AE7, uAudioNeedsLandingRevenge, Word),
    VPW("AudioNeedsEngineRevenge", 0xBC370277, uAudioNeedsEngineRevenge, Word),
    VPW("AudioNeedsSurfaceRevenge", 0x97F63224, uAudioNeedsSurfaceRevenge, Word),
    VP("CollisionSpinTime", 0xD1DA16AB, fCollisionSpinTime),
    VP("CollisionFlipTime", 0xA8126170, fCollisionFlipTime),
    VP("CollisionFlattenTime", 0xB9EE2FCC, fCollisionFlattenTime),
    VP("ReactCooldownTime", 0x9FAC3000, fReactCooldown),
    VPW("IsFrontWheel", 0xB091ED3C, bIsFrontWheel, WheelBool),
    VPW("WheelRadius", 0x4DF8CF12, fWheelRadius, WheelScalar, 0.01f, 10.0f),
    VPW("WheelWidth", 0x9DA8C06B, fWheelWidth, WheelScalar, 0.0f, 10.0f),
    VPW("MinWheelTurn", 0x58183736, fMinWheelTurn, WheelScalar, -3.2f, 3.2f),
    VPW("MaxWheelTurn", 0x3BAE3075, fMaxWheelTurn, WheelScalar, -3.2f, 3.2f),
    VPW("BrakingTorque", 0x1CB25F70, fBrakingTorque, WheelScalar, 0.0f, 1e6f),
    VPW("BrakingTorqueDefault", 0x8B052605, fBrakingTorque, AllWheels, 0.0f, 1e6f),
    VPW("ReverseBrakingTorque", 0xE7A0D594, fReverseBrakingTorque, AllWheels, 0.0f, 1e6f),
    VPW("RollingFriction", 0xA4601277, fRollingFriction, WheelScalar, 0.0f, 1e6f),
    VPW("RollingFrictionDefault", 0x75BE82F6, fRollingFriction, AllWheels, 0.0f, 1e6f),
    ROW("GadgetAttachPoint", 0x66F44F6D, OwnVehicle, VehicleParams, avAttachPoints, IndexedVector, None,
        kNumGadgetAttachPoints),
    VPW(nullptr, 0x66A9B7EC, fWheelTrackMarkOffsets, WheelFloat),
    VPW("OverrideTrackMarkWidth", 0xEC4974C4, fWheelTrackMarkWidthOverrides, WheelFloat),
    ROW("OnWheelsType", 0xA94884BA, OnWheels, VehicleOnWheelsParams, eType, Word, None, 0),
    ROW("OnWheelsRevengeType", 0x32C62294, OnWheels, VehicleOnWheelsParams, eRevengeType, Word, None, 0),
    ROW("MinSuspension", 0x2B3437AF, OnWheels, VehicleOnWheelsParams, fMinSuspensionPos, WheelScalar, None, 0, -10.0f, 10.0f),
    ROW("MaxSuspension", 0xC6C843C6, OnWheels, VehicleOnWheelsParams, fMaxSuspensionPos, WheelScalar, None, 0, -10.0f, 10.0f),
    ROW("AxlePosition", 0x57A374BD, OnWheels, VehicleOnWheelsParams, vAxlePosition, WheelVector, None, 0),
    OW("SteerAmountForDrift", 0x81D3C70A, fSteerAmountForDrift, 0.0f, 1.0f),
    OW("SuspensionStrength", 0xEF564060, fSuspensionStrength, 0.0f, 100.0f),
    OW("SuspensionDampening", 0xBBAA6035, fSuspensionDampening, 0.0f, 100.0f),
    OW("AccelerationTiltMultiplier", 0x8BC4E30A, fAccelerationTiltMultiplier, 0.0f, 1000.0f),
    OW("AccelerationRollMultiplier", 0xBCF999F8, fAccelerationRollMultiplier, 0.0f, 1000.0f),
    OW("PitchForceFromWheelsLimit", 0x1B791529, fPitchForceFromWheelsLimit, 0.0f, 1000.0f),
    OW("RollForceFromWheelsLimit", 0x871D09DB, fRollForceFromWheelsLimit, 0.0f, 1000.0f),
    OW("PitchSpringMultiplier", 0x332B18AB, fPitchSpringMultiplier, 0.0f, 1000.0f),
    OW("SpringPitchDampening", 0x788458D9, fSpringPitchDampening, 0.0f, 1000.0f),
    OW("RollSpringMultiplier", 0xD1A3B7F4, fRollSpringMultiplier, 0.0f, 1000.0f),
    OW("SpringRollDampening", 0x2A95E8B5, fSpringRollDampening, 0.0f, 1000.0f),
    FP("AirBrakeImpulse", 0x2F8ADCF8, fAirBrakeImpulse),
    FP("AirBrakeMaxTime", 0xB35404FA, fAirBrakeMaxTime),
    FP("AirBrakeDecay", 0x0AAB74F7, fAirBrakeDecay),
    FP("JinkImpulse", 0x794C989B, fJinkImpulse),
    FP("JinkDecay", 0xCDB38AD1, fJinkDecay),
    FP("BunnyHopImpulse", 0xE2C5C133, fBunnyHopImpulse),
    FP("BunnyHopDecay", 0x819B83A3, fBunnyHopDecay),
    FP("LandDescentSpeed", 0xB4F01827, fLandDescentSpeed),
    FP("LandMediumDescentSpeed", 0xBBD3B011, fLandMediumDescentSpeed),
    FP("LandHardDescentSpeed", 0xD48ACFEB, fLandHardDescentSpeed),
    TP("AsTrafficMaxSpeed", 0x0FFC1663, fMaxSpeed, Mph, 0.0f, 1000.0f),
    TP("AsTrafficTimeToMax", 0xB9C6404A, fAcceleration, Rate, 0.01f, 600.0f),
    TP("AsTrafficAtRestOffset", 0x8CE2343B, fAtRestOffset, None),
    TP(nullptr, 0xB3F69001, fNeutralSlowDown, Rate),
    TP(nullptr, 0x2E58A059, fMaxBraking, Rate),
    TP("AsTrafficPitchSpringStrength", 0xBB4606A8, fPitchSpringStrength, None),
    TP("AsTrafficPitchDampening", 0x2D724BE8, fPitchDampening, None),
    TP("AsTrafficPitchAccelMultiplier", 0xE19F3641, fPitchAccelMultiplier, None),
    TP("AsTrafficRollSpringStrength", 0xFD96EC74, fRollSpringStrength, None),
    TP("AsTrafficRollDampening", 0x4C8AB8EF, fRollDampening, None),
    SETUP("IdleMode", 0x038D0D88, IdleMode),
    SETUP("RevengeMode", 0xFDC64D02, RevengeMode),
    SETUP("ModeAvailable", 0x97E9CB88, ModeAvailable),
    SETUP("Mass", 0xB5085F0B, Mass, 1.0f, 100000.0f),
};

// Offsets into EngineParams, because one script value here lands in four separate fields.
#define EP_OFF(field) static_cast<uint32_t>(offsetof(EngineParams, field))
// Each entry gives the normal, zipper, mini and super dash fields, then the factor and the addend
// for super dash. The first three take the script's value as it is. In entry 1 a value of 2 gives
// super dash 1.0 * 2 + 0.25 = 2.25; in entry 4 it gives 2.5 * 2 = 5. The BOOST rows refer to
// entries by position, so a new entry goes at the end, or their indices must change too.
constexpr SharedBoost kSharedBoosts[] = {
    {EP_OFF(fBoost_MaxAngVelocityMultiplier_Normal), EP_OFF(fBoost_MaxAngVelocityMultiplier_Zipper),
     EP_OFF(fBoost_ExtraAngVelocityMultiplier_Mini), EP_OFF(fBoost_MaxAngVelocityMultiplier_SuperDash), 1.2f, 0.0f},
    {EP_OFF(fBoost_TorqueMul_Base_Normal), EP_OFF(fBoost_TorqueMul_Base_Zipper),
     EP_OFF(fBoost_ExtraTorqueMul_Base_Mini), EP_OFF(fBoost_TorqueMul_Base_SuperDash), 1.0f, 0.25f},
    {EP_OFF(fBoost_TorqueMul_ExtraJolt_Normal), EP_OFF(fBoost_TorqueMul_ExtraJolt_Zipper),
     EP_OFF(fBoost_ExtraTorqueMul_ExtraJolt_Mini), EP_OFF(fBoost_TorqueMul_ExtraJolt_SuperDash), 1.0f, 0.5f},
    {EP_OFF(fBoost_InitialJoltTimeLength_Normal), EP_OFF(fBoost_InitialJoltTimeLength_Zipper),
     EP_OFF(fBoost_InitialJoltTimeLength_Mini), EP_OFF(fBoost_InitialJoltTimeLength_SuperDash), 1.25f, 0.0f},
    {EP_OFF(fBoost_BaseTimeLength_Normal), EP_OFF(fBoost_BaseTimeLength_Zipper), EP_OFF(fBoost_BaseTimeLength_Mini),
     EP_OFF(fBoost_BaseTimeLength_SuperDash), 2.5f, 0.0f},
};
#undef EP_OFF

#define EP(name, hash, field, ...) ROW(name, hash, Engine, EngineParams, field, Scalar, None, 0, __VA_ARGS__)
// The index i picks an entry of kSharedBoosts. The row's own offset stays 0, because that entry
// holds the four offsets to write.
#define BOOST(name, hash, i, ...) Row{name, hash, Block::Engine, Kind::SharedBoost, Conv::None, i, 0 __VA_OPT__(, Range{__VA_ARGS__})}

// Several rows may lead to one field. GearRatio0 to GearRatio6 each name a slot with its own
// range, negative for slot 0 and positive for the rest, while GearRatio takes the slot as an
// argument and has one range spanning both signs. The 16 torque rows fill entries 0 to 15, and
// NumTorqueCurveEntries is held to 2 to 16 to match.
constexpr Row kEngineRows[] = {
    ROW("NumGears", 0x2191919E, Engine, EngineParams, uNumGears, Word, None, 0, 1.0f, 8.0f),
    ROW("NumTorqueCurveEntries", 0x92757395, Engine, EngineParams, uTorqueCurveNumEntries, Word, None, 0, 2.0f, 16.0f),
    EP("GearRatio0", 0xDF8431C2, fGearRatio[0], -20.0f, -0.05f),
    EP("GearRatio1", 0x6C4BBF45, fGearRatio[1], 0.05f, 20.0f),
    EP("GearRatio2", 0x9B8251FC, fGearRatio[2], 0.05f, 20.0f),
    EP("GearRatio3", 0x78207BE8, fGearRatio[3], 0.05f, 20.0f),
    EP("GearRatio4", 0xF239273E, fGearRatio[4], 0.05f, 20.0f),
    EP("GearRatio5", 0x77FEB858, fGearRatio[5], 0.05f, 20.0f),
    EP("GearRatio6", 0x1C2F577F, fGearRatio[6], 0.05f, 20.0f),
    ROW("GearRatio", 0x17932479, Engine, EngineParams, fGearRatio, IndexedScalar, None, kNumGearSlots, -20.0f, 20.0f),
    EP("MaxReverseAngularVelocity", 0x80AC6D29, fMaxReverseAngularVelocity, -10000.0f, 10000.0f),
    EP("FinalDriveRatio", 0xB033366C, fFinalDriveRatio, 0.05f, 50.0f),
    EP("GearChangeTimer", 0x2531F522, fGearChangeTimer, 0.0f, 10.0f),
    EP("GearChangeUpRpmDiff", 0xEB2149E2, fGearChangeUpRpmDiff, 0.0f, 20000.0f),
    EP("GearChangeDownRpmDiff", 0x8227EA66, fGearChangeDownRpmDiff, 0.0f, 20000.0f),
    EP("TorqueCurve1000", 0xF601087E, fTorqueCurveEntry_Torque[0], 0.0f, 10000.0f),
    EP("TorqueCurve2000", 0x572D4FAD, fTorqueCurveEntry_Torque[1], 0.0f, 10000.0f),
    EP("TorqueCurve3000", 0x5520E1FD, fTorqueCurveEntry_Torque[2], 0.0f, 10000.0f),
    EP("TorqueCurve4000", 0xF633520F, fTorqueCurveEntry_Torque[3], 0.0f, 10000.0f),
    EP("TorqueCurve5000", 0x3922DEAB, fTorqueCurveEntry_Torque[4], 0.0f, 10000.0f),
    EP("TorqueCurve6000", 0x6D39AC27, fTorqueCurveEntry_Torque[5], 0.0f, 10000.0f),
    EP("TorqueCurve7000", 0x830E69AD, fTorqueCurveEntry_Torque[6], 0.0f, 10000.0f),
    EP("TorqueCurve8000", 0xF2F9A06D, fTorqueCurveEntry_Torque[7], 0.0f, 10000.0f),
    EP("TorqueCurve9000", 0x039F8B13, fTorqueCurveEntry_Torque[8], 0.0f, 10000.0f),
    EP("TorqueCurve10000", 0xCAA817D2, fTorqueCurveEntry_Torque[9], 0.0f, 10000.0f),
    EP("TorqueCurve11000", 0x2A34C916, fTorqueCurveEntry_Torque[10], 0.0f, 10000.0f),
    EP("TorqueCurve12000", 0x39757C73, fTorqueCurveEntry_Torque[11], 0.0f, 10000.0f),
    EP("TorqueCurve13000", 0x88E4F157, fTorqueCurveEntry_Torque[12], 0.0f, 10000.0f),
    EP("TorqueCurve14000", 0x52C3F540, fTorqueCurveEntry_Torque[13], 0.0f, 10000.0f),
    EP("TorqueCurve15000", 0x8C8C82EB, fTorqueCurveEntry_Torque[14], 0.0f, 10000.0f),
    EP("TorqueCurve16000", 0x9D665D03, fTorqueCurveEntry_Torque[15], 0.0f, 10000.0f),
    EP("AudioMaxRpm", 0x2C597E56, fAudioMaxRpm),
    ROW("AudioEngineType", 0x5AC8ECF8, Engine, EngineParams, uAudioEngineType, Word, None, 0),
    EP("AudioSuperchargerVolume", 0xECDD8B16, fAudioSuperchargerVolume),
    EP("AudioSuperchargerIntensity", 0x7D082EC0, fAudioSuperchargerIntensity),
    EP("TorqueMul", 0x5C64499E, fTorqueMul, 0.0f, 100.0f),
    EP("MaxExtraCatchupTorqueMul", 0x41EAB437, fMaxExtraCatchupTorqueMul, 0.0f, 100.0f),
    ROW("PickupTarget", 0xDCEB5DE4, Engine, EngineParams, fPickupTarget, WordToScalar, None, 0, 1.0f, 1000.0f),
    EP("ExtraAngVelocityMultiplier_Pickups", 0x301BD9DD, fExtraAngVelocityMultiplier_Pickups, 0.0f, 10.0f),
    EP("ExtraTorqueMul_Pickups", 0x51EF7AEC, fExtraTorqueMul_Pickups, 0.0f, 100.0f),
    EP("BoostCharge_MaxBoostLongestTime", 0x353D3CB2, fBoostCharge_MaxBoostLongestTime),
    EP("BoostCharge_MaxBoostShortestTime", 0x91DCE269, fBoostCharge_MaxBoostShortestTime),
    EP("BoostCharge_LateCutoffTime", 0xC56A7475, fBoostCharge_LateCutoffTime),
    EP("BoostCharge_LateCutoffMinBoost", 0x8142F172, fBoostCharge_LateCutoffMinBoost),
    BOOST("Boost_MaxAngVelocityMultiplier_Normal", 0x0785CAB7, 0, 0.0f, 10.0f),
    BOOST("Boost_TorqueMul_Base_Normal", 0x75D05035, 1, 0.0f, 100.0f),
    BOOST("Boost_TorqueMul_ExtraJolt_Normal", 0xA4019794, 2, 0.0f, 100.0f),
    BOOST("Boost_InitialJoltTimeLength_Normal", 0x4806E30B, 3, 0.0f, 60.0f),
    BOOST("Boost_BaseTimeLength_Normal", 0x47C6E3C8, 4, 0.0f, 60.0f),
    EP("Boost_ExtraAngVelocityMultiplier_Catchup", 0x21D6186E, fBoost_ExtraAngVelocityMultiplier_Catchup, 0.0f, 10.0f),
    EP("MiniBoost_DriftChargeTime", 0x3ADB0BB7, fMiniBoost_DriftChargeTime, 0.01f, 60.0f),
    EP("MiniBoost_WheelieChargeTime", 0xA75C2875, fMiniBoost_WheelieChargeTime, 0.01f, 60.0f),
    EP("MiniBoost_SlipstreamChargeTime", 0x2EA8FB56, fMiniBoost_SlipstreamChargeTime),
    EP("MiniBoost_SuperStartChargeTime", 0xE75E3ADF, fMiniBoost_SuperStartChargeTime, 0.01f, 60.0f),
    EP("MiniBoost_SuperStartStallTime", 0x25043DA6, fMiniBoost_SuperStartStallTime, 0.0f, 60.0f),
    EP("Boost_RadialBlur_Min", 0x0B83D102, fBoost_RadialBlur_Min),
    EP("Boost_RadialBlur_Max", 0x4EBBB1BC, fBoost_RadialBlur_Max),
};

// Carries no range, so any finite number is accepted. The Recip rows hand over a time and store
// one divided by it: 20 becomes 0.05.
#define RP(name, hash, field, conv) ROW(name, hash, Revenge, RevengeParams, field, Scalar, conv, 0)
// The element number is part of the offset, so each model's entry is a row of its own and the
// script passes no index.
#define RM(name, hash, field, n, kind) ROW(name, hash, Revenge, RevengeParams, field[n], kind, None, 0)

// Rows here write two different blocks, and SetRevengeAttribute looks at the row's block to pick
// the right one; the last two belong to the revenge effect. The procedural animation rows are
// SetTrue, which turns the field on whatever value comes with it, while the StateControlled rows
// store the value they are given.
constexpr Row kRevengeRows[] = {
    RM("RevengeModel_0_AllowProceduralAnimation", 0x4728917D, abRevengeModelAllowProceduralAnimation, 0, SetTrue),
    RM("RevengeModel_1_AllowProceduralAnimation", 0xFCAACECF, abRevengeModelAllowProceduralAnimation, 1, SetTrue),
    RM("RevengeModel_2_AllowProceduralAnimation", 0xEA15FA4B, abRevengeModelAllowProceduralAnimation, 2, SetTrue),
    RM("RevengeModel_3_AllowProceduralAnimation", 0xDCDBA6E0, abRevengeModelAllowProceduralAnimation, 3, SetTrue),
    RM("Revenge0ModelStateControlled", 0x5CC75A36, abRevengeModelStateControlled, 0, Bool),
    RM("Revenge1ModelStateControlled", 0xFA154FD5, abRevengeModelStateControlled, 1, Bool),
    RM("Revenge2ModelStateControlled", 0x8CC392D1, abRevengeModelStateControlled, 2, Bool),
    RM("Revenge3ModelStateControlled", 0xB569A9CA, abRevengeModelStateControlled, 3, Bool),
    RM("Revenge4ModelStateControlled", 0x53FFF179, abRevengeModelStateControlled, 4, Bool),
    RM("Revenge0ModelForest", 0x82C7DD4C, auRevengeModelForest, 0, HashText),
    RM("Revenge1ModelForest", 0xCB054673, auRevengeModelForest, 1, HashText),
    RM("Revenge2ModelForest", 0x81DB15B3, auRevengeModelForest, 2, HashText),
    RM("Revenge3ModelForest", 0xA7DB5307, auRevengeModelForest, 3, HashText),
    RM("Revenge4ModelForest", 0xA1EB08CC, auRevengeModelForest, 4, HashText),
    RM("Revenge0ModelTree", 0x3EE3F79A, auRevengeModelTree, 0, HashText),
    RM("Revenge1ModelTree", 0xC42E639F, auRevengeModelTree, 1, HashText),
    RM("Revenge2ModelTree", 0xF23DC83A, auRevengeModelTree, 2, HashText),
    RM("Revenge3ModelTree", 0x0804C1A0, auRevengeModelTree, 3, HashText),
    RM("Revenge4ModelTree", 0x3865BC31, auRevengeModelTree, 4, HashText),
    RM("Revenge0ModelActivateAnim", 0xCC915B0E, auRevengeModelActivateAnimHash, 0, HashText),
    RM("Revenge1ModelActivateAnim", 0x1DC197D8, auRevengeModelActivateAnimHash, 1, HashText),
    RM("Revenge2ModelActivateAnim", 0x03BD9E10, auRevengeModelActivateAnimHash, 2, HashText),
    RM("Revenge3ModelActivateAnim", 0xABE36CD6, auRevengeModelActivateAnimHash, 3, HashText),
    RM("Revenge4ModelActivateAnim", 0xADF53F49, auRevengeModelActivateAnimHash, 4, HashText),
    RM("Revenge0ModelActiveAnim", 0x09CF00B0, auRevengeModelActiveAnimHash, 0, HashText),
    RM("Revenge1ModelActiveAnim", 0x4B6C5DC9, auRevengeModelActiveAnimHash, 1, HashText),
    RM("Revenge2ModelActiveAnim", 0xB3040DD7, auRevengeModelActiveAnimHash, 2, HashText),
    RM("Revenge3ModelActiveAnim", 0x3AE5F6E6, auRevengeModelActiveAnimHash, 3, HashText),
    RM("Revenge4ModelActiveAnim", 0x479E7209, auRevengeModelActiveAnimHash, 4, HashText),
    RM("Revenge0ModelEndAnim", 0xBB6CFD29, auRevengeModelEndAnimHash, 0, HashText),
    RM("Revenge1ModelEndAnim", 0x246215DE, auRevengeModelEndAnimHash, 1, HashText),
    RM("Revenge2ModelEndAnim", 0x749E8ADC, auRevengeModelEndAnimHash, 2, HashText),
    RM("Revenge3ModelEndAnim", 0x0FFA688D, auRevengeModelEndAnimHash, 3, HashText),
    RM("Revenge4ModelEndAnim", 0xA95ED794, auRevengeModelEndAnimHash, 4, HashText),
    ROW("RevengeCameraCutSceneAnim", 0x25460CDF, Revenge, RevengeParams, uRevengeCameraCutSceneAnim, HashText, None, 0),
    ROW("RevengeVehicleModel", 0x30A67061, Revenge, RevengeParams, iRevengeVehicleModel, Word, None, 0),
    ROW("RevengeType", 0x63C05DDD, Revenge, RevengeParams, eType, Word, None, 0),
    RP("RevengeActiveTimeMin", 0xD8A7956A, fRevengeActiveTimeMin, None),
    RP("RevengeActiveTimeMax", 0x40F94D95, fRevengeActiveTimeMax, None),
    RP("PostRevengeIdleTime", 0xEC3479CE, fPostRevengeIdleTime, None),
    RP("TorqueMultiplier", 0xD36EBA62, fTorqueMultiplier, None),
    RP("MaxSpeedMultiplier", 0xA90A2B98, fMaxSpeedMultiplier, None),
    RP("RevengeCutsceneTime", 0x7DFDBD28, fRevengeCutsceneTime, None),
    RP("RevengeCutsceneEndTime", 0xC2556331, fRevengeCutsceneEndTime, None),
    ROW("RevengeNumVariations", 0x41F97C5D, Revenge, RevengeParams, fNumVariations, NumVariations, None, 0),
    RP("RevengeStartingValue", 0x4B226B97, fStartingValue, None),
    RP("RevengeShunt", 0xE1A8E3B3, fShunt, None),
    RP("RevengeCrash", 0x5BB4D05C, fCrash, None),
    RP("RevengeReset", 0x5227FD55, fReset, None),
    RP("RevengeOvertaken", 0x657F1813, fOvertaken, None),
    RP("RevengeOvertake", 0xF73A56E3, fOvertake, None),
    RP("RevengeStalled", 0x03F5BC0B, fStalled, None),
    RP("RevengeSuperStart", 0xCFF2C0E7, fSuperStart, None),
    RP("RevengeTaunted", 0xEEA8DA29, fTaunted, None),
    RP("RevengeSpin", 0x359943E8, fSpin, None),
    RP("RevengeFlip", 0xD66479B3, fFlip, None),
    RP("RevengeFirstTime", 0xF3D55AD3, fFirstPlace, Recip),
    RP("RevengeSecondTime", 0x3F964D6E, fSecondPlace, Recip),
    RP("RevengeThirdTime", 0xAD59596A, fThirdPlace, Recip),
    RP("RevengeThirdFromLastTime", 0x25E273D4, fThirdFromLastPlace, Recip),
    RP("RevengeSecondToLastTime", 0x9B0F23F0, fSecondToLastPlace, Recip),
    RP("RevengeLastTime", 0x004ADFF2, fLastPlace, Recip),
    ROW("RevengeVehicleModelOffset", 0xA2D42AC2, Revenge, RevengeParams, vRevengeVehicleModelOffsetOverride, Vector,
        None, 0),
    ROW("RevengeCatchUpMinimumDist", 0x22BA89AA, Revenge, RevengeParams, fMinimumCatchUpThreshold, Float, None, 0),
    ROW("RevengeCatchUpExtraSpeedMps", 0xAD794BD2, Revenge, RevengeParams, fExtraCatchUpSpeedMps, Float, None, 0),
    RP("RevengeCatchUpCoolDownTime", 0xC5FE7BFD, fvCatchUpCoolDownTime, None),
    RP("RevengeTimeAbsoluteMaximum", 0x021651BA, fvRevengeTimeAbsoluteMax, None),
    ROW("TrailNode", 0x5EC3F2FA, RevengeEffect, RacerRevengeEffectParams, m_RevengeTrailParams.m_trailNodeName,
        WriteOnce, None, 0),
    ROW("TrailObject", 0xC5EC0ED4, RevengeEffect, RacerRevengeEffectParams, m_uTrailObject, TrailObject, None, 0),
};

// Holds only the node names, which sit outside the common trail block. Other hashes in this family
// fall through to kTrailRows.
constexpr Row kVehicleTrailRows[] = {
    ROW("TrailNode0", 0xDCA49841, VehicleTrail, VehicleTrailParams, m_trailNode0Name, WriteOnce, None, 0),
    ROW("TrailNode1", 0xE2BE143D, VehicleTrail, VehicleTrailParams, m_trailNode1Name, WriteOnce, None, 0),
};

#define TR(name, hash, field, kind) ROW(name, hash, Trail, TrailParams, field, kind, None, 0)
// Used for two blocks of the same type, the trail of the revenge effect and the vehicle's own. The
// offsets count from the start of TrailParams, so the caller passes that inner block and not the
// struct around it.
constexpr Row kTrailRows[] = {
    TR("TrailForest", 0x41B137DC, m_materialForestName, WriteOnce),
    TR("TrailMaterial", 0x02FB5915, m_materialName, WriteOnce),
    TR("TrailShapeForest_LZ5KnM", 0x861A7E89, m_trailShapeForest, WriteOnce),
    TR("TrailRed", 0xC2F444B8, m_fRed, Float),
    TR("TrailGreen", 0xE80FF31E, m_fGreen, Float),
    TR("TrailBlue", 0xF058239B, m_fBlue, Float),
    TR("TrailAlpha", 0x1F822CA0, m_fAlpha, Float),
    TR("TrailLength", 0x2D2ED4F8, m_uLength, Word),
};

// TauntRadius is squared on the way in, so fRadius holds 25 for a script value of 5. Code that
// reads the field must compare it with a squared distance.
constexpr Row kTauntRows[] = {
    ROW("TauntRadius", 0xC4E4F5F7, Taunt, TauntParams, fRadius, Scalar, Square, 0),
    ROW("TauntMinSpeed", 0x36A09695, Taunt, TauntParams, fMinSpeed, Scalar, None, 0),
    ROW("TauntDirectionRatio", 0x263094D2, Taunt, TauntParams, fDirectionRatio, Scalar, None, 0),
    ROW("TauntSpeedDelta", 0xC96B68A9, Taunt, TauntParams, fSpeedDelta, Scalar, None, 0),
};

// The last argument becomes the row's index, which for a Vector row is the number of value
// positions to skip.
#define LA(name, hash, field, kind, conv, skip) ROW(name, hash, LookAt, LookAtParams, field, kind, conv, skip)
// Values in this family start at position 3, one later than in the others, because the class name
// comes first. The forward axis skips one more and reads its components from 4, 5 and 6.
// LookAtRadius is stored squared, so 10 is kept as 100.
constexpr Row kLookAtRows[] = {
    LA("UseLookAtController", 0xE759DC50, bUseLookAtController, Bool, None, 0),
    LA("LookAtBoneHash", 0x575C5776, uBoneHash, Word, None, 0),
    LA("LookAtForwardAxis", 0xDFCB8C4A, vLookAtForwardAxis, Vector, None, 1), // position 3 is not read
    LA("LookAtLimitAngle", 0xE4419C6F, fLookAtLimitAngle, Scalar, None, 0),
    LA("LookAtRadius", 0x83C6BD09, fLookAtRadiusSquared, Scalar, Square, 0),
    LA("LookAtDirectionRatio", 0x3F37E22F, fLookAtDirectionRatio, Scalar, None, 0),
    LA("LookAtMinSidewaysDirectionRatio", 0x2FDF9AFE, fLookAtMinSidewaysDirectionRatio, Scalar, None, 0),
    LA("LookAtMaxSidewaysDirectionRatio", 0x5BFE0139, fLookAtMaxSidewaysDirectionRatio, Scalar, None, 0),
    LA("LookAtSpeedDelta", 0xB5449315, fLookAtSpeedDelta, Scalar, None, 0),
};

#define CL(name, hash, field) ROW(name, hash, CameraLean, CameraLeanParams, field, Scalar, None, 0)
// Each row is a plain scalar without conversion or range, so the script's finite numbers are
// stored as given.
constexpr Row kCameraLeanRows[] = {
    CL("MaxLean", 0x31773A42, fMaxLean),
    CL("MinCollisionLean", 0xA87BA7BA, fMinCollisionLean),
    CL("MaxCollisionLean", 0xD670B253, fMaxCollisionLean),
    CL("MaxCollisionTilt", 0xCBF757A1, fMaxCollisionTilt),
    CL("MinLeanSteering", 0xFDDAC82B, fMinLeanSteer),
    CL("MinLeanSpeed", 0x8FFDC007, fMinLeanSpeed),
    CL("MaxLeanSpeed", 0x44D8693A, fMaxLeanSpeed),
    CL("LeanDamping", 0xD8DA2B09, fDamping),
};

#undef ROW
#undef VP
#undef VPM
#undef VPW
#undef OW
#undef FP
#undef TP
#undef SETUP
#undef EP
#undef BOOST
#undef RP
#undef RM
#undef TR
#undef LA
#undef CL

// The special-move trail's anchors.
struct TrailAnchor {
    // Compared with the hash of the text the script passes, so the names themselves are not kept.
    uint32_t nameHash;
    // The number stored in m_uTrailObject: 0 for the vehicle, 1 for the driver and 2 to 6 for
    // revenge models 0 to 4.
    uint32_t object;
};
constexpr TrailAnchor kTrailAnchors[] = {
    {Hash("Vehicle"), 0},       {Hash("Driver"), 1},        {Hash("RevengeModel0"), 2}, {Hash("RevengeModel1"), 3},
    {Hash("RevengeModel2"), 4}, {Hash("RevengeModel3"), 5}, {Hash("RevengeModel4"), 6},
};
// One past the last anchor number. A name outside the table gets this, so the field still receives
// a definite value.
constexpr uint32_t kTrailObjectOther = 7;

// One slot shared by all racer setups, with a null row meaning empty. The row pointer leads into
// the constant tables above, so it stays valid for the whole run.
Refusal s_refusal;

} // namespace

// The spans look into constant tables with static lifetime, so callers may keep them, and row
// pointers taken from them, for as long as they like.
std::span<const Row> VehicleRows() { return kVehicleRows; }
std::span<const Row> EngineRows() { return kEngineRows; }
std::span<const Row> RevengeRows() { return kRevengeRows; }
std::span<const Row> VehicleTrailRows() { return kVehicleTrailRows; }
std::span<const Row> TrailRows() { return kTrailRows; }
std::span<const Row> TauntRows() { return kTauntRows; }
std::span<const Row> LookAtRows() { return kLookAtRows; }
std::span<const Row> CameraLeanRows() { return kCameraLeanRows; }
std::span<const SharedBoost> SharedBoosts() { return kSharedBoosts; }

// Hands over the waiting refusal and empties the slot in one step; a null row in the result means
// nothing was refused. Later refusals are dropped while one waits, so a caller that wants to tie a
// refusal to a certain setter call has to take it before the next call.
Refusal TakeRefusal() { return std::exchange(s_refusal, Refusal{}); }

// The refusal must have a row, so the caller tests for an empty one first. A GearRatio1 of 25
// reads "GearRatio1 of 25 is outside 0.05 to 20". Text too long for the buffer is cut by snprintf.
void DescribeRefusal(const Refusal& refusal, char* out, size_t size)
{
    // Room for '#', eight hex digits and the terminator, ten characters in all. It is declared at
    // this level because attribute may point to it until the text is printed.
    char name[16];
    const char* attribute = refusal.row->name;
    if (attribute == nullptr) {
        std::snprintf(name, sizeof name, "#%08x", refusal.row->hash);
        attribute = name;
    }
    const double value = refusal.value;
    // A row without a range refuses only infinities and NaN, which is why the other message can
    // say the number is not finite.
    if (refusal.row->range)
        std::snprintf(out, size, "%s of %g is outside %g to %g", attribute, value,
                      static_cast<double>(refusal.row->range->min), static_cast<double>(refusal.row->range->max));
    else
        std::snprintf(out, size, "%s of %g is not a finite number", attribute, value);
}

// A linear search in which the first match wins; null means the family has no such attribute. The
// result points into the table itself and not at a copy, which lets the refusal keep it.
const Row* Find(std::span<const Row> rows, uint32_t hash)
{
    for (const Row& row : rows)
        if (row.hash == hash)
            return &row;
    return nullptr;
}

// The logic time is read at the moment of the call, so the stored results belong to the step
// length in force when the script set them. A later change of that step would not reach them.
float Convert(Conv conv, float v)
{
    const float logicTime = GameTime::GetBaseLogicTime().GetAsFloat();
    switch (conv) {
    case Conv::None:
        return v;
    case Conv::Mph:
        // Dividing by the constant turns miles per hour into metres per second, and the logic time
        // turns that into the distance covered in one logic step.
        return v * logicTime / KoFloatInVecConstants::g_MPSTOMPH.v;
    case Conv::Rate:
        // Turns a duration into the share gained in each logic step. With a logic time of 0.02, a
        // duration of 5 gives 0.2 * 0.02 = 0.004, and 250 steps add up to 1.
        return (1.0f / v) * logicTime;
    case Conv::Square:
        return v * v;
    case Conv::Recip:
        return 1.0f / v;
    }
    // Reached only by a value outside the listed conversions, which then passes through unchanged.
    return v;
}

// Compares hashes and not text, so the caller hashes the name first. The numbers come from the
// table entries, not from their positions.
uint32_t TrailObjectOf(uint32_t nameHash)
{
    for (const TrailAnchor& anchor : kTrailAnchors)
        if (anchor.nameHash == nameHash)
            return anchor.object;
    return kTrailObjectOther;
}

} // namespace racer_attributes

namespace {

using namespace racer_attributes;
namespace sa = setup_args;

// Nothing checks T against the field at that offset. The row's kind selects T in Apply, so a row
// with the wrong kind would write the wrong number of bytes or the wrong format.
template <typename T>
T& At(void* block, uint32_t offset)
{
    return *reinterpret_cast<T*>(static_cast<unsigned char*>(block) + offset);
}

// Takes three consecutive positions, so a vector that follows an index starts at p + 1.
KoVector3 VectorAt(const sa::Args* args, uint32_t p)
{
    return KoVector3(sa::Float(args, p), sa::Float(args, p + 1), sa::Float(args, p + 2));
}

// Whether the number the row's kind reads at value position p lies in the
// row's range (any finite number for a row without one; any word for an
// integer kind without one). A number outside is kept as the refusal, the
// first one only.
bool InRange(const Row& row, const sa::Args* args, uint32_t p)
{
    float value = 0.0f;
    switch (row.kind) {
    case Kind::Word:
    case Kind::WordToScalar:
        // Integer kinds are often hashes, types or flags, for which any word is valid, so without
        // a range there is nothing to test.
        if (!row.range)
            return true;
        // The word is converted by value so that it can be compared with the float limits: 8 gears
        // become 8.0, the top of the NumGears range.
        value = static_cast<float>(sa::Payload(args, p));
        break;
    case Kind::Scalar:
    case Kind::Float:
    case Kind::AllWheels:
    case Kind::SharedBoost:
    case Kind::NumVariations:
    case Kind::Mass:
        // The argument's bits are taken as a float and not converted, so the word 0x3F800000 is
        // read as 1.0.
        value = std::bit_cast<float>(sa::Payload(args, p));
        break;
    case Kind::WheelScalar:
    case Kind::WheelFloat:
    case Kind::IndexedScalar:
        // These kinds carry the wheel or slot number at p and the number to test one position
        // later. The index itself is checked in Apply, after this test.
        value = std::bit_cast<float>(sa::Payload(args, p + 1));
        break;
    // The remaining kinds read text, vectors, booleans or mode numbers, or no value, and have no
    // single number to compare.
    default:
        return true;
    }
    // A row without a range gets the widest finite one, which shuts out both infinities.
    const Range range = row.range.value_or(Range{-FLT_MAX, FLT_MAX});
    // Written as a test for being inside because NaN fails every comparison and so falls through
    // to the refusal. Testing for below the minimum or above the maximum would let NaN pass. Both
    // limits are themselves accepted.
    if (value >= range.min && value <= range.max)
        return true;
    if (s_refusal.row == nullptr)
        s_refusal = Refusal{&row, value};
    return false;
}

// Stores the row's value into `block`, reading from value position p. Index
// kinds ignore an index past their array. Kinds that need the racer setup
// itself take `setup`. A number outside the row's range is refused and
// stores nothing.
void Apply(const Row& row, void* block, const sa::Args* args, uint32_t p, RacerSetup& setup)
{
    // Comes ahead of all the writes, so a refused value leaves the field as it was, and for a
    // shared boost it leaves all four fields untouched.
    if (!InRange(row, args, p))
        return;
    // Read as the row's kind needs it: a value of the other kind is reported.
    auto v = [args, p] { return sa::Float(args, p); };
    // Being lambdas, these read an argument only in the cases that call them. SetTrue therefore
    // works whether or not a value is given.
    auto word = [args, p] { return sa::Word(args, p); };
    switch (row.kind) {
    case Kind::Scalar:
        // The field is a KoFloatInVec, written through Set, whereas the Float kind below writes a
        // bare float. The two are not interchangeable in a row.
        At<KoFloatInVec>(block, row.offset).Set(Convert(row.conv, v()));
        return;
    case Kind::Float:
        At<float>(block, row.offset) = Convert(row.conv, v());
        return;
    case Kind::Word:
        At<uint32_t>(block, row.offset) = word();
        return;
    case Kind::Bool:
        At<bool>(block, row.offset) = word() != 0;
        return;
    case Kind::SetTrue:
        At<bool>(block, row.offset) = true;
        return;
    case Kind::HashText: {
        const char* text = sa::Text(args, p);
        // The field holds the hash and not the text. Missing text is hashed as an empty string, so
        // Hash is not handed a null pointer.
        At<uint32_t>(block, row.offset) = Hash(text != nullptr ? text : "");
        return;
    }
    case Kind::WriteOnce:
        At<KoWriteOnceString>(block, row.offset).Set(sa::Text(args, p));
        return;
    case Kind::WheelScalar:
        // The row's offset is that of element 0, and indexing the typed pointer steps from there:
        // index 2 writes the third wheel. The other wheel kinds work the same way with their own
        // element types.
        if (word() < kNumRacerWheels)
            (&At<KoFloatInVec>(block, row.offset))[word()].Set(sa::Float(args, p + 1));
        return;
    case Kind::WheelFloat:
        if (word() < kNumRacerWheels)
            (&At<float>(block, row.offset))[word()] = sa::Float(args, p + 1);
        return;
    case Kind::WheelBool:
        if (word() < kNumRacerWheels)
            (&At<bool>(block, row.offset))[word()] = sa::Word(args, p + 1) != 0;
        return;
    case Kind::WheelVector:
        if (word() < kNumRacerWheels)
            (&At<KoVector3>(block, row.offset))[word()] = VectorAt(args, p + 1);
        return;
    case Kind::AllWheels:
        // Writes the same number to every wheel and replaces whatever single-wheel rows stored in
        // that array before.
        for (uint32_t i = 0; i < kNumRacerWheels; ++i)
            (&At<KoFloatInVec>(block, row.offset))[i].Set(v());
        return;
    case Kind::Vector:
        // For this kind the row's index counts the positions to skip before the first component;
        // most vector rows leave it at 0.
        At<KoVector3>(block, row.offset) = VectorAt(args, p + row.index);
        return;
    case Kind::IndexedVector:
        // For the two Indexed kinds the row's index is the length of the array, so it serves as
        // the limit for the script's own index.
        if (word() < row.index)
            (&At<KoVector3>(block, row.offset))[word()] = VectorAt(args, p + 1);
        return;
    case Kind::IndexedScalar:
        if (word() < row.index)
            (&At<KoFloatInVec>(block, row.offset))[word()].Set(sa::Float(args, p + 1));
        return;
    case Kind::WordToScalar:
        // Converts by value, so a pickup target of 10 is stored as 10.0, unlike the Scalar kind,
        // which expects a float argument.
        At<KoFloatInVec>(block, row.offset).Set(static_cast<float>(word()));
        return;
    case Kind::SharedBoost: {
        // For this kind the row's index selects the entry of kSharedBoosts, whose offsets count
        // from the start of the engine block passed in.
        const SharedBoost& boost = kSharedBoosts[row.index];
        At<KoFloatInVec>(block, boost.normal).Set(v());
        At<KoFloatInVec>(block, boost.zipper).Set(v());
        At<KoFloatInVec>(block, boost.mini).Set(v());
        // Super dash is the only one of the four that is derived. With a factor of 1.2 and no
        // addend, a script value of 1.5 is stored as 1.8.
        At<KoFloatInVec>(block, boost.superDash).Set(boost.mul * v() + boost.add);
        return;
    }
    case Kind::NumVariations:
        // Goes to the racer's own revenge block through setup and not through the row's offset,
        // because two fields must change together: a count of 4 also stores 0.25 as its
        // reciprocal. Code that changes one of them has to change the other.
        setup.m_RevengeParams.fNumVariations.Set(v());
        setup.m_RevengeParams.fNumVariationsRecip.Set(Convert(Conv::Recip, v()));
        return;
    case Kind::TrailObject: {
        const char* text = sa::Text(args, p);
        // Stores the anchor's small number and not the name's hash, with kTrailObjectOther for a
        // name not in the table.
        At<uint32_t>(block, row.offset) = TrailObjectOf(Hash(text != nullptr ? text : ""));
        return;
    }
    case Kind::Mass:
        setup.m_fMass.Set(v());
        return;
    case Kind::IdleMode:
        setup.m_eVehicleIdleMode = static_cast<VehicleModes_t>(word());
        return;
    case Kind::RevengeMode:
        setup.m_eVehicleRevengeMode = static_cast<VehicleModes_t>(word());
        return;
    case Kind::ModeAvailable:
        // The word is an index into the flags, checked against their count. This kind only
        // switches a mode on, so the script lists the modes one call at a time.
        if (word() < kNumVehicleModes)
            setup.m_bVehicleModesAvailable[word()] = true;
        return;
    }
}

// The block a vehicle-family row writes.
void* VehicleBlock(RacerSetup& setup, Block block)
{
    // Read for each row applied. While the flag is set, the caller must already have made both
    // revenge copies, because their pointers are returned here without a check.
    const bool revenge = RacerSetup::s_bRevengeOverride;
    switch (block) {
    case Block::Vehicle:
        // The cast gives both arms of the conditional one type, since a pointer to the struct
        // converts to void* on its own.
        return revenge ? static_cast<void*>(setup.m_pRevengeVehicleParams) : &setup.m_VehicleParams;
    case Block::OnWheels:
        return revenge ? static_cast<void*>(setup.m_pRevengeVehicleOnWheelsParams) : &setup.m_VehicleOnWheelsParams;
    case Block::OwnVehicle:
        // Ignores the override on purpose of its block name: gadget attach points go to the
        // racer's normal block even in a revenge call.
        return &setup.m_VehicleParams;
    case Block::Flight:
        // There is a single flight block and a single traffic block, so a revenge call that names
        // one of their attributes changes the values used for both.
        return &setup.m_FlightParams;
    case Block::AsTraffic:
        return &setup.m_VehicleAsTrafficParams;
    default:
        return &setup; // the special kinds reach the setup themselves
    }
}

// Applies the row of that hash, if the family has one, to `block`.
void ApplyKey(std::span<const Row> rows, void* block, const sa::Args* args, RacerSetup& setup)
{
    // Position 1 holds the attribute's hash and the values begin at 2. A hash missing from the
    // table does nothing and leaves no refusal.
    if (const Row* row = Find(rows, sa::Word(args, 1)))
        Apply(*row, block, args, 2, setup);
}

} // namespace

void RacerSetup::SetVehicleAttribute(const setup_args::Args* args)
{
    // The first revenge call copies the normal blocks as they stand, and after that the two go
    // separate ways. A normal attribute set later does not reach the copy, so a script should
    // finish the normal values before it gives revenge ones. Both copies are made whichever
    // attribute is named, and they stay null for a racer without revenge calls.
    if (s_bRevengeOverride) {
        if (m_pRevengeVehicleOnWheelsParams == nullptr)
            m_pRevengeVehicleOnWheelsParams = new VehicleOnWheelsParams(m_VehicleOnWheelsParams);
        if (m_pRevengeVehicleParams == nullptr)
            m_pRevengeVehicleParams = new VehicleParams(m_VehicleParams);
    }
    // The block depends on the row, because this one table covers wheels, flight, traffic and the
    // setup itself. The copies above must exist by now, since VehicleBlock may return either.
    if (const Row* row = Find(VehicleRows(), sa::Word(args, 1)))
        Apply(*row, VehicleBlock(*this, row->block), args, 2, *this);
}

void RacerSetup::SetRevengeVehicleAttribute(const setup_args::Args* args)
{
    // The flag is static and so shared by all racer setups. It is raised only around this one
    // call; left on, it would send the next plain vehicle attribute to the revenge copies.
    s_bRevengeOverride = true;
    SetVehicleAttribute(args);
    s_bRevengeOverride = false;
}

// Every engine row writes the same block, so the plain lookup is enough and there is no revenge
// copy to choose.
void RacerSetup::SetEngineAttribute(const setup_args::Args* args) { ApplyKey(EngineRows(), &m_EngineParams, args, *this); }

void RacerSetup::SetRevengeAttribute(const setup_args::Args* args)
{
    // The family's own table is tried first and the common trail table second, so a hash present
    // in both would be taken by the first.
    const Row* row = Find(RevengeRows(), sa::Word(args, 1));
    // The rows found here belong to one of two blocks. Their offsets count from the start of that
    // block, so picking the other one would write to an unrelated field.
    if (row != nullptr)
        Apply(*row, row->block == Block::Revenge ? static_cast<void*>(&m_RevengeParams) : &m_revengeEffectParams, args,
              2, *this);
    else
        ApplyKey(TrailRows(), &m_revengeEffectParams.m_RevengeTrailParams.m_trailParams, args, *this);
}

void RacerSetup::SetVehicleTrailAttribute(const setup_args::Args* args)
{
    // The same two-step search as for revenge, with a single outer block: node names go to
    // m_VehicleTrailParams, and the colour, length and material rows go to the trail block inside
    // it.
    const Row* row = Find(VehicleTrailRows(), sa::Word(args, 1));
    if (row != nullptr)
        Apply(*row, &m_VehicleTrailParams, args, 2, *this);
    else
        ApplyKey(TrailRows(), &m_VehicleTrailParams.m_trailParams, args, *this);
}

void RacerSetup::SetTauntAttribute(const setup_args::Args* args) { ApplyKey(TauntRows(), &m_TauntParams, args, *this); }

void RacerSetup::SetLookAtAttribute(const setup_args::Args* args)
{
    // Block by class name; the vehicle has no look-at block.
    static constexpr uint32_t kClassHashes[kNumLookAtClasses] = {Hash("Driver"), Hash("Passenger"),
                                                                 Hash("Passenger1"), Hash("Passenger2")};
    // Position 1 is the class here, which moves the attribute's hash to 2 and the first value to
    // 3.
    const uint32_t classHash = sa::Word(args, 1);
    for (uint32_t i = 0; i < kNumLookAtClasses; ++i) {
        if (kClassHashes[i] == classHash) {
            // The class's place in kClassHashes is also its place in m_LookAtParams: "Driver"
            // writes block 0 and "Passenger2" block 3. The two orders must stay the same.
            if (const Row* row = Find(LookAtRows(), sa::Word(args, 2)))
                Apply(*row, &m_LookAtParams[i], args, 3, *this);
            // A class occurs once, so the search ends here even when the attribute is unknown.
            return;
        }
    }
}

void RacerSetup::SetCameraLeanAttribute(const setup_args::Args* args)
{
    ApplyKey(CameraLeanRows(), &m_CameraLeanParams, args, *this);
}

// Works apart from the Row tables: the value arrives as a ready float, is stored without
// conversion or range test, and goes to plain float fields.
void RacerSetup::SetCameraAttribute(uint32_t cameraSet, uint32_t attributeHash, float value)
{
    struct CameraRow {
        uint32_t hash;
        uint32_t offset;
        bool bothSets; // a target-offset component: camera set 1 gets it too
    };
// The names are hashed at compile time, so only the hashes are compared at run time. The offset
// may lead into a nested member, as with vTargetOffset.x, which makes each component its own
// attribute.
#define CAM(name, field, both) CameraRow{Hash(name), static_cast<uint32_t>(offsetof(CameraParams, field)), both}
    static constexpr CameraRow kRows[] = {
        CAM("Default_Elevation", fAngle, false),
        CAM("Default_Distance", fDistance, false),
        CAM("Angular_Inertia", fAngularInertia, false),
        CAM("Fov", fFov, false),
        CAM("BoostFov", fBoostFov, false),
        CAM("NarrowFov", fBoostNarrowFov, false),
        CAM("NarrowTime", fNarrowTime, false),
        CAM("BoostUpSpeed", fBoostUpSpeed, false),
        CAM("BoostDownSpeed", fBoostDownSpeed, false),
        CAM("BoostCamForward", fBoostCamForward, false),
        CAM("TargetOffsetX", vTargetOffset.x, true),
        CAM("TargetOffsetY", vTargetOffset.y, true),
        CAM("TargetOffsetZ", vTargetOffset.z, true),
        CAM("DriftAngle", fDriftAngle, false),
        CAM("DriftSpeed", fDriftSpeed, false),
        CAM("SpringPush", fSpringPush, false),
        CAM("SpringDampening", fSpringDampening, false),
        CAM("SpringStiffness", fSpringStiffness, false),
        CAM("SpringResponce", fSpringResponce, false),
        CAM("MinElevation", fMinPredictiveAngle, false),
        CAM("MaxElevation", fMaxPredictiveAngle, false),
    };
#undef CAM
    // Only set 0 can be addressed. Set 1 gets nothing from this method but the target offset,
    // copied from the calls for set 0.
    if (cameraSet != 0)
        return;
    for (const CameraRow& row : kRows) {
        if (row.hash != attributeHash)
            continue;
        // Writes the first entry of the set; the set's other entries are not touched here.
        At<float>(&m_CameraParams[0][0], row.offset) = value;
        // A TargetOffsetY of 1.5 is stored in both sets, while a Fov of 60 changes set 0 alone.
        if (row.bothSets)
            At<float>(&m_CameraParams[1][0], row.offset) = value;
    }
}
