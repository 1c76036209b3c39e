#pragma once

#include <cstdint>

#include "control/ai/State_Control_AIRacing_Coasting.h"
#include "foundation/maths/KoVector3.h"

// A rolling start: the racer waits on the start flag's racing line a run-up
// behind the line, rolls towards it at the start speed once the race sends
// the rolling-start velocity, and hands over to its racing state on "go".
// Without the start flag on the track it returns at once (or goes on to its
// next state when nothing lies beneath). The human and AI
// forms hand over to the human and the racer's own racing state; the
// keep-distance forms follow the first AI racer's line (human) or keep
// 100 m ahead of the first human (AI).
class State_Control_AIRacing_RollingStart : public State_Control_AIRacing_Coasting {
public:
    static constexpr float kStartSpeed = 75.99f; // 170 mph
    static constexpr float kRollingStartDuration = 6.0f;

    explicit State_Control_AIRacing_RollingStart(float startOffset = 0.0f) : m_fStartOffset(startOffset) {}

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    bool UpdateBadPositionChecks() override { return false; }
    void UpdateTrappedCheck() override {}

    StateID m_idNextState = STATE_Undefined;
    bool m_bStartingVelocityApplied = false;
    float m_fStartSpeed = kStartSpeed;
    float m_fRollingStartDuration = kRollingStartDuration;
    float m_fElapsedTime = 0.0f;
    // Track distance of the start point beyond the start flag before the run-up.
    float m_fStartOffset;
    KoVector3 m_vPos{0.0f, 0.0f, 0.0f};
    KoVector3 m_vDir{0.0f, 0.0f, 1.0f};
    KoVector3 m_vUp{0.0f, 1.0f, 0.0f};

protected:
    // The state entered on "go".
    virtual StateID NextState() const { return STATE_Undefined; }
    // The entry of every form; false when it returned (no start flag).
    bool Begin();
    // Leaves the rolling start that cannot run: back to the state beneath,
    // or on to the next state when there is none.
    void Abandon();
    // Racer `id` of the race; null when there is none.
    static Racer* RacerOfId(int id);
};

class State_Control_AIRacing_RollingStart_Human : public State_Control_AIRacing_RollingStart {
protected:
    StateID NextState() const override { return STATE_Control_Human; }
};

// The human's racer on the first AI racer's racing line.
class State_Control_AIRacing_RollingStart_Human_KeepDistance : public State_Control_AIRacing_RollingStart_Human {
public:
    void OnEnter() override;
    void OnUpdate() override;

    int m_iTargetRacerID = -1;
};

class State_Control_AIRacing_RollingStart_AI : public State_Control_AIRacing_RollingStart {
public:
    static constexpr float kAIStartOffset = 100.0f;

    State_Control_AIRacing_RollingStart_AI() : State_Control_AIRacing_RollingStart(kAIStartOffset) {}

protected:
    StateID NextState() const override;
};

// An AI racer that keeps m_fDistance ahead of the first human: at the
// human's speed there, faster when the human comes nearer, slower (never
// below 10 mph) when it falls back.
class State_Control_AIRacing_RollingStart_AI_KeepDistance : public State_Control_AIRacing_RollingStart_AI {
public:
    static constexpr float kKeepDistance = 100.0f;
    static constexpr float kSpeedSwing = 11.175f; // 25 mph
    static constexpr float kMinSpeed = 4.47f;     // 10 mph
    // Metres of error that give the whole swing.
    static constexpr float kErrorScale = 10.0f;

    void OnEnter() override;
    void UpdateSpeed() override;

    int m_iTargetRacerID = -1;
    float m_fDistance = kKeepDistance;
};
