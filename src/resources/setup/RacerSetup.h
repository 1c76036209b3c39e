#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/RacerAnimGraph.h"
#include "resources/setup/RacerPresentationParams.h"
#include "resources/setup/RacerVehicleParams.h"
#include "resources/setup/SetupScriptArgs.h"

// The character classes of the look-at blocks; block index = class - 1.
enum AnimClass_t : uint32_t {
    kVehicleAnim = 0,
    kDriverAnim = 1,
    kPassengerAnim = 2,
    kPassenger1Anim = 3,
    kPassenger2Anim = 4,
    kNumClasses = 5,
};
inline constexpr uint32_t kNumLookAtClasses = 4;
inline constexpr uint32_t kNumCameraSets = 2;

// The definition of one racer of the roster: names and portraits, the
// models of its vehicle, character and passengers, its animation graph, and
// every tuning block the vehicle, engine, special move, cameras, look-at
// controller, trails and shadows read when a racer is made from it. The
// set-up script and the racer tuning table fill it through the setters and
// the attribute setters (RacerSetup_Attributes.cpp), which take a native
// call's arguments: position 1 the attribute's name hash, the value from
// position 2 on. Unknown attribute names are ignored, as designed.
class RacerSetup : public CollidableBodySetup {
public:
    static constexpr uint32_t kClassBit = kClass_RacerSetup;
    static constexpr uint32_t kNameLength = 32; // m_sName, m_sDisplayName
    static constexpr uint32_t kFileLength = 64; // the file and portrait names

    explicit RacerSetup(uint32_t nameHash);
    ~RacerSetup() override;

    void Initialise() override;

    // --- names and models ---------------------------------------------------
    // Names longer than their buffers are cut to fit (31 or 63 characters);
    // null text stores an empty name.
    void SetName(const char* name);
    void SetDisplayName(const char* name);
    void SetResultsPortrait(const char* name);
    void SetLargeResultsPortrait(const char* name);
    // The file as given, the object upper-cased.
    void SetIngameTextureObject(const char* name);
    void SetRivalNameHash(const char* name);

    // Flags of passenger n (0 to 2); 0 for any other n.
    uint32_t GetPassengerModelFlags(uint32_t n) const;
    void SetModelOffset(uint32_t slot, float x, float y, float z);
    void SetOcclusionShadowParams(OcclusionShadow_t kind, float x, float y, OcclusionWheelPos_t wheelPos);

    // The override arrays hold 16 entries: a seventeenth add is ignored
    // with a log line.
    void AddVehicleProceduralAnimationOverride(uint32_t nodeHash, ProceduralAnimationOverride_t kind,
                                               uint32_t linkedNodeHash);
    void AddRevengeVehicleProceduralAnimationOverride(uint32_t nodeHash, ProceduralAnimationOverride_t kind,
                                                      uint32_t linkedNodeHash);
    // Offsets the first used vehicle override of that kind; nothing when
    // there is none.
    void AddVehicleProceduralAnimationOffset(ProceduralAnimationOverride_t kind, float x, float y, float z);

    // True below 0.05 in either direction.
    bool CheckIfStopped(const KoFloatInVec& speed) const;

    // --- look-at, by character class 1 to 4 ----------------------------------
    // Class 0 (the vehicle) and classes past 4 have no block: they read the
    // driver's block, after an assertion.
    const LookAtParams& GetLookAtAttributes(AnimClass_t c) const;
    bool GetLookAt_UseLookAtController(AnimClass_t c) const { return GetLookAtAttributes(c).bUseLookAtController; }
    const KoFloatInVec& GetLookAt_RadiusSquared(AnimClass_t c) const { return GetLookAtAttributes(c).fLookAtRadiusSquared; }
    const KoFloatInVec& GetLookAt_DirectionRatio(AnimClass_t c) const { return GetLookAtAttributes(c).fLookAtDirectionRatio; }
    const KoFloatInVec& GetLookAt_MinSidewaysDirectionRatio(AnimClass_t c) const
    {
        return GetLookAtAttributes(c).fLookAtMinSidewaysDirectionRatio;
    }
    const KoFloatInVec& GetLookAt_MaxSidewaysDirectionRatio(AnimClass_t c) const
    {
        return GetLookAtAttributes(c).fLookAtMaxSidewaysDirectionRatio;
    }
    const KoFloatInVec& GetLookAt_SpeedDelta(AnimClass_t c) const { return GetLookAtAttributes(c).fLookAtSpeedDelta; }

    // --- attribute setters (RacerSetup_Attributes.cpp) ----------------------
    // Handling, wheels, suspension, flight, traffic, modes and mass. While
    // the special-move override is raised the handling and wheel attributes
    // go to the special-move vehicle's blocks, made on first use as copies
    // of the racer's own.
    void SetVehicleAttribute(const setup_args::Args* args);
    void SetRevengeVehicleAttribute(const setup_args::Args* args);
    void SetEngineAttribute(const setup_args::Args* args);
    void SetRevengeAttribute(const setup_args::Args* args);
    void SetVehicleTrailAttribute(const setup_args::Args* args);
    void SetTauntAttribute(const setup_args::Args* args);
    // Position 1 the class name ("Driver", "Passenger", "Passenger1",
    // "Passenger2"), position 2 the attribute, values from position 3.
    void SetLookAtAttribute(const setup_args::Args* args);
    void SetCameraLeanAttribute(const setup_args::Args* args);
    // Only camera set 0 takes values; the target offset reaches both sets.
    void SetCameraAttribute(uint32_t cameraSet, uint32_t attributeHash, float value);

    // --- animation graph (RacerSetup_AnimGraph.cpp) ---------------------------
    // Operations on a name that no entry has, or whose node is missing or of
    // another kind, do nothing; full records refuse further additions.
    void AnimNode_Create(uint32_t nodeHash, uint32_t kind);
    void AnimNode_SetChildNode(uint32_t parentHash, uint32_t childIndex, uint32_t childHash);
    void AnimNode_SetAnimation(uint32_t nodeHash, const char* animationName);
    void AnimNode_SetLeanDelta(uint32_t nodeHash, float delta);
    void AnimNode_SetLeanReturnDelta(uint32_t nodeHash, float delta);
    void AnimNode_SetDeadZone(uint32_t nodeHash, float deadZone);
    void AnimNode_SetFlag(uint32_t nodeHash, uint32_t bits);
    void AnimNode_ClearFlag(uint32_t nodeHash, uint32_t bits);
    void AnimNode_SetBlendTime(uint32_t nodeHash, float seconds);
    void AnimNode_SetBoneMask(uint32_t nodeHash, uint32_t boneMaskHash);
    void AnimNode_RevengeSetChildFlags(uint32_t nodeHash, uint32_t childIndex, uint32_t flags);
    void AnimNode_AddForState(uint32_t state, uint32_t nodeHash, bool flag);
    void AnimNode_AddForStateTransition(uint32_t firstState, uint32_t secondState, uint32_t nodeHash);
    void AnimNode_AddForUse(uint32_t nodeHash);
    void AnimBoneMask_Create(uint32_t modelClassHash, uint32_t maskHash);
    void AnimBoneMask_AddBone(uint32_t modelClassHash, uint32_t maskHash, uint32_t bone);
    void AnimBoneMask_SetBaseAnim(uint32_t modelClassHash, uint32_t maskHash, uint32_t animHash);

    // Raised only inside SetRevengeVehicleAttribute.
    static bool s_bRevengeOverride;

    uint32_t m_uHash = 0;
    uint32_t m_uNetworkId = 0;
    bool m_bUnlocked = false;
    char* m_pScript = nullptr;
    char m_sName[kNameLength] = {};
    char m_sDisplayName[kNameLength] = {};
    char m_sZifFileName[kFileLength] = {};
    char m_sResultsPortrait[kFileLength] = {};
    char m_sIngameTextureFile[kFileLength] = {};
    char m_sIngameTextureObject[kFileLength] = {};
    char m_sLargeResultsPortrait[kFileLength] = {};
    uint32_t m_uRivalName = 0;
    RacerModelParams m_aRacerModelParams[kNumRacerModels];
    uint32_t m_uBodyShadowMaterialHash = 0;
    uint32_t m_uWheelShadowMaterialHash = 0;
    float m_fShadowRadius = 0.0f;
    AnimatedObjectParams* m_apAnimatedObjectParams[kNumRacerModels] = {}; // owned, made on first use
    AnimNodeDictionary* m_pAnimNodeDictionary = nullptr;                  // owned, made on first use
    uint32_t m_uEmoteTreeHash = 0;
    KoFloatInVec m_fModelScaling{1.0f};
    bool m_bVehicleModesAvailable[kNumVehicleModes] = {};
    VehicleModes_t m_eVehicleIdleMode = kOnWheels;
    VehicleModes_t m_eVehicleRevengeMode = kNotUsed;
    uint32_t m_uNumVehicleProcduralAnimationOverrides = 0;
    RacerProceduralAnimationOverride m_VehicleProceduralAnimationOverrides[kMaxProceduralAnimationOverrides];
    uint32_t m_uNumRevengeVehicleProcduralAnimationOverrides = 0;
    RacerProceduralAnimationOverride* m_aRevengeVehicleProceduralAnimationOverrides = nullptr; // owned, 16
    VehicleParams m_VehicleParams;
    EngineParams m_EngineParams;
    FlightParams m_FlightParams;
    VehicleOnWheelsParams m_VehicleOnWheelsParams;
    VehicleInAirParams m_VehicleInAirParams;
    VehicleAsTrafficParams m_VehicleAsTrafficParams;
    VehicleParams* m_pRevengeVehicleParams = nullptr;                 // owned
    VehicleOnWheelsParams* m_pRevengeVehicleOnWheelsParams = nullptr; // owned
    RevengeParams m_RevengeParams;
    TauntParams m_TauntParams;
    LookAtParams m_LookAtParams[kNumLookAtClasses];
    CameraLeanParams m_CameraLeanParams;
    CameraParams m_CameraParams[kNumCameraSets][1];
    OcclusionShadowParams m_OcclusionShadowParams;
    RacerTrackMarkParams m_trackMarkParams;
    RacerRevengeEffectParams m_revengeEffectParams;
    VehicleTrailParams m_VehicleTrailParams;

private:
    AnimNodeDesc* FindNode(uint32_t nodeHash) const;
    AnimNodeDesc* FindLeaf(uint32_t nodeHash) const;
    AnimNodeDesc* FindDirection(uint32_t nodeHash) const;
    // The bone mask of that model class and name, or null.
    BoneMask* FindBoneMask(uint32_t modelClassHash, uint32_t maskHash) const;
};
