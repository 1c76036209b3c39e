#pragma once

#include "race/states/PreRaceStates.h"
#include "race/states/RacingStates.h"
#include "race/states/ResultsStates.h"
#include "race/states/TimeTrialResultStates.h"

// The track-editor viewer's race: a track with an editor file's objects,
// driven without the usual ceremony. Each state is the offline one it
// derives from except where it says otherwise.

// The intros pass through at once.
class State_TsoViewer_TrackIntro : public State_TrackIntro {
public:
    void OnUpdate() override;
};

class State_TsoViewer_CharacterIntro : public State_CharacterIntro {
public:
    void OnUpdate() override;
};

// The countdown's entry (flags, HUD, engines) without its steps: racing
// follows at once.
class State_TsoViewer_Countdown : public State_Countdown {
public:
    void OnUpdate() override;
};

// The race stands still (no clock, laps or positions) until the mission's
// structure is ready; leaving it hands the tool camera back.
class State_TsoViewer_Racing : public State_Racing {
public:
    void OnUpdate() override;
    void OnExit() override;
    void OnRenderDebug() override {}
};

// The race-over banner's wait without its entry or exit.
class State_TsoViewer_RaceOver : public State_RaceOver {
public:
    void OnEnter() override {}
    void OnExit() override {}
};

// The results camera; it does not leave by itself.
class State_TsoViewer_Results : public State_Results {};

class State_TsoViewer_Leaderboards : public State_TimeTrial_Leaderboards {
public:
    void OnEnter() override {}
    void OnExit() override {}
};
