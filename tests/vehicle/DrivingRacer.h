/*
 * Lets tests drive a real Vehicle with no full race around it. A test fills in the control record,
 * Drive turns it into pedals and steering and updates the vehicle, and once physics has moved the
 * body DoPhysicsCompleteUpdate works out speed, drift and track position for the next step. Start
 * or StartFacing must come before the first Drive, because the per-step work goes through
 * m_pVehicle. Many of the other overrides are fixed answers describing a race with this one racer
 * in it.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/body/SurfaceType.h"
#include "framework/GameTime.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"

// A racer as far as its vehicle needs one to drive on a track: a box body
// in the collision world, its controller's output record written by the
// test, a racing-line tracker, and the racer's own per-step work around the
// vehicle (pedals and steering in, and after physics the drift mirror, the
// kinematics and the vehicle's post-physics step). It counts its contacts
// with walls. Make it with new (bodies are reached by arena address).
class DrivingRacer : public RacerBody {
public:
    // The body's box: half extents, from the axles' height up.
    static constexpr float kHalfWidth = 0.5f;
    static constexpr float kHalfHeight = 0.15f;
    static constexpr float kHalfLength = 0.9f;

    explicit DrivingRacer(RacerSetup* setup) : m_object(Hash("kart"))
    {
        m_pSetupObject = setup;
        m_eState = kRacer_Active;
        m_CurrentControlsState = kControls_Race;
        SetFlag(kAutoMove, false); // the vehicle moves the racer
        SetFlag(kAllowFallUnderGravity, false);
        SetFlag(kAtRest, false);
        // Set before the collision object is made, since that object is constructed from this
        // record.
        m_object.m_uPhysObjectType = 0x2; // a racer
        auto* o = new EmCollisionObject(&m_object);
        // Half extents give a box 1.0 wide, 0.3 high and 1.8 long.
        o->SetShape(new EmCollShapeBox(KoVector3(kHalfWidth, kHalfHeight, kHalfLength)));
        FinaliseEmCollisionObjectSetup(o, KoMatrix44Constants::g_IDENTITY, setup->m_fMass, 1.0f);
        SetIsActive(true);
    }
    ~DrivingRacer() override
    {
        // The vehicle was given a pointer to this racer, so it goes first, while the racer is
        // still whole.
        delete m_pVehicle;
        CleanUpCollidableBody(false);
    }

    // Places the racer and makes its vehicle there.
    void Start(const KoVector3& position, const KoQuaternion& rotation, Viff::NavData::NavRacingLine* line)
    {
        // Nothing in Start writes m_vPosition itself, so the vehicle's constructor has to place
        // the racer before the tracker reads that position below.
        m_pVehicle = new Vehicle(position, rotation, nullptr, this);
        m_pVehicle->m_pControlData = &control;
        m_pVehicle->m_pCarEngine->StartEngine(true);
        m_pVehicle->Audio_SetEngineActivation();
        // The line is fixed before the first position update, so that update is already measured
        // against it.
        tracker.SetFixedRacingLine(line);
        tracker.UpdatePosition(m_vPosition);
        // Brings the collision objects to the starting place before the first physics step.
        UpdateAllEmCollisionObjectWorldTransform();
    }

    // Placed at `position` facing `dir` with `up` up.
    void StartFacing(const KoVector3& position, const KoVector3& dir, const KoVector3& up,
                     Viff::NavData::NavRacingLine* line)
    {
        KoQuaternion rotation;
        // The rows are the body's X, Y and Z axes. With up (0,1,0) and dir (0,0,1) the cross
        // product is (1,0,0), giving the identity. Both vectors must be unit length and at right
        // angles, or the matrix is no rotation.
        rotation.SetTo(KoMatrix33(up.CrossProduct(dir), up, dir));
        Start(position, rotation, line);
    }

    // The racer's logic step: the pedals and steering the controller gives,
    // then the vehicle.
    void Drive()
    {
        // Pedals and steering are copied before the vehicle's update, so it acts on this step's
        // input and not the last one's.
        StartLogic();
        m_fAccelerator = control.GetAcceleratorFloat();
        m_fBrake = control.GetBrakeFloat();
        m_fSteering = -control.GetLeftRightFloat(); // positive to the left
        m_pVehicle->Update();
        EndLogic();
    }

    // --- RacerBody -----------------------------------------------------------
    void Setup(bool) override {}
    void UpdateLogicWhenVisible() override {}
    // Also runs Drive, so a caller that updates the racer this way must not call Drive too, or the
    // vehicle would advance twice in one step.
    void UpdateLogicAlways() override { Drive(); }
    uint32_t CollisionDetected(EmCollisionObject*, EmCollisionObject*, const KoVector3&, const KoVector3&,
                               EmCollisionResult& result) override
    {
        // Counts contact points, not collisions: one result with three points on a wall adds 3,
        // and leaning on the wall adds more with every report. Points without a triangle, or whose
        // surface is not found, are left out.
        for (uint32_t i = 0; i < result.m_uValidPoints; ++i) {
            const EmCollShapeTriangle* triangle = result.m_points[i].m_pTri;
            const SurfaceType* surface =
                triangle != nullptr ? LookupSurface(static_cast<uint32_t>(triangle->GetSurfaceType())) : nullptr;
            if (surface != nullptr && !surface->bDrivable)
                ++wallContacts;
        }
        return 0;
    }
    void CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject*, bool, const KoVector3&, const KoVector3&,
                                    EmCollisionResult&) override
    {
    }
    // After physics, as the racer does it.
    void DoPhysicsCompleteUpdate(uint32_t, const int32_t*) override
    {
        Vehicle& v = *m_pVehicle;
        const VehicleParams& p = *v.m_pVehicleParams;
        if (v.m_eDriftState == kNoDrift) {
            m_eDriftState = kNoDrift;
            m_fDriftAmount = 0.0f;
        } else {
            // An angle of exactly 0 during a drift counts as right.
            m_eDriftState = v.m_fDriftAngle > 0.0f ? kDriftingLeft : kDriftingRight;
            // The drift amount reaches 1 at three quarters of the usable angle. With a limit of
            // 1.0 and an inner adjust of 0.2, full is 0.6, so an angle of 0.3 gives 0.5 and
            // anything past 0.6 stays at 1. The limit must be above the inner adjust.
            const float full = ((p.fDriftAngleLimit - p.fDriftAngleInnerAdjust) * 0.75f).v;
            m_fDriftAmount = std::fmin(1.0f, std::fabs(v.m_fDriftAngle.v) / full);
        }
        const float dt = GameTime::ms_fLogicTime.v;
        // From here on the motion is in metres per step, not per second: 20 m/s with a step of
        // 0.02 s is 0.4.
        const KoVector3 s = m_vLinearVelocity * dt;
        // Refreshed first, so that the up axis read next belongs to the pose physics has just
        // left.
        v.CalcCoreTransforms();
        const KoVector3 up = v.m_mTravelTransform.GetRowY().AsKoVector3();
        // Takes out the part along up, so falling or bouncing does not count as speed: a step of
        // (0, 0.1, 0.4) with up (0,1,0) leaves (0, 0, 0.4).
        m_vTravelVelocity = s - up * s.DotProduct(up);
        m_fSpeed = m_vTravelVelocity.GetLength();
        // A length has no sign, so moving against the travel direction is marked by making the
        // speed negative.
        if (m_vTravelVelocity.DotProduct(m_vTravelDirection) < 0.0f)
            m_fSpeed = -m_fSpeed;
        // Back to metres per second, then to miles per hour: 0.4 / 0.02 * 2.2369 is about 44.7.
        m_fSpeedMPH = m_fSpeed / dt * 2.2369f;
        // The change in displacement since the last step, vertical part included. The first step
        // compares with zero, so it shows the whole movement.
        m_vAcceleration = s - m_vOldStep;
        m_vOldStep = s;
        m_pVehicle->CalcTransformsForModels(m_vPositionForModels, m_qRotationForModels);
        // Runs down in seconds and stops at 0, which is when UseCollisionHelper turns false.
        m_fCollisionTimer = std::fmax(0.0f, (m_fCollisionTimer - dt).v);
        // Moved before the vehicle's post-physics step, so a tracker query made there sees the new
        // position.
        tracker.UpdatePosition(m_vPosition);
        m_pVehicle->PostPhysicsUpdate();
    }

    void CalculateTravelDirection() override { m_vTravelDirection = m_pVehicle->CalculateWheelForceDirection(); }
    bool IsOnStickyTrack() const override { return false; }
    bool UseCollisionHelper() const override { return m_fCollisionTimer > 0.0f; }
    bool IsReversing() const override { return false; }
    bool GetIsJoltBoosting() const override { return m_pVehicle->m_pCarEngine->IsJoltBoosting(); }
    bool GetIsMiniBoosting() const override { return m_pVehicle->m_pCarEngine->m_bMiniBoostActive; }
    uint32_t GetBoostingSecondaryCount() const override { return 0; }
    bool GetIsRevengeVehicleTrailEnabled() const override { return false; }
    float EstimateTimeToLanding() override
    {
        const float dt = GameTime::ms_fLogicTime.v;
        // The tracker is given per-second units. The velocity is divided by the step time, while
        // gravity, held per step squared, is multiplied by 50 squared, so the two agree only at 50
        // logic steps a second.
        return tracker.EstimateTimeToLanding(m_vTravelVelocity / dt, m_vMyGravity * 2500.0f);
    }
    void SetIsLanding(bool) override {}
    void InjectAverageVelocityValue(float) override {}
    void RequestReaction(uint32_t, RacerBody*, float) override {}
    BKTDynamicObject* GetVehicleModel() override { return nullptr; }
    bool IsSuspensionAvailableForModels() const override { return true; }
    // Keeps just the text, in the order logged, so a test can compare the whole sequence.
    void AddHistoryEvent(const char* text, const KoVector3&, uint32_t, float) override { history.push_back(text); }
    ControlType_t GetControlType() const override { return human ? kControlType_Human : kControlType_Ai; }
    bool IsControlType_Human() const override { return human; }
    StateID GetControlStateID() const override { return STATE_Control_AIRacing; }
    bool IsMotionControlled() const override { return false; }
    bool IsSteeringWheel() const override { return false; }
    bool IsAllowedToHaveRevenge() const override { return false; }
    NavRacingLineTracker* GetRacingLineTracker() override { return &tracker; }
    bool GetLockOnWarningDistance(float&) const override { return false; }
    eRevengeMode_t GetRevengeMode() const override { return kRevengeIdle; }
    int32_t GetViewNumber() const override { return 0; }
    uint32_t GetNumViews() const override { return 1; }
    uint32_t GetNumPlayers() const override { return 1; }
    bool IsRacing() const override { return true; }
    bool IsFinished() const override { return false; }
    int32_t GetGameType() const override { return 1; }
    uint32_t GetNumActiveRacers() const override { return 1; }
    uint32_t GetRacePosition() const override { return 0; }
    float GetCurrentTrackDistance() const override { return tracker.GetTrackDist(); }
    // The racer is its own leader, so its gap to the leader is always zero.
    float GetLeaderTrackDistance() const override { return tracker.GetTrackDist(); }
    // Close to the largest float, so no other racer ever seems near enough to hear.
    float GetNearestAudibleRacerDistanceSquared(float) const override { return 3.4e38f; }
    void HighSpeedStartAchieved() override {}
    bool IsInOnlineMatch() const override { return false; }
    void SetNetDrifting(bool drifting) override { m_bNetDrifting = drifting; }
    bool IsDebugMenuShown() const override { return false; }

    // The vehicle holds this record's address from Start on, so tests write into it in place
    // before each Drive.
    ControlData control;
    NavRacingLineTracker tracker;
    // Runs over the racer's whole life and is not reset between steps.
    int wallContacts = 0;
    std::vector<std::string> history; // texts of the history events
    bool human = false;               // a computer driver unless set before Start

private:
    // The collision object is built on this record's address. The destructor's body cleans up the
    // collidable body before members such as this one are destroyed.
    EmCollisionObjSetup m_object;
    // Displacement of the previous step, in metres.
    KoVector3 m_vOldStep{0.0f, 0.0f, 0.0f};
};
