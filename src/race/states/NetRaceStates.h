#pragma once

#include <cstdint>

#include "race/states/ExitStates.h"
#include "race/states/PodiumStates.h"
#include "race/states/PreRaceStates.h"
#include "race/states/RacingStates.h"

// The network race's forms of the race states: the consoles of a match set
// the race up without the frame cap, leave the track intro together once
// every console runs the lock-step game logic, draw remote racers between
// their states from the countdown to the podium, and end the race only once
// the results have been exchanged and agreed through the host. Each adds to
// the offline state it derives from; the match, the game logic and the
// results are the online layer's (RaceNetServices).

// Running average of logic ticks per rendered frame while the track intro
// waits for the game to run smoothly.
extern int32_t g_sAverageFrameCount;

// Each logic step of an online race, before its state's update: a match
// that has dropped, or lost the online service, while the race is being set
// up, introduced, counted down or raced leaves nothing to wait for. The race
// is abandoned, which is said once ("race: abandoned: <why>"), and goes
// straight to its retry-or-exit state; no results are shown as agreed. From
// the wait for the finishers on, that state decides.
void UpdateNetRaceAbandon();

class State_NetRace_SetupRace : public State_SetupRace {
public:
    void OnUpdate() override;
};

class State_NetRace_WaitingToStart : public State_WaitingToStart {
public:
    void OnEnter() override;
};

// No button skips it and no time ends it: it waits for the game logic.
class State_NetRace_TrackIntro : public State_TrackIntro {
public:
    static constexpr int32_t kInitialFrameCount = 60;
    // The average at or below which the game runs smoothly enough.
    static constexpr int32_t kSmoothFrameCount = 4;

    void OnEnter() override;
    void OnUpdate() override;
};

// Always runs its full time, the locator items held still meanwhile.
class State_NetRace_CharacterIntro : public State_CharacterIntro {
public:
    void OnEnter() override;
    void OnExit() override;
};

class State_NetRace_Countdown : public State_Countdown {
public:
    void OnEnter() override;
};

class State_NetRace_WaitingForFinishers : public State_WaitingForFinishers {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    // Whether the race may end: the host once every racer still playing has
    // sent its results, a client once the host's agreed results arrived.
    virtual bool OnUpdateHost();
    virtual bool OnUpdateClient();
    // The host sends the agreed results.
    virtual void OnExitHost();

private:
    // The id of the racer whose console hosts the match, or -1.
    static int32_t HostRacerId();

    // The results were agreed through the match while it was up; it went
    // down before they were.
    bool m_bAgreed = false;
    bool m_bAbandoned = false;
};

class State_NetRace_Podium : public State_Podium {
public:
    void OnEnter() override;
};

// The race ends (the host ends the round) once every console still in it
// has acknowledged this console's last events, the host's agreed results
// among them (a console held up may not have yet). A console silent for
// seconds is dropped from the match sooner than kSendingSeconds, which
// bounds the wait all the same.
class State_NetRace_RetryExit : public State_RetryExit {
public:
    static constexpr uint32_t kSendingSeconds = 30;

    void OnEnter() override;
    void OnUpdate() override;

private:
    void LeaveOnceSent();

    uint32_t m_uSendingSteps = 0;
    bool m_bLeft = false;
};

// Registers the eight classes with the state machines.
void RegisterNetRaceStates();
