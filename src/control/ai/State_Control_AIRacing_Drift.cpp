/*
 * Decides when the driver drifts and carries the drift through. Markers on the waypoint behind the
 * racer start or cancel a drift: UpdateDrift reads them, InitateDrift checks whether a drift is
 * allowed and sets the mode, direction and timer, and UpdateControlMode moves the mode on and
 * writes the pedals. The three share m_eControlMode, m_eDriftDirection and m_fDriftTimer, whose
 * meaning changes with the mode. UpdateDrift has to run before UpdateControlMode in an update for
 * a new drift to begin at once.
 */
#include "control/ai/AIProfiles.h"
#include "control/ControlGameServices.h"
#include "control/ai/State_Control_AIRacing.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::NavTrackMarker;

// An AI this far ahead of the leading human leaves its drifts out.
constexpr float kNoDriftLeadOverHuman = 1000.0f;
// After a decision at a marker no marker is looked at for this long.
constexpr float kDriftDecisionPause = 1.0f;
constexpr float kDriftStartTime = 0.1f;
constexpr float kDriftFullLockTime = 0.05f;
constexpr float kWaitForSteeringTime = 1.0f;
constexpr float kSteeringIntoTurn = 0.1f;
// Accelerator held through the first part of a drift.
constexpr float kHoldAcceleratorTime = 0.2f;
// A drift the vehicle has not taken after this long is given up.
constexpr float kHoldWithoutDriftTime = 1.0f;
constexpr float kFullAccelerator = 0.99f;

bool VehicleDrifts(const Racer& racer)
{
    // A racer without a vehicle counts as not drifting, so the modes that wait for a slide to end
    // do not hang on it.
    return racer.m_pVehicle != nullptr && racer.m_pVehicle->m_eDriftState != kNoDrift;
}

constexpr uint32_t kDriftEventColour = 0xFF007FFFu;
constexpr float kDriftEventLifetime = 5.0f;

// Whether the from-waypoint of the tracker's current link holds a marker of `type`.
bool AtMarker(const NavRacingLineTracker& tracker, uint32_t type)
{
    const Viff::NavData::NavWaypoint* from = State_Control_AIRacing::FromWaypoint(tracker);
    if (from == nullptr)
        return false;
    for (uint32_t i = 0; i < from->m_uiTrackMarkers; ++i) {
        const NavTrackMarker* marker = from->m_apTrackMarkers.get()[i].get();
        if (marker != nullptr && marker->m_eType == type)
            return true;
    }
    return false;
}

} // namespace

const Viff::NavData::NavWaypoint* State_Control_AIRacing::FromWaypoint(const NavRacingLineTracker& tracker)
{
    const Viff::NavData::NavWaypointLink* link = tracker.m_locationCurrent.m_pLink;
    return link != nullptr ? link->m_pFrom.get() : nullptr;
}

void State_Control_AIRacing::AddDriftEvent(const char* text) const
{
    AddEvent(text, kDriftEventColour, kDriftEventLifetime);
}

State_Control_AIRacing::eTurnType State_Control_AIRacing::CurrentTurn() const
{
    const Viff::NavData::NavRacingLineSeg* seg = m_pRacingLineTracker->GetCurrentSeg();
    // The cast relies on the track data numbering its turns as eTurnType does: 0 left, 1 right, 2
    // straight.
    return seg != nullptr ? static_cast<eTurnType>(seg->m_eTurnType) : STRAIGHT;
}

bool State_Control_AIRacing::TurnOpposesDrift() const
{
    const eTurnType turn = CurrentTurn();
    // A straight opposes neither direction; the hold mode tests for it separately.
    return (turn == LEFT && m_eDriftDirection == RIGHT) || (turn == RIGHT && m_eDriftDirection == LEFT);
}

void State_Control_AIRacing::UpdateDrift()
{
    const NavRacingLineTracker& tracker = *m_pRacingLineTracker;
    const bool driftUnderWay = m_eControlMode == DRIFTING_START || m_eControlMode == DRIFTING_WAIT_FOR_STEERING ||
                               m_eControlMode == DRIFTING_HOLD || m_eControlMode == DRIFTING_RESTART;
    // Comes before the decision pause below, so a cancel marker works even within a second of the
    // marker that started the drift.
    if (driftUnderWay && AtMarker(tracker, NavTrackMarker::DRIFT_CANCEL)) {
        m_eControlMode = DRIFTING_CANCEL;
        AddDriftEvent("UpdateDrift() - CANCEL");
        return;
    }
    if (m_fNoDriftCheckTimeout > 0.0f) {
        m_fNoDriftCheckTimeout -= GameTime::ms_fLastFrameTime;
        return;
    }
    if (Viff::NavData::Navigation::s_pNavigation == nullptr || !tracker.IsOnTrack() ||
        !AtMarker(tracker, NavTrackMarker::DRIFT))
        return;
    // Then the race's lead person, a search of every racer: only at a marker.
    ControlGameServices& services = ControlGameServices::Get();
    // A racer that is itself the lead human skips the distance test.
    if (Racer* human = services.GetLead(kControlType_Human, nullptr); human != nullptr && human != m_pRacer) {
        const float lead = services.GetCurrentTrackDistance(m_pRacer->m_uRacerID) -
                           services.GetCurrentTrackDistance(human->m_uRacerID);
        // Returns without starting the pause, so the lead is measured again on the next step at
        // the marker.
        if (lead > kNoDriftLeadOverHuman)
            return;
    }
    // One decision each time a marker is passed.
    if (Rand(0.0f, 1.0f) > Handling().m_fDriftIgnoreChance)
        InitateDrift();
    else
        AddDriftEvent("UpdateDrift() - Failed - Random chance");
    // Set whether the drift began, was refused or lost the draw. Without it the draw would repeat
    // on every step spent on the same link. An ignore chance of 0.3 lets about 70 in 100 decisions
    // through to InitateDrift.
    m_fNoDriftCheckTimeout = kDriftDecisionPause;
}

void State_Control_AIRacing::InitateDrift()
{
    if (m_pRacer->GetCatchupScore().v > Behaviour().m_fMaxCatchup) {
        AddDriftEvent("InitateDrift() - Refused, doing catchup!");
        return;
    }
    if (!Behaviour().m_bCanUseDrift) {
        AddDriftEvent("InitateDrift() - Cannot drift!");
        return;
    }
    if (m_pRacer->m_fSpeedMPH.v < Handling().m_fDriftMinSpeedMPH) {
        AddDriftEvent("InitateDrift() - Too slow");
        return;
    }
    const eTurnType turn = CurrentTurn();
    if (m_eControlMode == DRIFTING_HOLD || m_eControlMode == DRIFTING_CANCEL) {
        // The racer is already set for this turn, so the running hold or cancel is left to finish.
        if (turn == m_eDriftDirection)
            return;
        // The old slide has to be let go before one the other way can start, hence a mode of its
        // own.
        m_eControlMode = DRIFTING_RESTART;
        AddDriftEvent("HOLD / CANCEL --> DRIFTING_RESTART");
    } else if (m_eControlMode == NORMAL) {
        m_eControlMode = DRIFTING_START;
        AddDriftEvent("NORMAL --> DRIFTING_START");
    } else {
        AddDriftEvent("InitateDrift() - Failed - In some other state");
        return;
    }
    // The direction can be STRAIGHT when the marker lies on a straight segment. No steering
    // matches it, so such a drift waits out its second in DRIFTING_WAIT_FOR_STEERING and is
    // cancelled.
    m_eDriftDirection = turn;
    m_fDriftTimer = kDriftStartTime;
    m_fDriftClampSteeringTimeout = kDriftFullLockTime;
}

// Writes over the pedals that UpdateSpeed left in the record; where a branch sets none, those
// stand. A mode chosen here takes effect on the next update, because the switch has already picked
// its case.
void State_Control_AIRacing::UpdateControlMode()
{
    const float dt = GameTime::ms_fLastFrameTime;
    ControlData& record = *m_pControlData;
    switch (m_eControlMode) {
    case NORMAL:
        // The AI does not keep drifts it did not ask for.
        if (VehicleDrifts(*m_pRacer))
            m_eControlMode = DRIFTING_CANCEL;
        break;
    case DRIFTING_START:
        m_fDriftTimer -= dt;
        // The racer's own accelerator must have reached the record's full value, not just been
        // asked for, so this mode can last longer than the 0.1 s timer.
        if (m_fDriftTimer <= 0.0f && m_pRacer->m_fAccelerator.v > kFullAccelerator) {
            m_eControlMode = DRIFTING_WAIT_FOR_STEERING;
            m_fDriftTimer = kWaitForSteeringTime;
            m_fDriftHeldForTime = 0.0f;
        } else if (TurnOpposesDrift()) {
            m_eControlMode = DRIFTING_CANCEL;
        } else {
            record.SetAccelerator(1.0f);
            record.SetBrake(0.0f);
        }
        break;
    case DRIFTING_WAIT_FOR_STEERING: {
        record.SetAccelerator(1.0f);
        record.SetBrake(0.0f);
        const float steering = m_pRacer->m_fSteering.v;
        // Positive steering is to the left: 0.2 starts the hold for a left drift, -0.2 for a right
        // one, and 0.05 for neither.
        if ((steering > kSteeringIntoTurn && m_eDriftDirection == LEFT) ||
            (steering < -kSteeringIntoTurn && m_eDriftDirection == RIGHT)) {
            m_eControlMode = DRIFTING_HOLD;
            m_fDriftHeldForTime = 0.0f;
            // From here the timer is the length of the drift, no longer the limit on waiting for
            // the steering.
            m_fDriftTimer = Rand(Handling().m_fDriftTimeMin, Handling().m_fDriftTimeMax);
        } else if ((m_fDriftTimer -= dt) <= 0.0f) {
            m_eControlMode = DRIFTING_CANCEL;
        }
        break;
    }
    case DRIFTING_HOLD: {
        m_fDriftHeldForTime += dt;
        m_fDriftTimer -= dt;
        if (m_fDriftTimer <= 0.0f)
            m_eControlMode = DRIFTING_CANCEL;
        // Written even on the step that has just chosen DRIFTING_CANCEL; the brake is let go on
        // the update after.
        record.SetBrake(1.0f);
        if (m_fDriftHeldForTime < kHoldAcceleratorTime)
            record.SetAccelerator(1.0f);
        const DriftState_t drifting = m_pRacer->m_eDriftState;
        // Only the test for a missing slide has a second's grace, since the vehicle needs time to
        // break away. Low speed, leaving the ground, a straight, an opposing turn or a slide to
        // the wrong side ends the hold at once.
        if ((m_fDriftHeldForTime > kHoldWithoutDriftTime && !VehicleDrifts(*m_pRacer)) ||
            m_pRacer->m_fSpeedMPH.v < Handling().m_fDriftAbortSpeedMPH || m_pRacer->IsAirborne() ||
            CurrentTurn() == STRAIGHT || TurnOpposesDrift() ||
            (m_eDriftDirection == RIGHT && drifting == kDriftingLeft) ||
            (m_eDriftDirection == LEFT && drifting == kDriftingRight))
            m_eControlMode = DRIFTING_CANCEL;
        break;
    }
    case DRIFTING_CANCEL:
        // The drift input goes at once; the mode waits for the slide to end.
        record.SetBrake(0.0f);
        if (!VehicleDrifts(*m_pRacer))
            m_eControlMode = NORMAL;
        break;
    case DRIFTING_RESTART:
        record.SetBrake(0.0f);
        m_fDriftTimer -= dt;
        // Goes on as soon as the old slide ends, or after 0.1 s even if it has not, and gives the
        // start mode a fresh timer. The new direction was already stored by InitateDrift.
        if (m_fDriftTimer <= 0.0f || !VehicleDrifts(*m_pRacer)) {
            m_eControlMode = DRIFTING_START;
            m_fDriftTimer = kDriftStartTime;
        } else if (m_pRacer->m_fSpeedMPH.v < Handling().m_fDriftAbortSpeedMPH) {
            m_eControlMode = DRIFTING_CANCEL;
        }
        break;
    }
}
