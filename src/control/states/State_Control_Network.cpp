/*
 * Copies the controls received for a remotely driven racer into its control record at each update,
 * then runs the base update on the result. Messages decide when a local AI takes over: its state
 * is pushed over this one, returned to if the stack already holds it, or put in place of the whole
 * stack. When no controls have been received, the update writes none itself.
 */
#include "control/states/State_Control_Network.h"

#include "control/ControlGameServices.h"
#include "framework/Message.h"
#include "framework/StateMachine.h"
#include "racer/Racer.h"

StateID State_Control_Network::LocalAIState()
{
    return ControlGameServices::Get().AnyRacersInStartState() ? STATE_Control_StartingGridAI : STATE_Control_AIRacing;
}

void State_Control_Network::OnMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType,
                {MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_RACE_COMPLETED, MSG_RACE_ELIMINATED, MSG_RACE_TIMEUP, MSG_RESPOT}))
        return;
    switch (msg->m_eType) {
    case MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL:
        GosubState(STATE_Control_AIRacing_Pacifist);
        break;
    case MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL: {
        const StateID ai = LocalAIState();
        // An AI state already on the stack is returned to, so no second copy is pushed; otherwise
        // this state stays beneath the new one.
        if (m_pOwnerSM->FindState(ai) != nullptr)
            FlushToState(ai);
        else
            GosubState(ai);
        break;
    }
    case MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT: {
        // Chosen first: the flush deletes this state.
        const StateID ai = LocalAIState();
        // Copied too, because the member cannot be read once the flush has run.
        StateMachine* machine = m_pOwnerSM;
        Flush();
        machine->ReqGoto(ai);
        break;
    }
    default:
        State_Control_Base::OnMsg(msg);
        break;
    }
}

void State_Control_Network::OnUpdate()
{
    ControlGameServices::ReceivedControls received;
    if (m_pRacer != nullptr && m_pControlData != nullptr && m_pRacer->GetIsNetworkRacer() &&
        ControlGameServices::Get().GetReceivedControls(m_pRacer->m_uRacerID, &received)) {
        m_pControlData->SetLeftRight(received.leftRight);
        m_pControlData->SetUpDown(received.upDown);
        m_pControlData->SetAccelerator(received.accelerator);
        m_pControlData->SetBrake(received.brake);
        SetButton(ControlData::BUTTON_FIRE, received.horn);
        SetButton(ControlData::BUTTON_STUNT, received.inStunt);
    }
    State_Control_Base::OnUpdate();
}
