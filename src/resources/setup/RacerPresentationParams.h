/*
 * Plain blocks of values whose defaults sit in member initialisers, so a freshly made block is
 * complete before any setter touches it. RacerSetup holds them, and attribute rows write into many
 * of them by field offset, with the row's kind saying how the field is stored; a field's type and
 * its row's kind therefore have to change together. Defaults are in stored form, as if already
 * converted. RacerTrackMarkParams stands apart: it owns heap objects and can't be copied.
 */
#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector2.h"
#include "foundation/maths/KoVector3.h"
#include "resources/KoWriteOnceString.h"

// The special-move, trail, taunt, look-at, camera, shadow and model blocks
// of a racer setup, with their defaults. The special move, the racer's
// render and reaction components and the racer camera read them.

inline constexpr uint32_t kNumRevengeModels = 5;
inline constexpr uint32_t kHashLowerNone = Hash("none"); // "none" of the model names; kHashNone is "None"

enum RevengeType_t : uint32_t {
    kRevenge_None,
    kRevenge_SuperKivo,
    kRevenge_DrovikRockets,
    kRevenge_Grumbolo,
    kRevenge_PetalynBloom,
    kRevenge_JanKenPon,
    kRevenge_BoostSteal,
    kRevenge_Tornado,
    kRevenge_Sprayline,
    kRevenge_FluxWarp,
    kRevenge_Ridgeclaw,
    kRevenge_SqueakMania,
    kRevenge_PembeEgg,
    kRevenge_PeakBounce,
    kRevenge_CumbioParty,
    kRevenge_Orbitop,
    kRevenge_Arenafist,
    kRevenge_ZombieCharge,
    kRevenge_Wingpod,
    kRevenge_Rushcab,
    kRevenge_BikeForklift,
    kRevenge_ForkliftForklift,
    kRevenge_Plunko,
    kRevenge_Gizmar,
    kRevenge_Avatars,
    kRevenge_Mii,
};

// The five-element arrays run in parallel: index n in each describes special-move model n, which a
// trail names as object n + 2.
struct RevengeParams {
    bool abRevengeModelAllowProceduralAnimation[kNumRevengeModels] = {};
    // All five are written out because {true} alone would set element 0 and leave the other four
    // false. The hash arrays below are spelled out for the same reason: missing elements would be
    // 0, not the hash of "none".
    bool abRevengeModelStateControlled[kNumRevengeModels] = {true, true, true, true, true};
    uint32_t auRevengeModelForest[kNumRevengeModels] = {kHashLowerNone, kHashLowerNone, kHashLowerNone,
                                                        kHashLowerNone, kHashLowerNone};
    uint32_t auRevengeModelTree[kNumRevengeModels] = {kHashLowerNone, kHashLowerNone, kHashLowerNone,
                                                      kHashLowerNone, kHashLowerNone};
    uint32_t auRevengeModelActivateAnimHash[kNumRevengeModels] = {kHashLowerNone, kHashLowerNone, kHashLowerNone,
                                                                  kHashLowerNone, kHashLowerNone};
    uint32_t auRevengeModelActiveAnimHash[kNumRevengeModels] = {kHashLowerNone, kHashLowerNone, kHashLowerNone,
                                                                kHashLowerNone, kHashLowerNone};
    uint32_t auRevengeModelEndAnimHash[kNumRevengeModels] = {kHashLowerNone, kHashLowerNone, kHashLowerNone,
                                                             kHashLowerNone, kHashLowerNone};
    uint32_t uRevengeCameraCutSceneAnim = kHashNone;
    int32_t iRevengeVehicleModel = -1;
    RevengeType_t eType = kRevenge_None;
    KoFloatInVec fRevengeActiveTimeMin{5.0f};
    KoFloatInVec fRevengeActiveTimeMax{10.0f};
    KoFloatInVec fPostRevengeIdleTime{2.0f};
    KoFloatInVec fTorqueMultiplier{1.2f};
    KoFloatInVec fMaxSpeedMultiplier{1.2f};
    KoFloatInVec fRevengeCutsceneTime{0.0f};
    KoFloatInVec fRevengeCutsceneEndTime{0.0f};
    KoFloatInVec fNumVariations{256.0f};
    // Must stay 1 / fNumVariations, so the two change together, as kind NumVariations does; 256
    // gives 0.00390625, which a float holds exactly.
    KoFloatInVec fNumVariationsRecip{1.0f / 256.0f};
    KoFloatInVec fStartingValue{0.0f};
    // Race events: stored unchanged.
    KoFloatInVec fShunt{0.0f};
    KoFloatInVec fCrash{0.0f};
    KoFloatInVec fReset{0.0f};
    KoFloatInVec fOvertaken{0.0f};
    KoFloatInVec fOvertake{0.0f};
    KoFloatInVec fStalled{0.0f};
    KoFloatInVec fSuperStart{0.0f};
    KoFloatInVec fTaunted{0.0f};
    KoFloatInVec fSpin{0.0f};
    KoFloatInVec fFlip{0.0f};
    // By race position: given as times in seconds, kept as per-second rates.
    KoFloatInVec fFirstPlace{0.0f};
    // A time of 20 seconds is kept as 1 / 20 = 0.05. The default 0 is already a rate; a given time
    // of 0 would become an infinity instead.
    KoFloatInVec fSecondPlace{0.0f};
    KoFloatInVec fThirdPlace{0.0f};
    KoFloatInVec fThirdFromLastPlace{0.0f};
    KoFloatInVec fSecondToLastPlace{0.0f};
    KoFloatInVec fLastPlace{0.0f};
    KoVector3 vRevengeVehicleModelOffsetOverride{0.0f, 0.0f, 0.0f};
    // This and the next field are plain floats among KoFloatInVec neighbours, so a row for them
    // needs kind Float; Scalar would write a KoFloatInVec here.
    float fMinimumCatchUpThreshold = 100.0f;
    float fExtraCatchUpSpeedMps = 30.0f;
    KoFloatInVec fvCatchUpCoolDownTime{2.0f};
    KoFloatInVec fvRevengeTimeAbsoluteMax{50.0f};
};

// One trail's look.
struct TrailParams {
    KoWriteOnceString m_materialForestName;
    KoWriteOnceString m_materialName;
    KoWriteOnceString m_trailShapeForest;
    float m_fRed = 0.0f;
    float m_fGreen = 0.0f;
    float m_fBlue = 0.0f;
    float m_fAlpha = 0.5f;
    uint32_t m_uLength = 30;
};

// The look is a TrailParams of its own so that the shared trail rows, whose offsets count from the
// start of that struct, can serve this trail and the vehicle's alike.
struct RevengeTrailParams {
    TrailParams m_trailParams;
    KoWriteOnceString m_trailNodeName;
    uint32_t m_uTrailObject = 7;
};

struct RacerRevengeEffectParams {
    bool m_bControlRadialBlur = false;
    bool m_bUseMangaLines = false;
    RevengeTrailParams m_RevengeTrailParams;
    // What the trail hangs from: 0 vehicle, 1 driver, 2 to 6 special-move
    // models 0 to 4, 7 anything else.
    uint32_t m_uTrailObject = 7;
};

struct VehicleTrailParams {
    TrailParams m_trailParams;
    KoWriteOnceString m_trailNode0Name;
    KoWriteOnceString m_trailNode1Name;
};

struct TauntParams {
    // The default is squared too: 15 means a radius of about 3.87, and a given radius of 4 is
    // stored as 16. Compare it with a squared distance.
    KoFloatInVec fRadius{15.0f}; // squared
    KoFloatInVec fMinSpeed{0.1f};
    KoFloatInVec fDirectionRatio{0.6f};
    KoFloatInVec fSpeedDelta{0.5f};
};

// The look-at controller of one character class.
struct LookAtParams {
    bool bUseLookAtController = false;
    uint32_t uBoneHash = Hash("Neck");
    KoVector3 vLookAtForwardAxis{0.0f, 0.0f, 0.0f};
    KoFloatInVec fLookAtLimitAngle{60.0f};
    KoFloatInVec fLookAtRadiusSquared{20.0f};
    KoFloatInVec fLookAtDirectionRatio{0.6f};
    KoFloatInVec fLookAtMinSidewaysDirectionRatio{-1.0f};
    KoFloatInVec fLookAtMaxSidewaysDirectionRatio{1.0f};
    KoFloatInVec fLookAtSpeedDelta{0.05f};
};

// The minimum and maximum of a pair are separate fields and nothing here keeps them in order, so
// check a new value against its partner: lean speed starts as 100 to 175, collision lean as 0.1 to
// 0.35.
struct CameraLeanParams {
    KoFloatInVec fMaxLean{0.0f};
    KoFloatInVec fMinCollisionLean{0.1f};
    KoFloatInVec fMaxCollisionLean{0.35f};
    KoFloatInVec fMaxCollisionTilt{0.35f};
    KoFloatInVec fMinLeanSteer{0.1f};
    KoFloatInVec fMinLeanSpeed{100.0f};
    KoFloatInVec fMaxLeanSpeed{175.0f};
    KoFloatInVec fDamping{0.05f};
};

// One set of chase-camera settings.
struct CameraParams {
    KoFloatInVec fDistance{5.0f};
    KoFloatInVec fAngle{8.75f};
    KoFloatInVec fAngularInertia{3.5f};
    KoFloatInVec fPitch{3.0f};
    KoFloatInVec fFov{1.0f};
    KoFloatInVec fBoostFov{1.6f};
    KoFloatInVec fBoostNarrowFov{0.9f};
    KoFloatInVec fNarrowTime{10.0f};
    KoFloatInVec fBoostUpSpeed{0.2f};
    KoFloatInVec fBoostDownSpeed{0.02f};
    KoFloatInVec fBoostCamForward{3.0f};
    KoFloatInVec fDriftAngle{0.8f};
    KoFloatInVec fDriftSpeed{0.5f};
    KoFloatInVec fSpringPush{0.125f};
    KoFloatInVec fSpringDampening{0.125f};
    // The one setting that SetCameraAttribute gives to both camera sets; the others go to set 0
    // only.
    KoVector3 vTargetOffset{0.0f, 0.0f, 0.0f};
    KoFloatInVec fDistMinOffset{0.0f};
    KoFloatInVec fDistMaxOffset{0.0f};
    KoFloatInVec fElevationMinOffset{0.0f};
    KoFloatInVec fElevationMaxOffset{0.0f};
    KoFloatInVec fMaxPredictiveAngle{0.0f};
    KoFloatInVec fMinPredictiveAngle{0.0f};
    KoFloatInVec fSpringStiffness{0.0f};
    KoFloatInVec fSpringResponce{0.0f};
};

enum OcclusionShadow_t : uint32_t { kShadowBlended = 0, kShadowSubtractive = 1 };
enum OcclusionWheelPos_t : uint32_t { kShadowWheelCentred = 0, kShadowWheelInside = 1 };

struct OcclusionShadowParams {
    KoVector2 vBodyScale{1.0f, 1.0f};
    OcclusionShadow_t eType = kShadowBlended;
    OcclusionWheelPos_t eWheelPos = kShadowWheelInside;
};

// The tyre marks a racer leaves on one surface. Kept in the racer's tree by
// surface hash; the first definition for a surface stays.
struct TrackMarkSurfaceDef {
    // The tree's link lives inside the element, and these two functions tell the tree where to
    // find the link and the key. A definition must therefore leave the tree before it is deleted,
    // or the tree would keep pointing into freed memory.
    struct TreeHook : VornAVLTree_TreeHook<TrackMarkSurfaceDef> {
        static VornAVLTree_TreeHook<TrackMarkSurfaceDef>& Hook(TrackMarkSurfaceDef* e) { return e->m_treeHook; }
        static uint32_t Key(const TrackMarkSurfaceDef* e) { return e->m_surfaceHash; }
    };

    // The tree's sort key: set it before inserting and leave it alone while the definition is in
    // the tree, or lookups will take the wrong branch.
    uint32_t m_surfaceHash = 0;
    KoWriteOnceString m_forestName;
    KoWriteOnceString m_materialName;
    KoWriteOnceString m_blurryForestName;
    KoWriteOnceString m_blurryMaterialName;
    TreeHook m_treeHook;
};

struct RacerTrackMarkParams {
    RacerTrackMarkParams() = default;
    ~RacerTrackMarkParams();
    // A copy would share the same definitions and both destructors would delete them. As a member,
    // this also rules out an implicit copy of RacerSetup.
    RacerTrackMarkParams(const RacerTrackMarkParams&) = delete;
    RacerTrackMarkParams& operator=(const RacerTrackMarkParams&) = delete;

    float m_fTrackMarkWidthFactor = 0.0f;
    VornAVLTree<uint32_t, TrackMarkSurfaceDef, TrackMarkSurfaceDef::TreeHook> m_surfaceTrackMarkDefs; // owned
};

// Model slots: 0 vehicle, 1 character (driver), 2 to 4 the passengers.
inline constexpr uint32_t kNumRacerModels = 5;

struct RacerModelParams {
    uint32_t m_uiForestHash = 0;
    uint32_t m_uiTreeHash = 0;
    uint32_t m_uFlags = 0;
    KoVector3 m_vModelOffset{0.0f, 0.0f, 0.0f}; // fourth lane always 0
};

// How the racer's animation components move one vehicle part.
enum ProceduralAnimationOverride_t : uint32_t {
    kFrontLeftWheel, kRearLeftWheel, kFrontRightWheel, kRearRightWheel, kRearWheels, kFrontWheel, kRearWheel,
    kJustSpinFLWheel, kJustSpinBLWheel, kJustSpinFRWheel, kJustSpinBRWheel,
    kJustSpinFLWheelReverse, kJustSpinBLWheelReverse, kJustSpinFRWheelReverse, kJustSpinBRWheelReverse,
    // Wheel order differs between groups: these, and the suspension-and-spin and WheelSpin groups,
    // go front left, front right, rear left, rear right, while the others that name four wheels
    // put both left wheels first. Don't work out a wheel from the value by arithmetic.
    kFrontLeftWheelSuspensionOnly, kFrontRightWheelSuspensionOnly, kRearLeftWheelSuspensionOnly,
    kRearRightWheelSuspensionOnly,
    kFrontLeftWheelSuspensionAndSpin, kFrontRightWheelSuspensionAndSpin, kRearLeftWheelSuspensionAndSpin,
    kRearRightWheelSuspensionAndSpin,
    kFrontLeftWheelSuspensionAndSpinReverse, kFrontRightWheelSuspensionAndSpinReverse,
    kRearLeftWheelSuspensionAndSpinReverse, kRearRightWheelSuspensionAndSpinReverse,
    kFrontLeftAnimatedSuspension, kRearLeftAnimatedSuspension, kFrontRightAnimatedSuspension,
    kRearRightAnimatedSuspension,
    kFrontLeftWheelLinkedToAnimatedSuspension, kRearLeftWheelLinkedToAnimatedSuspension,
    kFrontRightWheelLinkedToAnimatedSuspension, kRearRightWheelLinkedToAnimatedSuspension,
    kFrontLeftWheelSpin, kFrontRightWheelSpin, kRearLeftWheelSpin, kRearRightWheelSpin,
    kSpinAndTurnFLWheel, kSpinAndTurnBLWheel, kSpinAndTurnFRWheel, kSpinAndTurnBRWheel,
    kSpinAndTurnFLWheelReverse, kSpinAndTurnBLWheelReverse, kSpinAndTurnFRWheelReverse, kSpinAndTurnBRWheelReverse,
    kSpinAndNegativeTurnFLWheel, kSpinAndNegativeTurnBLWheel, kSpinAndNegativeTurnFRWheel,
    kSpinAndNegativeTurnBRWheel,
    kJustTurnFLWheel, kJustTurnBLWheel, kJustTurnFRWheel, kJustTurnBRWheel,
    kJustTurnNegativeFLWheel, kJustTurnNegativeBLWheel, kJustTurnNegativeFRWheel, kJustTurnNegativeBRWheel,
    kPropellor, kRudder, kElevator, kAilerons, kIK_Legs, kIK_Hands,
    kPlaneRollXAxis, kPlaneRollZAxis, kPlaneRollXAxis_Regular, kPlaneRollZAxis_Regular,
    kAvatarRescaleBone, kAvatarRescaleBonePodium, kRemoveAnimation,
    kNumProceduralAnimationOverrides,
};
// Stops the build when an entry is added or removed without updating the number, since an
// insertion shifts all later values. Swapping two entries passes unnoticed.
static_assert(kNumProceduralAnimationOverrides == 72);

// An unused entry already reads as kFrontLeftWheel, a real kind, so only the count kept beside the
// array tells which entries are in use.
struct RacerProceduralAnimationOverride {
    uint32_t uNodeHash = kHashNone;
    uint32_t uLinkedNodeHash = kHashNone;
    ProceduralAnimationOverride_t eType = kFrontLeftWheel;
    // Adding an override leaves this at zero; AddVehicleProceduralAnimationOffset fills it
    // afterwards.
    KoVector3 vOffset{0.0f, 0.0f, 0.0f};
};

inline constexpr uint32_t kMaxProceduralAnimationOverrides = 16;
