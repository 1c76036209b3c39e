/*
 * Drops the messages listed and passes the rest to the base handler, which would otherwise answer
 * MSG_RACE_ELIMINATED by entering this state again.
 */
#include "control/mission/State_Control_Mission_Eliminated.h"

#include "framework/Message.h"

void State_Control_Mission_Eliminated::OnMsg(Message* msg)
{
    if (IsOneOf(msg->m_eType, {MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, MSG_SWITCH_NETWORK_TO_LOCAL_AI_CONTROL,
                               MSG_SWITCH_AI_CONTROL_TO_NETWORK, MSG_SWITCH_NETWORK_TO_AI_PLAYER_LEFT,
                               MSG_RACE_ELIMINATED, MSG_RACE_PODIUM}))
        return;
    State_Control_Base::OnMsg(msg);
}
