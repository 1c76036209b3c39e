#pragma once

#include <cstdint>

#include "control/ErraticControls.h"
#include "control/ai/State_Control_AIRacing.h"

// The small variants of the AI driver: each replaces a step or two of the
// driver's pipeline and keeps the rest.

// The AI driver straight from the grid: no start delay, flat-out or
// straight-ahead period.
class State_Control_AIRacing_DebugDriver : public State_Control_AIRacing {
public:
    void SetStartingControlOverrides() override {}
};

// A driver that never uses its gadgets (a network racer handed to the AI).
class State_Control_AIRacing_Pacifist : public State_Control_AIRacing {
public:
    void UpdateGadgets() override;
    void SetStartingControlOverrides() override {}
};

// Takes over a human's racer at the end of its race and holds the speed it
// had then: it accelerates only while slower than that, and not at all when
// it took over at walking pace.
class State_Control_AIRacing_Fadeout : public State_Control_AIRacing {
public:
    // At or below this entry speed (metres per second) it never accelerates.
    static constexpr float kCrawlSpeed = 5.0f;

    void OnEnter() override;
    void OnUpdate() override;
    void UpdateGadgets() override {}
    void SetStartingControlOverrides() override {}

    float m_fEntrySpeed = 0.0f;
};

// The AI driving a human's racer until switched off or respotted; it leaves
// the recovery to the human state below.
class State_Control_AIRacing_Autopilot : public State_Control_AIRacing {
public:
    void OnMsg(Message* msg) override;
    bool UpdateBadPositionChecks() override { return false; }
    void SetStartingControlOverrides() override {}
};

// The AI with the erratic controls.
class State_Control_AIRacing_Erratic : public ErraticControls<State_Control_AIRacing> {
public:
    void OnRenderDebug() override {}
    void SetStartingControlOverrides() override {}
};

// A racer hit by a screen flip: for a while it steers weakly and the wrong
// way, neither drifts nor uses gadgets, and it leaves when the effect ends
// on the racer or its own time runs out. Further hits change nothing.
class State_Control_AIRacing_ScreenFlip : public State_Control_AIRacing {
public:
    // Share of the driver's steering left while steering badly.
    static constexpr float kBadSteering = 0.15f;

    State_Control_AIRacing_ScreenFlip();

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void UpdateSteering() override;
    void InitateDrift() override {}
    void UpdateGadgets() override {}
    void SetStartingControlOverrides() override {}

    float m_fTimeout = 0.0f;
    float m_fBadSteeringTimeout = 0.0f;

protected:
    // The status effects that keep the state (any of them), and the factor
    // on the driver's steering while it steers badly.
    State_Control_AIRacing_ScreenFlip(uint32_t statusMask, float badSteering);

private:
    uint32_t m_uStatusMask;
    float m_fBadSteering;
};

// A racer hit by a rainbow: as the screen flip, its weak steering not
// reversed.
class State_Control_AIRacing_Rainbow : public State_Control_AIRacing_ScreenFlip {
public:
    State_Control_AIRacing_Rainbow();
};

// Brings the racer to a halt: brakes harder the faster it goes above a
// walking pace, then lets it roll.
class State_Control_AIStopped : public State_Control_Base {
public:
    // Below the first speed it rolls; the brake is full at the second.
    static constexpr float kRollSpeed = 10.0f;
    static constexpr float kFullBrakeSpeed = 20.0f;

    void OnUpdate() override;
};
