#pragma once

#include <cstdint>

#include "control/ai/State_Control_AIRacing.h"

// The AI driver held to a set speed instead of racing: accelerator and
// brake keep the racer inside a band of 20 mph either side of the target
// speed (full throttle well below it, easing off to nothing at it, braking
// above the band). It follows the racing line as the driver does but never
// drifts, rams or uses gadgets. Whoever uses it sets the target speed.
class State_Control_AIRacing_Coasting : public State_Control_AIRacing {
public:
    enum eRollingState : uint32_t { ACCELERATING = 0, COASTING = 1, BRAKING = 2 };
    // Half the band's width: 20 mph in metres per second.
    static constexpr float kBandHalfWidth = 8.94f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void UpdateSpeed() override;
    void UpdateDrift() override {}
    void UpdateRamming() override {}
    void UpdateGadgets() override {}
    void SetStartingControlOverrides() override {}

    // The band round the current target speed.
    void SetBand();

    float m_fTargetSpeedMps = 0.0f; // held at 0 until a user sets it
    float m_fTargetSpeedMpsMin = 0.0f;
    float m_fTargetSpeedMpsMax = 0.0f;
    eRollingState m_eRollingState = ACCELERATING;

protected:
    // The accelerator/brake machine, without the band being set.
    void CoastingSpeedStep();
    // The messages every set-speed driver takes alike; false for the rest.
    bool OnSetSpeedMsg(Message* msg);
};

// Drives a human's racer while its pad is disconnected, at up to 150 mph
// and never braking for speed, and hands it back as soon as the pad
// returns. Racers, traffic and dangerous items are not avoided meanwhile.
class State_Control_AIRacing_DisconnectedController : public State_Control_AIRacing_Coasting {
public:
    static constexpr float kTargetSpeed = 67.05f; // 150 mph
    // Far above anything a kart reaches: the driver never brakes for speed.
    static constexpr float kNoUpperLimit = 446.553f;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void UpdateSpeed() override;
};
