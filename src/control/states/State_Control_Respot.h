#pragma once

#include "control/states/State_Control_Base.h"

// Puts a racer back on the track: a short delay, the screen fades down, the
// racer moves itself to its last safe location when it sees the respot
// button, the screen fades up and the state returns. Pushed over the
// driving state by MSG_RESPOT, the human trapped check and the AI's
// recovery; a second MSG_RESPOT meanwhile is swallowed. Covered or removed
// before it is done, it finishes at once (InstantRespot), so a racer is
// never left off the track with the screen dark.
class State_Control_Respot : public State_Control_Base {
public:
    enum eSubState {
        RESPOT_START_DELAY = 0,
        RESPOT_FADING_DOWN = 1,
        RESPOT_RESPOSITION = 2,
        RESPOT_FADING_UP = 3,
        RESPOT_COMPLETE = 4,
    };

    static constexpr float kStartDelay = 0.25f;
    static constexpr float kFadeDown = 0.5f;
    // Seconds the respotted racer passes through the others.
    static constexpr float kCollisionGrace = 4.0f;
    // m_iGenericData of a respot the special move caused.
    static constexpr intptr_t kSpecialMoveCause = 1;

    void OnMsg(Message* msg) override;
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void OnGosub() override;

    void ChangeSubState(eSubState next);
    // Does at once what the sub-states still ahead would have done.
    void InstantRespot();

    eSubState m_eSubState = RESPOT_START_DELAY;
    float m_fTimeout = 0.0f;
    bool m_bForceExit = false; // finished early: return when on top again

private:
    // The racer back on its feet: collision grace, the respot's action
    // event, and the snow of its view.
    void CompleteRespot() const;
    void SetCameraFreeze(int32_t freeze) const;
    // "HUD_RESPOTRACERSTART"/"_STOP", the special move's own keys when it
    // caused the respot.
    void PostHud(bool start) const;
};
