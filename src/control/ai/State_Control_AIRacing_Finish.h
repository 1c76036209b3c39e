#pragma once

#include "control/ai/State_Control_AIRacing.h"

// The AI driver past the finish line: drives on with its gadgets put away
// and, after a short while, eases its target speeds back to the racing
// line's own; the speeds it raced at return when it leaves.
class State_Control_AIRacing_Finish : public State_Control_AIRacing {
public:
    static constexpr float kHoldTime = 3.0f;
    static constexpr float kScalerRate = 0.1f; // per second

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void UpdateGadgets() override {}
    void SetStartingControlOverrides() override {}

    float m_fTimeout = 0.0f;
    float m_fSpeedScalerTarget = 1.0f;
    float m_fSpeedScalerRate = kScalerRate;
    float m_fOriginalScale = 1.0f;
};
