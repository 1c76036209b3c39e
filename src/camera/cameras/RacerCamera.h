#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/camera/KoCamera.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"

class BKTDynamicObject;
class Racer;
class RacerCameraEffect;
class TriggerBase;
class TriggerEvent;
struct CameraParams;

// The chase camera that follows one racer; each view owns one. It frames
// the racer from the racer's set-up (distance, angle, field of view, look-at
// offset), probes the collision world so that walls do not come between
// camera and racer, leans with the racer's steering, collision and drift
// leans, tilts ahead of slopes, widens its field of view while boosting, can
// look back, can run an intro orbit before the race and a timed roll, and
// lags behind the racer through a speed-dependent spring. Update runs once
// per logic step; PrepareForRendering draws between the last two steps.
//
// Units: metres and radians; timers count seconds of the last logic step.
// Matrices hold axes as rows and act on row vectors.
class RacerCamera : public KoCamera {
public:
    // The framing in the chase frame: camera position and look-at point,
    // distance and elevation angle.
    struct CameraSet {
        KoVector3 m_positionUS{0.0f, 2.5f, -5.0f};
        KoVector3 m_lookAtUS{0.0f, 1.5f, 1.5f};
        KoFloatInVec m_distance{7.0f};
        KoFloatInVec m_elevation{8.2f};
    };

    // Look directions: forward and back.
    static constexpr uint32_t kLookForward = 0;
    static constexpr uint32_t kLookBack = 2;
    static constexpr uint32_t kNumTargetDistances = 10;
    static constexpr uint32_t kNumSlopeSamples = 50;

    // The camera type of every chase camera: the name hash of its class.
    static constexpr uint32_t kCameraType = 0xE8A34D1Au;

    RacerCamera();
    ~RacerCamera() override;

    // Follows `racer`; with a vehicle the camera takes its framing at once
    // and stands in the racer's frame.
    void SetTarget(Racer* racer);
    Racer* GetTarget() const { return m_pRacer; }

    // Back to an unsmoothed framing: offsets, boost, roll and slope cleared,
    // an intro orbit kept only while it runs.
    void Reset() override;
    // Never found by name in the camera repository.
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int view) override;
    void Clean() override {}
    void PrepareForRendering(const KoFloatInVec& t) override;

    // What the collision probes made of the wanted distance: the distance,
    // how fast the camera closes on it and whether it is averaged.
    struct DistanceProbe {
        float distance;
        float rate;
        bool average;
    };

    // The steps of Update. With `probe` the settings take the probes' answer
    // from it when it holds one, else probe and keep the answer there: the
    // two passes of a step see the same camera, racer and world, so the
    // second need not cast the rays again.
    void UpdateCameraSettings(bool fullReset, std::optional<DistanceProbe>* probe = nullptr);
    void CalculateVerticalAngleChange();
    void ApplyElevationEffects(bool reset);
    void ApplyCollisionLeanEffects(KoVector4& basePoint);

    // Looks at a robot (a boss's model) instead of the racer: the camera
    // circles its "Pelvis" branch, drifting out to 64 m and rising; null
    // goes back to the racer.
    void SetRobotTarget(const BKTDynamicObject* robot);
    const BKTDynamicObject* GetRobotTarget() const { return m_pRobot; }

    // 0 looks forward, 2 back; asking again for the direction set, or for
    // 0, looks forward. With `resetInterpolation` the next step jumps.
    // Ignored while m_bSuspendViewControl.
    void ToggleLookDirection(uint32_t direction, bool resetInterpolation);
    // A roll about the view axis to `target` radians over `duration`
    // seconds.
    void SetRotation(float target, float duration);
    // The orbit before a race: from `startAngle` round the racer to the
    // chase position, the orbit angle easing to `targetAngle` over
    // `duration` seconds; with `autoUpdate` its timer runs by itself.
    void StartCameraIntroEffect(float startAngle, float targetAngle, float duration, bool autoUpdate);
    // A negative time advances the timer by the last step, else sets it.
    void UpdateIntroCameraEffect(float time);
    void ForceEndIntroCameraEffect();
    // Steps to the next of the set-up's camera sets and takes its framing;
    // returns the new set, 0 when it wrapped.
    uint32_t CycleRacerCamera();

    // The wobble effects from the effects tuning table's "WobbleEffects"
    // and "WobbleWaves" sheets; a second load replaces them. Without either
    // sheet the camera has none.
    void SetupWobbleEffects();
    // Null for an unknown name hash or index.
    RacerCameraEffect* GetEffect(uint32_t nameHash) const;
    RacerCameraEffect* GetEffectByIndex(uint32_t index) const;
    uint32_t GetNumEffects() const { return m_uNumWobblerEffects; }

    // The developer tools' "Camera Effects" menu for a camera with effects:
    // called with `show` false to take it down, true to put it up. Null
    // without the tools.
    using EffectsMenuHook = void (*)(RacerCamera& camera, bool show);
    static EffectsMenuHook ms_pEffectsMenuHook;
    // The developer pull-out: while the racers' switch is on, holding the
    // input this hook reads (set by the tools) draws every chase camera back
    // from its target, up to three times as far; let go, it eases back.
    using PullOutHeld = bool (*)();
    static inline PullOutHeld ms_pPullOutHeld = nullptr;
    static inline float ms_fPullOutScale = 1.0f;

    // Shared by every racer camera: slope tilt on (missions switch it off),
    // and a scale of the field of view that the wanted framing is made for.
    static bool ms_bUsePredictiveTilt;
    static float ms_fFOVOverride;
    // A developer's far plane; kNoFarPlaneOverride means none.
    static constexpr float kNoFarPlaneOverride = 10000.0f;
    static float g_fOverideFarZ;

    // The developer's framing, edited in the debug menu's "Camera" page and
    // the race-camera window. With g_bUseDebugValues every chase camera takes
    // its field of view, its elevation and its look-at offset from here
    // instead of its racer's set-up; the rest are the set-up's other values
    // as GetCurrentParams found them, for the developer to read and tune.
    // Angles in degrees, except the boost field of view (radians).
    static inline bool g_bUseDebugValues = false;
    static inline float g_fMinFOVAngle = 57.0f;
    static inline float g_fMinElevation = 8.2f;
    static inline float g_fTargetX = 0.0f;
    static inline float g_fTargetY = 1.5f;
    static inline float g_fTargetZ = 1.5f;
    static inline float g_fMinDistance = 7.0f;
    static inline float g_fDriftAngle = 0.8f;
    static inline float g_fDriftSpeed = 1.0f;
    static inline float g_fBoostFOV = 1.6f;
    static inline float g_fBoostCameraMoveForward = 2.9f;
    static inline float g_fBoostDownSpeed = 0.02f;
    static inline float g_fMaxPredictiveAngle = 0.5f;
    static inline float g_fMinPredictiveAngle = -0.12f;
    static inline float g_fSpringStiffness = 0.4f;
    static inline float g_fSpringResponce = 0.2f;
    // Copies the parameters the first view's chase camera uses (its racer's
    // set-up, the camera set it is on) into the values above; nothing
    // without such a camera. A menu and window callback: the context is
    // not used.
    static void GetCurrentParams(void* context);

    // The racer's special move is past its preparation (its cut-scene,
    // playing or ending): it holds the camera, which neither probes nor
    // changes view.
    static bool SpecialMoveHoldsCamera(const Racer& racer);
    // The race's triggers the camera passes through: a sticky-track event
    // switches the slope tilt on or off (`camera` is the RacerCamera).
    static void TriggerCallback(TriggerEvent* event, void* camera, TriggerBase* trigger);

    KoMatrix44 m_chaseMatrix;
    KoVector3 m_CurrentLookAt{0.0f, 1.5f, 1.5f};
    KoVector3 m_CurrentTargetOffset{0.0f, 1.5f, 1.5f};
    KoVector3 m_vOldPosition{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldTarget{0.0f, 0.0f, 0.0f};
    // Extra offsets special moves set; the camera eases towards them.
    KoVector3 m_vTargetOffset{0.0f, 0.0f, 0.0f};
    KoVector3 m_vTargetOffsetCurrent{0.0f, 0.0f, 0.0f};
    KoVector3 m_vLocalPosOffset{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldLocalPosOffset{0.0f, 0.0f, 0.0f};
    KoFloatInVec das[kNumSlopeSamples] = {}; // slope samples ahead
    KoFloatInVec m_fCurrentPredictiveAngle{0.0f}; // -1 to 1
    KoFloatInVec m_CurrentElevation{8.2f};
    CameraSet m_CameraSet;
    Racer* m_pRacer = nullptr; // not owned
    const BKTDynamicObject* m_pRobot = nullptr; // not owned
    float m_fRobotX = 0.0f;    // orbit pitch
    float m_fRobotY = 0.0f;    // orbit yaw
    float m_fRobotDist = 0.0f; // orbit distance
    bool m_bRobotInit = false;
    uint32_t m_currentCameraSet = 0;
    uint32_t m_uLookDirection = kLookForward;
    float m_driftAngle = 0.8f;
    float m_driftSpeed = 1.0f;
    float m_boostEffectMagnitude = 0.0f; // 0 to 1 towards the boost field of view
    float m_current_fov = 1.0f;
    float m_race_fov = 1.0f;
    float m_boost_fov = 1.6f;
    float m_boost_up_speed = 0.2f;
    float m_boost_down_speed = 0.02f;
    float m_boost_move_cam_forward = 2.9f;
    float m_fMaxPredictiveAngle = 0.5f;
    float m_fMinPredictiveAngle = -0.12f;
    float m_fSpringStiffness = 0.4f;
    float m_fSpringResponce = 0.2f;
    float m_fCollisionInterp = 0.95f;
    // -1 off; from 0 the logic steps since a respot froze the spring.
    int32_t m_iFreeze = -1;
    float m_fDistMinOffset = 0.0f;
    float m_fDistMinOffsetCurrent = 0.0f;
    float m_fElevationOffset = 0.0f;
    float m_fDriftAmount = 0.0f;
    float m_fRotationPrev = 0.0f;
    float m_fRotationCurrent = 0.0f;
    float m_fRotationTarget = 0.0f;
    float m_fRotationStart = 0.0f;
    float m_fRotationTimer = 0.0f;
    float m_fRotationDuration = 0.0f;
    float m_fIntroRotationPrev = 0.0f;
    float m_fIntroRotationCurrent = 0.0f;
    float m_fIntroRotationTarget = 0.0f;
    float m_fIntroRotationStart = 0.0f;
    float m_fIntroRotationTimer = 0.0f;
    float m_fIntroRotationDuration = 0.0f;
    bool m_bIntroCameraAutoUpdate = false;
    bool m_bSuspendViewControl = false;
    // False: the next step jumps to its pose without smoothing.
    bool m_bUseInterpolation = false;
    bool m_bVaryElevation = true;
    KoVector3 m_vInterpolatedPosition{0.0f, 0.0f, 0.0f};
    float m_TargetDistances[kNumTargetDistances] = {};
    uint32_t m_uMaxWobblerEffects = 0;
    uint32_t m_uNumWobblerEffects = 0;
    RacerCameraEffect* m_pWobblerEffects = nullptr; // owned
    bool m_bHaveSetWobbleParamsFromSpreadsheet = false;
    // The logic step of the last update (GameTime::GetLogicFrameCount).
    uint32_t m_uLastUpdateStep = 0;
    // The lowest height the camera may take while its racer is over the
    // void; -infinity while the racer has ground under it.
    float m_fVoidFloor = -std::numeric_limits<float>::infinity();

private:
    // The set-up's parameter set in use; null without a racer that has a
    // vehicle and a set-up.
    const CameraParams* CurrentParams() const;
    bool IsLookingForward() const { return m_uLookDirection == kLookForward; }
    // The wanted distance shortened by the collision probes.
    DistanceProbe ProbeDistance(float wanted) const;
    void UpdateFieldOfView();
    void UpdateIntroOrbit();
    void ApplyPullOut();
    // One step of the orbit round the robot target.
    void UpdateRobotOrbit();
    void ApplySpring(const KoVector3& position, const KoVector3& target);
    // Whether the racer is off its wheels with no ground under it: it has
    // left the world (off a quay, over or through the sea).
    bool RacerOverTheVoid() const;
    // While the racer is over the void, the camera goes no lower than it
    // stood when the racer left the ground.
    void KeepAboveTheVoid();
    void UpdateRoll();
    // Every effect of `type` steps by the frame time; the sums of their
    // offsets.
    KoVector3 UpdateEffects(uint32_t type);
    // The road rumble follows speed and surface; a landing shake stops in
    // the air.
    void DriveRoadEffects();
    // Every effect stopped; the road and tornado rumbles running silent.
    void RestartEffects();
    // The chase frame shifted by the sine effects.
    void ApplySinWaveEffects();
};
