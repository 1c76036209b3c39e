#include "control/ai/State_Control_AIRacing_RollingStart.h"

#include <algorithm>

#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "control/ControlItemServices.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/engine/BKTCarEngine.h"

void State_Control_AIRacing_RollingStart::OnMsg(Message* msg)
{
    switch (msg->m_eType) {
    case MSG_RACE_COUNTDOWN_GO:
        DebugTTYPrint(kDebugChannel, "m_fElapsedTime = %3.3f\n", static_cast<double>(m_fElapsedTime));
        GotoState(m_idNextState);
        return;
    case MSG_SET_ROLLING_START_VELOCITY:
        m_bStartingVelocityApplied = true;
        m_fTargetSpeedMps = m_fStartSpeed;
        SetBand();
        m_pRacer->DoRespot(m_vPos, m_vDir, m_vUp, m_fStartSpeed * GameTime::ms_fLogicTime.v);
        State_Control_Base::OnMsg(msg);
        return;
    case MSG_RESPOT:
        return; // the racer stays where the rolling start holds it
    default:
        if (!OnSetSpeedMsg(msg))
            State_Control_Base::OnMsg(msg);
        return;
    }
}

void State_Control_AIRacing_RollingStart::OnEnter() { Begin(); }

bool State_Control_AIRacing_RollingStart::Begin()
{
    State_Control_AIRacing_Coasting::OnEnter();
    if (m_pRacer == nullptr)
        return false;
    m_idNextState = NextState();
    m_fStartSpeed = kStartSpeed;
    m_fRollingStartDuration = kRollingStartDuration;
    m_bStartingVelocityApplied = false;
    m_fElapsedTime = 0.0f;
    m_NavObjectCluster.m_uiIgnore |=
        NavObjectCluster::kIgnoreRacers | NavObjectCluster::kIgnoreItems | NavObjectCluster::kIgnorePositiveItems;

    const ControlItemServices& items = ControlItemServices::Get();
    const Item* flag = items.FindItemByTreeNameHash(Hash("MISSION_StartFlag"));
    const NavRacingLineTracker* flagTracker = flag != nullptr ? items.GetNavTracker(*flag) : nullptr;
    if (flagTracker == nullptr || flagTracker->m_locationCurrent.m_pRacingLine == nullptr) {
        Abandon();
        return false;
    }
    // The run-up: as far behind the start point as the roll lasts.
    NavRacingLineLocation start;
    float offset = 0.0f;
    flagTracker->GetPointDownRacingLine(m_fStartOffset - m_fStartSpeed * m_fRollingStartDuration, &start, &offset,
                                        nullptr, false);
    float targetSpeed = 0.0f;
    start.GetRespotPosition(&m_vPos, &m_vDir, &m_vUp, &targetSpeed);
    m_pRacingLineTracker->SetFixedRacingLine(flagTracker->m_locationCurrent.m_pRacingLine);
    m_pRacer->DoRespot(m_vPos, m_vDir, m_vUp, 0.0f);
    return true;
}

void State_Control_AIRacing_RollingStart::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pRacer == nullptr)
        return;
    // The racer keeps to the line itself.
    m_fRacingLineOffset = 0.0f;
    m_fRacingLineOffsetTarget = 0.0f;
    m_fDezoZerTimeout = 0.0f;
    m_fNoSteeringTimeout = 0.0f;
    if (BKTCarEngine* engine = m_pRacer->GetVehicleEngine())
        engine->PreventStallAndSuperStart();
    if (m_bStartingVelocityApplied) {
        m_pRacer->SetControlState(RacerBody::kControls_Race);
        m_fElapsedTime += GameTime::ms_fLastFrameTime;
    }
}

// As the disconnected controller's exit: the AI's exit, then the set-speed
// parts and the tracker let go of the flag's line.
void State_Control_AIRacing_RollingStart::OnExit()
{
    State_Control_AIRacing::OnExit();
    m_eRollingState = ACCELERATING;
    m_NavObjectCluster.m_uiIgnore = 0;
    SetBand();
    if (m_pRacingLineTracker != nullptr)
        m_pRacingLineTracker->SetFixedRacingLine(nullptr);
}

// A mission puts the rolling start in place of the racer's only state, so
// there may be nothing beneath to return to: the racer then goes on to the
// state it would have taken on "go" rather than being left with no control.
void State_Control_AIRacing_RollingStart::Abandon()
{
    if (m_pRacer == nullptr)
        State_Control_Base::OnEnter(); // left before its entry: its racer is not yet known
    const StateID next = m_pRacer != nullptr ? NextState() : STATE_Undefined;
    if (m_pNext != nullptr || next == STATE_Undefined)
        ReturnState();
    else
        GotoState(next);
}

Racer* State_Control_AIRacing_RollingStart::RacerOfId(int id)
{
    ControlGameServices& race = ControlGameServices::Get();
    if (id < 0 || static_cast<uint32_t>(id) >= race.GetNumRacers())
        return nullptr;
    return race.GetRacer(static_cast<uint32_t>(id));
}

// The racer to keep to is looked for first, so that a racer with no one to
// keep to is not moved off its grid place for a start it will not make.
void State_Control_AIRacing_RollingStart_Human_KeepDistance::OnEnter()
{
    const Racer* ai = ControlGameServices::Get().GetFirstAIRacer();
    if (ai == nullptr) {
        DebugTTYPrint(kDebugChannel,
                      "State_Control_AIRacing_RollingStart_Human_KeepDistance::OnEnter() - No other racers found\n");
        Abandon();
        return;
    }
    if (Begin())
        m_iTargetRacerID = static_cast<int>(ai->m_uRacerID);
}

void State_Control_AIRacing_RollingStart_Human_KeepDistance::OnUpdate()
{
    State_Control_AIRacing_RollingStart::OnUpdate();
    const Racer* target = RacerOfId(m_iTargetRacerID);
    if (m_pRacer != nullptr && target != nullptr && target->m_pControl != nullptr)
        m_pRacingLineTracker->SetFixedRacingLine(target->m_pControl->m_RacingLineTracker.m_locationCurrent.m_pRacingLine);
}

StateID State_Control_AIRacing_RollingStart_AI::NextState() const { return m_pRacer->m_idStartRacingState; }

void State_Control_AIRacing_RollingStart_AI_KeepDistance::OnEnter()
{
    const Racer* human = ControlGameServices::Get().GetFirstHumanRacer();
    if (human == nullptr) {
        DebugTTYPrint(kDebugChannel, "State_Control_AIRacing_RollingStart_AI_KeepDistance::OnEnter() - No human racer\n");
        Abandon();
        return;
    }
    if (!Begin())
        return;
    m_iTargetRacerID = static_cast<int>(human->m_uRacerID);
    m_fDistance = kKeepDistance;
}

void State_Control_AIRacing_RollingStart_AI_KeepDistance::UpdateSpeed()
{
    const Racer* human = RacerOfId(m_iTargetRacerID);
    if (human == nullptr) {
        DebugTTYPrint(kDebugChannel,
                      "State_Control_AIRacing_RollingStart_AI_KeepDistance::UpdateSpeed() - Lost human racer\n");
        Abandon();
        return;
    }
    const float error = std::clamp((m_pRacer->GetTrackDistTo(human) + m_fDistance) / kErrorScale, -1.0f, 1.0f);
    const float humanSpeed = human->m_fSpeed.v / GameTime::ms_fLogicTime.v;
    m_fTargetSpeedMps = std::max(humanSpeed + kSpeedSwing * error, kMinSpeed);
    SetBand();
    CoastingSpeedStep();
}
