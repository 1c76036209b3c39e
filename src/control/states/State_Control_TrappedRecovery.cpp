/*
 * Frees a stuck racer by repeated attempts, each a reverse, a turn and a drive forwards, until it
 * has got kEscapeDist further along the track than where it began. That test comes before the
 * sub-state's work in each update, so success ends the recovery at any stage. When the attempts
 * run out, the state gives way to a respot.
 */
#include "control/states/State_Control_TrappedRecovery.h"

#include "control/ai/AIRecoveryFrame.h"
#include "control/Control.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"

void State_Control_TrappedRecovery::OnMsg(Message* msg)
{
    if (!AIRecoveryPassesAutopilotOff(*this, msg))
        State_Control_Base::OnMsg(msg);
}

void State_Control_TrappedRecovery::OnEnter()
{
    State_Control_Base::OnEnter();
    m_pRacingLineTracker->PickRandomSafeRacingLine(m_pRacingLineTracker->GetWorldPos(), kAnyRacingLine, 0.0f, 0.0f,
                                                   nullptr);
    m_fTargetTrackDist = m_pRacingLineTracker->GetTrackDist() + kEscapeDist;
    // The first reverse is followed by a turn away from the centre.
    m_eNextTurnSubState = TURN_TOWARDS_CENTRE;
    m_iAttemptCount = 1;
    BeginAttempt();
}

void State_Control_TrappedRecovery::BeginAttempt()
{
    // The reverse is measured from here in a straight line, against kReverseDist.
    m_vChangedStatePos = m_pRacer->m_vPosition;
    m_fTargetDist = kReverseDist;
    m_fTimeout = kReverseTime;
    m_eNextTurnSubState = m_eNextTurnSubState == TURN_TOWARDS_CENTRE ? TURN_AWAY_FROM_CENTRE : TURN_TOWARDS_CENTRE;
    m_eSubState = REVERSE;
}

void State_Control_TrappedRecovery::OnUpdate()
{
    State_Control_Base::OnUpdate();
    MonitorRacingLine();
    m_fTimeout -= GameTime::ms_fLastFrameTime;
    // A negative distance means the racer has passed the target.
    if (m_pRacingLineTracker->GetTrackDistTo(m_fTargetTrackDist) < 0.0f) {
        ReturnState();
        return;
    }
    AIRecoveryFrame frame;
    frame.Read(*this);
    const float logicTime = GameTime::ms_fLogicTime.v;
    // Travel per step divided by the step's time: 0.5 along the forward axis in a 0.05 s step
    // gives 10. A zero step gives 0 instead of a division by zero.
    const float forwardSpeed =
        logicTime > 0.0f ? frame.forward.DotProduct(m_pRacer->m_vTravelVelocity).v / logicTime : 0.0f;
    switch (m_eSubState) {
    case TURN_TOWARDS_CENTRE:
    case TURN_AWAY_FROM_CENTRE:
        m_pControlData->SetAccelerator(1.0f);
        m_pControlData->SetBrake(0.0f);
        m_pControlData->SetLeftRight(
            AISteerTowardsPoint(*this, frame, AIPointDownRacingLine(*this, kTurnLookAhead), forwardSpeed));
        if (m_fTimeout <= 0.0f) {
            m_fTimeout = kForwardsTime;
            m_eSubState = FORWARDS;
        }
        break;
    case REVERSE:
        m_pControlData->SetAccelerator(0.0f);
        m_pControlData->SetBrake(1.0f);
        m_pControlData->SetLeftRight(0.0f);
        // Whichever comes first; the time limit ends the reverse when something behind the racer
        // keeps it from covering the distance.
        if (m_fTimeout <= 0.0f || (m_pRacer->m_vPosition - m_vChangedStatePos).GetLength().v > m_fTargetDist) {
            m_eSubState = m_eNextTurnSubState;
            m_fTimeout = kTurnTime;
        }
        break;
    case FORWARDS:
        m_pControlData->SetAccelerator(1.0f);
        m_pControlData->SetBrake(0.0f);
        // The count starts at 1 and rises as an attempt ends: with a limit of 3 it reads 2 and 3
        // for two more tries, then 4 asks for the respot. If GotoState gives null the count stays
        // past the limit, so each later failure asks again.
        if (m_fTimeout <= 0.0f) {
            // Without a respot to hand over to, the racer keeps trying.
            if (++m_iAttemptCount <= kMaxAttempts || GotoState(STATE_Control_Respot) == nullptr)
                BeginAttempt();
            break;
        }
        m_pControlData->SetLeftRight(
            AISteerTowardsPoint(*this, frame, AIPointDownRacingLine(*this, kForwardsLookAhead), forwardSpeed));
        break;
    }
}
