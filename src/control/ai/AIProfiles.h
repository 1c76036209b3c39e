#pragma once

#include <cstdint>

// The named records that tune the computer drivers, one kind per sheet of
// the AI profile table ("Resource\AIProfiles.dat"). AIProfileManager loads
// them once at start-up; a profile copies every value it needs and keeps no
// pointer into the table, so profiles outlive it.
//
// The numeric fields of each kind are listed once below, in declared order:
// X(type, prefix, Name) declares m_<prefix><Name> and reads it from the row
// "Name" of the profile's column (f: float, i: signed 32-bit, b: bool read
// as an integer, true when non-zero). A missing row reads 0.

struct AIProfile_Base {
    static constexpr uint32_t kNameLength = 32; // m_szName, terminator included

    char m_szName[kNameLength] = {}; // the column's name, cut to 31 characters
    uint32_t m_uiNameHash = 0;       // the column's name hash; 0 never names a profile
    AIProfile_Base* m_pNext = nullptr; // next profile of the same kind
};

// The target-offset rows ("TargetOffsetGood%d", "TargetOffsetBad%d" with 0
// to 4) sit between these two lists. "Amout" is part of the row keys.
#define KART_AI_BEHAVIOUR_FIELDS(X)                                                                        \
    X(float, f, BoostTimeoutMin) X(float, f, BoostTimeoutMax) X(float, f, CatchupRangeMin)                  \
    X(float, f, CatchupRangeMax) X(float, f, PlyBoostedCatchUpTimeoutMin)                                   \
    X(float, f, PlyBoostedCatchUpTimeoutMax) X(float, f, CatchupNearAnyHumanRangeMin)                       \
    X(float, f, CatchupNearAnyHumanRangeMax) X(int32_t, i, RelativeTo) X(float, f, AimAheadDistance)        \
    X(float, f, AheadSlowDownRange) X(float, f, AheadSlowDownAmoutMPH) X(float, f, AheadSlowDownAmoutMin)   \
    X(float, f, MaxCatchup) X(float, f, CatchupAssistanceLevel) X(float, f, LastLapSlowDownDist)            \
    X(float, f, LastLapSlowDownSpeed) X(float, f, LastLapSlowDownCatchup)                                   \
    X(float, f, AimAheadTravelAdjustmentGood) X(float, f, AimAheadTravelAdjustmentBad)                      \
    X(float, f, AimAheadTravelRaceProgress) X(int32_t, i, AimAheadTravelAdjUseRealDist)                     \
    X(float, f, AimAheadTravelDistance) X(float, f, DistanceToTargetCacheTimeMin)                           \
    X(float, f, DistanceToTargetCacheTimeMax) X(float, f, SwapRacingLineTimeMin)                            \
    X(float, f, SwapRacingLineTimeMax) X(float, f, HumanCatchupRangeMin) X(float, f, HumanCatchupRangeMax)  \
    X(float, f, HumanCatchupMax) X(float, f, HumanSlowDownRangeMin) X(float, f, HumanSlowDownRangeMax)      \
    X(float, f, HumanSlowDownMin) X(float, f, StuntsAirTimeMin) X(float, f, StuntsChance)                   \
    X(float, f, StuntsTimeoutMin) X(float, f, StuntsTimeoutMax) X(float, f, AIBoostStartChance)             \
    X(int32_t, i, AIMaxBoostStartRacers) X(float, f, StartingAccelDelayMax) X(float, f, StartingDezozerTime) \
    X(float, f, SpinOutSlowdownTime) X(bool, b, CanUseBoost) X(bool, b, CanUseGadgets)                      \
    X(bool, b, CanUseDrift) X(bool, b, CanBoostStart) X(bool, b, CanSlipStream)                             \
    X(float, f, ChangeProfileTimeMin) X(float, f, ChangeProfileTimeMax) X(bool, b, UseTargetOffsetLevels)
#define KART_AI_BEHAVIOUR_ELIM_FIELDS(X)                                                                   \
    X(float, f, ElimRemaining7) X(float, f, ElimRemaining6) X(float, f, ElimRemaining5)                     \
    X(float, f, ElimRemaining4) X(float, f, ElimRemaining3) X(float, f, ElimRemaining2)                     \
    X(int32_t, i, ElimHardDrivers)

#define KART_AI_GENERAL_FIELDS(X)                                                                          \
    X(float, f, RangeRacers) X(float, f, RangeValtor) X(float, f, RangeBullit) X(float, f, RangeRocket)     \
    X(float, f, RangeRocketTargeted) X(float, f, RangeScreenFlip) X(float, f, RangeScreenFlipTargeted)      \
    X(float, f, RangeMortar) X(float, f, RangeMine) X(float, f, RangeRainbow) X(float, f, RangeManualRocket) \
    X(float, f, Side) X(float, f, HornTimeoutMin) X(float, f, HornTimeoutMax) X(int32_t, i, HornBeepsMin)    \
    X(int32_t, i, HornBeepsMax) X(float, f, HornLengthMin) X(float, f, HornLengthMax)                      \
    X(float, f, HornPauseMin) X(float, f, HornPauseMax) X(float, f, HornChance)

#define KART_AI_AGGRESSION_FIELDS(X)                                                                       \
    X(float, f, WeaponTimeoutMin) X(float, f, WeaponTimeoutMax) X(float, f, WeaponSpeedMpsMin)              \
    X(float, f, WeaponFireChance) X(float, f, WeaponFireBackwardsChance) X(float, f, WeaponUsedDelayAttacks) \
    X(float, f, WeaponDumpTimeout) X(float, f, WeaponFrontBackDumpTimeout)                                  \
    X(float, f, WeaponLockonTimeoutMultiplier) X(float, f, WeaponMultishotPauseTime)                        \
    X(float, f, TripleShotChance) X(float, f, WeaponMissileFOVdeg) X(float, f, WeaponMissileBlockedWidth)   \
    X(float, f, WeaponMissileForwardsMin) X(float, f, WeaponMissileForwardsMax)                             \
    X(float, f, WeaponMissileBackwardsMin) X(float, f, WeaponMissileBackwardsMax)                           \
    X(float, f, WeaponHomingMissileFOVdeg) X(float, f, WeaponHomingMissileBlockedWidth)                     \
    X(float, f, WeaponHomingMissileForwardsMin) X(float, f, WeaponHomingMissileForwardsMax)                 \
    X(float, f, WeaponHomingMissileBackwardsMin) X(float, f, WeaponHomingMissileBackwardsMax)               \
    X(float, f, WeaponMineFOVdeg) X(float, f, WeaponMineBlockedWidth) X(float, f, WeaponMineForwardsMin)    \
    X(float, f, WeaponMineForwardsMax) X(float, f, WeaponMineBackwardsMin)                                  \
    X(float, f, WeaponMineBackwardsMax) X(float, f, WeaponGrenadeFOVdeg)                                    \
    X(float, f, WeaponGrenadeBlockedWidth) X(float, f, WeaponGrenadeForwardsMin)                            \
    X(float, f, WeaponGrenadeForwardsMax) X(float, f, WeaponGrenadeBackwardsMin)                            \
    X(float, f, WeaponGrenadeBackwardsMax) X(float, f, WeaponManualRocketSafeRange)                         \
    X(float, f, WeaponManualRocketBlastRadius) X(float, f, WeaponManualRocketAbortTimeMin)                  \
    X(float, f, WeaponManualRocketAbortTimeMax) X(int32_t, i, WeaponManualRocketTgtReqMax)                  \
    X(float, f, WeaponManualRocketLowerTgtReqTime) X(float, f, WeaponHornRange) X(float, f, RevengeFireChance) \
    X(float, f, RevengeMaxRaceProgress) X(float, f, GadgetNotAllowedTimeout) X(float, f, CeaseFireTimeMin)  \
    X(float, f, CeaseFireTimeMax) X(float, f, IgnoreWeaponChance)

// m_fDriftSteeringScaleFactor is read from the row "DriftSteeringScaleFacter"
// (spelled so in the table), between these two lists.
#define KART_AI_HANDLING_FIELDS(X)                                                                         \
    X(float, f, SteeringTargetTime) X(float, f, SteeringTargetDistMin) X(float, f, SteeringTargetDistMax)   \
    X(float, f, SteeringTargetBlend) X(float, f, SteeringScaleFactor) X(float, f, SteeringDriftingExtraDist) \
    X(float, f, SteeringJumpingMinDist) X(float, f, SteeringJumpingDistInc)                                 \
    X(float, f, SteeringJumpingDistMax) X(float, f, TrappedSpeedMpsMin) X(float, f, TrappedSpeedMpsMax)     \
    X(float, f, TrappedTimeout) X(float, f, DriftIgnoreChance)
#define KART_AI_HANDLING_DRIFT_FIELDS(X)                                                                   \
    X(float, f, DriftMinSpeedMPH) X(float, f, DriftAbortSpeedMPH) X(float, f, DriftTimeMin)                 \
    X(float, f, DriftTimeMax) X(float, f, DriftAbortForJumpTime) X(float, f, DriftAbortWrongWaySteerThreshold) \
    X(float, f, DriftAbortWrongWayTime) X(float, f, AccelLookAheadTime) X(float, f, AccelLookAheadDistMin)   \
    X(float, f, AccelLookAheadDistMax) X(int32_t, i, RevEngine)

#define KART_AI_PERFORMANCE_FIELDS(X)                                                                      \
    X(float, f, TimeToMax) X(float, f, InitialPosition) X(float, f, TargetPerf_Pos1)                        \
    X(float, f, TargetPerf_Pos2) X(float, f, TargetPerf_Pos3) X(float, f, TargetPerf_Pos4)                  \
    X(float, f, TargetPerf_Pos5) X(float, f, TargetPerf_Pos6) X(float, f, TargetPerf_Pos7)                  \
    X(float, f, TargetPerf_Pos8) X(float, f, GrowthRate_Pos1) X(float, f, GrowthRate_Pos2)                  \
    X(float, f, GrowthRate_Pos3) X(float, f, GrowthRate_Pos4) X(float, f, GrowthRate_Pos5)                  \
    X(float, f, GrowthRate_Pos6) X(float, f, GrowthRate_Pos7) X(float, f, GrowthRate_Pos8)                  \
    X(float, f, FallRate_Pos1) X(float, f, FallRate_Pos2) X(float, f, FallRate_Pos3)                        \
    X(float, f, FallRate_Pos4) X(float, f, FallRate_Pos5) X(float, f, FallRate_Pos6)                        \
    X(float, f, FallRate_Pos7) X(float, f, FallRate_Pos8) X(float, f, GrowthRate_Drift)                     \
    X(float, f, GrowthRate_Wheely) X(float, f, GrowthRate_Endo) X(float, f, GrowthRate_Stunt)               \
    X(float, f, GrowthRate_Boost) X(float, f, WeaponHitBonus)

#define KART_AI_PROFILE_FIELD(type, prefix, name) type m_##prefix##name = {};

// Sheet "Behaviours": how a computer driver races, catches up and uses its
// boosts, gadgets, drifts and stunts.
struct AIProfile_Behaviour : AIProfile_Base {
    static constexpr int kTargetOffsetLevels = 5; // at race progress 0, 0.25, 0.5, 0.75 and 1

    // The target offset for a race progress and a performance from bad (0)
    // to good (1), both clamped to [0, 1]: the good and bad entries
    // interpolated by progress, then blended by performance.
    float GetTargetOffset(float fProgress, float fPerformance) const;

    KART_AI_BEHAVIOUR_FIELDS(KART_AI_PROFILE_FIELD)
    float m_afTargetOffsetGood[kTargetOffsetLevels] = {};
    float m_afTargetOffsetBad[kTargetOffsetLevels] = {};
    KART_AI_BEHAVIOUR_ELIM_FIELDS(KART_AI_PROFILE_FIELD)
};

// Sheet "General": the ranges of the HUD's markers and the AI's weapons,
// the side range and the horn.
struct AIProfile_General : AIProfile_Base {
    KART_AI_GENERAL_FIELDS(KART_AI_PROFILE_FIELD)
};

// Sheet "Aggression": when and how the AI fires.
struct AIProfile_Aggression : AIProfile_Base {
    KART_AI_AGGRESSION_FIELDS(KART_AI_PROFILE_FIELD)
};

// Sheet "Handling", one per racer set-up: steering, the trapped check,
// drifting and the acceleration look-ahead.
struct AIProfile_Handling : AIProfile_Base {
    KART_AI_HANDLING_FIELDS(KART_AI_PROFILE_FIELD)
    float m_fDriftSteeringScaleFactor = 0.0f;
    KART_AI_HANDLING_DRIFT_FIELDS(KART_AI_PROFILE_FIELD)
};

// Sheet "Performance": the pack manager's performance tracker.
struct AIProfile_Performance : AIProfile_Base {
    KART_AI_PERFORMANCE_FIELDS(KART_AI_PROFILE_FIELD)
};

#undef KART_AI_PROFILE_FIELD

// Sheet "GameStyle": profiles by race position, resolved at load by the name
// each cell holds (null when no profile of the kind has that name). Element
// k of an array comes from the row whose key ends in k + 1.
struct AIProfile_GameStyle : AIProfile_Base {
    static constexpr int kPositions = 8;

    AIProfile_Performance* m_pPerformance = nullptr;                    // "PerformanceMonitor"
    AIProfile_Behaviour* m_aBehaviour[kPositions] = {};                 // "BehaviourPos%d"
    AIProfile_Aggression* m_aAggression[kPositions] = {};               // "AggressionPos%d"
    AIProfile_Behaviour* m_aRivalBehaviour[kPositions] = {};            // "RivalBehaviourPos%d"
    AIProfile_Aggression* m_aRivalAggression[kPositions] = {};          // "RivalAggressionPos%d"
    AIProfile_Behaviour* m_aGPLeadersBehaviour[kPositions] = {};        // "GPBehaviourPos%d"
    AIProfile_Aggression* m_aGPLeadersAggression[kPositions] = {};      // "GPAggressionPos%d"
    float m_fPhotoFinishChance = 0.0f;
    float m_fPhotoFinishRaceDist = 0.0f;
    float m_fPhotoFinishRaceRange = 0.0f;
    AIProfile_Behaviour* m_pPhotoFinishBehaviour = nullptr;
    AIProfile_Aggression* m_pPhotoFinishAggression = nullptr;
};

// Sheet "Levels", one per track, named after the track: its default game
// style, its gravity and the AI's start-of-race timers.
struct AIProfile_Levels : AIProfile_Base {
    AIProfile_GameStyle* m_pGameStyle = nullptr; // "GameStyle"
    bool m_bUseGravitySettings = false;          // the circuit applies the two scales
    float m_fGravityNormalScale = 0.0f;
    float m_fGravityDoubleScale = 0.0f;
    float m_fDezoZerTimeMin = 0.0f; // the AI's flat-out period at the start, seconds
    float m_fDezoZerTimeMax = 0.0f;
    float m_fNoSteeringTimeMin = 0.0f; // its no-steering period at the start, seconds
    float m_fNoSteeringTimeMax = 0.0f;
};
