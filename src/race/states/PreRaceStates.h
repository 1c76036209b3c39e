#pragma once

#include <cstdint>

#include "race/states/RaceState.h"

// The race flow from the request to the green light: each asks the race
// handler to go to the next row once its work is done.

class State_Loading : public RaceState {
public:
    void OnUpdate() override;
};

class State_SetupObjectManager : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
};

class State_SetupRace : public RaceState {
public:
    void OnUpdate() override;
};

class State_WaitingToStart : public RaceState {
public:
    void OnUpdate() override;
    void OnExit() override;
};

// As State_WaitingToStart; after a restart its row leads past the intro.
class State_WaitingToStartNoIntro : public State_WaitingToStart {};

class State_TrackIntro : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

protected:
    bool m_bAllowSkip = false;
};

class State_MissionInstructions : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
};

class State_CharacterIntro : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

protected:
    bool m_bAllowSkip = false; // the crowd's fade is the race manager's
};

class State_Countdown : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    // Shows `n` on the HUD, tells the racers and starts its second.
    void SetCountdownTime(uint32_t n);
    // The spoken step, 3 to 0 (go).
    static void PlayCountdownEvent(uint32_t n);

    int8_t m_CountDownState = 1;
    float eventTime = 0.0f;
};
