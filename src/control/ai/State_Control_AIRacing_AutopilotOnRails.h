#pragma once

#include "control/ai/State_Control_AIRacing.h"

// The AI driving a racer along rails: whoever drives the rails sets the
// across-track position to hold (0.5 keeps the racing line), the range it
// must stay in and, when wanted, the pedals; the racer keeps its racing line
// and never goes into recovery. Leaves on its switch-off or a respot.
class State_Control_AIRacing_AutopilotOnRails : public State_Control_AIRacing {
public:
    // Look-ahead of the steering target, metres (one metre per m/s).
    static constexpr float kMinTargetDist = 10.0f;
    static constexpr float kMaxTargetDist = 100.0f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnRenderDebug() override {}
    bool UpdateBadPositionChecks() override { return false; }
    void UpdateRacingLine() override {}
    void UpdateSteeringTarget() override;
    void UpdateSpeed() override;
    void SetStartingControlOverrides() override {}

    float m_fUserAcrossTrackTarget = 0.5f;
    float m_fRailsToRacingLineBlend = 0.0f;
    float m_fBlendIn = 0.5f;
    // Above 0 the accelerator, below 0 the brake (negated); 0 leaves the
    // driver's pedals.
    float m_fSpeedOverride = 0.0f;
    bool m_bRelativeToRacingLine = false;
    float m_fLockMin = 0.0f;
    float m_fLockMax = 1.0f;
};
