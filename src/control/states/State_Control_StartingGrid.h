#pragma once

#include "control/states/State_Control_Base.h"

// A racer waiting on the starting grid for "go". The countdown messages set
// the seconds left; the grid's respot, restart and revenge messages are
// swallowed (nobody moves a racer before the start).
class State_Control_StartingGrid : public State_Control_Base {
public:
    // Countdown from "3" to "1", then the shared reactions; true when the
    // message was one of the grid's own (handled or swallowed).
    bool OnGridMsg(Message* msg);
    // Base entry; no countdown yet, the respot time restarted and the
    // racer collides with the others at once.
    void OnEnter() override;

    float m_fCountdown = 0.0f; // seconds until "go"
};

// A person's racer on the grid: the pad drives the record (the race's
// controls state lets only the accelerator through before the countdown),
// so the vehicle decides the revving and the super start.
class State_Control_StartingGridHuman : public State_Control_StartingGrid {
public:
    void OnMsg(Message* msg) override;
    // Automatic runs ("cmdline_autotest", "cmdline_auto_sh_gen") hand the
    // racer to the AI on the grid.
    void OnUpdate() override;
};

// A computer racer on the grid: revs in random bursts, or, when its
// behaviour profile lets it and the grid's quota allows, holds the
// accelerator through the middle of the super-start window.
class State_Control_StartingGridAI : public State_Control_StartingGrid {
public:
    void OnMsg(Message* msg) override;
    // Joins the pack; the grid's boost-start count starts again.
    void OnEnter() override;
    void OnExit() override;
    void OnUpdate() override;

    float m_fRevMin = 0.5f;
    float m_fRevMax = 1.0f;
    float m_fPauseMin = 0.25f;
    float m_fPauseMax = 0.75f;
    float m_fRevTimeout = 0.0f; // seconds until the burst or pause ends
    bool m_bRevving = false;
    float m_fBoostStartThreshold = 0.0f; // countdown seconds below which the boost start holds full throttle
    bool m_bIsBoostStarting = false;

    // AI racers of the current grid that are doing a boost start.
    static int ms_iBoostStarters;

private:
    void DecideBoostStart();
};
