#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "resources/setup/RacerVehicleParams.h"
#include "vehicle/engine/BKTCarTorqueCurve.h"

class Vehicle;

enum eEngineStatus : uint32_t {
    e_ENGINE_OFF = 0,
    e_ENGINE_STARTING = 1,
    e_ENGINE_STOPPING = 2,
    e_ENGINE_RUNNING = 3,
};

// The start-line boost button as the vehicle reports it each step; the
// engine only acts on kBOOST_BUTTON_HELD.
enum eBoostButtonState : uint32_t {
    kBOOST_BUTTON_OFF = 0,
    kBOOST_BUTTON_PRESSED = 1,
    kBOOST_BUTTON_HELD = 2,
    kBOOST_BUTTON_RELEASED = 3,
    kBOOST_BUTTON_PERMANENT = 4,
};

// A vehicle's drive train: the torque curve, an automatic gearbox with one
// reverse gear, a clutch with a gear-change timer, the engine speed (it
// follows the driven wheels while the drive is engaged and revs freely
// while not), a rev limiter, start and stop, and every speed boost: dash,
// zipper dash, super dash, special-move boost and the mini-boost with its
// four charge sources, with the super start and the stall at the start.
//
// Times are seconds, engine speeds revolutions per minute, wheel speeds
// radians per second. The vehicle writes the pedals, the fastest driven
// wheel's speed, the auto-reverse request and the boost button, calls
// Update once per logic step and reads the wheel torque and the wheel speed
// ceiling. The parameters are the racer set-up's, read in place: a gear
// count above 8 or a curve longer than 16 points is clamped (logged once).
class BKTCarEngine {
public:
    // Index of the mini-boost charge scores.
    enum Miniboost_t : uint32_t {
        kMiniBoost_Drift = 0,
        kMiniBoost_Stunt = 1,
        kMiniBoost_Wheelie = 2,
        kMiniBoost_SuperStart = 3,
        kNumMiniBoostKinds = 4,
    };

    // The gear decision's "keep the gear".
    static constexpr uint32_t kStayInGear = 0xFFFF;
    static constexpr float k_STICK_IN_GEAR_TIMER = 0.5f;
    static constexpr float k_IDLE_DECREASE_RPM_S = 3500.0f;
    static constexpr float k_ACCEL_INCREASE_RPM_S = 10000.0f;
    static constexpr float k_ENGINE_STARTER_TIMER = 0.5f;
    static constexpr float k_LIMITER_TIMER = 0.07f;
    static constexpr float kRadPerSecToRpm = 9.549296f; // 60 / 2 pi
    // Pedals and the clutch engage above this.
    static constexpr float kEngaged = 0.05f;
    static constexpr float kMinRpmForAudio = 1000.0f;

    // `vehicle` may be null (the engine alone): what the engine tells the
    // racer and its rails then stays untold.
    BKTCarEngine(const EngineParams* params, Vehicle* vehicle);
    virtual ~BKTCarEngine() = default;
    BKTCarEngine(const BKTCarEngine&) = delete;
    BKTCarEngine& operator=(const BKTCarEngine&) = delete;

    // True starts an engine that is off, false stops one that is not.
    virtual void StartEngine(bool start);
    // The developer's view of the engine: its torque curve with the engine
    // speed marked.
    virtual void OnRenderDebug() { m_torqueCurve.OnRenderDebug(m_fCurrRpm); }

    void Update(const KoFloatInVec& dt);

    // The drive torque at the wheels: 0 unless running with the drive
    // engaged.
    KoFloatInVec CalculateCurrentTorque() const;
    KoFloatInVec CalculateRPMFromAngularVelocity(const KoFloatInVec& angVel) const;
    // The speed clamped to the curve; passing its top starts a limiter cut.
    void SetRPM(const KoFloatInVec& rpm);
    // The wheel speed ceiling of the gear, every boost included.
    KoFloatInVec GetMaxAngularVelocityForCurrentGear() const;
    // One gear down (negative), up (positive) or none.
    void ChangeGear(int32_t direction);
    // The curve again, after a tuning change.
    void ResetTorqueCurve();

    void ResetForRace();
    void ResetBoostMode();
    void ResetMiniBoost();

    // Start-line control.
    void ControlsDisabled();
    void EnableEngineRevving();
    void RaceStarted();
    void PreventStallAndSuperStart();

    void LaunchDash(const KoFloatInVec& extraTime, bool playIntoBoostAnim);
    // False while the zipper that launched the last one is still touched.
    bool LaunchZipperDash();
    void LaunchSuperDash();
    void LaunchRevengeBoost(const KoFloatInVec& length, const KoFloatInVec& torqueMul, const KoFloatInVec& maxSpeedMul);
    // Evaluates the charges once per step: true when a mini-boost fired.
    bool UpdateMiniBoost(bool stillCharging, bool onGround);
    void SetMiniBoostScore(Miniboost_t kind, const KoFloatInVec& score);

    bool IsJoltBoosting() const;
    bool IsMiniJoltBoosting() const;
    KoFloatInVec GetMiniBoostTimeRemaining() const;
    // The engine speed scaled to the sound model's range, at least 1000.
    KoFloatInVec GetRpmForAudio() const;
    void SetPickupScore(uint32_t count);

    // A dash, zipper dash or super dash runs.
    bool IsDashing() const { return m_bDashActive || m_bZipperDashActive || m_bSuperDashActive; }
    // The drive reaches the wheels.
    bool IsDriveEngaged() const
    {
        return m_eEngineStatus == e_ENGINE_RUNNING && !(m_fClutchTimer > 0.0f) && m_fClutch < kEngaged &&
               !m_bClutchLockOn;
    }
    uint32_t GetNumGears() const;

    KoFloatInVec m_fBoostTimeRemaining{0.0f};
    const EngineParams* m_pEngineParams;
    uint32_t m_uCurrentGear = 1; // 0 reverse, 1 .. GetNumGears() forward
    KoFloatInVec m_fClutchTimer{0.0f};
    KoFloatInVec m_fClutch{0.0f};
    bool m_bClutchLockOn = false; // start line: the clutch is held down
    KoFloatInVec m_fAccel{0.0f};
    KoFloatInVec m_fLimiterTimer{0.0f};
    uint32_t m_uGearType = 0; // 0: automatic, the only gearbox there is
    KoFloatInVec m_fWheelAngVel{0.0f};
    KoFloatInVec m_fStickGearTimer{0.0f};
    KoFloatInVec m_fLastRPM{0.0f};
    bool m_bAutoReverse = false;
    eEngineStatus m_eEngineStatus = e_ENGINE_OFF;
    KoFloatInVec m_fEngineTimer{0.0f};
    BKTCarTorqueCurve m_torqueCurve;
    KoFloatInVec m_fCurrRpm{0.0f};
    bool m_bStallActive = false;
    KoFloatInVec m_fStallTimer{0.0f};
    uint32_t m_uLastTriedToLaunchZipperDash = 0;
    uint32_t m_uBoostStartedLogicFrame = 0;
    bool m_bCheckForSuperStart = false;
    bool m_bPlayIntoBoostAnim = false;
    bool m_bDashActive = false;
    uint32_t m_DashActiveSecondaryCount = 0; // dashes launched over a running boost
    bool m_bZipperDashActive = false;
    bool m_bInZipperDash = false;
    bool m_bSuperDashActive = false;
    bool m_bRevengeDashActive = false;
    bool m_bSuperStartActive = false; // the running mini-boost came from a super start
    bool m_bMiniBoostActive = false;
    KoFloatInVec m_fExtraDashTime{0.0f};
    KoFloatInVec m_fZipperDashTimer{0.0f};
    KoFloatInVec m_fSuperDashTimer{0.0f};
    KoFloatInVec m_fCurrentBoostTimer{0.0f};
    KoFloatInVec m_fCurrentBoostDuration{0.0f};
    KoFloatInVec m_fCountdownBoostChargeTime{0.0f};
    KoFloatInVec m_fInitialJoltLengthMultiplier{1.0f};
    eBoostButtonState m_eBoostButtonState = kBOOST_BUTTON_RELEASED;
    KoFloatInVec m_fPostBoostDelay{0.0f};
    KoFloatInVec m_fRevengeDashTimer{0.0f};
    KoFloatInVec m_fRevengeBoost_Len{0.0f};
    KoFloatInVec m_fRevengeBoost_TorqueMul{0.0f};
    KoFloatInVec m_fRevengeBoost_MaxSpeedMul{0.0f};
    KoFloatInVec m_afOldMiniBoostScore[kNumMiniBoostKinds] = {};
    KoFloatInVec m_afMiniBoostScore[kNumMiniBoostKinds] = {}; // a score's whole part is the level it gives
    KoFloatInVec m_afTotalMiniBoostScore{0.0f};
    KoFloatInVec m_fMiniBoostTime{0.0f};
    KoFloatInVec m_fMiniBoostFactor{0.0f}; // in thirds of a level
    KoFloatInVec m_fMiniBoostTimeRemaining{0.0f};
    int32_t m_iMiniBoostLevel = 0;
    int32_t m_iCurrentMiniBoostLevel = 0;
    int32_t m_iPreviousMiniBoostLevel = 0;
    KoFloatInVec m_fCatchupScore{0.0f};
    KoFloatInVec m_fPickupScore{0.0f};
    KoFloatInVec m_fPickupFactor{0.0f};
    bool m_bReversing = false; // reverse was engaged since the last reset
    KoFloatInVec m_fExtra_MaxSpeedMul{1.0f};
    uint32_t m_uDebugOptimalGear = 0;
    Vehicle* m_pVehicle;

private:
    uint32_t GetNumTorqueCurveEntries() const;
    // The start values every reset shares with construction.
    void ResetDriveState();
    // The gear the box would choose now, or kStayInGear.
    uint32_t ChooseGear() const;
    void ApplyGearDecision(uint32_t gear, const KoFloatInVec& dt);
    void ShiftTo(uint32_t gear);
    void UpdateSuperStartCharge();
    KoFloatInVec UpdateBoostTorque();
    KoFloatInVec UpdateMiniBoostTorque();
    // The super-start verdict once the countdown is over: whether its
    // charge is released as a mini-boost.
    bool SuperStartVerdict();
    void LaunchMiniBoost(uint32_t kind);
    bool AnyBoostRunning() const { return IsDashing() || m_bMiniBoostActive; }
};
