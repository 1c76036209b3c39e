#pragma once

#include "race/states/RaceState.h"

// Where the race flow rests between races; it does nothing.
class State_Idle : public RaceState {};

// The retry-or-quit menu over the scenic fly-by. The scripts' choice moves
// the flow on: a retry restarts the race, a quit leaves it.
class State_RetryExit : public RaceState {
public:
    void OnEnter() override;
    // In a time trial the top button writes the player's ghost to its
    // ghost file (a developer's way of making staff ghosts).
    void OnUpdate() override;
    void OnExit() override;

private:
    static constexpr int32_t kEVI_ButtonTop = 30;
};

// Puts the race back on its grid, keeping the grid order, and carries on
// from the row after this one (past the track intro).
class State_RestartRace : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
};

// No table row leads here; it passes straight on.
class State_RestartRaceWithReload : public RaceState {
public:
    void OnUpdate() override;
};
