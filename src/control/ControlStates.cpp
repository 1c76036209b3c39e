/*
 * Registers the AI racing state under its state id.
 */
#include "control/ControlStates.h"

#include "control/State_Control_AIRacing.h"

void RegisterControlStates() { RegisterState<State_Control_AIRacing>(STATE_Control_AIRacing); }
