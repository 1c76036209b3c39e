#pragma once

#include <cstdint>

#include "control/ai/AIGadgetType.h"
#include "control/avoidance/NavObjectCluster.h"
#include "control/states/State_Control_Base.h"
#include "foundation/maths/KoVector3.h"
#include "track/nav/NavData.h"

struct AIProfile_Aggression;
struct AIProfile_Behaviour;
struct AIProfile_General;
struct AIProfile_Handling;

// The computer driver. Each logic step it reads its racer, racing-line
// tracker and AI profiles and writes the controller's output record:
// steering towards a point ahead on its planned route, accelerator and brake
// from the racing line's target speeds, and the catch-up that keeps it near
// its reference racer. It owns the obstacle cluster that plans the route.
//
// The driver is a fixed pipeline of virtual steps; every AI variant and
// mission state derives from it and replaces single steps, which keep their
// place in the pipeline. The driver drifts where the track marks it, uses
// its gadgets and stunts, rams a racer to pass a ticking bomb on, and takes
// a junction's branch only when it holds what the branch needs. At its
// decisions it leaves events in the racer's history for the developer.
class State_Control_AIRacing : public State_Control_Base {
public:
    enum eControlMode : uint32_t {
        NORMAL = 0,
        DRIFTING_START = 1,
        DRIFTING_WAIT_FOR_STEERING = 2,
        DRIFTING_HOLD = 3,
        DRIFTING_CANCEL = 4,
        DRIFTING_RESTART = 5,
    };
    enum eTurnType : uint32_t { LEFT = 0, RIGHT = 1, STRAIGHT = 2 };

    // The AI's debug channel.
    static constexpr uint32_t kDebugChannel = 0x80000u;
    // Clamp of the random lateral offset from the racing line, metres.
    static constexpr float kMaxRacingLineOffset = 8.0f;
    // How far the tracker searches for the racer's line, metres.
    static constexpr float kOffsetSearchDist = 100.0f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnRenderDebug() override;
    void OnExit() override;
    void OnReturn() override;
    void OnGosub() override;

    // True when it pushed a recovery state (off track, wrong way).
    virtual bool UpdateBadPositionChecks();
    // Crash timer, bad-position checks, racing line, lateral offset, the
    // staggered re-plan of the route and the steering target.
    virtual void UpdateBehaviour();
    // Picks another safe racing line every so often.
    virtual void UpdateRacingLine();
    // The point ahead on the route (on the racing line in the air).
    virtual void UpdateSteeringTarget();
    // Steering towards GetSteeringTarget(); up/down 0.
    virtual void UpdateSteering();
    // Carrying the ticking bomb: steers into a racer close by to pass it on.
    virtual void UpdateRamming();
    // Accelerator and brake; the start-of-race overrides.
    virtual void UpdateSpeed();
    // Ends drifts at cancel markers and offers one at each drift marker.
    virtual void UpdateDrift();
    // When and which way to use the held gadget, dumping one held too long,
    // the cease-fire shared by all AI racers, and stunts in the air.
    virtual void UpdateGadgets();
    // The drift mode machine: holds the drift input (the brake) with the
    // accelerator and ends the drift when its conditions fail.
    virtual void UpdateControlMode();
    // At a junction that needs a boost or a weapon: fires what it holds, or
    // takes another racing line when it holds nothing that will do.
    virtual void UpdateConditionalJunctions();
    // The start of the race: accelerator delay, flat-out and straight-ahead
    // periods (the grid states call it when the lights go).
    virtual void SetStartingControlOverrides();
    // Positive accelerates, negative slows down, 0 coasts; 100 is flat out.
    virtual float ChooseAccelerationRate();
    virtual KoVector3 GetSteeringTarget() { return m_vSteerTarget; }
    // Starts or restarts a drift towards the current segment's turn, or
    // refuses (variants that never drift refuse always).
    virtual void InitateDrift();

    // Catch-up towards the reference racer the behaviour names; holds the
    // throttle back when ahead of the aim point.
    void UpdateSpeed_Behaviour();

    KoVector3 m_vSteerTarget{0.0f, 0.0f, 0.0f};
    float m_fSteerTargetDist = 0.0f;
    float m_fThrottle = 1.0f;
    float m_fTargetSpeedScaler = 1.0f;
    float m_fRacingLineOffsetTarget = 0.0f;
    float m_fRacingLineOffsetTimeout = 0.0f;
    float m_fRacingLineOffset = 0.0f;
    float m_fRacingLineOffsetDontClampTimeout = 0.0f;
    float m_fChangeRacingLineTimeout = 0.0f;
    float m_fDezoZerTimeout = 0.0f;
    float m_fNoSteeringTimeout = 0.0f;
    eControlMode m_eControlMode = NORMAL;
    float m_fDriftTimer = 0.0f;
    float m_fDriftHeldForTime = 0.0f;
    float m_fNoDriftCheckTimeout = 0.0f;
    float m_fDriftAbortTimer = 0.0f;
    float m_fDriftClampSteeringTimeout = 0.0f;
    eTurnType m_eDriftDirection = STRAIGHT;
    float m_fGadgetTimeout = 0.0f;
    float m_fGadgetHeldTime = 0.0f;
    bool m_bForceGadgetToFire = false;
    float m_fGadgetHoldButton = 0.0f;
    float m_fTimeSinceLastCrash = 0.0f;
    float m_fRocketManualAbortTimeout = 0.0f;
    int32_t m_iRocketManualRacersRequired = 0;
    float m_fRocketManualLowerReqTimeout = 0.0f;
    bool m_bPassBombHaveBomb = false;
    float m_fPassBombTimeout = 0.0f;
    float m_fStuntTimeout = 0.0f;
    float m_fAirborneTime = 0.0f;
    float m_fBeepHornTimeout = 0.0f;
    int32_t m_iBeeps = 0;
    bool m_bHornOn = false;
    float m_fBeepLength = 0.0f;
    float m_fBeepPauseLength = 0.0f;
    float m_fStartingAccelTimeout = 0.0f;
    NavObjectCluster m_NavObjectCluster;
    float m_fCachedTargetDist = 999.0f;
    float m_fCachedTargetDistTimeout = 0.0f;
    float m_fStats_DistanceToBasis = 0.0f;
    float m_fStats_DistanceToTarget = 0.0f;
    float m_fStats_DistanceToHuman = 0.0f;
    float m_fStats_TargetOffset = 0.0f;

    // The waypoint the tracker's current link starts from: where the
    // markers that the driver reacts to sit. Null off the track.
    static const Viff::NavData::NavWaypoint* FromWaypoint(const NavRacingLineTracker& tracker);

    // Developer switches.
    // Developer switches: crosses at each AI racer's steering target and at
    // the racer; the route planned every step; a forced catch-up.
    static inline bool ms_bDebugShowSteerTarget = false;
    static bool ms_bUpdateRouteEveryFrame;
    static bool ms_bForceCatchupTest;
    // The AI's shared cease-fire (the gadget step's).
    static float ms_fCeaseFireTimeout;
    static int32_t ms_iCeaseFireUpdateFrame;

protected:
    // The controller's profiles, read each time (the pack manager changes the
    // behaviour and aggression as the race goes). A profile the controller
    // lacks reads as all zeros.
    const AIProfile_General& General() const;
    const AIProfile_Behaviour& Behaviour() const;
    const AIProfile_Aggression& Aggression() const;
    const AIProfile_Handling& Handling() const;
    // a + r (b - a) with one draw r from the gameplay generator.
    static float Rand(float a, float b);

    // The racer's position, its world transform rebuilt first when dirty.
    KoVector3 RacerPosition() const;
    // The current segment's turn (straight without one), and whether it
    // turns against the drift's direction.
    eTurnType CurrentTurn() const;
    bool TurnOpposesDrift() const;
    // A decision left in the racer's history at its position.
    void AddEvent(const char* text, uint32_t colour, float lifetime) const;
    void AddDriftEvent(const char* text) const;
    void AddGadgetEvent(const char* text) const;
    // The race's leader; null when none is placed first.
    Racer* Leader() const;
    // Catch-up 0, sliding and drifting on, super steering off.
    void ResetAssists() const;
    // The behaviour step's parts: the time since the racer last spun,
    // flipped or was flattened; then the bad-position checks, the racing
    // line, the lateral offset, the route and the steering target. Chasing,
    // the offset swings from side to side at once and the route keeps the
    // pick-ups it was given.
    void UpdateCrashTimer();
    void FollowRacingLine(bool chasing);

private:
    // The gadget step's parts, each true when it acted (or, for the rocket
    // rules, when the rocket may go).
    bool TryStunt();
    bool TryDump(const AIGadgetType& gadget);
    bool MayLaunchManualRocket();
    bool ShouldDetonate();
    // The nearest racer in the aim set, ahead or behind (*behind says
    // which); false when none.
    bool FindTarget(const AIGadgetType::AimSet& set, bool* behind) const;
    void Fire(const AIGadgetType& gadget, bool behind);
    static void UpdateCeaseFire();
    void StartCeaseFire() const;
};
