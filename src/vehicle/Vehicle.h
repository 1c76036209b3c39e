#pragma once

#include <cstddef>
#include <cstdint>

#include "collision/body/BktSuspensionRay.h"
#include "foundation/VornAVLTree.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "resources/setup/RacerVehicleParams.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "vehicle/ControlData.h"
#include "vehicle/RumbleASDR.h"
#include "audio/game/AudioGameState.h"
#include "framework/StateID.h"
#include "vehicle/VehicleTypes.h"

class BKTCarEngine;
class ControlData;
struct KoRenderMaterial;
class RacerBody;
class RacerSetup;
struct SurfaceType;
class VehicleMagicPush;
class VehicleOcclusionShadow;
class VehicleSkidMark;
class XoAL2_Component_Mechanics;
class XoAL2_EngineSim;
class XoAL2_Noise;
class XoAL2_Part_Base;

// The boost and air-time sound state machines.
enum AudioBoostState : uint32_t {
    AudioBoostState_Stopped = 0,
    AudioBoostState_Starting = 1,
    AudioBoostState_Started = 2,
    AudioBoostState_Stopping = 3,
};
enum AudioAirtimeState : uint32_t {
    AudioAirtimeState_Stopped = 0,
    AudioAirtimeState_Starting = 1,
    AudioAirtimeState_Started = 2,
    AudioAirtimeState_Stopping = 3,
};

// Where a launched item starts on the vehicle, and which way it faces.
enum AmmoAttachPoint_t : uint32_t {
    kAmmoAttachFront = 0,
    kAmmoAttachCentre = 1,
    kAmmoAttachRear = 2,
    kAmmoAttachUser1 = 3,
    kAmmoAttachUser2 = 4,
    kNumAmmoAttachPoints = 5,
};
enum AmmoFireDirection_t : uint32_t {
    kAmmoFireStatic = 0,
    kAmmoFireForwardRacer = 1,
    kAmmoFireForwardGround = 2,
    kAmmoFireBackwardRacer = 3,
    kAmmoFireBackwardGround = 4,
    kNumAmmoFireDirections = 5,
};

// The sound debug switches of the race's developer menu; all off in a game.
struct VehicleAudioSwitches {
    bool g_bAudioDisableVehicle = false;
    bool g_bAudioDisablePlayer = false;
    bool g_bAudioDisableAI = false;
    bool g_bAudioDisableEngine = false;
    bool g_bAudioDisableExhaust = false;
    bool g_bAudioDisableGears = false;
    bool g_bAudioDisableTurbo = false;
    bool g_bAudioDisableRoadNoise = false;
    bool g_bAudioDisableLanding = false;
    bool g_bAudioDisableSkidding = false;
};

// One wheel's state; the wheeled modes fill it.
struct WheelData_t {
    KoVector3 m_vOldPosition;
    KoVector3 m_vPosition;
    KoVector3 m_vCentrePos;
    KoVector3 m_vHitGroundPos;
    KoVector3 m_vHitGroundNormal;
    KoVector3 m_vOldHitGroundPos;
    KoVector3 m_vOldHitGroundNormal;
    KoFloatInVec m_fSuspensionPos;
    KoFloatInVec m_fSuspensionSpeed;
    KoFloatInVec m_fBoost;
    KoFloatInVec m_fSink;
    KoFloatInVec m_fBumpiness;
    KoFloatInVec m_fOldRoll;
    KoFloatInVec m_fRoll;
    KoFloatInVec m_fTurn;
    KoFloatInVec m_fOldTurn;
    KoFloatInVec m_fRenderSuspensionPos;    // drawn suspension, interpolated from the old value
    KoFloatInVec m_fRenderOldSuspensionPos;
    KoFloatInVec m_fSuspensionLength;
    KoFloatInVec m_fRenderSuspensionAngle;
    KoFloatInVec m_fRenderOldSuspensionAngle;
    VehicleWheel_t m_eType;
    SurfaceType* m_pSurface;
    SurfaceType* m_pSurfaceLast;
    bool m_bOnGround;
    bool m_bLanded;
    uint32_t m_uSuspensionFlags;
    uint32_t m_uSurfaceType;
    KoVector3 m_vSuspensionArmOffset;
    KoVector3 m_vDebugHitGroundPos;
    KoVector3 m_vDebugOldHitGroundPos;
    KoVector3 m_vDebugRenderOldRayTop;
    KoVector3 m_vDebugRenderOldRayBottom;
    KoVector3 m_vDebugRenderRayTop;
    KoVector3 m_vDebugRenderRayBottom;
    KoVector3 m_vDebugRayTop;
    KoVector3 m_vDebugRayBottom;
};

// The kart physics of one racer. It owns no rigid body: it works on its
// racer's body (position, rotation, velocities, world transform, gravity,
// trigger flags) and adds this step's velocity and turn changes before the
// collision world integrates it. The racer makes one at its creation and
// drives it: Update once per logic step, after physics CalcCoreTransforms,
// CalcTransformsForModels and PostPhysicsUpdate, PostPrepareForRendering at
// render time.
//
// It drives in one mode at a time (on wheels, in air, as traffic), or on a
// special move's rails on top of it, under the
// set-up's tuning, read in place through two parameter pointers that a
// special move may turn to its own vehicle's records. The engine (with every
// boost) is its own object.
//
// Units: dt is the logic step in seconds; linear velocities metres per
// second, the body's scaled velocity metres per step, its gravity a change
// per step per step. Matrices have rows X right, Y up, Z forward, then the
// translation.
class Vehicle {
public:
    enum _RailsMode : uint32_t {
        RM_OFF = 0,
        RM_UNIT_OFFSET = 1,
        RM_STATIC = 2,
        RM_ORBITOP = 3,
    };

    // Bit of m_uFlags: the special-move vehicle's records are in use.
    static constexpr uint32_t kUseRevengeVehicle = 0x1;
    // m_fBrakeHeldTime after a reset, long past any brake test.
    static constexpr float kBrakeHeldAfterReset = 8.0f;

    // Places `racer` at the position and rotation and builds the vehicle on
    // its body's set-up record (the `setup` argument is not read).
    Vehicle(const KoVector3& position, const KoQuaternion& rotation, RacerSetup* setup, RacerBody* racer);
    virtual ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    // The start condition: construction, the racer's set-up and its respot.
    // The parameter pointers go back to the racer's own records too.
    void Reset();
    void InitialiseSuspension();
    void ResetDrift();
    // One logic step of driving.
    void Update();
    // Base and travel frames and the drift travel direction.
    void CalcCoreTransforms();
    // Where the vehicle and driver models are drawn.
    void CalcTransformsForModels(KoVector3& position, KoQuaternion& rotation);
    // Shifts the render history after a physics step.
    void PostPhysicsUpdate();
    // `t`: the fraction of the logic step at render time.
    void PostPrepareForRendering(uint32_t view, const KoFloatInVec& t);
    bool IsAirborne() const;
    // The racer history's line of the drift: phase letter, drift count,
    // steering, drift angle and the drift's entry, cut to `size` bytes.
    bool GetHistoryText(char* text, size_t size) const;
    KoVector3 CalculateWheelForceDirection() const;
    // Remembers a jump-start marker being crossed.
    void JumpEncountered(Viff::NavData::NavTrackMarker* marker);
    float GetSpeedBoostFactor() const { return 0.0f; }
    // Turns to the special move's vehicle and mode (on) and back (off).
    void SetUseRevengeVehicle(bool on);
    // The top speed in metres per second.
    float GetMaxSpeedMps() const;

    // The common steps of the wheeled modes: the reset of the wheels and
    // the on-wheels bookkeeping, and the drawn suspension after physics.
    void InitialiseWheeledModes();
    void WheeledModesPostPhysicsUpdate();

    // The number of wheels the tuning gives, at most four.
    uint32_t GetNumWheels() const;

    // The car viewer's own ground, a developer tool's: while installed it
    // answers the wheel rays in place of the collision world, giving the
    // contact point, its normal and the surface type (false: no ground).
    using CarViewerRayTest = bool (*)(const KoVector3& top, const KoVector3& direction, const KoFloatInVec& length,
                                      KoVector3* point, KoVector3* normal, uint32_t* surfaceType);
    static inline CarViewerRayTest ms_pCarViewerRayTest = nullptr;

    // Drive forces, speed limits, grip and turning (Vehicle_Drive.cpp,
    // Vehicle_Grip.cpp, Vehicle_Steering.cpp).
    void ApplyControlsToEngine(const KoFloatInVec& dt);
    void UpdateVelocity();
    void ApplySpeedLimiter();
    // The flag is not read.
    void ApplySidewaysFriction(bool);
    void LimitRotationalSpin();
    // The tightest turn at the racer's speed, radians per logic step.
    KoFloatInVec CalcMaxTurn() const;
    bool EnterDriftCheck() const;
    void CalcCurrentTrackCurve();
    void UpdateFacingTowardsTravel();
    void UpdateCollisionStatus();
    // The start-line button, mini-boost charges and boost feedback.
    void UpdateEngineBoost();

    // On wheels (Vehicle_OnWheels.cpp, Vehicle_WheelContacts.cpp).
    void InitialiseOnWheels();
    void CleanUpOnWheels();
    void UpdateOnWheels();
    void UpdateOnWheelsOrientation();
    void LimitOnWheelsPitch();
    void LimitOnWheelsRoll();
    void CalcOnWheelsCoreTransforms();
    // Before the body moves, the speed limiter reads only the travel frame's
    // up and along rows: on the ground those alone are made, and the base
    // frame and the travel frame's position wait for the frames made after
    // the move.
    void CalcOnWheelsTravelRows();
    void UpdateOnWheelsPosition();
    void UpdateOnWheelsRotation();
    void UpdateWheelPositions();
    void ApplyOnWheelsSuspensionForces();
    void ResetOnWheelsWorldTransform();
    void EngageLowRider();
    void EngageHop();
    // The mean of the wheels' bumpiness.
    KoFloatInVec GetSurfaceBumpiness() const;
    // The surface under a wheel on the ground, null in the air mode, for a
    // wheel in the air or an index outside 0 to 3.
    SurfaceType* GetWheelSurface(int wheel) const;
    void GetAverageWheelPos(KoVector3& out) const;

    // The drift step.
    void UpdateDrifting();

    // In air (Vehicle_InAir.cpp).
    void InitialiseInAir();
    void ResetInAir();
    void CleanUpInAir() {}
    // The blob shadow's wheels, skimming at the flight height, and the
    // statistics lines.
    void PrepareForRenderingInAir(const KoFloatInVec& t);
    void UpdateInAir();
    void UpdateInAirRoll();
    // Air steering while airborne.
    void ApplyInAirJinkForce(const KoFloatInVec& dt);

    // As traffic (Vehicle_Traffic.cpp): the traffic control sets the
    // racer's steering and pedals, these steps move the car.
    void ResetAsTraffic();
    void UpdateAsTraffic();
    void UpdateAsTrafficVelocity();
    void UpdateAsTrafficPosition();
    // A racer's hit: picks the drawn spin's direction (m_bDying is set by
    // whoever decides the car goes).
    void StartAsTrafficDeathSequence();
    void CalcAsTrafficCoreTransforms();
    // Adds the death spin to the drawn rotation only.
    void CalcTrafficTransformsForModels(KoVector3& position, KoQuaternion& rotation);
    void AsTrafficPostPhysicsUpdate();

    // Rails (Vehicle_Rails.cpp), switched by the special moves. Asking for
    // a mode while another is on only cancels a pending stop; a stop during
    // a rails jump waits for the landing.
    void StartRailsMode(const _RailsMode& mode);
    void StopRailsMode();
    // The racer is last, far enough behind the leader and allowed a move.
    bool IsRailsAutopilotCatchUpValid() const;
    // One step of the catch-up bonus on m_ActualRailsMaxSpeed.
    void UpdateRailsCatchUp();
    void UpdateRailsAutopilot();
    void UpdateRailsOrbitop();
    // The autopilot's look-ahead for a speed in metres per step.
    static KoFloatInVec RailsLookAheadDistance(const KoFloatInVec& speed);
    // The faked arc's gravity over a jump of `length` metres.
    static float RailsJumpGravity(float length);

    // Sound (Vehicle_Audio*.cpp). The vehicle finds its sounds by name when
    // it is built and plays them from its state each step; nothing here
    // feeds back into driving.
    static constexpr uint32_t kNumCommonNoises = 7;
    static constexpr uint32_t kNumCharacterNoises = 4;
    static constexpr uint32_t kNumVoiceKinds = 7;
    static constexpr uint32_t kMaxSurfaceNoises = 24;
    static constexpr uint32_t kNumPartHashes = 6;
    static constexpr float kVoiceCueInterval = 20.0f; // seconds between two cues of a kind
    // The race's sound debug switches.
    static inline VehicleAudioSwitches ms_AudioSwitches{};

    void AudioFixup();
    void AudioFixup_AI(bool forceHumanUse, bool usesSetRed2);
    bool Audio_FixupNewEngine();
    bool Audio_FixupNewAIEngine(bool forceHumanUse, bool usesSetRed2);
    void Audio_FixUpSurfaces();
    void CleanupAudio();
    void UpdateAudio_Vehicle();
    bool Audio_UpdateNewEngine();
    void Audio_ProcessHorn(ControlData* control, StateID controlState);
    void Audio_ProcessBoost();
    void Audio_ProcessAirtime();
    void Audio_UpdatePositions(ControlType_t type, const KoVector3& position, const KoVector3& velocity);
    void Audio_CheckDisableFlags();
    // The engine may sound from the track's introduction on.
    void Audio_SetEngineActivation() { m_bEngineAudioActivated = true; }
    void Audio_TriggerHorn() { m_bTriggerHorn = true; }
    // The index in m_SurfaceType of the surface the wheels mostly stand on,
    // -1 for none (computer racers always -1).
    int32_t Audio_ChooseSurface() const;
    // Steps of UpdateAudio_Vehicle: the road, landing, drift and collision
    // sounds of the chosen surface; the special-move lock-on beep.
    void UpdateSurfaceSounds(bool oneView);
    void UpdateLockOnWarning();

    // Voice cues: each kind plays at most once every 20 seconds.
    void VOTriggerPositive(bool positional);
    void VOTriggerNegative(bool positional);
    void VOTriggerWin();
    void VOTriggerLose();
    void VOTriggerAttack();
    void VOTriggerValtorx();
    void VOTriggerStart();
    void TriggerFallOutWorld();
    // 0 for a kind past the last.
    uint32_t GetCommentaryHash(eComType kind) const;
    // Finds the voice sounds and the commentary hashes.
    void SetupVoices();
    // Plays voice kind 0 to 6 (the order of m_NoiseCharVO).
    void PlayVoiceCue(uint32_t kind, bool positional);

    // Controller rumble.
    void Rumble_Reset();
    void Rumble_UpdateSurfaceVibration();
    void Rumble_StartUseGadgetVibration();
    // The strength does not change the effect.
    void Rumble_StartLandVibration(float);
    void Rumble_StartCollisionVibration();
    // Reads the envelope pair of effect row `rowHash` into `slot`'s
    // envelopes; false when the row has no volume (the effect does not
    // start).
    bool Rumble_ReadEffect(uint32_t rowHash, uint32_t slot);
    // Plays effect row `rowHash` in `slot`, replacing what it played.
    void Rumble_StartEffect(uint32_t rowHash, uint32_t slot);
    // A one-shot effect needs a view, a running race and a racer still in it.
    bool Rumble_CanStartEffect() const;
    // The controller that rumbles, -1 for none.
    int32_t RumblePad() const;

    // Where an item launched from `point` starts and how it faces.
    void CalcAmmoAttachPoint(AmmoAttachPoint_t point, AmmoFireDirection_t direction, KoVector3& position,
                             KoVector3& up, KoVector3& forward, KoQuaternion& rotation) const;
    void SetupTrails(RacerSetup* setup);
    void PrepareOcclusionShadowForRendering(const KoFloatInVec& t);
    void RenderOcclusionShadow();

    // Wheel marks (Vehicle_TrackMarks.cpp): the tyre marks the wheels leave
    // on the track, one strip per wheel (per wheel pair on a motorbike).
    // The mark materials of one surface, found by its hash.
    struct TrackMarkDef {
        struct TreeHook : VornAVLTree_TreeHook<TrackMarkDef> {
            static VornAVLTree_TreeHook<TrackMarkDef>& Hook(TrackMarkDef* e) { return e->m_treeHook; }
            static uint32_t Key(const TrackMarkDef* e) { return e->m_surfaceHash; }
        };
        uint32_t m_surfaceHash = 0;
        KoRenderMaterial* m_pMaterial = nullptr;       // tracks and skid marks; null for none
        KoRenderMaterial* m_pBlurryMaterial = nullptr; // drift marks
        TreeHook m_treeHook;
    };
    // The definitions from the set-up's mark materials, and the strips.
    void SetupTrackMarks(RacerSetup* setup);
    // Forgets every mark laid.
    void ResetTrackMarks();
    void CleanupTrackMarks();
    void RenderTrackMarks();
    // Where mark `mark` touches the visible surface at render fraction `t`.
    KoVector3 GetWheelPosForTrackMark(int mark, const KoFloatInVec& t) const;
    // Lays this frame's marks and gives the shadow its ground points.
    void PrepareForRenderingOnWheels(uint32_t view, const KoFloatInVec& t);
    // 2 on a motorbike (front and rear pair), else 4.
    uint32_t GetNumTrackMarks() const;

    // Developer views (Vehicle_Debug.cpp), under the race's display
    // switches: axes, attach points, wheels, wheel rays and axles drawn at
    // render fraction `t`, and lines of statistics.
    void DebugRender();
    void DebugRenderOnWheels();
    // A traffic car's wheels and axles, with the collision display on.
    void RenderAsTraffic();
    void DebugDrawWheels(const KoFloatInVec& t);
    void DebugDrawAxles(const KoFloatInVec& t);

    KoVector3 m_vDebugRacerPosition{};
    KoVector3 m_vDebugOldRacerPosition{};
    KoVector3 m_vDebugRacerVelocity{}; // metres per step
    KoVector3 m_vDebugOldRacerVelocity{};
    KoQuaternion m_qDebugRacerRotation{};
    KoQuaternion m_qDebugOldRacerRotation{};
    KoMatrix44 m_mDebugInterpolatedRacerWorldTransform{};
    VehicleModes_t m_eMode = kOnWheels;
    // The track's curve as measured from the link last stood on. Kept in
    // the alignment gap after the mode, so the vehicle keeps its size.
    KoFloatInVec m_fCurveFromLink{};
    const Viff::NavData::NavWaypointLink* m_pCurveLink = nullptr;
    BktSuspensionRay m_heightRay;
    bool m_bOnGround = false; // written by the mode steps
    bool m_bVehicleLanded = false;
    bool m_bDynamicObjectUpdated = false;
    uint32_t m_uFlags = 0;
    uint32_t m_uBoostVibrationLogicFrame = 0;
    float m_fBreakdownTimer = 0.0f;
    KoMatrix44 m_mBaseTransform{};
    KoMatrix44 m_mTravelTransform{}; // Z the travel direction, Y the body's up
    KoVector3 m_vOldGroundNormal{};
    KoVector3 m_vGroundNormal{};
    KoVector3 m_vGroundPos{};
    // This step's turn; taken back at the start of the next update.
    KoVector3 m_vTurnDeltaAngularVelocity{};
    KoVector3 m_vTurnDeltaLinearVelocity{};
    KoFloatInVec m_fGroundSpeed{};
    KoFloatInVec m_fGroundGrip{};
    KoFloatInVec m_fCamberAngle{};
    KoFloatInVec m_fTimeOffGround{};
    KoFloatInVec m_fPredictedTimeToLand{};
    KoFloatInVec m_fFallTime{};
    KoFloatInVec m_fDriftInitiateTime{};
    KoFloatInVec m_fDriftSpeed{};
    KoFloatInVec m_fDriftDelta{};
    KoFloatInVec m_fDriftOppositeLock{};
    KoFloatInVec m_fDriftPeakOppositeLock{};
    KoFloatInVec m_fDriftTurn{};
    KoFloatInVec m_fDriftAngle{};
    KoFloatInVec m_fDriftEnteringTime{};
    KoFloatInVec m_fDriftEnteringStartSteer{};
    KoFloatInVec m_fDriftEnteringStartRawSteer{};
    KoFloatInVec m_fDriftEnteringSteer{};
    KoFloatInVec m_fCurrentCurve{};
    KoFloatInVec m_fDriftCurveFactor{};
    DriftState_t m_eDriftState = kNoDrift; // the drift phase, 0 to 3
    KoVector3 m_vDriftTravelDir{};
    uint32_t m_uDriftCount = 0;
    KoFloatInVec m_fBrakeHeldTime{0.0f};
    KoFloatInVec m_fRemoveSuspensionForModels{}; // 0 to 1: the models drawn without suspension
    KoFloatInVec m_fBankedCornerCorrection{};
    KoFloatInVec m_fSpeedFactor{0.0f};
    KoFloatInVec m_fSlipAngleFactor{};
    KoFloatInVec m_fSkidSpeedFactor{};
    KoFloatInVec m_fCurrentSidewaysFriction{};
    KoFloatInVec m_fSpeedLimitFraction{1.0f};
    KoFloatInVec m_fTurningCircleBoostFalloff{1.0f}; // widens the turning circle after boosts
    RacerBody* m_pRacer;
    RacerSetup* m_pRacerSetup = nullptr;
    VehicleOnWheelsParams* m_pOnWheelsParams = nullptr;
    VehicleParams* m_pVehicleParams = nullptr;
    ControlData* m_pControlData = nullptr; // the controller's, set by the racer
    BKTCarEngine* m_pCarEngine = nullptr;   // owned
    KoFloatInVec m_fWheelAngVel[kMaxNumWheels] = {};
    KoFloatInVec m_fFastestDriveWheelAngVel{0.0f};
    uint32_t m_uFastestDriveWheel = 0;
    KoFloatInVec m_fCurrentRpm{0.0f};
    KoVector3 m_vForce{0.0f, 0.0f, 0.0f}; // gathered during one update
    KoFloatInVec m_fFrictionMul{1.0f};
    bool m_bForceDrift = false;
    bool m_bDriftingSfxStarted = false;
    bool m_bAudioDriftEntered = false; // a drift began, for the drift sound
    _RailsMode m_eRailsMode = RM_OFF;
    float m_fRailsOffset = 0.0f;
    float m_fRailsAcrossMin = 0.0f;
    float m_fRailsAcrossMax = 1.0f;
    KoFloatInVec m_RailsMaxSpeed{1.0f};
    KoFloatInVec m_RailsAccelMul{1.0f};
    KoFloatInVec m_ActualRailsMaxSpeed{1.0f};
    KoFloatInVec m_ActualRailSpeedForCoolDown{0.0f};
    KoFloatInVec m_fvRailsCatchUpTimer{0.0f};
    KoFloatInVec m_fvCatchUpCoolDownTime{0.0f};
    RailsCatchUp m_RailsCatchUpState = kRailsCatchUpIdle;
    Viff::NavData::NavTrackMarker* m_pJumpMarker = nullptr;
    Viff::NavData::NavTrackMarker* m_pRailsJump = nullptr;
    float m_fJumpProgress = 0.0f;
    float m_fTargetDistExtra = 0.0f;
    KoFloatInVec m_fvRailsVerticalOffset{0.0f};
    KoFloatInVec m_fvRailsControlDataLeftRightMul{1.0f};
    KoFloatInVec m_fvRailsSteeringDampener{0.0f};
    bool m_bRailsModeWaitingToEnd = false;
    bool m_bRailsInAirMode = false;
    NavRacingLineLocation m_RailsLandingLocation;
    bool m_bRailsLandTarget = false;
    float m_fDriftTime = 0.0f;
    float m_fLongestDrift = 0.0f;
    VehicleMagicPush* m_pMagicPush = nullptr; // owned
    uint8_t m_uWasAirborneLastFrame = 0;
    WheelData_t m_wheel[kMaxNumWheels] = {};
    uint32_t m_uNumWheelsOnGround = 0;
    int32_t m_iOnWheelsNeedReposition = -1; // the wheel to re-seat, -1 none
    KoFloatInVec m_fAntirollBar{0.0f};
    KoFloatInVec m_fOnWheelsTurning{0.0f};
    KoFloatInVec m_fOnWheelsTurnSpeed{0.0f};
    KoFloatInVec m_fOnWheelsSuspensionForwardsAccel{0.0f};
    KoFloatInVec m_fOnWheelsSuspensionSidewaysAccel{0.0f};
    KoFloatInVec m_fOnWheelsFakePitch{0.0f};
    KoFloatInVec m_fOnWheelsFakePitchSpeed{0.0f};
    KoFloatInVec m_fOnWheelsFakeRoll{0.0f};
    KoFloatInVec m_fOnWheelsFakeRollSpeed{0.0f};
    KoFloatInVec m_fOnWheelsCheatingDrift{0.0f};
    bool m_bLowRiderEngaged = false;
    BktSuspensionRay m_wheelRays[kMaxNumWheels];
    BktSuspensionRay m_trafficRay;
    KoFloatInVec m_fPitchAccelAngle{0.0f};
    KoFloatInVec m_fDeathSpinAngle{0.0f}; // drawn only
    KoFloatInVec m_fDeathSpinSpeed{0.0f}; // radians a step; 0 while no death spin runs
    bool m_bDying = false;                // switched off once the collision timer is 0
    bool m_bEnableTyreMarks = false;
    KoFloatInVec m_fOldMph{0.0f};
    KoFloatInVec m_fCurrentElevation{0.0f};
    KoVector3 m_vJumpForce{0.0f, 0.0f, 0.0f};
    KoVector3 m_vJinkForce{0.0f, 0.0f, 0.0f};
    KoFloatInVec m_fJinkDecay{0.0f};
    KoFloatInVec m_fJinkImpulse{0.0f};
    KoFloatInVec m_fBrakeFactor{0.0f};
    KoFloatInVec m_fAirBrakeTimer{0.0f};
    KoFloatInVec m_fControlFadeInFactor{0.0f}; // 0 to 1: how much air steering gets through
    bool m_bOverGround = false;
    bool m_bCurrentGroundStatus = false;
    int32_t m_iInAirRespotTimer = 0;
    KoFloatInVec m_fInAirRoll{0.0f};
    KoVector3 m_vTargetPos{0.0f, 0.0f, 0.0f};
    KoFloatInVec m_fCurrentFlightHeight{0.0f}; // the in-air model's lift and roll
    KoFloatInVec m_fOldPlaneRoll{0.0f};
    KoFloatInVec m_fPlaneRoll{0.0f};
    KoFloatInVec m_fMinSuspensionPos[kMaxNumWheels] = {};
    KoFloatInVec m_fMaxSuspensionPos[kMaxNumWheels] = {};

    // Sound.
    bool m_bRevengeEngineSoundDisable = false;
    bool m_bRevengeSurfaceSoundDisable = false;
    uint32_t m_PartHashList[kNumPartHashes] = {};
    bool m_bAudioDisablePlayer = false;
    bool m_bAudioDisableAI = false;
    bool m_bAudioDisableEngine = false;
    bool m_bAudioDisableExhaust = false;
    bool m_bAudioDisableGears = false;
    bool m_bAudioDisableTurbo = false;
    bool m_bTriggerHorn = false;
    bool m_bAudioIsInStunt = false;
    XoAL2_Noise* m_NoiseCommon[kNumCommonNoises] = {};
    XoAL2_Noise* m_NoiseCharacterCommon[kNumCharacterNoises] = {};
    XoAL2_Noise* m_NoiseCharVO[kNumVoiceKinds] = {};
    float m_fCharVOTime[kNumVoiceKinds] = {20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 20.0f};
    SurfaceType* m_SurfaceType[kMaxSurfaceNoises] = {};
    XoAL2_Noise* m_NoiseRoad[kMaxSurfaceNoises] = {};
    XoAL2_Noise* m_NoiseSkidSide[kMaxSurfaceNoises] = {};
    XoAL2_Noise* m_NoiseSpinout[kMaxSurfaceNoises] = {};
    XoAL2_Noise* m_NoiseLanding[kMaxSurfaceNoises] = {};
    uint32_t m_NoiseListIterator = 0;
    int32_t m_iLastSurfaceIndex = -1;
    XoAL2_Noise* m_pTrafficEngine = nullptr;
    bool m_bEngineAudioActivated = false;
    bool m_bEngineStartedPlayed = false;
    uint32_t m_ProximityCount = 0;
    uint16_t m_ProximityVolume = 1200;
    AudioBoostState m_AudioBoostState = AudioBoostState_Stopped;
    uint32_t m_AudioBoostSecondaryLastCount = 0;
    uint32_t m_AudioBoostFrameCount = 0;
    AudioAirtimeState m_AudioAirtimeState = AudioAirtimeState_Stopped;
    uint32_t m_AudioAirtimeFrameCount = 0;
    bool m_bAudioSpinStarted = false;
    bool m_bAudioFlipStarted = false;
    bool m_AudioFlattened = false;
    uint16_t m_AudioDistanceAttn = 0;
    float m_AudioBoostSpeedMultiplier = 1.0f;
    float m_AudioBoostRPMShift = 0.0f;
    uint32_t m_AudioDriftFrameTime = 0;
    uint32_t m_CommentaryList[eComType_MAX] = {};
    XoAL2_Component_Mechanics* m_AudioComponent_Mechanics = nullptr; // owned
    XoAL2_EngineSim* m_AudioEngineSim = nullptr;                     // owned
    // The component's engine, exhaust, gearbox, turbo and supercharger
    // parts (entries 1 to 5 of m_PartHashList); owned, the component only
    // plays them.
    XoAL2_Part_Base* m_AudioParts[kNumPartHashes - 1] = {};
    const char* m_szAudioPrefix = nullptr; // the driver's event prefix, null for none
    // Rumble: slot s keeps its envelope 2 at [2s] and envelope 1 at [2s + 1]
    // of the flattened array.
    RumbleASDR m_vibrationAnims[2][7] = {};
    SurfaceType* m_pRumbleSurfaceType = nullptr;
    VehicleOcclusionShadow* m_pOcclusionShadow = nullptr; // owned; null without the cameras' creator
    VornAVLTree<uint32_t, TrackMarkDef, TrackMarkDef::TreeHook> m_trackMarkDefs; // owned
    VehicleSkidMark* m_aSkidMarks[kMaxNumWheels] = {}; // owned; null until set up or without the creator

private:
    // The racer's set-up mass.
    KoFloatInVec GetMass() const;
    // The rotation of the body about `axis` by `angle` applied through the
    // turn deltas, pivoting at `pivot` in the kart's frame.
    void AddTurn(const KoVector3& axis, const KoFloatInVec& angle, const KoVector3& pivot);
    // Steps of UpdateWheelPositions. A touching wheel's share of the ground
    // speed and grip.
    struct GroundShare {
        KoFloatInVec speed{0.0f};
        KoFloatInVec grip{0.0f};
    };
    GroundShare CastWheelRay(uint32_t i, const KoFloatInVec& fall, bool falling);
    void BorrowGroundFromNeighbours(GroundShare* shares);
    void SetSuspensionPositions();
    // Steps of the drift.
    void UpdateDriftTravelDirection();
    // The bank of the in-air mode from the animation inputs.
    void UpdatePlaneRoll(const KoFloatInVec& mph);
    // Reset of one wheel's position-independent state.
    void ResetWheel(WheelData_t& wheel);
    // Steps of Update.
    void TakeBackTurn();
    // Steps 6 to 14: boost, travel, drive train, (the driver's controls,)
    // gravity (and sideways friction).
    void UpdateDrivingForces(bool withControls);
    // The brake timer, the turning circle's falloff and the track curve.
    void UpdateSteeringBookkeeping();
    // The driving mode's own step.
    void UpdateDrivingMode();
    void UpdateDriveTrain(const KoFloatInVec& brake, const KoFloatInVec& accelerator);
    void ApplyGravity();
    void UpdateTurningCircleBoostFalloff();
    void UpdateAirBookkeeping();
    void ReleasePassedJump();
    void UpdateTrails();
    // Steps of PrepareForRenderingOnWheels: one kind of mark for all the
    // wheels of a frame.
    enum TrackMarkKind : uint32_t { kMarkTracks, kMarkSkid, kMarkDrift };
    void LayTrackMarks(const KoFloatInVec& t);
    KoRenderMaterial* TrackMarkMaterial(const WheelData_t& wheel, TrackMarkKind kind) const;
    void EndTrackMark(uint32_t mark);
    void FreeTrackMarkDefs();
    // The statistics lines of the on-wheels mode in view `view`, and of the
    // in-air mode; their common parts.
    void PrintOnWheelsStats(uint32_t view) const;
    void PrintInAirStats() const;
    bool ShowsStats() const;
    const char* DebugPhaseName() const;
    void DebugFlags(char (&flags)[6]) const;
    void PrintSurfaceStats() const;
    // Wheel `wheel`'s axle raised by its drawn suspension, in the world.
    KoVector3 DebugAxlePoint(uint32_t wheel, const KoFloatInVec& t) const;
    // The racer's own frame as base, its travel direction as travel frame.
    void CalcBodyCoreTransforms();
    void CalcDriftTravelDirection();
};
