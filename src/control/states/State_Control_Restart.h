#pragma once

#include "control/states/State_Control_Base.h"

// Puts a racer back to its start: a short delay, the screen fades down, the
// racer restarts itself while the restart button is held for a step, the
// screen fades up and the state returns. Pushed by MSG_RESTART.
class State_Control_Restart : public State_Control_Base {
public:
    enum eSubState {
        RESTART_START_DELAY = 0,
        RESTART_FADING_DOWN = 1,
        RESTART_RESPOSITION = 2,
        RESTART_FADING_UP = 3,
    };

    static constexpr float kStartDelay = 0.25f;
    static constexpr float kFadeDown = 0.5f;
    // Seconds the restarted racer passes through the others.
    static constexpr float kCollisionGrace = 4.0f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;

    eSubState m_eSubState = RESTART_START_DELAY;
    float m_fTimeout = 0.0f;
};
