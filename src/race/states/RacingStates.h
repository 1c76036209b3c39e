#pragma once

#include <cstdint>

#include "race/states/RaceState.h"

// Set on entering the race-over state after a won boss battle: the results
// then come at once.
extern bool g_bFinalMissionWon;

// From the green light until the first racer finishes (or the race ends
// otherwise).
class State_Racing : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    // One step of the running race; the network and viewer states call it.
    void BaseUpdate();
};

// The race runs on while the others come in; with more than one human in a
// race or network race, the first human home starts a 30-second deadline.
class State_WaitingForFinishers : public State_Racing {
public:
    static constexpr uint32_t kNoDeadline = 0xFFFFFFFFu;
    static constexpr int32_t kDeadlineSeconds = 30;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    void OnRenderDebug() override;
    // The deadline, then the racing step; without the end test.
    void BaseUpdate();

private:
    uint32_t m_uCountdownTimer = kNoDeadline; // the last whole seconds shown
};

// The finish or time-up banner for the table's seconds, then the results.
class State_RaceOver : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
};
