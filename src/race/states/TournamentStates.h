#pragma once

#include "framework/StateBase.h"

// The tournament's states, one per row of the tournament table. They do
// almost nothing themselves: the race flow moves the tournament on (see
// TournamentHandler).
class TournamentState : public StateBase {};

class State_Tournament_Idle : public TournamentState {};

// Passes straight on to the loading of the first race.
class State_Tournament_Starting : public TournamentState {
public:
    void OnUpdate() override;
};

class State_Tournament_Loading : public TournamentState {};
class State_Tournament_StartingMission : public TournamentState {};

class State_Tournament_PlayingMission : public TournamentState {
public:
    void OnUpdate() override;
};

// Between two races: the leaderboard on the debug display.
class State_Tournament_MissionComplete : public TournamentState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnRenderDebug() override;
};

// After the last race: the unlocks and the final leaderboard.
class State_Tournament_Complete : public TournamentState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnRenderDebug() override;
};

// Passes on to idle; leaving it ends the tournament.
class State_Tournament_EndSequence : public TournamentState {
public:
    void OnUpdate() override;
    void OnExit() override;
    void OnRenderDebug() override;
};

// Registers the eight classes with the state machines.
void RegisterTournamentStates();
