#pragma once

#include "control/states/State_Control_Base.h"

// States that leave the record at rest.

// Nothing drives the racer.
class State_Control_Idle : public State_Control_Base {};

// A mission parked the racer: reset in place, it waits for
// MSG_RETURN_CONTROL.
class State_Control_Parked : public State_Control_Base {
public:
    void OnMsg(Message* msg) override;
    void OnEnter() override;
};

// A ghost car: the ghost playback moves it, not the record.
class State_Control_Ghost : public State_Control_Base {
public:
    void OnMsg(Message* msg) override;
};
