#pragma once

#include "control/states/State_Control_Base.h"
#include "foundation/maths/KoVector3.h"

struct AIRecoveryFrame;

// Brings an AI racer that has left its racing-line corridor back onto it:
// drives towards a point down the line while it faces along the track,
// turns round at full lock while it faces away, and backs up when it stops
// getting anywhere. Returns as soon as the racer is inside the corridor.
class State_Control_AIOffTrack : public State_Control_Base {
public:
    enum eSubState { FORWARDS = 0, REVERSING = 1, STOP = 2 };

    // Progress is sampled this often, seconds; less movement is none.
    static constexpr float kProgressInterval = 2.0f;
    static constexpr float kProgressDist = 1.0f;
    // Sub-state times, seconds.
    static constexpr float kForwardsTime = 3.0f;
    static constexpr float kReversingTime = 1.5f;
    static constexpr float kStopTime = 0.1f;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;

    eSubState m_eSubState = FORWARDS;
    float m_fTimeout = 0.0f;
    KoVector3 m_vNoProgressPos{0.0f, 0.0f, 0.0f};
    float m_fNoProgressTimer = 0.0f;
    bool m_bNoProgress = false;
    float m_fMovingForwardTime = 0.0f;
    float m_fMovingForwardScale = 1.0f;

private:
    void ResetProgress(const KoVector3& position);
    void FullReset(const KoVector3& position);
    // Forward and reversing drives; each writes steering and one pedal.
    void DriveForwards(const AIRecoveryFrame& frame, const KoVector3& velocity, float forwardSpeed);
    void DriveReversing(const AIRecoveryFrame& frame, float forwardSpeed);
    // The point the racer heads for on its way back, `lookAhead` metres down
    // the line (further out in the air, as the driver's jump look-ahead).
    KoVector3 ReturnTarget(const KoVector3& velocity, float lookAhead) const;
};
