#pragma once

#include "control/states/State_Control_Base.h"

// A racer driven by another console: the controls received from it become
// the record; the online race's hand-overs to the local AI come as
// messages.
class State_Control_Network : public State_Control_Base {
public:
    void OnMsg(Message* msg) override;
    void OnUpdate() override;

private:
    // The AI that takes over: the grid's while any racer still waits on it.
    static StateID LocalAIState();
};
