#pragma once

#include <cstdint>

#include "collision/body/CollidableBody.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "framework/StateID.h"
#include "vehicle/ControlData.h"
#include "vehicle/VehicleTypes.h"

class BKTDynamicObject;
class NavRacingLineTracker;
class Vehicle;

// The racer as its vehicle sees it: the rigid body of kind kTypeRacer that
// the vehicle drives, the part of the racer's record the vehicle reads and
// writes, and every question the vehicle asks of the racer or, through it,
// of the layers above (controller, special move, cameras, race, history,
// achievements, online play). The racer derives from it and answers the
// operations; the vehicle reaches nothing above it any other way.
//
// The members keep the racer record's names and units: speeds in metres per
// logic step (m_fSpeedMPH in miles per hour, both negative backwards),
// pedals and steering as applied this step, timers in seconds counted down
// to 0. The racer owns its vehicle (m_pVehicle) and its controller; the
// vehicle holds the racer and the controller's output record, never owning
// either.
//
// Bodies are script objects reached by arena address: make them with new.
class RacerBody : public CollidableBody {
public:
    enum RacerState_t : uint32_t {
        kRacer_Idle = 0,
        kRacer_WaitingToPlay = 1,
        kRacer_Active = 2,
        kRacer_Restart = 3,
    };

    enum RacerControlsState_t : uint32_t {
        kControls_Disabled = 0,
        kControls_PreRace = 1,
        kControls_Countdown = 2,
        kControls_Race = 3,
        kControls_Pause = 4,
        kControls_Unpause = 5,
    };

    enum CollisionType_t : uint32_t {
        kNoCollision = 0,
        kGlance = 1,
        kShunt = 2,
        kSpin = 3,
        kFlipOut = 4,
        kFlatten = 5,
    };

    enum LargeCollState_t : uint32_t {
        kLargeCollUnknown = 0,
        kLargeCollSpinLeft = 1,
        kLargeCollSpinRight = 2,
        kLargeCollFlipOut = 3,
        kLargeCollFlatten = 4,
    };

    // Index and bit number in m_uStatusEffectFlag.
    enum StatusEffects_t : uint32_t {
        kStatusScreenFlip = 0,
        kStatusTornadoFlip = 1,
        kStatusRainbow = 2,
        kStatusTickingBomb = 3,
        kStatusItemSeal = 4,
        kStatusSprayScreen = 5,
        kStatusReversedControls = 6,
        kStatusValtorZarella = 7,
        kStatusHitByExplosion = 8,
        kStatusEffectsMax = 9,
    };

    // Trigger flag bits the vehicle tests (set from the track's zones).
    static constexpr uint32_t kTriggerSpaceWarp = 0x4;
    static constexpr uint32_t kTriggerSpecialJump = 0x40;

    // What the racer's animation graph is given for driving, quantised as
    // the graph keeps it: speed in metres per step (0 to 3 in 31 steps),
    // drift amount and steering (-1 to 1 in 31 steps; the steering is the
    // controller's left/right) and the drift side.
    struct AnimDrivingInputs {
        float speed = 0.0f;
        float drifting = 0.0f;
        float steering = 0.0f;
        DriftState_t driftState = kNoDrift;
    };

    RacerBody() : CollidableBody(kTypeRacer) {}

    const KoVector3& GetPositionForModels() const { return m_vPositionForModels; }
    const KoQuaternion& GetRotationForModels() const { return m_qRotationForModels; }

    // --- the racer's own answers ---------------------------------------------
    // The racer's own values quantised; a racer drawn through its animation
    // graph answers the graph's, so a race flies the same with or without
    // drawing.
    virtual AnimDrivingInputs GetAnimDrivingInputs() const;
    // Points m_vTravelDirection along the vehicle's wheel force direction.
    virtual void CalculateTravelDirection() = 0;
    virtual bool IsOnStickyTrack() const = 0;
    // Whether collision-recovery steering helps: only while the collision
    // timer runs.
    virtual bool UseCollisionHelper() const = 0;
    virtual bool IsReversing() const = 0;
    virtual bool GetIsJoltBoosting() const = 0;
    virtual bool GetIsMiniBoosting() const = 0;
    virtual uint32_t GetBoostingSecondaryCount() const = 0;
    virtual bool GetIsRevengeVehicleTrailEnabled() const = 0;
    // Seconds until the airborne racer lands (at most one estimate a frame).
    virtual float EstimateTimeToLanding() = 0;
    virtual void SetIsLanding(bool landing) = 0;
    // Writes a boost's jump into the racer's average-velocity history.
    virtual void InjectAverageVelocityValue(float v) = 0;
    // A reaction (by reason hash) against another racer or none, after
    // `delay` seconds; nothing for a racer without reactions.
    virtual void RequestReaction(uint32_t reasonHash, RacerBody* other, float delay) = 0;
    // The model and suspension the render component draws; null and true
    // for a racer not drawn.
    virtual BKTDynamicObject* GetVehicleModel() = 0;
    virtual bool IsSuspensionAvailableForModels() const = 0;
    // Appends an event to the racer's history log.
    virtual void AddHistoryEvent(const char* text, const KoVector3& position, uint32_t code, float value) = 0;

    // --- its controller -------------------------------------------------------
    // kControlType_None, STATE_Undefined, null and false without a controller.
    virtual ControlType_t GetControlType() const = 0;
    // Human or remote.
    virtual bool IsControlType_Human() const = 0;
    // The top state of the controller's state machine.
    virtual StateID GetControlStateID() const = 0;
    virtual bool IsMotionControlled() const = 0;
    virtual bool IsSteeringWheel() const = 0;
    virtual bool IsAllowedToHaveRevenge() const = 0;
    virtual NavRacingLineTracker* GetRacingLineTracker() = 0;
    // The distance of the first special-move marker on the controller's HUD
    // that has locked on to this racer; false when none has.
    virtual bool GetLockOnWarningDistance(float& distance) const = 0;

    // --- the special move -----------------------------------------------------
    virtual eRevengeMode_t GetRevengeMode() const = 0;

    // --- cameras --------------------------------------------------------------
    // The view that follows this racer, -1 for none.
    virtual int32_t GetViewNumber() const = 0;
    virtual uint32_t GetNumViews() const = 0;
    virtual uint32_t GetNumPlayers() const = 0;

    // --- the race -------------------------------------------------------------
    // The race flow is in its racing state.
    virtual bool IsRacing() const = 0;
    virtual bool IsFinished() const = 0;
    // The race handler's game type (3 missions), -1 outside a race.
    virtual int32_t GetGameType() const = 0;
    virtual uint32_t GetNumActiveRacers() const = 0;
    // Place in the race (0 leads) and track distances of this racer and of
    // the leader (this racer's own when no one leads).
    virtual uint32_t GetRacePosition() const = 0;
    virtual float GetCurrentTrackDistance() const = 0;
    virtual float GetLeaderTrackDistance() const = 0;
    // The smallest squared distance to another racer that is human or seen
    // in a view; the largest float when there is none. The search may stop
    // at such a racer within `enoughSq` of this one and answer its distance,
    // for a caller to whom any distance up to that bound is the same.
    virtual float GetNearestAudibleRacerDistanceSquared(float enoughSq) const = 0;

    // --- achievements and online play -------------------------------------------
    // A super start: the achievement and the miles tracker hear of it.
    virtual void HighSpeedStartAchieved() = 0;
    // An online match exists and is initialised.
    virtual bool IsInOnlineMatch() const = 0;
    virtual void SetNetDrifting(bool drifting) = 0;

    // --- developer tools ------------------------------------------------------
    // The debug menu is up: the statistics lines give way to it.
    virtual bool IsDebugMenuShown() const = 0;

    // Identity and race role.
    uint32_t m_uRacerID = 0;
    uint32_t m_uControllerNumber = 0xFFFFFFFFu; // none
    RacerState_t m_eState = kRacer_Idle;
    RacerControlsState_t m_CurrentControlsState = kControls_Disabled;
    bool m_bIsTraffic = false;
    bool m_bIsGhostCar = false;

    // Owned parts: the racer makes and deletes its vehicle.
    Vehicle* m_pVehicle = nullptr;

    // Drawing.
    bool m_bTrailsEnabled = true;
    KoVector3 m_vPositionForModels{0.0f, 0.0f, 0.0f};
    KoQuaternion m_qRotationForModels = KoQuaternionConstants::g_IDENTITY;

    // Motion.
    KoFloatInVec m_fSpeed{0.0f};
    KoFloatInVec m_fSpeedMPH{0.0f};
    KoFloatInVec m_fSteering{0.0f};
    KoFloatInVec m_fAccelerator{0.0f};
    KoFloatInVec m_fBrake{0.0f};
    KoFloatInVec m_fDriftAmount{0.0f};
    KoVector3 m_vAcceleration{0.0f, 0.0f, 0.0f};
    KoVector3 m_vTravelDirection{0.0f, 0.0f, 1.0f};
    KoVector3 m_vTravelVelocity{0.0f, 0.0f, 0.0f};
    DriftState_t m_eDriftState = kNoDrift;

    // Collisions.
    KoFloatInVec m_fCollisionTimer{0.0f};
    KoFloatInVec m_fSlowDownTimer{0.0f};
    KoFloatInVec m_fSlowDownSpeed{10.0f};
    CollisionType_t m_eCollisionType = kNoCollision;
    bool m_bLargeCollision = false;
    LargeCollState_t m_eLargeCollision = kLargeCollUnknown;
    float m_fShunterPushTimer = 0.0f;

    // Handling, track and surface.
    uint32_t m_uTrackEventFlag = 0;
    bool m_bOnLava = false;

    // Protection and status.
    uint32_t m_uInvulnerabilityFlags = 0;
    uint32_t m_uDisabledFlags = 0;
    uint32_t m_uStatusEffectFlag = 0;
    uint32_t m_uGadgetTypeHash = 0; // the gadget held, 0 for none

    // Stunts and wheelies.
    bool m_bIsInWheely = false;
    bool m_bIsInEndo = false;
    bool m_bIsInStunt = false;
    uint32_t m_uWheelieStuntCount = 0;

    // Online.
    bool m_bNetDrifting = false;

    // Rows of the vehicles' debug statistics: first row and rows used.
    static uint32_t m_uDebugStatsPos;
    static uint32_t m_uDebugNumStats;
};
