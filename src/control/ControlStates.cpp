#include "control/ControlStates.h"

#include "control/State_Control_AIOffTrack.h"
#include "control/State_Control_AIRacing.h"
#include "control/State_Control_AIRacing_Finish.h"
#include "control/State_Control_AIWrongWay.h"
#include "control/State_Control_TrappedRecovery.h"

void RegisterControlStates()
{
    RegisterState<State_Control_AIRacing>(STATE_Control_AIRacing);
    RegisterState<State_Control_AIRacing_Finish>(STATE_Control_AIRacing_Finish);
    RegisterState<State_Control_AIOffTrack>(STATE_Control_AIOffTrack);
    RegisterState<State_Control_AIWrongWay>(STATE_Control_AIWrongWay);
    RegisterState<State_Control_TrappedRecovery>(STATE_Control_TrappedRecovery);
}
