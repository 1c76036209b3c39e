#pragma once

#include "control/states/State_Control_Base.h"

// After the race: a racer that did not finish in the first three (the
// mission's winner only, in a mission scored otherwise than by race) is
// hidden and held still while the podium shows. Leaving or being covered
// brings it back.
class State_Control_Podium : public State_Control_Base {
public:
    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void OnGosub() override;

    bool m_bFinishedInFirstThree = false;

private:
    bool FinishedOnPodium() const;
};

// After a mission: the racer is hidden and held still until the flow moves
// on; it reappears and celebrates when the state leaves.
class State_Control_MissionOver_Invisible : public State_Control_Base {
public:
    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void OnGosub() override;
};
