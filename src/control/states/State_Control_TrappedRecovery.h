#pragma once

#include <cstdint>

#include "control/states/State_Control_Base.h"
#include "foundation/maths/KoVector3.h"

// Frees an AI racer that has been too slow for too long: backs up, turns
// at full throttle and drives on, up to three times, then hands the racer
// to the respot. Returns as soon as the racer is 3 m further along the
// track than where it was trapped.
class State_Control_TrappedRecovery : public State_Control_Base {
public:
    enum eSubState { TURN_TOWARDS_CENTRE = 0, TURN_AWAY_FROM_CENTRE = 1, REVERSE = 2, FORWARDS = 3 };

    static constexpr int32_t kMaxAttempts = 3;
    // How much further along the track counts as escaped, metres.
    static constexpr float kEscapeDist = 3.0f;
    // Sub-state times, seconds, and how far a reverse may go, metres.
    static constexpr float kReverseTime = 2.0f;
    static constexpr float kReverseDist = 25.0f;
    static constexpr float kTurnTime = 1.5f;
    static constexpr float kForwardsTime = 1.0f;
    // How far down the line the racer steers while turning and driving on.
    static constexpr float kTurnLookAhead = 1.0f;
    static constexpr float kForwardsLookAhead = 20.0f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;

    eSubState m_eSubState = REVERSE;
    eSubState m_eNextTurnSubState = TURN_TOWARDS_CENTRE;
    float m_fTimeout = 0.0f;
    float m_fTargetTrackDist = 0.0f;
    int32_t m_iAttemptCount = 0;
    KoVector3 m_vChangedStatePos{0.0f, 0.0f, 0.0f};
    float m_fTargetDist = 0.0f;

private:
    void BeginAttempt();
};
