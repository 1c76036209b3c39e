#pragma once

#include "control/states/State_Control_Base.h"

// What an eliminated racer's controller shows: it writes no driving input
// and takes no further network hand-over, elimination or podium.
class State_Control_Mission_Eliminated : public State_Control_Base {
public:
    void OnMsg(Message* msg) override;
};
