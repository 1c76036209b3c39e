/*
 * Runs a racer's control step: the tracker is moved to the racer, the zones it reports become bits
 * on the racer, and the state machine then updates between the two halves of the control record's
 * step. The starting state fixes the control type, which picks the tracker's racing lines and
 * answers first when asked who drives. The state stack is searched only when that type is not AI,
 * because an AI state can also run on a racer of another type.
 */
#include "control/Control.h"

#include <cstdio>
#include <new>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "control/ai/AIProfileManager.h"
#include "control/ControlGameServices.h"
#include "control/avoidance/NavObjectCluster.h"
#include "framework/GameTime.h"
#include "framework/StateBase.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"

int Control::s_iControlClasses = 0;
bool Control::ms_bDebugRender_NavObjectClusters = false;
bool Control::ms_bDebugRender_NavObjectClustersAll = false;

namespace {

// How other racers' AI regards this one, and how far its tracker searches.
struct TrackerRole {
    eNavObjectType type;
    float radius;
    float ignoreBehind;
    uint32_t flags;
    int32_t searchLimit;
    int32_t sectorLookBack;
};
constexpr float kIgnoreAhead = 300.0f;
constexpr TrackerRole kTrafficRole = {NAVOBJ_VEHICLE_TRAFFIC, 4.0f, 0.0f,
                                      NAVOBJ_THREAT_NEGATIVE | NAVOBJ_PRIORITY_HIGH | NAVOBJ_PROJECTION_NONE, 6, -3};
constexpr TrackerRole kRacerRole = {NAVOBJ_VEHICLE_RACER, 3.0f, 0.0f,
                                    NAVOBJ_THREAT_NEGATIVE | NAVOBJ_PRIORITY_HIGH | NAVOBJ_PROJECTION_RACING_LINE, 20,
                                    -10};

// The tracker views' colours.
constexpr uint32_t kAllTrackersColour = 0x7F00FF;
constexpr uint32_t kFollowedTrackerColour = 0xFF0000FF;
constexpr uint32_t kLastSafeColour = 0xFF00FF;

void ApplyRole(NavRacingLineTracker& tracker, const TrackerRole& role)
{
    tracker.m_NavObjectInfo.Setup(role.type, role.radius, role.ignoreBehind, kIgnoreAhead, role.flags, 0.0f);
    tracker.m_iSearchLimit = role.searchLimit;
    tracker.m_iSectorLookBack = role.sectorLookBack;
}

// Permission bits of the racing lines a tracker may take.
constexpr uint32_t kAIRacingLines = 1;
constexpr uint32_t kHumanRacingLines = 2;

// States in which the AI drives, whatever the controller's type.
bool IsAIState(StateID id)
{
    // The ranges rest on the declared order of StateID: a state inserted between two of these ends
    // counts as AI without any change here.
    return (id >= STATE_Control_AIOffTrack && id <= STATE_Control_AIRacing_Rainbow) ||
           id == STATE_Control_StartingGridAI ||
           (id >= STATE_Control_AIRacing_Coasting && id <= STATE_Control_AIRacing_RollingStart) ||
           (id >= STATE_Control_AIRacing_RollingStart_AI && id <= STATE_Control_AIStopped);
}

// The profile named `nameHash` in `head`'s list, else the list's first.
template <class T>
T* ProfileOrFirst(T* head, uint32_t nameHash, bool* found = nullptr)
{
    T* profile = AIProfileManager::Find(head, nameHash);
    // The fallback hides a missing name from whoever looks only at the returned profile, so a
    // match is reported separately.
    if (found != nullptr)
        *found = profile != nullptr;
    return profile != nullptr ? profile : head;
}

// A failed allocation gives the caller null instead of an exception.
RacerControlBase* CreateControl() { return new (std::nothrow) Control(); }

} // namespace

Control::Control()
{
    // Paired with the decrement in the destructor, so the count follows the controllers alive.
    ++s_iControlClasses;
    // Until SetRacer says more: a racer, searching without limit on an arena.
    m_RacingLineTracker.m_NavObjectInfo.Setup(NAVOBJ_VEHICLE_RACER, 2.25f, -10.0f, kIgnoreAhead,
                                              kRacerRole.flags, 0.0f);
    m_RacingLineTracker.m_iSearchLimit = Circuit::ms_bIsArena ? 0 : kRacerRole.searchLimit;
    m_RacingLineTracker.m_iSectorLookBack = Circuit::ms_bIsArena ? 0 : kRacerRole.sectorLookBack;
    m_StateMachine.m_pOwnerObject = this;
    // Added to the groups already set, which a plain assignment would drop.
    m_uiMsgGroups |= kMsgGroups;
}

Control::~Control() { --s_iControlClasses; }

void Control::SetRacer(Racer* racer)
{
    RacerControlBase::SetRacer(racer);
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    // The machine keeps what fits of it.
    char name[sizeof "Control:" + RacerSetup::kNameLength];
    // The sizeof of the literal counts its terminator (9 for 8 characters), so prefix, full name
    // and final null all fit. The precision ends the read at kNameLength, even for a name that
    // fills its array with no terminator.
    std::snprintf(name, sizeof name, "Control:%.*s", static_cast<int>(RacerSetup::kNameLength),
                  setup != nullptr ? setup->m_sName : "");
    m_StateMachine.SetDebugName(name);
    // Without a racer or a set-up the tracker takes the racer role.
    const bool traffic = setup != nullptr && setup->m_eVehicleIdleMode == kAsTraffic;
    ApplyRole(m_RacingLineTracker, traffic ? kTrafficRole : kRacerRole);
}

void Control::SetStartingState(StateID id)
{
    m_StateMachine.Flush();
    m_eControlType = GetControlTypeFromStateID(id);
    // The other control types leave the tracker's permissions as they were.
    if (m_eControlType == kControlType_Ai)
        m_RacingLineTracker.m_uiPermissions = kAIRacingLines;
    else if (m_eControlType == kControlType_Human)
        m_RacingLineTracker.m_uiPermissions = kHumanRacingLines;
    if (id != STATE_Undefined)
        m_StateMachine.ReqGoto(id);
}

ControlType_t Control::GetControlTypeFromStateID(StateID id)
{
    // A narrower list than IsAIState's. A racer started in STATE_Control_AIStopped gets
    // kControlType_None here, yet IsAIDriven answers true once that state is on the stack.
    switch (id) {
    case STATE_Control_AIOffTrack:
    case STATE_Control_AIRacing:
    case STATE_Control_AIWrongWay:
    case STATE_Control_StartingGridAI:
        return kControlType_Ai;
    case STATE_Control_Respot:
    case STATE_Control_Human:
    case STATE_Control_Idle:
    case STATE_Control_StartingGridHuman:
    case STATE_Control_AIRacing_RollingStart_Human:
        return kControlType_Human;
    case STATE_Control_Network:
        return kControlType_Remote;
    case STATE_Control_Ghost:
        return kControlType_Ghost;
    default:
        return kControlType_None;
    }
}

void Control::UpdatePosition()
{
    if (m_pRacer == nullptr)
        return;
    // Done ahead of the returns below, so that a traffic car's transform is rebuilt even on the
    // steps that leave its tracker alone.
    if (m_pRacer->m_bWorldTransformDirty)
        m_pRacer->BuildWorldTransform();
    if (Viff::NavData::Navigation::s_pNavigation == nullptr)
        return;
    // Traffic cars are many and follow fixed routes: each moves its tracker
    // on one step in eight, staggered by id, once it has a waypoint ahead.
    if (m_pRacer->m_bIsTraffic && ((GameTime::ms_uiLogicFrameCount ^ m_pRacer->m_uRacerID) & 7u) != 0 &&
        m_pRacer->GetCurrentToWaypoint() != nullptr)
        return;
    // A traffic car with id 13 gets here on frames 5, 13, 21 and so on, where the low three bits
    // of frame and id are equal. One with no waypoint ahead gets here on every step, so it does
    // not wait for its turn to find one.
    m_RacingLineTracker.UpdatePosition(m_pRacer->m_vPosition);
}

void Control::OnUpdate()
{
    // Comes first because the zone bits below are read from the tracker, which would otherwise
    // still stand at the racer's previous position.
    UpdatePosition();
    if (m_pRacer != nullptr) {
        const NavRacingLineTracker& tracker = m_RacingLineTracker;
        const struct {
            uint32_t bit;
            bool on;
        } zones[] = {
            {Racer::kTriggerStickyTrack, tracker.IsOnStickyTrack() || m_pRacer->m_bForceStickyTrackOn},
            {Racer::kTriggerWeakStickyTrack, tracker.IsOnWeakStickyTrack()},
            {CollidableBody::kTriggerDoubleGravity, tracker.IsOnDoubleGravity()},
            {RacerBody::kTriggerSpaceWarp, tracker.IsOnSpaceWarp()},
        };
        // Each listed bit is cleared as well as set, so leaving a zone shows in the same step,
        // while the racer's other trigger bits keep their values. A forced sticky track has to be
        // part of the table, as its bit would be cleared here otherwise.
        uint32_t& flags = m_pRacer->m_uTriggerFlags;
        for (const auto& zone : zones)
            flags = zone.on ? flags | zone.bit : flags & ~zone.bit;
    }
    m_ControlData.OnUpdate();
    // This switch is static, shared by all controllers, so it is raised just for the length of
    // this state machine's update and lowered straight after. Left on, it would also hold for
    // planner code that runs outside this racer's step.
    NavObjectCluster::m_bFullDebugRender =
        m_eControlType == kControlType_Human &&
        (ms_bDebugRender_NavObjectClusters || ms_bDebugRender_NavObjectClustersAll);
    m_StateMachine.OnUpdate();
    m_ControlData.UpdateState();
    NavObjectCluster::m_bFullDebugRender = false;
    OnRenderDebug();
}

void Control::OnRenderDebug()
{
    if (ms_bDebugRender_AllTrackers) {
        m_RacingLineTracker.OnRenderDebug();
        m_RacingLineTracker.Highlight(kAllTrackersColour);
    }
    // Only the target of the first racer camera is marked; with no such camera nothing is.
    const RacerCamera* followed = BKTCameraManager::ms_pRacerCameras[0];
    if (ms_bDebugRender_HighlightTracker && followed != nullptr && followed->GetTarget() == m_pRacer) {
        m_RacingLineTracker.Highlight(kFollowedTrackerColour);
        m_RacingLineTracker.HighlightLastSafe(kLastSafeColour);
    }
}

void Control::OnMsg(Message* msg) { m_StateMachine.OnMsg(msg); }

StateID Control::GetCurrentStateID() const
{
    return m_StateMachine.m_pStack != nullptr ? m_StateMachine.m_pStack->m_eState : STATE_Undefined;
}

// Any level of the stack will do, so a human's racer counts as AI driven while an AI state lies on
// top of the human one or underneath another state.
bool Control::IsAIDriven() const
{
    if (m_eControlType == kControlType_Ai)
        return true;
    for (const StateBase* state = m_StateMachine.m_pStack; state != nullptr; state = state->m_pNext)
        if (IsAIState(state->m_eState))
            return true;
    return false;
}

// Judges by the bottom state alone, the one left when everything above it is popped. With
// STATE_Control_Human at the bottom and STATE_Control_AIRacing over it, this is false while
// IsAIDriven is true.
bool Control::IsHandedToAI() const
{
    if (m_eControlType == kControlType_Ai)
        return true;
    const StateBase* bottom = m_StateMachine.m_pStack;
    while (bottom != nullptr && bottom->m_pNext != nullptr)
        bottom = bottom->m_pNext;
    return bottom != nullptr && IsAIState(bottom->m_eState);
}

bool Control::IsMotionControlled() const
{
    return m_eControlType == kControlType_Human && m_ControlData.m_uiPadNum < ControlData::kNoPad &&
           m_ControlData.m_uiConfigID == 1;
}

bool Control::IsAllowedToHaveRevenge() const
{
    if (m_pRacer == nullptr || m_pAggression == nullptr)
        return true;
    // With a share of 0.5 and a race length of 3000, revenge is allowed up to and including a
    // distance of 1500.
    return m_pRacer->GetRaceDist() <=
           m_pAggression->m_fRevengeMaxRaceProgress * ControlGameServices::Get().GetTotalRaceLength();
}

void Control::SetProfileBehaviour(uint32_t nameHash)
{
    m_pBehaviour = ProfileOrFirst(AIProfileManager::ms_pBehaviors, nameHash);
}

void Control::SetProfileGeneral(uint32_t nameHash)
{
    m_pGeneral = ProfileOrFirst(AIProfileManager::ms_pGeneral, nameHash);
}

void Control::SetProfileAggression(uint32_t nameHash)
{
    m_pAggression = ProfileOrFirst(AIProfileManager::ms_pAggression, nameHash);
}

bool Control::SetProfileHandling(uint32_t nameHash)
{
    bool found = false;
    // The handling profile is replaced even when the answer is false; the racer then uses the
    // first of the list.
    m_pHandling = ProfileOrFirst(AIProfileManager::ms_pHandling, nameHash, &found);
    return found;
}

void InstallControlCreator() { RacerControlBase::SetCreator(CreateControl); }

void RemoveControlCreator() { RacerControlBase::SetCreator(nullptr); }
