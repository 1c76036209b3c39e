/*
 * Plain data with a default on each member, so a newly built block is fully defined before any
 * setter runs and data need only name what differs. The per-wheel arrays of VehicleParams and
 * VehicleOnWheelsParams share one wheel index, and the gear and torque tables of EngineParams are
 * fixed in size with separate counts beside them. No code here clamps values or ties them
 * together, so orderings such as minimum below maximum rest on the defaults and on whoever writes
 * the fields.
 */
#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// The handling, wheel, air, traffic and engine blocks of a racer setup, with
// their defaults. The vehicle model reads them; the racer's attribute
// setters fill them (RacerAttributes.h). Fields no data sets start at 0.
// Wheels: 0 front left, 1 rear left, 2 front right, 3 rear right.

inline constexpr uint32_t kNumRacerWheels = 4;
// avAttachPoints spells out five initialisers to match. A smaller count here stops that list
// compiling, and a larger one leaves the added points to empty-brace initialisation.
inline constexpr uint32_t kNumGadgetAttachPoints = 5;

// The values are written out, so a new mode needs its own number and a matching rise in
// kNumVehicleModes, which counts kNotUsed as well.
enum VehicleModes_t : uint32_t {
    kOnWheels = 0,
    kInAir = 1,
    kAsTraffic = 2,
    kNotUsed = 3,
    kNumVehicleModes = 4,
};

// The values run from 0 without gaps, which lets kNumOnWheelsTypes serve as an array size or an
// upper bound.
enum OnWheels_t : uint32_t {
    kUnicycle = 0,
    kMotorbike = 1,
    kTrike = 2,
    kReversedTrike = 3,
    kATV = 4,
    kCar = 5,
    kNumOnWheelsTypes = 6,
};

struct VehicleParams {
    KoFloatInVec fMinTurningCircle{1.0f};
    KoFloatInVec fMaxTurningCircle{1.0f};
    KoFloatInVec fTurningDriftFalloff{1.0f};
    // The default range begins at 0 and ends at g_FLOATMAX, so it has practically no end until
    // data sets one. With the start at 0, end minus start is still finite.
    KoFloatInVec fTurnFallOffStart{0.0f};
    KoFloatInVec fTurnFallOffEnd{KoFloatInVecConstants::g_FLOATMAX};
    KoFloatInVec fTurnAcceleratorProportion{0.0f};
    KoFloatInVec fApproxMaxSpeed{2.0f};
    KoFloatInVec fSidewaysFrictionThreshold{0.0f};
    KoFloatInVec fSidewaysFriction{1.0f};
    // The defaults put the peak below the limit, 0.125 against 0.75, which leaves a span of 0.625
    // between them. Equal values would leave a span of zero.
    KoFloatInVec fPeakSlipAngle{0.125f};
    KoFloatInVec fLimitSlipAngle{0.75f};
    KoFloatInVec fLimitSlipLoss{KoFloatInVecConstants::g_THIRD};
    KoFloatInVec fSteeringInertia{1.0f};
    KoFloatInVec fStraightenInertia{0.0f};
    KoFloatInVec fSteeringSpeedLimit{1.0f};
    KoFloatInVec fSteeringSpeedLossRate{0.125f};
    KoFloatInVec fSpinCorrectionRate{0.25f};
    // Angles are in radians, so this limit is 22.5 degrees.
    KoFloatInVec fRollLimit{0.3926991f}; // pi / 8
    KoFloatInVec fRollCorrectionRate{0.05f};
    KoFloatInVec fRollCorrectionDamping{0.25f};
    KoFloatInVec fPitchCorrectionRate{0.0625f};
    KoFloatInVec fPitchCorrectionDamping{0.0625f};
    KoFloatInVec fDriftSpeedDampening{1.0f};
    // The f suffixes matter: in integers 1 / 48 would be 0, while this gives about 0.0208.
    KoFloatInVec fDriftAngleTurn{1.0f / 48.0f};
    // 45 degrees. The inner and outer adjustments below start equal at 15 degrees each, a third of
    // this limit.
    KoFloatInVec fDriftAngleLimit{0.7853982f};       // pi / 4
    KoFloatInVec fDriftAngleInnerAdjust{0.2617994f}; // pi / 12
    KoFloatInVec fDriftAngleOuterAdjust{0.2617994f};
    KoFloatInVec fDriftSpeedLimit{16.0f};
    KoFloatInVec fDriftSpeedLossRate{0.125f};
    KoFloatInVec fDriftSteeringFactor{1.0f};
    KoFloatInVec fDriftOppositeLockFactor{1.0f};
    KoFloatInVec fDriftEnteringMinSpeed{0.5f};
    // Entering, drifting and exiting each have their own multiplier, spring and dampening. The
    // multipliers start equal at 0.125, but only exiting starts with a spring and dampening above
    // 0, both 1 / 128.
    KoFloatInVec fDriftEnteringMultiplier{0.125f};
    KoFloatInVec fDriftEnteringSpring{0.0f};
    KoFloatInVec fDriftEnteringDampening{0.0f};
    KoFloatInVec fDriftEnteringTime{0.5f};
    KoFloatInVec fDriftDriftingMultiplier{0.125f};
    KoFloatInVec fDriftDriftingSpring{0.0f};
    KoFloatInVec fDriftDriftingDampening{0.0f};
    KoFloatInVec fDriftExitingMultiplier{0.125f};
    KoFloatInVec fDriftExitingSpring{0.0078125f};
    KoFloatInVec fDriftExitingDampening{0.0078125f};
    KoFloatInVec fDriftExitingMinSpeed{0.5f};
    KoFloatInVec fAffectedByGround{1.0f};
    KoFloatInVec fAirResistance{0.35f};
    KoFloatInVec fAirPull{8.0f};
    KoFloatInVec fAirSteering{0.5f};
    KoFloatInVec fFrontDriveRatio{1.0f};
    KoFloatInVec fEngineBrakingCoefficient{1.0f / 30.0f};
    KoFloatInVec fEngineBrakingExtraMultiplier{2.0f};
    // Off lies below on, 100 against 150, so the defaults leave a band of 50 between the two
    // thresholds.
    KoFloatInVec fWeakStickyOffMph{100.0f}; // kept in miles per hour
    KoFloatInVec fWeakStickyOnMph{150.0f};
    // The square of 200, to be compared with a squared distance, which spares a square root. A
    // plain distance written here would give a far shorter range.
    KoFloatInVec fMinVehicleAudioDistanceSqrd{40000.0f};
    uint32_t uAudioNeedsLanding = 1;
    uint32_t uAudioNeedsLandingRevenge = 1;
    uint32_t uAudioNeedsEngineRevenge = 1;
    uint32_t uAudioNeedsSurfaceRevenge = 1;
    KoFloatInVec fCollisionSpinTime{1.0f};
    KoFloatInVec fCollisionFlipTime{1.5f};
    KoFloatInVec fCollisionFlattenTime{0.5f};
    KoFloatInVec fReactCooldown{4.0f};
    // The per-wheel arrays hold kNumRacerWheels entries whatever this says, so a loop bounded by
    // it stays inside them only while it is at most 4.
    uint32_t uNumWheels = 4;
    // Even indices are front wheels and odd ones rear, and index / 2 gives the side: wheel 3 is
    // odd, so rear, and 3 / 2 = 1, so right.
    bool bIsFrontWheel[kNumRacerWheels] = {true, false, true, false};
    KoFloatInVec fWheelRadius[kNumRacerWheels] = {1.0f, 1.0f, 1.0f, 1.0f};
    KoFloatInVec fWheelWidth[kNumRacerWheels] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The turn range is symmetrical and the same for rear wheels as for front ones, so these
    // limits alone do not tell which wheels steer.
    KoFloatInVec fMinWheelTurn[kNumRacerWheels] = {-0.5f, -0.5f, -0.5f, -0.5f};
    KoFloatInVec fMaxWheelTurn[kNumRacerWheels] = {0.5f, 0.5f, 0.5f, 0.5f};
    KoFloatInVec fBrakingTorque[kNumRacerWheels] = {2000.0f, 2000.0f, 2000.0f, 2000.0f};
    KoFloatInVec fReverseBrakingTorque[kNumRacerWheels] = {4000.0f, 4000.0f, 4000.0f, 4000.0f};
    KoFloatInVec fRollingFriction[kNumRacerWheels] = {7.5f, 7.5f, 7.5f, 7.5f};
    KoVector3 avAttachPoints[kNumGadgetAttachPoints] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    float fWheelTrackMarkOffsets[kNumRacerWheels] = {};
    float fWheelTrackMarkWidthOverrides[kNumRacerWheels] = {};
};

struct VehicleOnWheelsParams {
    OnWheels_t eType = kCar;
    OnWheels_t eRevengeType = kCar;
    // The sizes here and in the next two tables are literals, so a change to kNumRacerWheels does
    // not resize them.
    float fAnimatedSuspensionFrame[4][4] = {};
    float fAnimatedSuspension[4][4] = {};
    float fRestSuspensionOffset[2][4] = {};
    // Travel runs from -0.3 up to 0, a span of 0.3 that lies wholly at or below the zero position.
    KoFloatInVec fMinSuspensionPos[kNumRacerWheels] = {-0.3f, -0.3f, -0.3f, -0.3f};
    KoFloatInVec fMaxSuspensionPos[kNumRacerWheels] = {0.0f, 0.0f, 0.0f, 0.0f};
    KoVector3 vAxlePosition[kNumRacerWheels] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    KoFloatInVec fSteerAmountForDrift{0.965f};
    KoFloatInVec fSuspensionStrength{2.0f};
    KoFloatInVec fSuspensionDampening{0.05f};
    KoFloatInVec fAccelerationTiltMultiplier{0.00390625f};
    KoFloatInVec fAccelerationRollMultiplier{0.00390625f};
    KoFloatInVec fPitchForceFromWheelsLimit{0.0f};
    KoFloatInVec fRollForceFromWheelsLimit{0.0f};
    KoFloatInVec fPitchSpringMultiplier{64.0f};
    KoFloatInVec fSpringPitchDampening{0.03125f};
    KoFloatInVec fRollSpringMultiplier{32.0f};
    KoFloatInVec fSpringRollDampening{0.03125f};
    // Identity leaves a wheel's transform unchanged until data sets one; a zero matrix would
    // collapse the wheel to a point.
    KoMatrix44 mAttachedWheelMatrix[kNumRacerWheels] = {KoMatrix44Constants::g_IDENTITY, KoMatrix44Constants::g_IDENTITY,
                                                        KoMatrix44Constants::g_IDENTITY, KoMatrix44Constants::g_IDENTITY};
    KoVector4 vAttachedWheelOffset[kNumRacerWheels] = {KoVector4(0.0f), KoVector4(0.0f), KoVector4(0.0f),
                                                       KoVector4(0.0f)};
};

// Air control; always the racer's own block.
struct FlightParams {
    KoFloatInVec fAirBrakeImpulse{500.0f};
    KoFloatInVec fAirBrakeMaxTime{1.5f};
    KoFloatInVec fAirBrakeDecay{0.95f};
    KoFloatInVec fJinkImpulse{20.0f};
    KoFloatInVec fJinkDecay{0.95f};
    KoFloatInVec fBunnyHopImpulse{6000.0f};
    KoFloatInVec fBunnyHopDecay{0.95f};
    // Descent is negative, so harder landings have lower values: -0.5 is past the medium threshold
    // of -0.4 but short of the hard one at -0.8. Data must keep the three in falling order.
    KoFloatInVec fLandDescentSpeed{0.0f};
    KoFloatInVec fLandMediumDescentSpeed{-0.4f};
    KoFloatInVec fLandHardDescentSpeed{-0.8f};
};

// The in-air mode; no attribute sets it.
struct VehicleInAirParams {
    KoFloatInVec fMaxSpeed{0.0f};
    KoFloatInVec fMinNeutralSpeed{0.0f};
    KoFloatInVec fMaxAcceleration{1.0f};
    KoFloatInVec fNeutralSlowDown{0.0f};
    KoFloatInVec fMaxBraking{0.0f};
    // Both turning circles are 1, so interpolating between them gives 1 at any speed.
    KoFloatInVec fMinTurningCircle{1.0f};
    KoFloatInVec fMaxTurningCircle{1.0f};
    KoFloatInVec fTurnFallOffStart{0.0f};
};

// The racer driven as a traffic car; always the racer's own block.
struct VehicleAsTrafficParams {
    // Speed, acceleration and braking start at 0, so driving as traffic depends on data, while the
    // pitch and roll springs already have working values.
    KoFloatInVec fMaxSpeed{0.0f};
    KoFloatInVec fAcceleration{0.0f};
    KoFloatInVec fAtRestOffset{0.0f};
    KoFloatInVec fNeutralSlowDown{0.0f};
    KoFloatInVec fMaxBraking{0.0f};
    KoFloatInVec fPitchSpringStrength{0.5f};
    KoFloatInVec fPitchDampening{0.125f};
    KoFloatInVec fPitchAccelMultiplier{0.0f};
    KoFloatInVec fRollSpringStrength{0.25f};
    KoFloatInVec fRollDampening{0.125f};
};

inline constexpr uint32_t kNumGearSlots = 9;         // slot 0 reverse, 1 to 8 forward
inline constexpr uint32_t kNumTorqueCurveEntries = 16; // entry i: torque at 1000 * (i + 1) revs

// Engine and boosts. The normal-boost attributes also set the zipper and
// mini boosts and derive the super dash (RacerAttributes.cpp).
struct EngineParams {
    uint32_t uNumGears = 6;
    // Must not exceed kNumTorqueCurveEntries. At 8 the last counted entry is index 7, at 8000 revs
    // with torque 190; the table's later values lie outside the count.
    uint32_t uTorqueCurveNumEntries = 8;
    // Reverse is the one negative ratio. Forward ratios fall from 4.5 in slot 1 to 1.0 in slot 7,
    // and slot 8 holds 0, which must not be used as a divisor.
    KoFloatInVec fGearRatio[kNumGearSlots] = {-6.17f, 4.5f, 2.9f, 2.3f, 1.8f, 1.34f, 1.1f, 1.0f, 0.0f};
    KoFloatInVec fMaxReverseAngularVelocity{-50.0f};
    KoFloatInVec fFinalDriveRatio{2.74f};
    KoFloatInVec fGearChangeTimer{0.15f};
    KoFloatInVec fGearChangeUpRpmDiff{1024.0f};
    KoFloatInVec fGearChangeDownRpmDiff{1024.0f};
    KoFloatInVec fTorqueCurveEntry_Revs[kNumTorqueCurveEntries] = {
        1000.0f, 2000.0f, 3000.0f,  4000.0f,  5000.0f,  6000.0f,  7000.0f,  8000.0f,
        9000.0f, 10000.0f, 11000.0f, 12000.0f, 13000.0f, 14000.0f, 15000.0f, 16000.0f};
    // Paired by index with the revs above: index 4 is 5000 revs and holds the peak, 208.
    KoFloatInVec fTorqueCurveEntry_Torque[kNumTorqueCurveEntries] = {
        150.0f, 162.0f, 176.0f, 200.0f, 208.0f, 190.0f, 176.0f, 190.0f, 176.0f, 176.0f, 0, 0, 0, 0, 0, 0};
    KoFloatInVec fAudioMaxRpm{7000.0f};
    uint32_t uAudioEngineType = 0;
    KoFloatInVec fAudioSuperchargerVolume{0.0f};
    KoFloatInVec fAudioSuperchargerIntensity{10.0f};
    KoFloatInVec fTorqueMul{1.0f};
    KoFloatInVec fMaxExtraCatchupTorqueMul{4.0f};
    KoFloatInVec fPickupTarget{1.0f};
    KoFloatInVec fExtraAngVelocityMultiplier_Pickups{0.0f};
    KoFloatInVec fExtraTorqueMul_Pickups{0.0f};
    KoFloatInVec fStall_TimeLength{1.25f};
    // Longest is the larger number, so the window runs from 0.6 to 0.7 and is 0.1 wide.
    KoFloatInVec fBoostCharge_MaxBoostLongestTime{0.7f};
    KoFloatInVec fBoostCharge_MaxBoostShortestTime{0.6f};
    KoFloatInVec fBoostCharge_LateCutoffTime{0.2f};
    KoFloatInVec fBoostCharge_LateCutoffMinBoost{0.5f};
    KoFloatInVec fBoost_MaxAngVelocityMultiplier_Normal{1.25f};
    KoFloatInVec fBoost_TorqueMul_Base_Normal{2.0f};
    KoFloatInVec fBoost_TorqueMul_ExtraJolt_Normal{6.0f};
    KoFloatInVec fBoost_InitialJoltTimeLength_Normal{0.75f};
    KoFloatInVec fBoost_BaseTimeLength_Normal{2.0f};
    // These five start with the same numbers as the normal boost, so both behave alike before any
    // attribute is applied.
    KoFloatInVec fBoost_MaxAngVelocityMultiplier_SuperDash{1.25f};
    KoFloatInVec fBoost_TorqueMul_Base_SuperDash{2.0f};
    KoFloatInVec fBoost_TorqueMul_ExtraJolt_SuperDash{6.0f};
    KoFloatInVec fBoost_InitialJoltTimeLength_SuperDash{0.75f};
    KoFloatInVec fBoost_BaseTimeLength_SuperDash{2.0f};
    KoFloatInVec fBoost_MaxAngVelocityMultiplier_Zipper{0.0f};
    KoFloatInVec fBoost_TorqueMul_Base_Zipper{1.1f};
    KoFloatInVec fBoost_TorqueMul_ExtraJolt_Zipper{1.1f};
    KoFloatInVec fBoost_InitialJoltTimeLength_Zipper{0.75f};
    KoFloatInVec fBoost_BaseTimeLength_Zipper{0.0f};
    KoFloatInVec fBoost_ExtraAngVelocityMultiplier_Catchup{0.5f};
    // The mini boost's five values start at 0, so it adds nothing until they are filled.
    KoFloatInVec fBoost_ExtraAngVelocityMultiplier_Mini{0.0f};
    KoFloatInVec fBoost_ExtraTorqueMul_Base_Mini{0.0f};
    KoFloatInVec fBoost_ExtraTorqueMul_ExtraJolt_Mini{0.0f};
    KoFloatInVec fBoost_InitialJoltTimeLength_Mini{0.0f};
    KoFloatInVec fBoost_BaseTimeLength_Mini{0.0f};
    KoFloatInVec fMiniBoost_DriftChargeTime{2.0f};
    KoFloatInVec fMiniBoost_WheelieChargeTime{2.0f};
    KoFloatInVec fMiniBoost_SlipstreamChargeTime{2.0f};
    // Half the stall time below, so by default the charge is complete well before the stall point.
    KoFloatInVec fMiniBoost_SuperStartChargeTime{8.0f};
    KoFloatInVec fMiniBoost_SuperStartStallTime{16.0f};
    KoFloatInVec fBoost_RadialBlur_Min{0.1f};
    KoFloatInVec fBoost_RadialBlur_Max{0.2f};
};
