/*
 * Ties each controller state class to the ID by which it is asked for. State changes such as those
 * in State_Control_Base::OnMsg name only an ID, so a class has to be registered before it can be
 * entered that way. Adding a state takes its header above and one more line in the function.
 * Several classes, such as State_Control_AIRacing_Pacifist and State_Control_Ghost, come in
 * through a header of another name.
 */
#include "control/states/ControlStates.h"

#include "control/ai/State_Control_AIOffTrack.h"
#include "control/ai/State_Control_AIRacing.h"
#include "control/ai/State_Control_AIRacing_AutopilotOnRails.h"
#include "control/ai/State_Control_AIRacing_Coasting.h"
#include "control/ai/State_Control_AIRacing_Finish.h"
#include "control/ai/State_Control_AIRacing_RollingStart.h"
#include "control/ai/State_Control_AIRacing_Variants.h"
#include "control/ai/State_Control_AIWrongWay.h"
#include "control/states/State_Control_ChaseHQ.h"
#include "control/states/State_Control_Human.h"
#include "control/states/State_Control_Idle.h"
#include "control/mission/State_Control_Mission_Avoid.h"
#include "control/mission/State_Control_Mission_Eliminated.h"
#include "control/mission/State_Control_Mission_Pickup.h"
#include "control/mission/State_Control_Mission_Shoot.h"
#include "control/states/State_Control_Network.h"
#include "control/states/State_Control_Podium.h"
#include "control/states/State_Control_Respot.h"
#include "control/states/State_Control_Restart.h"
#include "control/states/State_Control_StartingGrid.h"
#include "control/states/State_Control_Traffic.h"
#include "control/states/State_Control_TrappedRecovery.h"

void RegisterControlStates()
{
    RegisterState<State_Control_AIRacing>(STATE_Control_AIRacing);
    RegisterState<State_Control_ChaseHQ>(STATE_Control_ChaseHQ);
    RegisterState<State_Control_AIRacing_DebugDriver>(STATE_Control_AIRacing_DebugDriver);
    RegisterState<State_Control_AIRacing_Pacifist>(STATE_Control_AIRacing_Pacifist);
    // State_Control_Base enters this when a race is completed or runs out of time, except in an
    // arena.
    RegisterState<State_Control_AIRacing_Finish>(STATE_Control_AIRacing_Finish);
    RegisterState<State_Control_AIRacing_Fadeout>(STATE_Control_AIRacing_Fadeout);
    RegisterState<State_Control_AIRacing_Autopilot>(STATE_Control_AIRacing_Autopilot);
    RegisterState<State_Control_AIRacing_AutopilotOnRails>(STATE_Control_AIRacing_AutopilotOnRails);
    RegisterState<State_Control_AIRacing_Erratic>(STATE_Control_AIRacing_Erratic);
    RegisterState<State_Control_AIRacing_ScreenFlip>(STATE_Control_AIRacing_ScreenFlip);
    RegisterState<State_Control_AIRacing_Rainbow>(STATE_Control_AIRacing_Rainbow);
    // Takes the place of the finish state in an arena, and is also where MSG_DEBUG_FORCE_STOP
    // leads.
    RegisterState<State_Control_AIStopped>(STATE_Control_AIStopped);
    RegisterState<State_Control_AIOffTrack>(STATE_Control_AIOffTrack);
    RegisterState<State_Control_AIWrongWay>(STATE_Control_AIWrongWay);
    // Entered by UpdateTrappedCheck once a racer has been too slow for longer than its handling
    // profile allows.
    RegisterState<State_Control_TrappedRecovery>(STATE_Control_TrappedRecovery);
    RegisterState<State_Control_StartingGridHuman>(STATE_Control_StartingGridHuman);
    RegisterState<State_Control_StartingGridAI>(STATE_Control_StartingGridAI);
    // The class under this ID must derive from State_Control_Base: the MSG_RESPOT handler casts
    // the state it gets back to that type to store the cause.
    RegisterState<State_Control_Respot>(STATE_Control_Respot);
    RegisterState<State_Control_Restart>(STATE_Control_Restart);
    RegisterState<State_Control_Human>(STATE_Control_Human);
    RegisterState<State_Control_Human_Erratic>(STATE_Control_Human_Erratic);
    RegisterState<State_Control_Human_Orbitop>(STATE_Control_Human_Orbitop);
    RegisterState<State_Control_Podium>(STATE_Control_Podium);
    RegisterState<State_Control_MissionOver_Invisible>(STATE_Control_MissionOver_Invisible);
    // The MSG_SWITCH_AI_CONTROL_TO_NETWORK handler looks this ID up first and flushes to the state
    // if it is found, else enters it with GosubState.
    RegisterState<State_Control_Network>(STATE_Control_Network);
    RegisterState<State_Control_Parked>(STATE_Control_Parked);
    RegisterState<State_Control_Idle>(STATE_Control_Idle);
    RegisterState<State_Control_Ghost>(STATE_Control_Ghost);
    RegisterState<State_Control_Traffic>(STATE_Control_Traffic);
    // Reached through MSG_RACE_ELIMINATED, a message this state then ignores itself.
    RegisterState<State_Control_Mission_Eliminated>(STATE_Control_Mission_Eliminated);
    // This and the next two share State_Control_Mission_Base and differ in what they do with the
    // mission's items.
    RegisterState<State_Control_Mission_Pickup>(STATE_Control_Mission_Pickup);
    RegisterState<State_Control_Mission_Avoid>(STATE_Control_Mission_Avoid);
    RegisterState<State_Control_Mission_Shoot>(STATE_Control_Mission_Shoot);
    RegisterState<State_Control_AIRacing_Coasting>(STATE_Control_AIRacing_Coasting);
    RegisterState<State_Control_AIRacing_DisconnectedController>(STATE_Control_AIRacing_DisconnectedController);
    RegisterState<State_Control_AIRacing_RollingStart>(STATE_Control_AIRacing_RollingStart);
    RegisterState<State_Control_AIRacing_RollingStart_Human>(STATE_Control_AIRacing_RollingStart_Human);
    RegisterState<State_Control_AIRacing_RollingStart_Human_KeepDistance>(
        STATE_Control_AIRacing_RollingStart_Human_KeepDistance);
    RegisterState<State_Control_AIRacing_RollingStart_AI>(STATE_Control_AIRacing_RollingStart_AI);
    RegisterState<State_Control_AIRacing_RollingStart_AI_KeepDistance>(
        STATE_Control_AIRacing_RollingStart_AI_KeepDistance);
}
