/*
 * Runs the computer driver as a state on its racer. Entering it fills the timers with random draws
 * from the controller's profiles and puts the racer in the AI pack; each update then runs a fixed
 * chain of steps that share the member fields and the controller's output record. The behaviour
 * step tests the position, eases the lateral offset towards a random target, refreshes the route
 * and ends with the steering target for the steps after it. Messages and bad positions push other
 * states on top, and the gosub and return hooks tidy up around them.
 */
#include "control/ai/State_Control_AIRacing.h"

#include <algorithm>
#include <cstdint>

#include "control/ai/AIGadgetType.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/AIProfileManager.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "racer/Racer.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

bool State_Control_AIRacing::ms_bUpdateRouteEveryFrame = false;
bool State_Control_AIRacing::ms_bForceCatchupTest = false;
float State_Control_AIRacing::ms_fCeaseFireTimeout = 0.0f;
int32_t State_Control_AIRacing::ms_iCeaseFireUpdateFrame = 0;

namespace {

// Across the racing-line corridor 0 is one edge and 1 the other; this far
// past an edge the racer is off the track.
constexpr float kOffTrackMargin = 0.1f;
// Travelling less along the road than this (cosine) is the wrong way.
constexpr float kWrongWayDot = 0.4f;
// Each step the offset moves this share of the way to its target.
constexpr float kOffsetSmoothing = 0.01f;

// The racer does not steer for pick-ups while it holds a gadget it can use.
bool IgnoresPickups(uint32_t gadget)
{
    // A gadget hash with no known type gives null here, so the racer goes on steering for
    // pick-ups.
    const AIGadgetType* type = AIGadgetType::Find(gadget);
    return type != nullptr && type->m_eRole != AIGadgetType::UNAIMED;
}

// Each profile type gets its own static block of zeros, so the returned reference stays valid
// however long the caller keeps it.
template <class T>
const T& OrZeros(const T* profile)
{
    static const T kZeros{};
    return profile != nullptr ? *profile : kZeros;
}

} // namespace

const AIProfile_General& State_Control_AIRacing::General() const { return OrZeros(m_pControl->m_pGeneral); }
const AIProfile_Behaviour& State_Control_AIRacing::Behaviour() const { return OrZeros(m_pControl->m_pBehaviour); }
const AIProfile_Aggression& State_Control_AIRacing::Aggression() const { return OrZeros(m_pControl->m_pAggression); }
const AIProfile_Handling& State_Control_AIRacing::Handling() const { return OrZeros(m_pControl->m_pHandling); }

// A draw of 0.5 turns the bounds 2.5 and 5.0 into 3.75. Equal bounds give that bound back, so the
// zeros of a missing profile make a timer of 0, but the shared generator still advances by one
// draw.
float State_Control_AIRacing::Rand(float a, float b) { return a + RandGame.getRandMT_float() * (b - a); }

KoVector3 State_Control_AIRacing::RacerPosition() const
{
    if (m_pRacer->m_bWorldTransformDirty)
        m_pRacer->BuildWorldTransform();
    return m_pRacer->GetWorldTransform().GetRowW().AsKoVector3();
}

// Needs a non-null output record; OnGosub and OnExit test for it before they call.
void State_Control_AIRacing::ResetAssists() const
{
    m_pControlData->SetCatchup(0.0f);
    m_pControlData->m_bSlidingEnabled = true;
    m_pControlData->m_bDriftingEnabled = true;
    m_pControlData->m_bSuperSteeringEnabled = false;
}

// Autopilots and screen effects are pushed with GosubState, so this driver resumes through
// OnReturn when they end. The switch to a human uses GotoState and replaces the driver instead.
void State_Control_AIRacing::OnMsg(Message* msg)
{
    switch (msg->m_eType) {
    case MSG_SWITCH_AUTOPILOT_ON:
        GosubState(STATE_Control_AIRacing_Autopilot);
        break;
    case MSG_SWITCH_AUTOPILOT_ONRAILS_ON:
        GosubState(STATE_Control_AIRacing_AutopilotOnRails);
        break;
    case MSG_SWITCH_AUTOPILOT_ERRATIC_ON:
        GosubState(STATE_Control_AIRacing_Erratic);
        break;
    case MSG_AI_TO_HUMAN:
        GotoState(STATE_Control_Human);
        break;
    case MSG_RACER_HIT_BY_SCREEN_FLIP:
        GosubState(STATE_Control_AIRacing_ScreenFlip);
        break;
    case MSG_RACER_HIT_BY_RAINBOW:
        GosubState(STATE_Control_AIRacing_Rainbow);
        break;
    case MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL:
        break; // for the network state
    default:
        State_Control_Base::OnMsg(msg);
        break;
    }
}

// A derived OnEnter that calls this one carries on even when it gives up below, so it must test
// the racer and tracker itself before using them.
void State_Control_AIRacing::OnEnter()
{
    State_Control_Base::OnEnter();
    if (m_pRacingLineTracker == nullptr || m_pRacer == nullptr) {
        DebugTTYPrint(kDebugChannel, "State_Control_AIRacing::OnEnter() - FAILED - No racing line specified\n");
        ReturnState();
        return;
    }
    const AIProfile_Behaviour& behaviour = Behaviour();
    m_fSteerTargetDist = Handling().m_fSteeringTargetDistMin;
    m_fThrottle = 1.0f;
    m_vSteerTarget = KoVector3(0.0f, 0.0f, 0.0f);
    m_fTargetSpeedScaler = 1.0f;

    // This hold can outlast the offset timer set below. With 4.8 s here and 4.2 s there, the
    // expiry at 4.2 s only draws a new wait, and the first random offset comes at the next expiry
    // after 4.8 s.
    m_fRacingLineOffsetDontClampTimeout = Rand(2.5f, 5.0f);
    m_fChangeRacingLineTimeout = Rand(behaviour.m_fSwapRacingLineTimeMin, behaviour.m_fSwapRacingLineTimeMax);
    // The racer keeps the lane it is in; the clamp waits for the first
    // random offsets, which come later.
    m_fRacingLineOffset = m_pRacingLineTracker->GetDistFrom(kOffsetSearchDist, RacerPosition());
    m_fRacingLineOffsetTarget = m_fRacingLineOffset;
    m_fRacingLineOffsetTimeout = Rand(4.0f, 8.0f);

    AIRacing_PackManager::AddRacer(m_pRacer);
    ResetAssists();

    m_eControlMode = NORMAL;
    m_fDriftTimer = 0.0f;
    m_fDriftHeldForTime = 0.0f;
    m_fNoDriftCheckTimeout = 0.0f;
    m_fGadgetHoldButton = 0.0f;
    m_fDriftClampSteeringTimeout = 0.0f;
    m_fDriftAbortTimer = 0.2f;

    const AIProfile_Aggression& aggression = Aggression();
    m_fGadgetTimeout = Rand(aggression.m_fWeaponTimeoutMin, aggression.m_fWeaponTimeoutMax);
    m_fGadgetHeldTime = 0.0f;
    m_bForceGadgetToFire = false;
    // Starts high so that a racer that has just entered does not count as freshly crashed.
    m_fTimeSinceLastCrash = 99.0f;
    m_fRocketManualAbortTimeout = 15.0f;
    m_iRocketManualRacersRequired = 0;
    m_fRocketManualLowerReqTimeout = 0.0f;
    m_bPassBombHaveBomb = false;
    m_fPassBombTimeout = 0.0f;

    m_fStuntTimeout = Rand(behaviour.m_fStuntsTimeoutMin, behaviour.m_fStuntsTimeoutMax);
    m_fAirborneTime = 0.0f;

    const AIProfile_General& general = General();
    m_fBeepHornTimeout = Rand(general.m_fHornTimeoutMin, general.m_fHornTimeoutMax);
    m_iBeeps = 0;
    m_fBeepLength = 0.0f;
    m_fBeepPauseLength = 0.0f;
    m_bHornOn = false;
}

// Resetting the assists comes last, so that catch-up or super steering set by the final step does
// not linger in the record for whatever state follows.
void State_Control_AIRacing::OnExit()
{
    if (m_pRacer != nullptr)
        AIRacing_PackManager::RemoveRacer(m_pRacer);
    State_Control_Base::OnExit();
    if (m_pControlData != nullptr)
        ResetAssists();
}

void State_Control_AIRacing::OnGosub()
{
    if (m_pControlData == nullptr)
        return;
    // Without the release a fire button held by the gadget step would stay pressed while another
    // state is on top.
    m_pControlData->ReleaseButton(ControlData::BUTTON_FIRE);
    ResetAssists();
}

void State_Control_AIRacing::OnReturn()
{
    // A pushed state that derives from this class takes the racer out of the pack in its own
    // OnExit, so it has to be added again here.
    if (m_pRacer != nullptr)
        AIRacing_PackManager::AddRacer(m_pRacer);
    m_bForceGadgetToFire = false;
    // If the vehicle is still sliding at this point, UpdateControlMode sees a drift in NORMAL and
    // moves on to DRIFTING_CANCEL.
    m_eControlMode = NORMAL;
    m_fDriftClampSteeringTimeout = 0.0f;
}

void State_Control_AIRacing::OnRenderDebug()
{
    if (Control::ms_bDebugRender_NavObjectClustersAll)
        m_NavObjectCluster.OnRenderDebug();
    State_Control_Base::OnRenderDebug();
}

void State_Control_AIRacing::SetStartingControlOverrides()
{
    // Behaviour() reads through m_pControl, so the pointer has to be set before the first draw
    // below.
    m_pControl = static_cast<Control*>(GetOwnerObject());
    // Both periods start at 0 and stay there, meaning no override, when there is no circuit, track
    // setup or level profile for the track's name.
    m_fDezoZerTimeout = 0.0f;
    m_fNoSteeringTimeout = 0.0f;
    m_fStartingAccelTimeout = Rand(0.0f, Behaviour().m_fStartingAccelDelayMax);
    const Circuit* circuit = ControlGameServices::Get().GetCircuit();
    const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    if (track == nullptr)
        return;
    const AIProfile_Levels* level = AIProfileManager::Find(AIProfileManager::ms_pLevels, Hash(track->m_sTrackName));
    if (level == nullptr)
        return;
    m_fDezoZerTimeout = Rand(level->m_fDezoZerTimeMin, level->m_fDezoZerTimeMax);
    m_fNoSteeringTimeout = Rand(level->m_fNoSteeringTimeMin, level->m_fNoSteeringTimeMax);
}

// The order matters. The assists are reset first, so what a step sets lasts for one update.
// UpdateDrift comes early, so a drift begun at a marker is acted on in the same update, and
// UpdateControlMode follows UpdateSpeed because a drift overwrites the pedals chosen there.
void State_Control_AIRacing::OnUpdate()
{
    if (m_pRacer == nullptr)
        return;
    ResetAssists();
    UpdateDrift();
    UpdateBehaviour();
    UpdateConditionalJunctions();
    UpdateGadgets();
    UpdateRamming();
    UpdateSteering();
    UpdateSpeed();
    UpdateControlMode();
    UpdateTrappedCheck();
    State_Control_Base::OnUpdate();
}

void State_Control_AIRacing::UpdateBehaviour()
{
    UpdateCrashTimer();
    FollowRacingLine(false);
}

void State_Control_AIRacing::UpdateCrashTimer()
{
    const RacerBody::CollisionType_t crash = m_pRacer->m_eCollisionType;
    // The collision type counts only while its timer runs. The clock is held at 0 for as long as
    // such a crash lasts and starts to climb afterwards; other collision types let it run on.
    if (m_pRacer->m_fCollisionTimer.v > 0.0f &&
        (crash == RacerBody::kSpin || crash == RacerBody::kFlipOut || crash == RacerBody::kFlatten))
        m_fTimeSinceLastCrash = 0.0f;
    else
        m_fTimeSinceLastCrash += GameTime::ms_fLastFrameTime;
}

// An early return leaves the offset, route and steering target as the previous step set them.
void State_Control_AIRacing::FollowRacingLine(bool chasing)
{
    const float dt = GameTime::ms_fLastFrameTime;
    NavRacingLineTracker& tracker = *m_pRacingLineTracker;
    if (tracker.GetCurrentSeg() == nullptr || tracker.m_locationCurrent.m_pRacingLine == nullptr)
        return;
    if (UpdateBadPositionChecks())
        return;
    MonitorRacingLine();
    UpdateRacingLine();

    if (m_fRacingLineOffsetDontClampTimeout > 0.0f)
        m_fRacingLineOffsetDontClampTimeout -= dt;
    // Clamping at 0 makes the exact comparison below reliable.
    m_fRacingLineOffsetTimeout = std::max(m_fRacingLineOffsetTimeout - dt, 0.0f);
    if (m_fRacingLineOffsetTimeout == 0.0f) {
        if (chasing) {
            // The chase weaves from one side of the line to the other.
            m_fRacingLineOffsetTimeout = Rand(1.0f, 3.0f);
            // The sign of the last target picks the side: after 3 the next lies between -8 and 0,
            // after -5 or 0 it lies between 0 and 8.
            m_fRacingLineOffsetTarget = m_fRacingLineOffsetTarget > 0.0f ? Rand(-kMaxRacingLineOffset, 0.0f)
                                                                          : Rand(0.0f, kMaxRacingLineOffset);
        } else {
            m_fRacingLineOffsetTimeout = Rand(1.0f, 5.0f);
            if (m_fRacingLineOffsetDontClampTimeout <= 0.0f)
                m_fRacingLineOffsetTarget = Rand(-kMaxRacingLineOffset, kMaxRacingLineOffset);
        }
    }
    // From 0 towards 8 the offset goes to 0.08, then 0.1592, and is half way after about 69 steps.
    // The share is per step and not scaled by frame time.
    m_fRacingLineOffset = (1.0f - kOffsetSmoothing) * m_fRacingLineOffset + kOffsetSmoothing * m_fRacingLineOffsetTarget;

    // Re-plans are spread over eight steps of the race by racer id, once a
    // route exists.
    const bool planned = m_NavObjectCluster.m_Route.m_pStart != nullptr;
    // The mask gives 0 to 7, so racer 3 plans on frames 3, 11, 19 and so on. An id has to lie in
    // that range to get a turn once a route exists.
    if (!planned || (GameTime::GetRaceFrameCount() & 7u) == m_pRacer->m_uRacerID || ms_bUpdateRouteEveryFrame) {
        if (!chasing) {
            if (IgnoresPickups(m_pRacer->m_uGadgetTypeHash))
                m_NavObjectCluster.m_uiIgnore |= NavObjectCluster::kIgnorePickups;
            else
                m_NavObjectCluster.m_uiIgnore &= ~NavObjectCluster::kIgnorePickups;
        }
        m_NavObjectCluster.OnUpdate(&tracker, GetRacerSpeedMps(), &m_fRacingLineOffset);
    }
    // Runs on every step that gets this far, also between re-plans, so the target keeps moving
    // ahead of the racer along the existing route.
    UpdateSteeringTarget();
}

bool State_Control_AIRacing::UpdateBadPositionChecks()
{
    const NavRacingLineTracker& tracker = *m_pRacingLineTracker;
    const Viff::NavData::NavRacingLineSeg* seg = tracker.GetCurrentSeg();
    if (seg == nullptr || tracker.m_locationCurrent.m_pRacingLine == nullptr)
        return false;
    // A push that could not be made leaves this state driving on.
    const float across = tracker.m_locationCurrent.m_fAcrossSeg;
    // At 1.05 the racer still counts as on the track, at 1.15 it is off. This test comes before
    // the direction test, so a racer that is both off the track and facing back goes to the
    // off-track state.
    if (across < -kOffTrackMargin || across > 1.0f + kOffTrackMargin)
        return GosubState(STATE_Control_AIOffTrack) != nullptr;
    const KoVector3 travel = m_pRacer->m_vTravelDirection.SafeGetNormalised();
    const Viff::NavData::NavWaypointLink* link = seg->m_pLink.get();
    // A cosine of 0.4 is about 66 degrees, so sliding at a wide angle to the link is accepted
    // before the racer counts as going the wrong way.
    if (link != nullptr && travel.DotProduct(link->m_vFromToNormal.Get()).v < kWrongWayDot)
        return GosubState(STATE_Control_AIWrongWay) != nullptr;
    return false;
}

void State_Control_AIRacing::UpdateRacingLine()
{
    // The timer rests at 0 while the racer is off the track, so an overdue change of line happens
    // on the first step back on it.
    m_fChangeRacingLineTimeout = std::max(m_fChangeRacingLineTimeout - GameTime::ms_fLastFrameTime, 0.0f);
    if (m_fChangeRacingLineTimeout != 0.0f || !m_pRacingLineTracker->IsOnTrack())
        return;
    m_pRacingLineTracker->PickRandomSafeRacingLine(m_pRacingLineTracker->GetWorldPos(), kAnyRacingLine, 0.0f, 0.0f,
                                                   nullptr);
    const AIProfile_Behaviour& behaviour = Behaviour();
    m_fChangeRacingLineTimeout = Rand(behaviour.m_fSwapRacingLineTimeMin, behaviour.m_fSwapRacingLineTimeMax);
}
