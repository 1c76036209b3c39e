/*
 * Filters messages for two passive states before the base handles the rest; the parked one also
 * resets its car on entry and leaves on the message that returns control.
 */
#include "control/states/State_Control_Idle.h"

#include "framework/Message.h"
#include "racer/Racer.h"

void State_Control_Parked::OnMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType,
                {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL,
                 MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT, MSG_RACE_PODIUM}))
        return;
    if (msg->m_eType == MSG_RETURN_CONTROL) {
        ReturnState();
        return;
    }
    State_Control_Base::OnMsg(msg);
}

void State_Control_Parked::OnEnter()
{
    State_Control_Base::OnEnter();
    if (m_pRacer != nullptr)
        m_pRacer->ResetCar();
}

void State_Control_Ghost::OnMsg(Message* msg)
{
    // Swallowed so that the base's reactions to the race's end and to respots do not touch this
    // racer.
    if (IsOneOf(msg->m_eType,
                {MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_RACE_COMPLETED, MSG_RACE_ELIMINATED, MSG_RACE_TIMEUP, MSG_RESPOT}))
        return;
    State_Control_Base::OnMsg(msg);
}
