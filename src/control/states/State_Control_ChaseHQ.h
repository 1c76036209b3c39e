#pragma once

#include "control/ai/State_Control_AIRacing.h"

// The chase: the leader flees, weaving across the road and dropping what
// it holds behind it; the chasers fire at it as often as they can.
class State_Control_ChaseHQ : public State_Control_AIRacing {
public:
    void OnEnter() override;
    // The chase leaves the racer's pack membership and catch-up as they are.
    void OnExit() override {}
    void UpdateBehaviour() override;
    void UpdateGadgets() override;
    void SetStartingControlOverrides() override {}
};
