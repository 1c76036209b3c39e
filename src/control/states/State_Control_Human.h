#pragma once

#include "control/ErraticControls.h"
#include "control/states/State_Control_Base.h"
#include "control/StuntHistory.h"
#include "foundation/maths/KoVector3.h"

// A local player drives the racer: each step the pad, read through the
// player's controller configuration, becomes the record. It also shows and
// hides the wrong-way warning, turns button presses, shakes of the remote
// and flicks of the up/down axis into stunts, slows the leading human and
// helps the last one when catch-up is on, respots a car stuck for too long,
// and hands the racer to the AI while the pad is disconnected.
class State_Control_Human : public State_Control_Base {
public:
    // Seconds against the track before the warning shows.
    static constexpr float kWrongWayDelay = 1.0f;
    // Seconds between the up and the down push of a flick stunt.
    static constexpr float kFlickWindow = 0.5f;
    // Below this speed (mph) for this long with the controls held or the
    // wheels off the ground, and within this distance, a car is stuck.
    static constexpr float kTrappedSpeedMph = 5.0f;
    static constexpr float kTrappedTime = 3.5f;
    static constexpr float kTrappedRadius = 5.0f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void OnReturn() override;
    void OnGosub() override;
    void UpdateTrappedCheck() override;
    virtual void UpdateCatchup();
    void UpdateStunts();

    bool m_bWrongWay = false;
    float m_fWrongWayTimeout = 0.0f;
    float m_fWheelieStuntTimer = 0.0f; // 0: no flick armed
    KoVector3 m_vTrappedPosition;
    float m_fTrappedTimer_Controls = 0.0f;
    float m_fTrappedTimer_WheelsOffGround = 0.0f;
    bool m_bTrappedPositionValid = false;
    bool m_bCatchup = false;
    float m_fHumanCatchup = 0.0f;
    float m_fHumanSlowdown = 1.0f;
    StuntHistory m_StuntHistory;

    // Developer switches.
    static float ms_fHumanCatchUpDebugTest;
    static float ms_fHumanSlowDownDebugTest;
    static bool ms_bShowCatchup;

protected:
    // The pad's up/down axis of the configuration in use.
    float UpDownValue() const;

private:
    void UpdateWrongWay();
    void ShowWrongWay(bool show);
    void HideWrongWayForGood();
    // The configuration of the racer's pad: the saved scheme, 4 for a pad
    // that is not connected.
    void SelectConfiguration();
    void ReadAxes();
    void ReadFireButtons();
    void ResetTrapped();
};

// A human with the erratic controls.
class State_Control_Human_Erratic : public ErraticControls<State_Control_Human> {};

// The racer rolls as a ball: the remote's tilt against the slope under it
// steers and drives the ball.
class State_Control_Human_Orbitop : public State_Control_Human {
public:
    void OnMsg(Message* msg) override;
    void OnUpdate() override;
    void OnRenderDebug() override {}
};
